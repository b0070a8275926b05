#!/usr/bin/env bash
# The shell's screen stays as it was: the quiz runs on the terminal's own
# screen for programs, so what the shell showed before it is there after it,
# and nothing of the quiz is left on the screen or in the scrollback.
# usage: shell_screen_test.sh QUIZ     (skipped, status 77, without tmux)
set -u
quiz=$1
command -v tmux > /dev/null || { echo "skipped: no tmux"; exit 77; }
socket=quiz-shell-screen-$$
work=$(mktemp -d)
t() { tmux -L "$socket" -f /dev/null "$@"; }
trap 't kill-server 2> /dev/null; rm -rf "$work"' EXIT

# Waits up to 20 s for a condition, else fails naming it.
wait_for() {
  local what=$1; shift
  for _ in $(seq 200); do
    "$@" && return 0
    sleep 0.1
  done
  echo "FAIL: timed out waiting for $what"
  t capture-pane -p -t 0
  exit 1
}
shows() { t capture-pane -p -t 0 | grep -q "$1"; }
# The shell waits at its prompt: keys typed before the prompt is printed would
# be echoed ahead of it and the shell's output would run on after the prompt.
at_prompt() { [ "$(t capture-pane -p -t 0 | sed '/^$/d' | tail -n 1)" = '$' ]; }

t new-session -d -x 100 -y 35 "env -i TERM=tmux-256color LANG=C.UTF-8 PATH=/usr/bin:/bin PS1='$ ' sh"
wait_for "the shell's prompt" at_prompt
t send-keys -t 0 "printf 'before the quiz %s\\n' 1 2 3" Enter
wait_for "the shell's lines" shows 'before the quiz 3'
wait_for "the shell's prompt after its lines" at_prompt
t send-keys -t 0 "'$quiz' --display=terminal; echo \"status \$?\" > '$work/status'" Enter
wait_for "the intro" shows 'Hahaa'
t send-keys -t 0 x
wait_for "the first question" shows 'Kysymys 1'
t send-keys -t 0 Escape
wait_for "the end" test -s "$work/status"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[ "$(cat "$work/status")" = "status 0" ] || fail "the quiz ended with $(cat "$work/status")"
[ "$(t display-message -p -t 0 '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
screen=$(t capture-pane -p -t 0)
everything=$(t capture-pane -p -t 0 -S -)
for n in 1 2 3; do
  grep -qx "before the quiz $n" <<< "$screen" || fail "the shell's line $n is gone from its screen"
done
grep -q -- "--display=terminal; echo" <<< "$screen" || fail "the command line is gone from the shell's screen"
grep -q 'Kysymys\|Tuike' <<< "$everything" && fail "the quiz's screen was left behind on the shell's"
[ "$failures" -eq 0 ] || { printf '%s\n' "$everything"; exit 1; }
echo "the shell's screen is as it was"

#!/usr/bin/env bash
# The built program run headless, as a script would: keys from standard input,
# the screen dump, the exit statuses and the messages for bad options.
set -u
quiz=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/harness/checks.sh"
read_facts

# Every byte is a key; none crashes or stalls the program, and the end of the
# input always ends it orderly.
for byte in $(seq 0 255); do
  printf "\\$(printf '%03o' "$byte")" > "$work/key"
  timeout 10 "$quiz" --display=headless < "$work/key" > "$work/out" 2>&1
  status=$?
  [ "$status" -eq 0 ] || fail "byte $byte: status $status"
  [ -s "$work/out" ] && fail "byte $byte: printed $(head -c 80 "$work/out")"
done
# The same bytes as one input, through the questions and the result screen.
for byte in $(seq 0 255); do printf "\\$(printf '%03o' "$byte")"; done > "$work/all"
timeout 10 "$quiz" --display=headless < "$work/all" > /dev/null 2>&1 || fail "all bytes in one input: status $?"
timeout 10 "$quiz" --display=headless < /dev/null || fail "empty input: status $?"

# The dump: 30 rows of characters, an empty line, 30 rows of colour digits.
printf ' 2\r\r' | "$quiz" --display=headless --screen-dump "$work/dump.txt"
status=$?
[ "$status" -eq 0 ] || fail "dump run: status $status"
[ "$(wc -l < "$work/dump.txt")" -eq 61 ] || fail "dump has $(wc -l < "$work/dump.txt") lines"
[ "$(sed -n 1p "$work/dump.txt")" = "$(printf '%29s%-51s' '' 'Kysymys 3  / 10')" ] || fail "dump row 1: $(sed -n 1p "$work/dump.txt")"
sed -n 31p "$work/dump.txt" | grep -qx '' || fail "dump line 31 is not empty"
[ "$(sed -n 32p "$work/dump.txt")" = "$(printf '0%.0s' $(seq 29))$(printf 'C%.0s' $(seq 15))$(printf '0%.0s' $(seq 36))" ] \
  || fail "dump colours of row 1: $(sed -n 32p "$work/dump.txt")"
grep -q 'läpäissyt' "$work/dump.txt" && fail "dump shows the intro, not the last screen"
"$quiz" --display=headless --screen-dump="$work/intro.txt" < /dev/null
grep -q ' No niin Tuike. Vaikka oletkin jo läpäissyt autokoulun kirjallisen' "$work/intro.txt" || fail "intro dump is not UTF-8 text"
[ "$(ls "$work" | grep -c '\.txt\.')" -eq 0 ] || fail "a temporary file was left: $(ls "$work")"

# Bad options: one line and a usage error's status, before the quiz starts, and a pointer
# to --help. (The output files have a test of their own.)
expect_refused() {
  local what=$1; shift
  "$quiz" "$@" < /dev/null > "$work/out" 2> "$work/err"
  local status=$?
  [ "$status" -eq "$QUIZ_EXIT_BAD_USAGE" ] || fail "$what: status $status, not $QUIZ_EXIT_BAD_USAGE"
  [ -s "$work/out" ] && fail "$what: wrote to standard output"
  head -1 "$work/err" | grep -q '^quiz: ' || fail "$what: message: $(head -1 "$work/err")"
}
expect_usage_error() {
  expect_refused "$@"
  [ "$(sed -n 2p "$work/err")" = "Try 'quiz --help' for more information." ] && [ "$(wc -l < "$work/err")" -eq 2 ] \
    || fail "$1: not one line and the hint: $(cat "$work/err")"
}
expect_usage_error "unknown option" --frobnicate
expect_usage_error "unknown display" --display=vga
expect_usage_error "dump without a file" --screen-dump
expect_usage_error "a stray argument" --display=headless keys.txt
"$quiz" --help | grep -q '^Usage: quiz \[OPTION\]' || fail "--help"
"$quiz" --version | grep -q '^tuike-quiz ' || fail "--version"
if [ -w /dev/full ]; then
  for option in --help -V; do
    "$quiz" $option > /dev/full 2> "$work/err"
    status=$?
    [ "$status" -eq "$QUIZ_EXIT_NOT_TOLD" ] && grep -q '^quiz: write error' "$work/err" || fail "$option onto a full device: status $status"
  done
fi

passed "headless runs: all passed"

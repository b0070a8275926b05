#!/usr/bin/env bash
# The window on a virtual X screen of its own: a question played with keys
# typed into the window, whose pixels must be the program's own screenshot of
# the same screen at the window's scale; the close button; the window
# destroyed, the X server gone, and no descriptors to spare; on Wayland too;
# and the messages
# when there is no screen to open a window on.
#   window_e2e_test.sh QUIZ SEND_CLOSE_REQUEST
set -u
quiz=$1
send_close_request=$2
for tool in Xvfb xdotool xprop import compare convert; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
quiz_pid=
xvfb_pid=
wide_pid=
weston_pid=
cleanup() {
  [ -n "$quiz_pid" ] && kill "$quiz_pid" 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  [ -n "$wide_pid" ] && kill "$wide_pid" 2> /dev/null
  [ -n "$weston_pid" ] && kill "$weston_pid" 2> /dev/null
  wait
  rm -rf "$work"
}
trap cleanup EXIT

# -noreset: the server would otherwise reset whenever its last client leaves.
# A 24-bit screen: at 16 bits the colours would change. Xvfb picks a free
# display number itself and writes it to file descriptor 3 once it is ready.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1600x1200x24 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
export SDL_VIDEODRIVER=x11   # else SDL may fall back silently on a driver that shows nothing
unset WAYLAND_DISPLAY
# In a sanitizer build: the desktop's libraries (the message bus, the GL
# drivers) keep allocations to the end, which leak checking would report as
# the program's. The program's own code is leak-checked by the other tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Lines that the desktop's libraries print on their own (a GL driver that
# cannot be loaded on the virtual screen, sound that is not there): not the
# program's. Anything else on standard error is.
known_noise='^(MESA-LOADER: |libEGL warning: |libGL error: |ALSA lib |Xlib: +extension "[A-Za-z0-9-]+" missing on display )'
printed_by_the_program() {
  { cat "$work/out"; grep -Ev "$known_noise" "$work/err"; } | head -c 2000
}

# Starts the program in a window; keys typed before the window is shown are
# lost, so this waits for it and gives it the focus.
start_window() {
  "$quiz" --display=window --screenshot "$1" < /dev/null > "$work/out" 2> "$work/err" &
  quiz_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tuike Quiz$' | head -1)
  [ -n "$window" ] || { echo "FAIL: no window appeared: $(cat "$work/out" "$work/err")"; exit 1; }
  xdotool windowfocus --sync "$window"
}

# The program's status once it has ended by itself.
status_at_end() {
  for _ in $(seq 200); do kill -0 "$quiz_pid" 2> /dev/null || break; sleep 0.1; done
  wait "$quiz_pid"
  local status=$?
  quiz_pid=
  return $status
}

# Waits until the middle of the window shows exactly the picture EXPECTED
# (the whole window, unless it has gone full screen), the sign that the keys
# typed so far were handled; fails when it has not come by the deadline.
wait_for_picture() {
  local expected=$1 what=$2
  local deadline=$((SECONDS + 30))
  local size
  size=$(identify -format '%wx%h' "$expected")
  for (( ; ; )); do
    import -window "$window" "$work/now.png"
    convert "$work/now.png" -gravity center -crop "$size+0+0" +repage "$work/middle.png"
    [ "$(compare -metric AE "$work/middle.png" "$expected" null: 2>&1)" = "0" ] && return 0
    if [ "$SECONDS" -ge "$deadline" ]; then
      fail "$what: the window does not show the expected picture"
      return 1
    fi
    sleep 0.1
  done
}

# The screens the window is to show, as the headless display draws them
# from the same keys: the screenshot at the window's scale of 2, and within
# a window of 1000 x 700 at scale 1, centred on black.
printf ' 2\r3' | "$quiz" --display=headless --screenshot "$work/question.png"
convert "$work/question.png" -sample 200% "$work/question-2x.png"
convert -size 1000x700 xc:black "$work/question.png" -geometry +180+110 -composite "$work/question-resized.png"
"$quiz" --display=headless --screenshot "$work/intro.png" < /dev/null
printf ' ' | "$quiz" --display=headless --screenshot "$work/question-1.png"
convert "$work/question-1.png" -sample 200% "$work/question-1-2x.png"
convert "$work/intro.png" -sample 200% "$work/intro-2x.png"
printf ' \r\r\r\r\r\r\r\r\r\r' | "$quiz" --display=headless --screenshot "$work/result.png"
convert "$work/result.png" -sample 200% "$work/result-2x.png"

# A question played: past the intro with Space, Down, Down, Up and Enter
# confirm answer 2 of question 1; on question 2 the digit 4, then Up,
# highlight answer 3.
start_window "$work/shot.png"
[ "$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')" = "1280x960" ] \
  || fail "not the largest whole scale (2) for 1600 x 1200: $(xdotool getwindowgeometry "$window")"
xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (64 x 64)' || fail "the window has no icon of its own"
xdotool key --delay 30 space Down Down Up Return 4 Up
wait_for_picture "$work/question-2x.png" "question 2 with answer 3 highlighted"
# Resized, the picture keeps its proportions at the largest whole scale that
# fits (1 here), centred on black.
xdotool windowsize --sync "$window" 1000 700
wait_for_picture "$work/question-resized.png" "resized"
xdotool key Escape
status_at_end || fail "Esc: status $?"
[ -z "$(printed_by_the_program)" ] || fail "the window run printed: $(printed_by_the_program)"
cmp -s "$work/shot.png" "$work/question.png" || fail "Esc: the screenshot is not the last screen"
yellow_in() { convert "$work/shot.png" -crop "$1" -unique-colors -depth 8 txt:- | grep -c '#FFFF55'; }
[ "$(yellow_in 640x16+0+0)" -eq 0 ] && [ "$(yellow_in 8x16+72+112)" -eq 1 ] && [ "$(yellow_in 8x16+72+96)" -eq 0 ] \
  || fail "the screen is not question 2 with answer 3 highlighted"
convert "$work/shot.png" -crop 640x16+0+0 -depth 8 txt:- | grep -q '#FF5555' || fail "no header on row 1"

# Through the ten questions to the result screen, which waits for Q or B:
# keys without a meaning there change nothing, Alt+Q among them (its text
# event must not count as a Q), and with a Finnish layout an a with
# diaeresis. The Q after them starts again from the intro: the intro then
# shows that every key before it was handled without effect. At the result
# screen once more, Alt+Enter (the window's own: full screen) and the close
# button, which ends the program as an orderly end does, with the result
# screen in the screenshot, as the same keys give headless.
setxkbmap fi || fail "setxkbmap fi"
start_window "$work/closed.png"
xdotool key --delay 30 space Return Return Return Return Return Return Return Return Return Return
wait_for_picture "$work/result-2x.png" "the result screen"
xdotool key --delay 30 alt+q adiaeresis F1 ctrl+c Pause ctrl+Pause Down q
wait_for_picture "$work/intro-2x.png" "keys without a meaning, then Q"
xdotool key --delay 30 space Return Return Return Return Return Return Return Return Return Return
wait_for_picture "$work/result-2x.png" "the result screen again"
xdotool key alt+Return
"$send_close_request" "$window"
status_at_end || fail "close button: status $?"
[ -z "$(printed_by_the_program)" ] || fail "the window run printed: $(printed_by_the_program)"
cmp -s "$work/closed.png" "$work/result.png" || fail "close button: the screenshot is not the result screen"

# The window destroyed by another client: the run ends as when the desktop
# goes away, through the program's own end: the screenshot written, one line,
# status 129, no temporary file left.
expect_display_gone() {
  local what=$1 status=$2
  [ "$status" -eq 129 ] || fail "$what: status $status"
  [ "$(printed_by_the_program)" = "quiz: the display went away" ] \
    || fail "$what: printed: $(printed_by_the_program)"
  [ -z "$(ls "$work/tmp")" ] || fail "$what: left in TMPDIR: $(ls "$work/tmp")"
}
mkdir "$work/tmp"
TMPDIR="$work/tmp" start_window "$work/destroyed.png"
xdotool key space
wait_for_picture "$work/question-1-2x.png" "question 1"
xdotool windowclose "$window"
status_at_end
expect_display_gone "the window destroyed" $?
cmp -s "$work/destroyed.png" "$work/question-1.png" || fail "the window destroyed: the screenshot is not question 1"

# A desktop of 1920 x 1080: its height allows a scale of 2 and its width 3;
# the window takes the one that fits both. Then the X server goes away under
# the window: the same end as above.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1920x1080x24 3> "$work/wide" 2> "$work/xvfb-wide.log" &
wide_pid=$!
for _ in $(seq 100); do [ -s "$work/wide" ] && break; sleep 0.1; done
DISPLAY=":$(head -1 "$work/wide")" TMPDIR="$work/tmp" start_window "$work/gone.png"
[ "$(DISPLAY=":$(head -1 "$work/wide")" xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')" = "1280x960" ] \
  || fail "1920 x 1080: not the scale that fits both ways (2)"
kill "$wide_pid"
wait "$wide_pid"
wide_pid=
status_at_end
expect_display_gone "the X server gone" $?
cmp -s "$work/gone.png" "$work/intro.png" || fail "the X server gone: the screenshot is not the intro"

# Out of descriptors: one line before any window shows, status 2, and no hang.
# The descriptors this script was given are closed first: the limit is the
# program's alone. Not under the sanitizers: their checks of memory go
# through a pipe of their own, which such a process cannot make.
limits="6 8"
ldd "$quiz" | grep -q 'libasan\|libubsan' && limits=
for limit in $limits; do
  (
    for fd in /proc/$BASHPID/fd/*; do
      fd=${fd##*/}
      [ "$fd" -gt 2 ] && eval "exec $fd>&-"
    done
    ulimit -n $limit
    exec timeout 20 "$quiz" --display=window
  ) < /dev/null > "$work/out" 2> "$work/err"
  status=$?
  [ "$status" -eq 2 ] && [ "$(printed_by_the_program | wc -l)" -eq 1 ] \
    || fail "ulimit -n $limit: status $status, printed: $(printed_by_the_program)"
done

# Wayland: weston on its X11 back end in the test's Xvfb (its headless back
# end gives no seat, which SDL needs), the program a Wayland client with no
# DISPLAY. Without a plugin to draw title bars, libdecor would print two
# lines of its own; with one, the window has a title bar. Losing the
# compositor ends the run as losing the X server does.
if command -v weston > /dev/null; then
  runtime="$work/runtime"
  mkdir -m 700 "$runtime" "$work/no-plugins"
  XDG_RUNTIME_DIR="$runtime" weston --backend=x11-backend.so --socket=quiz --use-pixman --width=1400 --height=1100 \
    > "$work/weston.log" 2>&1 &
  weston_pid=$!
  for _ in $(seq 100); do [ -S "$runtime/quiz" ] && break; sleep 0.1; done
  [ -S "$runtime/quiz" ] || fail "weston did not start: $(cat "$work/weston.log")"
  start_on_wayland() {
    env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=quiz SDL_VIDEODRIVER=wayland "$@" \
      "$quiz" --display=window --screenshot "$work/wayland.png" < /dev/null > "$work/out" 2> "$work/err" &
    quiz_pid=$!
  }
  # Waits until weston shows COLOUR: the intro's green, a question's red.
  wait_for_colour() {
    local colour=$1 what=$2
    local deadline=$((SECONDS + 30))
    until import -window root "$work/weston.png" &&
          convert "$work/weston.png" -format %c histogram:info:- | grep -qi "$colour"; do
      [ "$SECONDS" -lt "$deadline" ] || { fail "Wayland, $what: not shown"; return 1; }
      sleep 0.2
    done
  }
  start_on_wayland LIBDECOR_PLUGIN_DIR="$work/no-plugins"
  wait_for_colour '#55FF55' "no title bar plugin, the intro" && xdotool key space &&
    wait_for_colour '#FF5555' "no title bar plugin, question 1" && xdotool key Escape
  status_at_end || fail "Wayland, Esc: status $?"
  [ -z "$(printed_by_the_program)" ] || fail "Wayland, no title bar plugin: printed: $(printed_by_the_program)"

  start_on_wayland TMPDIR="$work/tmp"
  wait_for_colour '#55FF55' "the intro" && xdotool key space && wait_for_colour '#FF5555' "question 1"
  kill "$weston_pid"
  wait "$weston_pid"
  weston_pid=
  status_at_end
  expect_display_gone "the compositor gone" $?
  cmp -s "$work/wayland.png" "$work/question-1.png" || fail "the compositor gone: the screenshot is not question 1"
else
  echo "weston is not installed: the Wayland runs are skipped"
fi

# No screen for a window: one line and status 2.
expect_no_window() {
  local what=$1; shift
  env -u SDL_VIDEODRIVER "$@" "$quiz" --display=window < /dev/null > "$work/out" 2> "$work/err"
  local status=$?
  [ "$status" -eq 2 ] || fail "$what: status $status"
  [ "$(wc -l < "$work/err")" -eq 1 ] && grep -q '^quiz: ' "$work/err" || fail "$what: message: $(cat "$work/err")"
}
expect_no_window "no graphical session" -u DISPLAY -u WAYLAND_DISPLAY
expect_no_window "a display that is not there" DISPLAY=:999

[ "$failures" -eq 0 ] && echo "all window runs passed"
[ "$failures" -eq 0 ]

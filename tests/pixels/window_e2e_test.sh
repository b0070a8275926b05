#!/usr/bin/env bash
# The window on a virtual X screen of its own: a question played with keys
# typed into the window, whose pixels must be the program's own screenshot of
# the same screen at the window's scale; the close button; and the messages
# when there is no screen to open a window on.
#   window_e2e_test.sh QUIZ SEND_CLOSE_REQUEST
set -u
quiz=$1
send_close_request=$2
for tool in Xvfb xdotool import compare convert; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
quiz_pid=
xvfb_pid=
cleanup() {
  [ -n "$quiz_pid" ] && kill "$quiz_pid" 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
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

# Starts the program in a window; keys typed before the window is shown are
# lost, so this waits for it and gives it the focus.
start_window() {
  "$quiz" --display=window --screenshot "$1" < /dev/null > "$work/out" 2>&1 &
  quiz_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^quiz$' | head -1)
  [ -n "$window" ] || { echo "FAIL: no window appeared: $(cat "$work/out")"; exit 1; }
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

# The window's pixels once they stop changing.
capture_settled() {
  import -window "$window" "$work/before.png"
  for _ in $(seq 50); do
    sleep 0.2
    import -window "$window" "$1"
    compare -metric AE "$work/before.png" "$1" null: 2> /dev/null && return
    mv "$1" "$work/before.png"
  done
}

# A question played: past the intro with Space, Down, Down, Up and Enter
# confirm answer 2 of question 1; on question 2 the digit 4, then Up,
# highlight answer 3.
start_window "$work/shot.png"
[ "$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')" = "1280x960" ] \
  || fail "not the largest whole scale (2) for 1600 x 1200: $(xdotool getwindowgeometry "$window")"
xdotool key --delay 30 space Down Down Up Return 4 Up
capture_settled "$work/window.png"
# Resized, the picture keeps its proportions at the largest whole scale that
# fits (1 here), centred on black.
xdotool windowsize --sync "$window" 1000 700
capture_settled "$work/resized.png"
xdotool key Escape
status_at_end || fail "Esc: status $?"
[ -s "$work/out" ] && fail "the window run printed: $(cat "$work/out")"
[ -f "$work/shot.png" ] || { echo "FAIL: no screenshot"; exit 1; }
convert "$work/shot.png" -sample 200% "$work/shot-2x.png"
differing=$(compare -metric AE "$work/window.png" "$work/shot-2x.png" null: 2>&1)
[ "$differing" = "0" ] || fail "$differing pixels of the window differ from the screenshot"
convert "$work/resized.png" -crop 640x480+180+110 +repage "$work/resized-picture.png"
differing=$(compare -metric AE "$work/resized-picture.png" "$work/shot.png" null: 2>&1)
[ "$differing" = "0" ] || fail "resized: $differing pixels of the picture differ from the screenshot"
border=$(convert "$work/resized.png" -fill black -draw "rectangle 180,110 819,589" -unique-colors -depth 8 txt:- | grep -c '#[0-9A-F]\{6\}')
[ "$border" -eq 1 ] || fail "resized: the border is not black"
yellow_in() { convert "$work/shot.png" -crop "$1" -unique-colors -depth 8 txt:- | grep -c '#FFFF55'; }
[ "$(yellow_in 640x16+0+0)" -eq 0 ] && [ "$(yellow_in 8x16+72+112)" -eq 1 ] && [ "$(yellow_in 8x16+72+96)" -eq 0 ] \
  || fail "the screen is not question 2 with answer 3 highlighted"
convert "$work/shot.png" -crop 640x16+0+0 -depth 8 txt:- | grep -q '#FF5555' || fail "no header on row 1"

# Through the ten questions to the result screen, which waits for Q or B:
# keys without a meaning there change nothing, Alt+Q among them (its text
# event must not count as a Q), and with a Finnish layout an a with
# diaeresis. Then the close button ends the program as an orderly end does,
# with the result screen in the screenshot, as the same keys give headless.
printf ' \r\r\r\r\r\r\r\r\r\r' | "$quiz" --display=headless --screenshot "$work/result.png"
setxkbmap fi || fail "setxkbmap fi"
start_window "$work/closed.png"
xdotool key --delay 30 space Return Return Return Return Return Return Return Return Return Return
xdotool key --delay 30 alt+q adiaeresis F1 ctrl+c Pause ctrl+Pause alt+Return Down
capture_settled "$work/window-result.png"
"$send_close_request" "$window"
status_at_end || fail "close button: status $?"
cmp -s "$work/closed.png" "$work/result.png" || fail "close button: the screenshot is not the result screen"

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

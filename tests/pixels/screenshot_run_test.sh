#!/usr/bin/env bash
# --screenshot on the built program, run headless: a PNG of the last screen in
# its exact colours, written whole or not at all, and a file that cannot be
# created reported before the quiz starts.
set -u
quiz=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../harness/checks.sh"
read_facts

# A question with answer 3 highlighted: black, the light green question, the
# light red header and answers, the highlight, and nothing else.
printf ' 3' | "$quiz" --display=headless --screenshot "$work/question.png"
status=$?
[ "$status" -eq 0 ] || fail "question run: status $status"
[ "$(identify -format '%w x %h' "$work/question.png")" = "640 x 480" ] || fail "size: $(identify "$work/question.png")"
colours=$(convert "$work/question.png" -unique-colors -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | sort | tr '\n' ' ')
expected=$(printf '%s\n' '#000000' '#55FF55' '#FF5555' "$QUIZ_HIGHLIGHT_RGB" | sort | tr '\n' ' ')
[ "$colours" = "$expected" ] || fail "colours: $colours, not $expected"
# The highlighted answer is row 8 (y 112 to 127) from column 10 (x 72).
[ "$(convert "$work/question.png" -crop 8x16+72+112 -unique-colors -depth 8 txt:- | grep -c "$QUIZ_HIGHLIGHT_RGB")" -eq 1 ] \
  || fail "answer 3 is not in the highlight's colour $QUIZ_HIGHLIGHT_RGB"

# The same screen in the dump and the screenshot, in one run.
printf ' 3' | "$quiz" --display=headless --screenshot="$work/both.png" --screen-dump "$work/both.txt"
cmp -s "$work/question.png" "$work/both.png" || fail "the screenshot differs when a dump is written too"
grep -q 'Kysymys 1' "$work/both.txt" || fail "the dump is not of the question"

# A file that cannot be created: one line, an output file's status, and the quiz never runs.
"$quiz" --display=headless --screenshot "$work/missing/shot.png" < /dev/null > "$work/out" 2> "$work/err"
status=$?
[ "$status" -eq "$QUIZ_EXIT_OUTPUT_FAILED" ] || fail "missing folder: status $status"
[ "$(wc -l < "$work/err")" -eq 1 ] && grep -q "^quiz: cannot write '$work/missing/shot.png': " "$work/err" \
  || fail "missing folder: message $(cat "$work/err")"
[ -s "$work/out" ] && fail "missing folder: wrote to standard output"
"$quiz" --display=headless --screenshot "$work" < /dev/null 2> /dev/null
status=$?
[ "$status" -eq "$QUIZ_EXIT_OUTPUT_FAILED" ] || fail "a folder as the file: status $status"

# Each screen's picture within its budget: the size written now with a few
# bytes to spare. A weaker deflate (a lower level, one try of the two kept,
# another window) makes at least one of them larger; a new zlib or console font
# may move them by a few bytes: then measure again (bench/screenshot-bench) and set them
# anew. The keys are those of docs/make-screenshots.
while read -r screen budget keys; do
  printf "$keys" | "$quiz" --display=headless --screenshot "$work/$screen.png"
  size=$(stat -c %s "$work/$screen.png")
  [ "$size" -le "$budget" ] || fail "the $screen screen's picture has $size bytes, more than its budget of $budget"
done <<'EOF_BUDGETS'
intro    2360
question 2655 \x203
result   1755 \x202\r1\r3\r5\r5\r4\r1\r2\r3\r1\r
EOF_BUDGETS

[ "$(find "$work" -name '*.png.*' | wc -l)" -eq 0 ] || fail "a temporary file was left: $(ls "$work")"

passed "all screenshot runs passed"

#!/usr/bin/env bash
# The manual in Finnish: rendered without a warning, and each section of the
# English manual there in the same order, headed as po/man/fi.po translates
# its heading (the expected words are the translation's own).
#
#   manual_finnish_test.sh ENGLISH_PAGE FINNISH_PAGE FI_PO
set -u
english=$1
finnish=$2
translation=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/harness/checks.sh"

[ -f "$finnish" ] || { fail "no Finnish manual: $finnish"; passed ""; }
MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$finnish" > "$work/page.txt" 2> "$work/warnings"
[ -s "$work/warnings" ] && fail "the Finnish manual has warnings: $(cat "$work/warnings")"

translated() { "$(dirname "$0")/harness/translation.py" "$translation" "$1"; }
headings() { sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$1"; }
expected=$(headings "$english" | while IFS= read -r heading; do translated "$heading"; echo; done)
[ "$(headings "$finnish")" = "$expected" ] || fail "the Finnish manual's sections are not the English ones translated:
$(diff <(echo "$expected") <(headings "$finnish"))"
grep -qx "$(translated NAME)" "$work/page.txt" || fail "the rendered manual has no heading $(translated NAME)"

passed "The manual is in Finnish"

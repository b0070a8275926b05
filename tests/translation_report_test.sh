#!/usr/bin/env bash
# The build says, in one line per language, what a translation lacks once an
# English message has changed or come new: N untranslated, N fuzzy; nothing
# for a whole one. Run on a small catalogue of the test's own, by the build's
# own step (cmake/translation_catalogue.cmake).
#
#   translation_report_test.sh SOURCE_DIR
set -u
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/harness/checks.sh"

header='msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\n"
'
# The sources' texts now: one changed ("keys" for "key"), one new.
cat > "$work/now.pot" <<EOF2
$header
msgid "Press a key"
msgstr ""

msgid "Any keys start"
msgstr ""

msgid "A new message"
msgstr ""
EOF2
cat > "$work/xx.po" <<EOF2
$header
msgid "Press a key"
msgstr "Paina näppäintä"

msgid "Any key starts"
msgstr "Mikä tahansa näppäin aloittaa"
EOF2
report() {
  cmake -DMSGMERGE="$(command -v msgmerge)" -DMSGFMT="$(command -v msgfmt)" -DLANGUAGE=xx -DPO="$1" \
        -DPOT="$work/now.pot" -DMERGED="$work/merged.po" -DCATALOGUE="$work/xx.mo" \
        -P "$source_dir/cmake/translation_catalogue.cmake" 2>&1
}
said=$(report "$work/xx.po")
expected="warning: po/xx.po: 1 untranslated, 1 fuzzy, shown in English until translated (docs/translating.md)"
[ "$said" = "$expected" ] || fail "a changed and a new message: the build says
$said
not
$expected"
[ -s "$work/xx.mo" ] || fail "no catalogue compiled beside the warning"

cat > "$work/whole.po" <<EOF2
$header
msgid "Press a key"
msgstr "Paina näppäintä"

msgid "Any keys start"
msgstr "Mitkä tahansa näppäimet aloittavat"

msgid "A new message"
msgstr "Uusi viesti"
EOF2
said=$(report "$work/whole.po")
[ -z "$said" ] || fail "a whole translation: the build says $said"

passed "The build says what a translation lacks"

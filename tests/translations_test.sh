#!/usr/bin/env bash
# Every translation is whole: each text the sources mark has its translation,
# none fuzzy, none left over from texts that are gone, and the placeholders
# of each as in the original. Every source that marks a text is listed where
# the texts are gathered from; the quiz's own texts are the quiz and are
# never marked.
#
#   translations_test.sh SOURCE_DIR POT
set -u
source_dir=$1
pot=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/harness/checks.sh"
cd "$source_dir" || exit 1

marking=$(grep -rlE '\bN?_\("' --include='*.cpp' --include='*.h' main platform backends console quiz | grep -v '^platform/translation\.h$' | sort)
listed=$(grep -v '\.in$' po/POTFILES | sort)
[ "$marking" = "$listed" ] || fail "po/POTFILES does not list the sources that mark texts:
$(diff <(echo "$listed") <(echo "$marking"))"
grep -q '^quiz/\|^console/' <<<"$marking" && fail "the quiz's own texts are marked for translation"

while read -r language; do
  merged=$work/$language.po
  msgmerge --quiet --no-fuzzy-matching --output-file="$merged" "po/$language.po" "$pot" || { fail "$language: msgmerge"; continue; }
  statistics=$(msgfmt --check --statistics --output-file=/dev/null "$merged" 2>&1) || fail "$language: $statistics"
  grep -Eq 'untranslated|fuzzy' <<<"$statistics" && fail "$language: $statistics"
  grep -q '^#~ msgid' "$merged" && fail "$language: translations of texts the sources no longer have"
done < po/LINGUAS

passed "Every translation is whole"

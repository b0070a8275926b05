#!/usr/bin/env bash
# Every translation the program ships whole (po/WHOLE) is whole: each text
# the sources mark has its translation, none fuzzy, none left over from texts
# that are gone; any other may be partial, and the test says what it lacks.
# In each the placeholders are as in the original, and each is in the form
# the build writes it (update-translations changes nothing). Every source
# that marks a text is listed where the texts are gathered from (the web
# page's HTML and manifest always); the quiz's own texts are the quiz and
# are never marked. And a translation is words, whatever it holds: never a
# format, never commands to the terminal, and taken only from the program's
# own folder, never from a path in the environment.
#
#   translations_test.sh SOURCE_DIR POT QUIZ MANUAL_POT
set -u
source_dir=$1
pot=$2
quiz=$(realpath "$3")
manual_pot=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/harness/checks.sh"
. "$(dirname "$0")/harness/locales.sh"
cd "$source_dir" || exit 1

marking=$( (grep -rlE '\bN?_\("' --include='*.cpp' --include='*.h' --include='*.js' main platform backends console quiz
            echo main/web/index.html; echo main/web/manifest.webmanifest) | grep -v '^platform/translation\.h$' | sort)
listed=$(grep -v '\.in$' po/POTFILES | sort)
[ "$marking" = "$listed" ] || fail "po/POTFILES does not list the sources that mark texts:
$(diff <(echo "$listed") <(echo "$marking"))"
grep -q '^quiz/\|^console/' <<<"$marking" && fail "the quiz's own texts are marked for translation"

whole=$(grep -v '^#' po/WHOLE)
# check_translation LANGUAGE PO TEMPLATE: whole where the language is shipped
# whole, else said how far it is; in the form update-translations writes.
check_translation() {
  local language=$1 po=$2 template=$3 merged=$work/merged.po statistics
  msgmerge --quiet --no-fuzzy-matching --output-file="$merged" "$po" "$template" || { fail "$po: msgmerge"; return; }
  statistics=$(LC_ALL=C msgfmt --check --statistics --output-file=/dev/null "$merged" 2>&1) || fail "$po: $statistics"
  if grep -qx "$language" <<<"$whole"; then
    grep -Eq 'untranslated|fuzzy' <<<"$statistics" && fail "$po, shipped whole (po/WHOLE): $statistics"
    grep -q '^#~ msgid' "$merged" && fail "$po: translations of texts the sources no longer have"
  else
    echo "$po, partial: $statistics"
  fi
  # As update-translations writes it: an unchanged tree's update changes nothing.
  msgmerge --quiet --no-wrap --output-file="$work/updated.po" "$po" "$template"
  msgattrib --no-obsolete --no-wrap --output-file="$work/updated.po" "$work/updated.po"
  cmp -s "$po" "$work/updated.po" \
    || fail "$po is not as update-translations writes it:
$(diff "$po" "$work/updated.po" | head -20)"
}
while read -r language; do
  check_translation "$language" "po/$language.po" "$pot"
  [ -f "po/man/$language.po" ] && check_translation "$language" "po/man/$language.po" "$manual_pot"
done < po/LINGUAS
for language in $whole; do
  grep -qx "$language" po/LINGUAS || fail "po/WHOLE names $language, which po/LINGUAS lacks"
  [ -f "po/man/$language.po" ] || fail "po/WHOLE names $language, whose manual po/man/$language.po lacks"
done

# The installed command, named as installed, with a hostile catalogue where
# it looks for its own: its translations have more placeholders than their
# originals, C's %n and %p, and the terminal's commands.
domain=$(basename "$pot" .pot)
program=$work/program/$domain
mkdir -p "$work/program/locale/xx/LC_MESSAGES" "$work/elsewhere/LC_MESSAGES"
cp "$quiz" "$program"
cat > "$work/hostile.po" <<'PO'
msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\n"

msgid "Try '%s --help' for more information.\n"
msgstr "Try %s %s %s %n %p.\n"

msgid "unrecognized option %s"
msgstr "\033]0;PWNED\a\033[2J%s %s%n"

msgid "%s: cannot write %s: %s\n"
msgstr "%p%s: %s: %s %s %n\n"

msgid "Usage: %s [OPTION]...\n"
msgstr "\033[2J%s %s%n\n"
PO
msgfmt --output-file="$work/program/locale/xx/LC_MESSAGES/$domain.mo" "$work/hostile.po"
sed 's/^msgstr "Try /msgstr "Elsewhere: /' "$work/hostile.po" | msgfmt --output-file="$work/elsewhere/LC_MESSAGES/$domain.mo" -
# A path from the program's catalogues to the test's own, as LANGUAGE may
# name one.
up=$(printf '../%.0s' $(seq 30))
path_to() { echo "$up${1#/}"; }

# The runs choose their language by LANGUAGE, which the C library heeds only
# outside the C locale (since glibc 2.41 not in C.UTF-8 either): they run in
# English, the program's own words, in UTF-8.
locale_name=en_US.UTF-8
if ! use_locale "$locale_name"; then
  [ "$failures" -eq 0 ] || passed ""
  echo "SKIP: no $locale_name locale, and none can be made: $(tail -1 "$work/localedef.log")"
  exit 77
fi

# What the run says on standard error, and its status.
expect_said() {
  local what=$1 status=$2 said=$3; shift 3
  local err got=0
  err=$(env -u LC_ALL -u LC_MESSAGES -u LC_CTYPE LANG=$locale_name "$@" 2>&1 > /dev/null < /dev/null) || got=$?
  [ "$got" -eq "$status" ] || fail "$what: status $got, not $status: $err"
  [ "$err" = "$said" ] || fail "$what: said
$err
not
$said"
}
expect_said "a hostile translation" 2 \
  "$domain: \\033]0;PWNED\\a\\033[2J'--bogus' %s%n"$'\n'"Try $domain %s %s %n %p." \
  LANGUAGE=xx "$program" --bogus
expect_said "a hostile translation with a name to quote" 2 \
  "%p$domain: '/nonexistent/'\$'\\033'']0;PWNED'\$'\\a\\033''[2J': No such file or directory %s %n" \
  LANGUAGE=xx "$program" --display=headless --screen-dump $'/nonexistent/\e]0;PWNED\a\e[2J'
usage=$(env -u LC_ALL -u LC_MESSAGES LANG=$locale_name LANGUAGE=xx "$program" --help | head -1)
[ "$usage" = "\\033[2J$domain %s%n" ] || fail "a hostile translation of the help: $usage"
# In UTF-8 a letter is a letter, and a terminal's CSI, one character of two
# bytes, a command to quote.
expect_said "names in UTF-8" 2 "quiz: cannot write 'ä/'\$'\\302\\233''2J': No such file or directory" \
  "$quiz" --display=headless --screen-dump $'\xc3\xa4/\xc2\x9b2J'
expect_said "a catalogue through a path, then a language" 2 \
  "$domain: \\033]0;PWNED\\a\\033[2J'--bogus' %s%n"$'\n'"Try $domain %s %s %n %p." \
  LANGUAGE="$(path_to "$work/elsewhere"):xx" "$program" --bogus
# Catalogues a path leads to, taken as they are they would be a crash in the
# C library's loader: a table's offset beyond the file, counts no file holds,
# strings beyond it, a hash table beyond it; and one whole but hostile.
words() { local w; for w; do printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((w & 255)) $((w >> 8 & 255)) $((w >> 16 & 255)) $((w >> 24 & 255)); done; }
magic=0x950412de
padding=$(printf ' 0%.0s' $(seq 16))  # the header's later words, and room
declare -A malformed=(
  [table-offset]="$magic 0 1 0xFFFFFFF0 28 0 0"
  [huge-count]="$magic 0 0x7FFFFFFF 28 28 0 0"
  [string-offset]="$magic 0 1 28 36 0 0 0 0xFFFFFF00 5 0xFFFFFF00"
  [hash-table]="$magic 0 1 48 56 0x7FFFFFFF 0xFFFFFFF0"
)
for kind in "${!malformed[@]}" hostile; do
  mkdir -p "$work/$kind/LC_MESSAGES"
  if [ "$kind" = hostile ]; then
    cp "$work/elsewhere/LC_MESSAGES/$domain.mo" "$work/$kind/LC_MESSAGES/"
  else
    # shellcheck disable=SC2059,SC2086  # the words' bytes as printf's escapes
    printf "$(words ${malformed[$kind]} $padding)" > "$work/$kind/LC_MESSAGES/$domain.mo"
  fi
  # From the catalogues' folder, or from a language's folder in it.
  for run in "$quiz:" "$program:" "$quiz:fi/" "$program:xx/"; do
    program_run=${run%:*}
    name=$(basename "$program_run")
    expect_said "a $kind catalogue through a path from '${run#*:}'" 2 \
      "$name: unrecognized option '--bogus'"$'\n'"Try '$name --help' for more information." \
      LANGUAGE="${run#*:}$(path_to "$work/$kind")" "$program_run" --bogus
  done
done

passed "Every translation is whole, and only words"

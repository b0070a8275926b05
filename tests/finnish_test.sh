#!/usr/bin/env bash
# In a Finnish locale the program speaks Finnish, in the locale's character
# set: its help, wrapped to the terminal's 79 columns by characters, not
# bytes, each of its paragraphs translated on its own, its version's words,
# and its messages on standard error, whichever layer makes them, the C
# library's reasons in them included. The Finnish expected is the
# translation's own (po/fi.po), so that a translator's change needs no change
# here. Each locale is made for the test where the system lacks it, in a
# folder of its own: nothing on the machine changes.
#
#   finnish_test.sh QUIZ FI_PO TEXT_DOMAIN
set -u
quiz=$(realpath "$1")
translation=$(realpath "$2")
domain=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/harness/checks.sh"
. "$(dirname "$0")/harness/locales.sh"

# The Finnish of a message as po/fi.po has it, its %s filled in by the
# values, one after the other, in UTF-8.
finnish() {
  local text value
  text=$("$(dirname "$0")/harness/translation.py" "$translation" "$1"; echo .)
  text=${text%.}
  shift
  for value; do text=${text/\%s/$value}; done
  printf '%s' "$text"
}

# A message of each kind: the command line's, an output file's with the C
# library's reason, and an end's (standard input that cannot be read: a
# folder). The words as this script has them, in UTF-8.
expect_message() {
  local what=$1 status=$2 message=$3; shift 3
  local err got=0
  err=$("$@" 2>&1 > /dev/null) || got=$?
  [ "$got" -eq "$status" ] || fail "$what: status $got, not $status"
  [[ "$err" == $(iconv -f UTF-8 -t "$charset" <<<"$message") ]] || fail "$what: the message is $err"
}

# The C library's own words for a reason, in the locale under test (the
# one LOCPATH finds, if set), in UTF-8 as this script's words are.
libc_reason() { gettext -d libc -s "$1" | iconv -f "$charset" -t UTF-8; }

# The columns a line takes, as the locale counts them: by a program of the
# locale, as this shell may have started before the locale was made.
columns() { printf '%s' "$1" | wc -L; }

speaks_finnish() {
  local help line next
  help=$("$quiz" --help) || fail "--help: status $?"
  local usage heading
  usage=$(finnish $'Usage: %s [OPTION]...\n' quiz)
  [[ "$help" == "$(iconv -f UTF-8 -t "$charset" <<<"$usage")"* ]] \
    || fail "the help is not in Finnish: $(head -1 <<<"$help")"
  heading=$(finnish $'Exit status:\n')
  grep -qxF "$(iconv -f UTF-8 -t "$charset" <<<"$heading")" <<<"$help" || fail "the exit statuses' heading is not $heading"
  # An exit status's words, wrapped: the same words, one space apart.
  local fatal
  fatal=$(finnish "a fatal error of the program's own machinery, or an unexpected failure")
  [[ "$(tr -s ' \n' '  ' <<<"$help")" == *"$(iconv -f UTF-8 -t "$charset" <<<"$fatal" | tr -s ' \n' '  ')"* ]] \
    || fail "the exit statuses' words are not $fatal"
  local version
  version=$("$quiz" --version | sed -n 2p)
  [ "$version" = "$(iconv -f UTF-8 -t "$charset" <<<"Copyright (c) 2026 $(finnish 'The quiz developers')")" ] \
    || fail "the version's copyright holder is not in Finnish: $version"
  # Within 79 columns, and an exit status's words wrapped only where the next
  # one would not fit.
  while IFS= read -r line; do
    [ "$(columns "$line")" -le 79 ] || fail "a line of the help is wider than 79 columns: $line"
  done <<<"$help"
  local lines i word
  mapfile -t lines < <(sed -n '/^Paluuarvo:$/,/^$/p' <<<"$help")
  for ((i = 1; i + 1 < ${#lines[@]}; i++)); do
    [[ "${lines[i + 1]}" == '         '[^\ ]* ]] || continue
    word=${lines[i + 1]#         }
    word=${word%% *}
    [ $(($(columns "${lines[i]}") + 1 + $(columns "$word"))) -gt 79 ] \
      || fail "wrapped early, at $(columns "${lines[i]}") columns: ${lines[i]}"
  done

  local long_name
  long_name=$(printf 'n%.0s' $(seq 300))
  expect_message "an unknown option" 2 \
    "quiz: $(finnish 'unrecognized option %s' "'--bogus'")"$'\n'"$(finnish $'Try \'%s --help\' for more information.\n' quiz)" \
    "$quiz" --bogus
  expect_message "a name too long" 2 \
    "$(finnish $'%s: cannot write %s: %s\n' quiz "'$long_name'" "$(libc_reason 'File name too long')")" \
    "$quiz" --display=headless --screen-dump "$long_name"
  expect_message "unreadable input" 1 "quiz: $(finnish 'cannot read standard input: %s' "$(libc_reason 'Is a directory')")" \
    sh -c '"$0" --display=headless < /' "$quiz"
}

# LANG alone chooses, as on a user's machine.
unset LC_ALL LC_MESSAGES LC_CTYPE LANGUAGE
tried=0
for locale_name in fi_FI.UTF-8 fi_FI.ISO-8859-1; do
  charset=${locale_name#*.}
  if ! use_locale "$locale_name"; then
    echo "no $locale_name locale, and none can be made: $(tail -1 "$work/localedef.log")"
    continue
  fi
  tried=$((tried + 1))
  export LANG=$locale_name
  fail_prefix=$LANG
  speaks_finnish
done
[ "$tried" -gt 0 ] || { echo "SKIP: no Finnish locale can be made"; exit 77; }

# Each paragraph and option of the help is a message of its own: one whose
# translation is missing (its English changed) is English, the rest stay
# Finnish. The program with a catalogue of its own beside it, lacking the
# translation of one option.
fail_prefix="one option untranslated"
mkdir -p "$work/program/locale/fi/LC_MESSAGES"
cp "$quiz" "$work/program/$domain"
LC_ALL=C.UTF-8 msggrep --invert-match --msgid --fixed-strings --regexp='--fullscreen ' "$translation" \
  | msgfmt --output-file="$work/program/locale/fi/LC_MESSAGES/$domain.mo" -
# After the usage line, which names the program as it was started. In a
# Finnish locale of those above: LANGUAGE alone is not heeded in C.UTF-8.
for locale_name in fi_FI.UTF-8 fi_FI.ISO-8859-1; do use_locale "$locale_name" && break; done
in_finnish=$(LC_ALL=$locale_name "$quiz" --help | tail -n +2)
in_english=$(LC_ALL=C.UTF-8 "$quiz" --help | tail -n +2)
partly=$(LC_ALL=$locale_name "$work/program/$domain" --help | tail -n +2)
option() { grep -- '^ *--fullscreen ' <<<"$1"; }
[ "$partly" = "${in_finnish/"$(option "$in_finnish")"/"$(option "$in_english")"}" ] \
  || fail "the help is not the Finnish one with the option in English:
$(diff <(echo "${in_finnish/"$(option "$in_finnish")"/"$(option "$in_english")"}") <(echo "$partly"))"

passed "The program speaks Finnish"

#!/usr/bin/env bash
# In a Finnish locale the program speaks Finnish, in the locale's character
# set: its help, wrapped to the terminal's 79 columns by characters, not
# bytes, and its messages on standard error, whichever layer makes them, the
# C library's reasons in them included. Each locale is made for the test
# where the system lacks it, in a folder of its own: nothing on the machine
# changes.
set -u
quiz=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/harness/checks.sh"
. "$(dirname "$0")/harness/locales.sh"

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
  [[ "$help" == "$(iconv -f UTF-8 -t "$charset" <<<'Käyttö: quiz [VALITSIN]...')"* ]] \
    || fail "the help is not in Finnish: $(head -1 <<<"$help")"
  grep -qx 'Paluuarvo:' <<<"$help" || fail "the exit statuses' heading is not in Finnish"
  grep -q 'ohjelman omassa toiminnassa' <<<"$help" || fail "the exit statuses' words are not in Finnish"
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
  expect_message "an unknown option" 2 $'quiz: tuntematon valitsin \'--bogus\'\nLisätietoja saa komennolla \'quiz --help\'.' \
    "$quiz" --bogus
  expect_message "a name too long" 2 \
    "quiz: tiedostoon '$long_name' ei voi kirjoittaa: $(libc_reason 'File name too long')" \
    "$quiz" --display=headless --screen-dump "$long_name"
  expect_message "unreadable input" 1 "quiz: vakiosyötettä ei voi lukea: $(libc_reason 'Is a directory')" \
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

passed "The program speaks Finnish"

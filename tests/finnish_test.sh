#!/usr/bin/env bash
# In a Finnish locale the program speaks Finnish: its help, wrapped to the
# terminal's 79 columns by characters, not bytes, and its messages on
# standard error, whichever layer makes them. The locale is made for the test
# where the system lacks it, in a folder of its own: nothing on the machine
# changes.
set -u
quiz=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/harness/checks.sh"

if ! locale -a 2> /dev/null | grep -qix 'fi_FI.utf-\?8'; then
  localedef -i fi_FI -f UTF-8 "$work/fi_FI.UTF-8" > "$work/localedef.log" 2>&1 || {
    echo "SKIP: no fi_FI.UTF-8 locale, and none can be made: $(tail -1 "$work/localedef.log")"
    exit 77
  }
  export LOCPATH=$work
  # The C library's newlocale keeps its copy of LOCPATH (a few bytes a call):
  # its leak, not the program's, and only where LOCPATH is set.
  echo 'leak:__argz_add_sep' > "$work/leaks.supp"
  export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/leaks.supp:print_suppressions=0
fi
# LANG alone chooses, as on a user's machine.
unset LC_ALL LC_MESSAGES LC_CTYPE LANGUAGE
export LANG=fi_FI.UTF-8

help=$("$quiz" --help) || fail "--help: status $?"
[[ "$help" == "Käyttö: quiz [VALITSIN]..."* ]] || fail "the help is not in Finnish: $(head -1 <<<"$help")"
grep -qx 'Paluuarvo:' <<<"$help" || fail "the exit statuses' heading is not in Finnish"
grep -q 'ohjelman omassa toiminnassa' <<<"$help" || fail "the exit statuses' words are not in Finnish"
while IFS= read -r line; do
  [ "${#line}" -le 79 ] || fail "a line of the help is wider than 79 columns: $line"
done <<<"$help"

# A message of each kind: the command line's, and an end's (standard input
# that cannot be read: a folder).
expect_message() {
  local what=$1 status=$2 message=$3; shift 3
  local err got=0
  err=$("$@" 2>&1 > /dev/null) || got=$?
  [ "$got" -eq "$status" ] || fail "$what: status $got, not $status"
  [[ "$err" == $message ]] || fail "$what: the message is $err"
}
# (The reason after the last colon is the C library's own words.)
expect_message "an unknown option" 2 $'quiz: tuntematon valitsin \'--bogus\'\nLisätietoja saa komennolla \'quiz --help\'.' \
  "$quiz" --bogus
expect_message "unreadable input" 1 "quiz: vakiosyötettä ei voi lukea: *" sh -c '"$0" --display=headless < /' "$quiz"

passed "The program speaks Finnish"

#!/usr/bin/env bash
# The output files where two users meet: output_file_users_test.sh QUIZ CASE.
# Run as root, the other user is a user id no account has, taken with
# setpriv; a case that cannot be set up here is skipped (status 77), saying why.
#   planted-link    another user's link in a sticky folder, to root's file:
#                   refused as the shell's `>` refuses it, nothing written
#   unwritable-folder  a file the user may write, in a folder they may not:
#                   written in place; a new file there is refused
#   other-owner     root replacing another user's file keeps its owner and
#                   group; another user writing root's file writes it in place
set -u
quiz=$1
case=$2
skip() { echo "SKIP: $case: $*"; exit 77; }
. "$(dirname "$0")/harness/checks.sh"
read_facts
fail_prefix=$case
is_dump() { [ "$(grep -c '' "$1")" -eq 61 ] && grep -q 'läpäissyt' "$1"; }

other_uid=64123
other_gid=64123
work=$(mktemp -d)
restore_protection=
cleanup() {
  chmod -R u+w "$work" 2> /dev/null
  rm -rf "$work"
  [ -z "$restore_protection" ] || echo "$restore_protection" > /proc/sys/fs/protected_symlinks
}
trap cleanup EXIT
chmod 755 "$work"
# The program itself, where the other user can run it whatever the folders
# above the build tree allow.
cp "$quiz" "$work/quiz" && chmod 755 "$work/quiz"
quiz=$work/quiz

if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv > /dev/null || skip "setpriv (util-linux) is not installed"
  getent passwd "$other_uid" > /dev/null && skip "user id $other_uid is taken"
  as_other() { setpriv --reuid="$other_uid" --regid="$other_gid" --clear-groups -- "$@"; }
  as_other test -x "$quiz" || skip "user id $other_uid cannot reach $work"
else
  as_other() { "$@"; }
fi
needs_root() { [ "$(id -u)" -eq 0 ] || skip "needs root, to be two users"; }

case $case in
  planted-link)
    needs_root
    if [ "$(cat /proc/sys/fs/protected_symlinks)" != 1 ]; then
      restore_protection=$(cat /proc/sys/fs/protected_symlinks)
      echo 1 2> /dev/null > /proc/sys/fs/protected_symlinks || { restore_protection=; skip "fs.protected_symlinks is 0 and cannot be set"; }
    fi
    mkdir -m 1777 "$work/shared"
    echo secret > "$work/secret.txt" && chmod 600 "$work/secret.txt"
    as_other ln -s "$work/secret.txt" "$work/shared/quiz-out.txt"
    # The kernel's own refusal, seen by the shell first.
    (echo x > "$work/shared/quiz-out.txt") 2> /dev/null && skip "the kernel lets root follow the planted link"
    err=$("$quiz" --display=headless --screen-dump "$work/shared/quiz-out.txt" < /dev/null 2>&1)
    status=$?
    [ "$status" -eq "$QUIZ_EXIT_OUTPUT_FAILED" ] && [[ "$err" == *"Permission denied" ]] || fail "status $status, $err"
    [ "$(cat "$work/secret.txt")" = secret ] && [ "$(stat -c %a "$work/secret.txt")" = 600 ] || fail "root's file was written"
    [ "$(ls -A "$work/shared")" = quiz-out.txt ] && [ -L "$work/shared/quiz-out.txt" ] || fail "left $(ls -A "$work/shared")"
    ;;
  unwritable-folder)
    mkdir "$work/locked"
    echo old > "$work/locked/mine.txt"
    [ "$(id -u)" -eq 0 ] && chown -R "$other_uid:$other_gid" "$work/locked"
    chmod 555 "$work/locked"
    as_other "$quiz" --display=headless --screen-dump "$work/locked/mine.txt" < /dev/null || fail "status $?"
    is_dump "$work/locked/mine.txt" || fail "the file was not written in place"
    err=$(as_other "$quiz" --display=headless --screen-dump "$work/locked/new.txt" < /dev/null 2>&1)
    status=$?
    [ "$status" -eq "$QUIZ_EXIT_OUTPUT_FAILED" ] && [[ "$err" == *"'$work/locked/new.txt': Permission denied" ]] || fail "a new file: status $status, $err"
    [ "$(ls -A "$work/locked")" = mine.txt ] || fail "left $(ls -A "$work/locked")"
    ;;
  other-owner)
    needs_root
    # Root replaces it: a new file, with the old one's owner and group.
    echo old > "$work/theirs.txt"
    chown "$other_uid:$other_gid" "$work/theirs.txt" && chmod 6754 "$work/theirs.txt"
    "$quiz" --display=headless --screen-dump "$work/theirs.txt" < /dev/null || fail "status $?"
    is_dump "$work/theirs.txt" || fail "their file was not written"
    [ "$(stat -c '%u:%g %a' "$work/theirs.txt")" = "$other_uid:$other_gid 754" ] \
      || fail "their file is now $(stat -c '%u:%g %a' "$work/theirs.txt")"
    # Another user may write root's file, in a folder of their own, but not
    # give a new one to root: it is written in place.
    mkdir "$work/theirs" && chown "$other_uid:$other_gid" "$work/theirs"
    echo old > "$work/theirs/roots.txt" && chmod 646 "$work/theirs/roots.txt"
    as_other "$quiz" --display=headless --screen-dump "$work/theirs/roots.txt" < /dev/null || fail "in place: status $?"
    is_dump "$work/theirs/roots.txt" && [ "$(stat -c '%u:%g %a' "$work/theirs/roots.txt")" = "0:0 646" ] \
      || fail "root's file, written by another user, is now $(stat -c '%u:%g %a' "$work/theirs/roots.txt")"
    [ "$(ls -A "$work/theirs")" = roots.txt ] || fail "left $(ls -A "$work/theirs")"
    ;;
  *)
    echo "no case '$case'"
    exit 2
    ;;
esac
passed "output files, $case: passed"

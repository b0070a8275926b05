#!/usr/bin/env bash
# The files the program writes at its end (--screen-dump, --screenshot): what
# each kind of name becomes, what is refused before the quiz starts, and that
# no run, passing or failing, leaves a file of its own behind.
set -u
quiz=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/harness/checks.sh"
cd "$work" || exit 1
headless=--display=headless

# Not ended yet (an ended child not yet waited for is not running).
running() { local state; state=$(cut -d' ' -f3 "/proc/$1/stat" 2> /dev/null) && [ "$state" != Z ]; }

# The dump of the intro screen, which is what a run on empty input leaves.
is_dump() { [ "$(grep -c '' "$1")" -eq 61 ] && grep -q 'läpäissyt' "$1"; }

# Status 2 and the message, and nothing in the folder changed: no file
# written, no temporary file left.
expect_refused() {
  local what=$1 message=$2; shift 2
  local before err status
  before=$(ls -AlR)
  err=$("$quiz" "$@" < /dev/null 2>&1 > /dev/null)
  status=$?
  [ "$status" -eq 2 ] || fail "$what: status $status"
  [[ "$err" == "quiz: "*"$message"* ]] || fail "$what: message: $err"
  [ "$(ls -AlR)" = "$before" ] || fail "$what: the folder changed: $(ls -A)"
}
mkdir folder
ln -s loop loop
ln -s target link
: > hard && ln hard hard2
expect_refused "a missing folder" "'missing/d.txt': No such file or directory" $headless --screen-dump missing/d.txt
expect_refused "a folder" "Is a directory" $headless --screen-dump folder
expect_refused "a loop of links" "'loop': Too many levels of symbolic links" $headless --screen-dump loop
expect_refused "a descriptor not open" "Bad file descriptor" $headless --screen-dump /dev/fd/99
expect_refused "a descriptor open to read" "Bad file descriptor" $headless --screen-dump /dev/stdin
expect_refused "one name twice" "name the same file './one'" $headless --screen-dump one --screenshot ./one
expect_refused "a name and a link to it" "name the same file 'link'" $headless --screen-dump target --screenshot link
expect_refused "a link and the name it leads to" "name the same file 'target'" $headless --screen-dump link --screenshot target
expect_refused "two hard links" "name the same file" $headless --screen-dump hard --screenshot hard2
# Failing once the first file was made.
expect_refused "a screenshot into a missing folder" "No such file or directory" \
  $headless --screen-dump d.txt --screenshot missing/s.png
expect_refused "the window without a desktop" "" \
  env -u DISPLAY -u WAYLAND_DISPLAY "$quiz" --display=window --screen-dump d.txt --screenshot s.png
rm -r folder loop link hard hard2

# A name of one of the program's own descriptors is written through it,
# appending where it was opened to append.
for name in /dev/stdout /dev/fd/1 /proc/self/fd/1; do
  echo 'an earlier line' > log.txt
  "$quiz" $headless --screen-dump "$name" < /dev/null >> log.txt
  tail -n +2 log.txt > appended.txt
  [ "$(head -1 log.txt)" = 'an earlier line' ] && is_dump appended.txt || fail "dump to $name, appended to a log"
done
rm log.txt appended.txt
# A file deleted while a descriptor holds it: the dump goes to that file, and
# nothing is made under its old name.
exec 3<> gone.txt
rm gone.txt
"$quiz" $headless --screen-dump /dev/fd/3 < /dev/null
is_dump /dev/fd/3 || fail "dump through the descriptor of a deleted file"
exec 3>&-
[ -z "$(ls -A)" ] || fail "dump through a deleted file's descriptor made $(ls -A)"

# A pipe and a FIFO are written in place: the reader gets the dump.
"$quiz" $headless --screen-dump /dev/stdout < /dev/null | cat > piped.txt
[ "${PIPESTATUS[0]}" -eq 0 ] && is_dump piped.txt || fail "dump into a pipe"
mkfifo fifo
timeout 60 cat fifo > from-fifo.txt &  # bounded, should the program never open it
"$quiz" $headless --screen-dump fifo < /dev/null || fail "dump into a FIFO: status $?"
wait
[ -p fifo ] && is_dump from-fifo.txt || fail "dump into a FIFO"
# A FIFO's open waits for a reader, as a shell's would; a termination signal
# ends the wait as it would end the run, and the files made are removed.
"$quiz" $headless --screen-dump d.txt --screenshot fifo < /dev/null 2> err.txt &
pid=$!
waits_for_a_reader() { grep -q wait_for_partner "/proc/$pid/wchan" 2> /dev/null; }
wait_for "the FIFO's open to wait" waits_for_a_reader || fail "the FIFO's open does not wait"
kill -TERM "$pid"
ended() { ! running "$pid"; }
wait_for "the program to end" ended || { kill -KILL "$pid"; fail "SIGTERM while a FIFO's open waits: still running"; }
wait "$pid"
status=$?
[ "$status" -eq 143 ] && [ ! -s err.txt ] || fail "SIGTERM while a FIFO's open waits: status $status, $(cat err.txt)"
rm fifo piped.txt from-fifo.txt err.txt
[ -z "$(ls -A)" ] || fail "SIGTERM while a FIFO's open waits left $(ls -A)"

# Through a link the file it names is written, found from the link's folder
# (here not the current one), and the link stays; a link to a file not yet
# there makes it.
mkdir links elsewhere
echo old > links/real.txt
ln -s real.txt links/link.txt
ln -s new.txt links/new-link.txt
for link in link new-link; do
  (cd elsewhere && "$quiz" $headless --screen-dump "../links/$link.txt" < /dev/null) || fail "through $link: status $?"
done
[ -L links/link.txt ] && is_dump links/real.txt || fail "dump through a relative link"
[ -L links/new-link.txt ] && is_dump links/new.txt || fail "dump through a link to a file not yet there"
[ -z "$(ls -A elsewhere)" ] && [ "$(ls links | tr '\n' ' ')" = "link.txt new-link.txt new.txt real.txt " ] \
  || fail "dump through links: left $(ls -A links elsewhere)"
rm -r links elsewhere

# A file replaced keeps its permission bits, but never set-user-ID or
# set-group-ID; a new one gets those the umask leaves.
for modes in 600:600 640:640 604:604 4777:777 2755:755; do
  : > mode.txt && chmod "${modes%:*}" mode.txt
  "$quiz" $headless --screen-dump mode.txt < /dev/null
  [ "$(stat -c %a mode.txt)" = "${modes#*:}" ] || fail "replaced ${modes%:*} file has mode $(stat -c %a mode.txt)"
  rm -f mode.txt
done
(umask 027 && "$quiz" $headless --screen-dump new.txt < /dev/null)
[ "$(stat -c %a new.txt)" = 640 ] || fail "new file under umask 027 has mode $(stat -c %a new.txt)"
rm new.txt

# Every name the file system takes, also one too long for a temporary name
# beside it; new, then replaced.
long=$(printf 'n%.0s' $(seq 251)).txt
for _ in new replaced; do
  "$quiz" $headless --screen-dump "$long" < /dev/null && is_dump "$long" || fail "a name of ${#long} bytes"
done
[ "$(ls -A)" = "$long" ] || fail "a name of ${#long} bytes left $(ls -A)"
rm "$long"

# A file that cannot be written at the end is reported, and the run fails.
if [ -w /dev/full ]; then
  err=$("$quiz" $headless --screen-dump /dev/full < /dev/null 2>&1)
  status=$?
  [ "$status" -eq 2 ] || fail "dump onto a full device: status $status"
  [ "$err" = "quiz: cannot write '/dev/full': No space left on device" ] || fail "full device message: $err"
fi

passed "output files: all passed"

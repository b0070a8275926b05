#!/usr/bin/env bash
# The files the program writes at its end (--screen-dump, --screenshot): what
# each kind of name becomes, what is refused before the quiz starts, and that
# no run, passing or failing, leaves a file of its own behind.
set -u
quiz=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/harness/checks.sh"
read_facts
cd "$work" || exit 1
headless=--display=headless

# Not ended yet (an ended child not yet waited for is not running).
running() { local state; state=$(cut -d' ' -f3 "/proc/$1/stat" 2> /dev/null) && [ "$state" != Z ]; }

# The dump of the intro screen, which is what a run on empty input leaves.
is_dump() { [ "$(grep -c '' "$1")" -eq 61 ] && grep -q 'läpäissyt' "$1"; }

# The status and the message, and nothing in the folder changed: no file
# written, no temporary file left. Refused when the program starts: the run
# asks for the window without a desktop, and a file not refused first would
# end it on the display instead. One line, or a usage error's two.
expect_refused() {
  local what=$1 message=$2; shift 2
  local before err status
  before=$(ls -AlR)
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$quiz" --display=window "$@" < /dev/null 2>&1 > /dev/null)
  status=$?
  # A usage error, a file that cannot be made, or (the files taken) the window.
  local expected=$QUIZ_EXIT_OUTPUT_FAILED
  [[ "$err" == *"Try 'quiz --help'"* ]] && expected=$QUIZ_EXIT_BAD_USAGE
  [ "$message" = window ] && expected=$QUIZ_EXIT_NO_DISPLAY
  [ "$status" -eq "$expected" ] || fail "$what: status $status, not $expected"
  [[ "$err" == "quiz: "*"$message"* ]] || fail "$what: message: $err"
  [ "$(grep -vc "^Try 'quiz --help'" <<<"$err")" -eq 1 ] || fail "$what: not one line: $err"
  [ "$(ls -AlR)" = "$before" ] || fail "$what: the folder changed: $(ls -A)"
}
mkdir folder
ln -s loop loop
ln -s target link
: > hard && ln hard hard2
: > readable
expect_refused "a missing folder" "'missing/d.txt': No such file or directory" --screen-dump missing/d.txt
expect_refused "a folder" "Is a directory" --screen-dump folder
expect_refused "a loop of links" "'loop': Too many levels of symbolic links" --screen-dump loop
# A descriptor is written only where it was opened to be written.
expect_refused "a descriptor not open" "'/dev/fd/99': Bad file descriptor" --screen-dump /dev/fd/99
expect_refused "standard input, open to read" "'/dev/stdin': Bad file descriptor" --screen-dump /dev/stdin
exec 3< readable
expect_refused "a descriptor open to read" "'/proc/self/fd/3': Bad file descriptor" --screenshot /proc/self/fd/3
exec 3<&-
expect_refused "one name twice" "name the same file './one'" --screen-dump one --screenshot ./one
expect_refused "a name and a link to it" "name the same file 'link'" --screen-dump target --screenshot link
expect_refused "a link and the name it leads to" "name the same file 'target'" --screen-dump link --screenshot target
expect_refused "two hard links" "name the same file" --screen-dump hard --screenshot hard2
# Failing once the first file was made.
expect_refused "a screenshot into a missing folder" "'missing/s.png': No such file or directory" \
  --screen-dump d.txt --screenshot missing/s.png
expect_refused "the window without a desktop" "window" --screen-dump d.txt --screenshot s.png
expect_refused "a long name, then the window without a desktop" "window" --screen-dump "$(printf 'n%.0s' $(seq 251)).txt"
rm -r folder loop link hard hard2 readable

# A name in a message is one that a shell reads back as it is: pasted into
# an interactive bash, whose history expands a ! in double quotes, too.
for name in "it's!x" "it's!!" "a'b!c" "it's" "it's \$HOME" "it's \`id\`" $'\e[2J\'' "ä'!x" '!x' 'a\b'; do
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$quiz" --display=window --screen-dump "missing/$name" < /dev/null 2>&1 > /dev/null)
  quoted=${err#quiz: cannot write }
  quoted=${quoted%: No such file or directory}
  read_back=$(printf 'true\nprintf "[%%s]" %s\n' "$quoted" | HISTFILE=/dev/null bash --norc --noprofile -i 2> /dev/null)
  [ "$read_back" = "[missing/$name]" ] || fail "the name $(printf %q "$name") shown as $quoted, read back by bash as $read_back"
done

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
rm fifo piped.txt from-fifo.txt
# A FIFO's open waits for a reader, as a shell's would; a termination signal
# ends the wait as it would end the run, and the other file, opened before
# the signal or after it, is written; also when the display then cannot
# open (no controlling terminal here): the signal came first.
waits_for_a_reader() { grep -q wait_for_partner "/proc/$pid/wchan" 2> /dev/null; }
waits_in_poll() { grep -q poll "/proc/$pid/wchan" 2> /dev/null; }
ended() { ! running "$pid"; }
for order in "$headless --screen-dump d.txt --screenshot fifo" "$headless --screen-dump fifo --screenshot s.png" \
    "--display=terminal --screen-dump fifo --screenshot s.png"; do
  mkfifo fifo
  # shellcheck disable=SC2086  # the order's words are options
  setsid "$quiz" $order < /dev/null 2> err.txt &
  pid=$!
  wait_for "the FIFO's open to wait" waits_for_a_reader || fail "the FIFO's open does not wait ($order)"
  kill -TERM "$pid"
  wait_for "the program to end" ended \
    || { kill -KILL "$pid"; fail "SIGTERM while a FIFO's open waits ($order): still running"; }
  wait "$pid"
  status=$?
  [ "$status" -eq $((QUIZ_EXIT_SIGNAL + 15)) ] && [ ! -s err.txt ] \
    || fail "SIGTERM while a FIFO's open waits ($order): status $status, $(cat err.txt)"
  rm fifo err.txt
  written=$(ls -A)
  { [ "$written" = d.txt ] && [ "$(grep -c '' d.txt)" -eq 61 ]; } ||
    { [ "$written" = s.png ] && [ "$(head -c 8 s.png | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ]; } \
    || fail "SIGTERM while a FIFO's open waits ($order): written $written"
  rm -f d.txt s.png
done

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
# A name too long for a temporary name beside it: its file is made, and
# written, in place.
long=$(printf 'n%.0s' $(seq 251)).txt
for name in new.txt "$long"; do
  for modes in 002:664 022:644 027:640 077:600 000:666 222:444; do
    (umask "${modes%:*}" && "$quiz" $headless --screen-dump "$name" < /dev/null)
    [ "$(stat -c %a "$name")" = "${modes#*:}" ] || fail "new file of ${#name} bytes under umask ${modes%:*} has mode $(stat -c %a "$name")"
    rm -f "$name"
  done
done

# Every name the file system takes, new, then replaced: the dump and nothing
# else, also over an older, longer file, whether the file is replaced or
# written in place.
"$quiz" $headless --screen-dump expected.txt < /dev/null
for name in short.txt "$long"; do
  for old in none same longer; do
    case $old in
      same) cp expected.txt "$name" ;;
      longer) head -c 20000 /dev/urandom > "$name" ;;
    esac
    "$quiz" $headless --screen-dump "$name" < /dev/null && cmp -s expected.txt "$name" \
      || fail "a name of ${#name} bytes over $old: status $?, $(wc -c < "$name") bytes"
    [ "$(ls -A | grep -vx expected.txt)" = "$name" ] || fail "a name of ${#name} bytes left $(ls -A)"
    rm -f "$name"
  done
done

# A write that would fail for want of room, foreseen before anything of the
# old file changes: under a file size limit, and on a full file system (a
# tmpfs of the test's own, seen by no other process).
head -c 8893 /dev/urandom > old.txt
for name in short.txt "$long"; do
  cp old.txt "$name"
  err=$(prlimit --fsize=2048 "$quiz" $headless --screen-dump "$name" < /dev/null 2>&1)
  status=$?
  [ "$status" -eq "$QUIZ_EXIT_OUTPUT_FAILED" ] && [[ "$err" == *": File too large" ]] || fail "${#name} bytes over a size limit: status $status, $err"
  cmp -s old.txt "$name" || fail "${#name} bytes over a size limit: the old file is now $(wc -c < "$name") bytes"
  [ "$(ls -A | grep -vx 'expected.txt\|old.txt')" = "$name" ] || fail "${#name} bytes over a size limit left $(ls -A)"
  rm "$name"
done
# No more than the limit is no failure.
for name in short.txt "$long"; do
  cp old.txt "$name"
  prlimit --fsize="$(wc -c < expected.txt)" "$quiz" $headless --screen-dump "$name" < /dev/null && cmp -s expected.txt "$name" \
    || fail "${#name} bytes at the size limit"
  rm "$name"
done
rm old.txt
# On a full file system of each kind: a tmpfs, ext2 (which cannot reserve
# room beyond a file's end) and ext4, each of the test's own, mounted where
# no other process sees it. The old file stays whole; once there is room,
# the dump is written, in place too. Blocks of 4 KiB, of a page each: a
# write that runs out of room then fails after its first block, not at once.
mkdir small
# shellcheck disable=SC2016  # expanded by the shell in the namespace
fill_and_write='
  cd small && find . -maxdepth 1 -type f -delete && printf "old\n" > "$2" && ! head -c 4M /dev/zero 2> /dev/null > fill || exit 3
  "$1" --display=headless --screen-dump "$2" < /dev/null 2> ../err.txt
  echo $? > ../status.txt
  cp "$2" ../kept.txt && rm fill
  "$1" --display=headless --screen-dump "$2" < /dev/null && cp "$2" ../written.txt
  ls -A | grep -vx lost+found > ../left.txt'
on_full_disk() {
  local fs=$1 name
  for name in short.txt "$long"; do
    fail_prefix="$fs, ${#name} bytes on a full disk"
    "${@:2}" sh -c "$mount$fill_and_write" sh "$quiz" "$name" || fail "cannot set up: $?"
    [ "$(cat status.txt)" = "$QUIZ_EXIT_OUTPUT_FAILED" ] && [[ "$(cat err.txt)" == *": No space left on device" ]] \
      || fail "status $(cat status.txt), $(cat err.txt)"
    printf 'old\n' | cmp -s - kept.txt || fail "the old file is now $(wc -c < kept.txt) bytes: $(head -c 40 kept.txt | od -An -c | head -2)"
    cmp -s expected.txt written.txt && [ "$(cat left.txt)" = "$name" ] || fail "once there is room: left $(cat left.txt)"
    rm -f status.txt err.txt kept.txt written.txt left.txt
  done
  fail_prefix=
}
mount='mount -t tmpfs -o size=64k tmpfs small || exit 3'
if why=$(unshare --user --map-root-user --mount true 2>&1); then
  on_full_disk tmpfs unshare --user --map-root-user --mount
else
  echo "SKIP: on a full tmpfs: none of the test's own can be mounted: $why"
fi
mount='mount -o loop image small || exit 3'
for fs in ext2 ext4; do
  truncate -s 2M image
  if ! why=$(mkfs."$fs" -q -F -m 0 -b 4096 -O ^has_journal image 2>&1); then
    echo "SKIP: on a full $fs: no image made: $why"
  elif ! why=$(unshare --mount --propagation private sh -c "$mount" 2>&1); then
    echo "SKIP: on a full $fs: no loop device can be mounted (it takes root and /dev/loop*): $why"
  else
    on_full_disk "$fs" unshare --mount --propagation private
  fi
  rm image
done
rmdir small
rm expected.txt

# A crash during the quiz leaves no file the run made in place: one for a
# new name too long for a temporary name, or the one a link names.
mkfifo keys
ln -s by-link.txt link.txt
for name in "$long" link.txt; do
  exec 4<> keys  # held open: the quiz waits for its keys
  (ulimit -c 0 && exec "$quiz" $headless --screen-dump "$name" < keys) &
  pid=$!
  wait_for "the quiz to wait for its keys" waits_in_poll || fail "${#name} bytes: the quiz does not wait for its keys"
  [ -e "$name" ] || fail "${#name} bytes: no file made in place while the quiz runs"
  kill -SEGV "$pid"
  wait "$pid" 2> /dev/null
  status=$?
  exec 4>&-
  [ "$status" -eq 139 ] || fail "a crash with ${#name} bytes: status $status"
  [ "$(ls -A | tr '\n' ' ')" = "keys link.txt " ] || fail "a crash with ${#name} bytes left $(ls -A)"
done
rm keys link.txt

# A file moved away during the run is the one written, where it now is, as
# a shell's redirection would write it: nothing is made under its old name.
mkfifo keys
mkdir away
for name in short.txt "$long"; do
  echo old > "$name"
  exec 4<> keys
  "$quiz" $headless --screen-dump "$name" < keys 4>&- &
  pid=$!
  wait_for "the quiz to wait for its keys" waits_in_poll || fail "${#name} bytes moved: the quiz does not wait for its keys"
  mv "$name" away/moved.txt
  exec 4>&-  # the end of its input ends the run
  wait "$pid" || fail "${#name} bytes moved during the run: status $?"
  is_dump away/moved.txt || fail "${#name} bytes moved during the run: the moved file is $(head -c 40 away/moved.txt)"
  [ "$(ls -A | tr '\n' ' ')" = "away keys " ] || fail "${#name} bytes moved during the run: left $(ls -A)"
  rm away/moved.txt
done
rm -r keys away

# A file that cannot be written at the end is reported, and the run fails.
if [ -w /dev/full ]; then
  err=$("$quiz" $headless --screen-dump /dev/full < /dev/null 2>&1)
  status=$?
  [ "$status" -eq "$QUIZ_EXIT_OUTPUT_FAILED" ] || fail "dump onto a full device: status $status"
  [ "$err" = "quiz: cannot write '/dev/full': No space left on device" ] || fail "full device message: $err"
fi

passed "output files: all passed"

#!/usr/bin/env bash
# The scripts CI and a newcomer's first build depend on, on fixtures:
# install-deps' apt branch as root and through sudo (a fake dpkg-query,
# apt-get, sudo and id on PATH, sudo dropping the environment as the real
# one does), and the number-format check's cache (a program of its own with a
# library of its own, passing, changed, failing).
#
#   ci_scripts_test.sh SOURCE_DIR
set -u
source_dir=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$source_dir/tests/harness/checks.sh"
cd "$work" || exit 1

# ---- install-deps --------------------------------------------------------------
mkdir bin
log=$work/apt.log
fake() { printf '#!/bin/sh\n%s\n' "$2" > "bin/$1" && chmod +x "bin/$1"; }
fake id '[ "$1" = -u ] && echo "${FAKE_UID:-1000}" || exec /usr/bin/id "$@"'
# dpkg-query: no package known (status 1), or each in the state FAKE_STATUS.
fake dpkg-query '[ -n "${FAKE_STATUS:-}" ] && printf "%s" "$FAKE_STATUS"; [ -n "${FAKE_STATUS:-}" ]'
# sudo resets the environment (env_reset): only what it is told to pass on.
fake sudo "echo sudo >> '$log'; exec env -i PATH=\"\$PATH\" \"\$@\""
fake apt-get "echo \"apt-get \$* DEBIAN_FRONTEND=\${DEBIAN_FRONTEND-unset}\" >> '$log'"
install_deps() { : > "$log"; env PATH="$work/bin:$PATH" "$@" "$source_dir/scripts/install-deps" --tests > out.txt 2>&1; }

for user in root:0 user:1000; do
  fail_prefix="install-deps as ${user%:*}"
  install_deps env -u DEBIAN_FRONTEND FAKE_UID="${user#*:}" || fail "status $?: $(cat out.txt)"
  sudos=$(grep -c '^sudo$' "$log")
  [ "${user#*:}" = 0 ] && expected=0 || expected=2
  [ "$sudos" -eq "$expected" ] || fail "apt-get run through sudo $sudos times, not $expected"
  apt=$(grep '^apt-get' "$log")
  grep -q '^apt-get update ' <<<"$apt" || fail "no apt-get update: $apt"
  grep -Eq '^apt-get install -y .*--no-install-recommends .*\btmux\b.*\bcmake\b|^apt-get install -y .*--no-install-recommends .*\bcmake\b.*\btmux\b' <<<"$apt" \
    || fail "no install of the missing packages: $apt"
  asking=$(grep -v 'DEBIAN_FRONTEND=noninteractive$' <<<"$apt")
  [ -z "$asking" ] || fail "apt-get left free to ask (a newcomer meets debconf's questions): $asking"
done
fail_prefix="install-deps with every package removed, its configuration kept"
install_deps env FAKE_UID=0 FAKE_STATUS="deinstall ok config-files" || fail "status $?: $(cat out.txt)"
grep -q '^apt-get install .*\btmux\b' "$log" || fail "the removed packages not installed: $(cat "$log")"
fail_prefix="install-deps with everything there"
install_deps env FAKE_STATUS="install ok installed" || fail "status $?: $(cat out.txt)"
[ ! -s "$log" ] || fail "apt-get or sudo run for nothing: $(cat "$log")"
fail_prefix=

# ---- the number-format check's cache ---------------------------------------------
# The program's result and its runs come from its library: a pass, then
# a change of the library alone, then of the program alone, then a failure.
if command -v cc > /dev/null; then
  mkdir lib
  library() { printf 'int result(void) { return %s; }\n__attribute__((used)) const char version[] = "%s";\n' "$1" "$2" > lib/fixture.c &&
              cc -shared -fPIC -o lib/libfixture.so lib/fixture.c; }
  program() { printf '#include <stdio.h>\nint result(void);\n__attribute__((used)) const char version[] = "%s";\nint main(void) { FILE* f = fopen("%s", "a"); fputs("ran\\n", f); fclose(f); return result(); }\n' \
                "$1" "$work/runs" > check.c && cc -o check check.c -Llib -lfixture -Wl,-rpath,"$work/lib"; }
  check_runs() {
    local what=$1 expected_status=$2 expected_runs=$3 status=0
    : > runs
    QUIZ_CACHE=$work/cache "$source_dir/.ci/number-format-check" "$work/check" > out.txt 2>&1 || status=$?
    [ "$status" -eq "$expected_status" ] || fail "number-format check, $what: status $status, not $expected_status: $(cat out.txt)"
    [ "$(grep -c ran runs)" -eq "$expected_runs" ] || fail "number-format check, $what: ran $(grep -c ran runs) times, not $expected_runs"
  }
  library 0 one && program one
  check_runs "first" 0 1
  check_runs "the same again: cached" 0 0
  library 0 two
  check_runs "its library changed" 0 1
  check_runs "its library changed, again: cached" 0 0
  program two
  check_runs "the program changed" 0 1
  library 1 three
  check_runs "failing" 1 1
  check_runs "failing again: never recorded as passed" 1 1
else
  echo "SKIP: the number-format check's cache: no C compiler"
fi

passed "the CI scripts: all passed"

# The shell tests' checks, sourced by each: `fail` notes a check that does
# not hold and goes on, `wait_for` waits with a deadline for what the
# program shows, `passed` ends the test.
#   . "$(dirname "$0")/harness/checks.sh"
failures=0

# fail MESSAGE: one check failed; the test goes on to the others. A test that
# runs a case of several sets fail_prefix to name it.
fail() {
  echo "FAIL: ${fail_prefix:+$fail_prefix: }$*"
  failures=$((failures + 1))
}

# wait_for WHAT COMMAND...: until COMMAND succeeds, for at most 20 s (a bound
# for anything to happen, however busy the machine); false after the deadline.
wait_for() {
  local what=$1 deadline=$((SECONDS + 20))
  shift
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "timed out waiting for $what"
      return 1
    fi
    sleep 0.05
  done
}

# passed MESSAGE: ends the test, status 1 after any failed check, else MESSAGE.
passed() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "$*"
  exit 0
}

# read_facts: the product's facts as QUIZ_* variables (tests/facts): exit
# statuses, the shown name, the highlight's colour.
read_facts() {
  . "${QUIZ_FACTS:?not set: run the test through ctest, or set it to BUILD/tests/facts}/product.sh"
}

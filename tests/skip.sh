# Sourced by the shell tests. skip <reason>: ends the test as skipped (77).
# In CI (CI=true) a skip fails the run (exit 1) unless the reason begins with
# "machine lacks:", naming a capability the CI machine itself may lack; the
# same rule holds for the C++ tests (tests/SkipPolicy.h) and the Python
# harness (drivane_harness.skip).
skip() {
  echo "skipped: $*"
  if [ "${CI:-}" = true ] && [[ "$*" != "machine lacks:"* ]]; then
    echo "FAIL: skipped in CI without naming what the machine lacks"
    exit 1
  fi
  exit 77
}

#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test:
# the suite in a normal build, again under address and undefined-behaviour
# sanitizers and under the thread sanitizer, then each fuzz target for a short time.
# The whole-game runs play in real time and run in the normal build only; the
# sanitizer suites cover the same code through the unit and loopback tests.
#   scripts/test.sh            everything
#   QUICK=1 scripts/test.sh    the normal build's suite only
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh

jobs=$(nproc)
run_suite() { # build folder, extra ctest arguments
  local dir=$1; shift
  # A suite that finds no test has failed, not passed.
  ctest --test-dir "$dir" --output-on-failure --no-tests=error --timeout 300 -j "$jobs" "$@"
}

echo "== build and test"
scripts/build.sh release
run_suite build

[ "${QUICK:-0}" = 1 ] && exit 0

echo "== address and undefined-behaviour sanitizers"
scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -LE gui -E whole_game

echo "== thread sanitizer"
scripts/build.sh tsan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp" \
  run_suite build-tsan -LE gui -E whole_game

echo "== fuzz"
scripts/fuzz.sh "${FUZZ_SECONDS:-20}"

echo "== all passed"

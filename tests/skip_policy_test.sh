#!/usr/bin/env bash
# The rule for skipped tests, in the C++, Python and shell tests alike:
# outside CI a skip is a skip; in CI (CI=true) it fails the run unless its
# reason names what the machine lacks.
#   skip_policy_test.sh <skip_probe>
set -u
probe=$1
tests=$(cd "$(dirname "$0")" && pwd)
failures=0

# expect <what> <CI value> <exit status wanted> <command...>
expect() {
  local what=$1 ci=$2 wanted=$3
  shift 3
  CI=$ci "$@" >/dev/null 2>&1
  local status=$?
  if [ "$status" -ne "$wanted" ]; then
    echo "FAIL: $what with CI='$ci' exits $status, not $wanted"
    failures=$((failures + 1))
  fi
}

python_skip() { python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import drivane_harness as h; h.skip(sys.argv[2])' "$tests/app" "$1"; }
shell_skip() { bash -c '. "$1"; skip "$2"' skip "$tests/skip.sh" "$1"; }

for ci in "" false; do
  expect "a C++ skip" "$ci" 0 "$probe" --gtest_filter=SkipProbe.ForAToolNotInstalled
  expect "a Python skip" "$ci" 77 python_skip "xdotool is not installed"
  expect "a shell skip" "$ci" 77 shell_skip "xdotool is not installed"
done
expect "a C++ skip" true 1 "$probe" --gtest_filter=SkipProbe.ForAToolNotInstalled
expect "a Python skip" true 1 python_skip "xdotool is not installed"
expect "a shell skip" true 1 shell_skip "xdotool is not installed"
expect "a C++ skip for what the machine lacks" true 0 "$probe" --gtest_filter=SkipProbe.ForWhatTheMachineLacks
expect "a Python skip for what the machine lacks" true 77 python_skip "machine lacks: network namespaces"
expect "a shell skip for what the machine lacks" true 77 shell_skip "machine lacks: network namespaces"

[ "$failures" -eq 0 ] && echo "skip rule: all checks passed"
exit $((failures > 0))

#pragma once

#include <cstdlib>
#include <cstring>

// The rule for skipped tests, the same in the C++ tests, the Python harness
// (drivane_harness.skip) and the shell tests (skip.sh): outside CI a test may
// skip (exit 77, GTEST_SKIP) when something it needs is missing; in CI
// (CI=true) that fails the run, unless the reason begins with
// machineLacksPrefix and names a capability the CI machine itself may lack.
constexpr const char* machineLacksPrefix = "machine lacks:";

inline bool inCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

inline bool skipAllowed(const char* reason)
{
    return !inCi() || std::strstr(reason, machineLacksPrefix) != nullptr;
}

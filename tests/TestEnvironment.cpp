// Every test executable runs on the offline devices unless its environment
// names others: OpenAL's null output and SDL's headless video and audio.
// Set here, before main, because gtest_discover_tests hands only the first
// variable of an ENVIRONMENT list on to the tests it discovers.
//
// In CI (CI=true) a skipped test fails its run: everything the tests need is
// installed there, so a skip would hide a test that silently did not run.
// Only a skip whose reason names what the machine lacks ("machine lacks:
// network namespaces") is let through.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SkipPolicy.h"

namespace {

class SkipsFailInCi : public testing::EmptyTestEventListener {
    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        if (result.skipped() && !skipAllowed(result.message())) {
            reason = result.message();
        }
    }
    void OnTestEnd(const testing::TestInfo& info) override
    {
        if (!reason.empty()) {
            std::printf("FAIL: %s.%s skipped in CI without naming what the machine lacks: %s\n", info.test_suite_name(),
                        info.name(), reason.c_str());
            failed = true;
            reason.clear();
        }
    }
    void OnTestProgramEnd(const testing::UnitTest&) override
    {
        if (failed) {
            std::fflush(stdout);
            std::_Exit(1);
        }
    }

    std::string reason;
    bool failed = false;
};

struct TestEnvironment {
    TestEnvironment()
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (inCi()) {
            testing::UnitTest::GetInstance()->listeners().Append(new SkipsFailInCi);
        }
    }
} testEnvironment;

} // namespace

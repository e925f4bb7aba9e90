// Every test executable runs on the offline devices unless its environment
// names others: OpenAL's null output and SDL's headless video and audio.
// Set here, before main, because gtest_discover_tests hands only the first
// variable of an ENVIRONMENT list on to the tests it discovers.
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
} testEnvironment;

} // namespace

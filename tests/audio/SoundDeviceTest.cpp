#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "AudioTestSupport.h"

using namespace audiotest;

namespace {

// Without a device the manager says so, every Create gives null, and nothing
// else changes. Each case runs in a fresh process, because the library reads
// ALSOFT_DRIVERS only once.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const char* drivers = std::getenv("ALSOFT_DRIVERS");
        hadDrivers = drivers != nullptr;
        if (hadDrivers) {
            previousDrivers = drivers;
        }
    }
    void TearDown() override
    {
        if (hadDrivers) {
            setenv("ALSOFT_DRIVERS", previousDrivers.c_str(), 1);
        } else {
            unsetenv("ALSOFT_DRIVERS");
        }
    }
    bool hadDrivers = false;
    std::string previousDrivers;
};

// The checks run in the child process; they return whether the manager
// behaved, and leave its trace on the standard error for the parent to match.
bool managerWithoutDevice()
{
    TempFolder folder;
    TraceCapture trace("trace.txt");
    writeFile("fine.wav", wave16(1, 22050, constant(100, 1)));
    SoundManager manager(nullptr, 1, 22050, 16);
    const bool silent = !manager.hasDevice() && manager.Create("fine.wav", false, 1) == nullptr &&
                        manager.Create(133, true, 1) == nullptr && manager.CreateOgg("fine.wav", false, 1) == nullptr &&
                        manager.SetPrimaryBufferFormat(1, 22050, 16) == -1;
    std::fputs(trace.text().c_str(), stderr);
    return silent;
}

bool managerOnNullDriver()
{
    TempFolder folder;
    TraceCapture trace("trace.txt");
    writeFile("fine.wav", wave16(1, 22050, constant(22050, 1000)));
    SoundManager manager(nullptr, 1, 22050, 16);
    std::unique_ptr<Sound> sound(manager.Create("fine.wav", false, 1));
    const bool plays =
        manager.hasDevice() && !manager.hrtfEnabled() && sound && sound->Play(0, false) == 0 && sound->isPlaying();
    sound.reset();
    std::fputs(trace.text().c_str(), stderr);
    return plays;
}

TEST_F(DeviceTest, NoDeviceLeavesTheGameSilent)
{
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    EXPECT_EXIT(std::exit(managerWithoutDevice() ? 0 : 1), ::testing::ExitedWithCode(0),
                "\\[DX\\] \\(\\+\\) SoundManager\n"
                "\\[DX\\] \\(!\\) SoundManager : failed to create IDirectSound interface\\.\n"
                "\\[DX\\] \\(!\\) SoundManager::SetPrimaryBufferFormat : interface uninitialized\\.\n$");
}

TEST_F(DeviceTest, NullDriverCreatesAndPlays)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    EXPECT_EXIT(std::exit(managerOnNullDriver() ? 0 : 1), ::testing::ExitedWithCode(0),
                "\\[DX\\] SoundManager : headphone mode off, HRTF off\\.\n");
}

// The output buffering asked for: 30 ms is 3 updates of 441 frames at
// 44100 Hz (OpenAL Soft rounds an update to a multiple of 4 frames); 0
// leaves OpenAL's default of 1024 frames.
bool managerWithLatency(int milliseconds, int lowestFrames, int highestFrames)
{
    TempFolder folder;
    TraceCapture trace("trace.txt");
    SoundManager manager(nullptr, 1, 22050, 16, false, milliseconds);
    const int frames = manager.updateFrames();
    std::fprintf(stderr, "latency %d ms asked: updates of %d frames, latency reported %.1f ms\n", milliseconds, frames,
                 manager.outputLatencyMilliseconds());
    std::fputs(trace.text().c_str(), stderr);
    return frames >= lowestFrames && frames <= highestFrames;
}

TEST_F(DeviceTest, TheOutputLatencyIsAskedForWhenTheDeviceOpens)
{
    // A configuration of the user's own would decide in place of the game.
    unsetenv("ALSOFT_CONF");
    setenv("ALSOFT_DRIVERS", "null", 1);
    EXPECT_EXIT(
        std::exit(managerWithLatency(30, 440, 448) ? 0 : 1), ::testing::ExitedWithCode(0),
        "\\[DX\\] SoundManager : output updates of 44[0-9] frames, latency [0-9.-]+ ms \\(30 ms asked for\\)\\.\n");
    EXPECT_EXIT(std::exit(managerWithLatency(0, 1024, 1026) ? 0 : 1), ::testing::ExitedWithCode(0),
                "\\(0 ms asked for\\)");
}

} // namespace

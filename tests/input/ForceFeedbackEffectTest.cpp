/*
 * Loads effect files, lines of effectN.key=value under an effects count, into ForceFeedbackEffect
 * over a Joystick whose haptic device is a StandInHapticDevice, and checks what reaches the
 * device. The device hands out ids in creation order, so effects[0], [1] and [2] are the first,
 * second and third effects created. readEffectFile is also called alone to see the parsed SDL
 * effects before any device gets them. The last test loads every shipped effect file both ways.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "StandInHapticDevice.h"
#include "TempFolder.h"
#include "TraceCapture.h"
#include "input/EffectFile.h"
#include "input/ForceFeedbackEffect.h"
#include "input/Joystick.h"

namespace fs = std::filesystem;

namespace {

class ForceFeedbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto fake = std::make_unique<StandInHapticDevice>();
        device = fake.get();
        // The joystick owns the device; device keeps a plain pointer so tests can look at what was
        // asked of it.
        joystick = std::make_unique<Joystick>(nullptr, std::move(fake));
    }

    std::string writeEffects(const std::string& name, const std::string& text) {
        std::string path = (folder.path / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is read.
        std::ofstream(path) << text;
        return path;
    }

    StandInHapticDevice* device = nullptr;
    std::unique_ptr<Joystick> joystick;
    TempFolder folder{TempFolder::Beside};
};

// Two sines of level 10000 and 20000 and a constant of -30000 from direction 27000.
const char* const threeSines =
    "effects=3\n"
    "effect1.type=sine\neffect1.length=200\neffect1.level=10000\neffect1.period=50\n"
    "effect2.type=sine\neffect2.length=200\neffect2.level=20000\neffect2.period=30\n"
    "effect3.type=constant\neffect3.length=100\neffect3.level=-30000\neffect3.direction=27000\n";

} // namespace

TEST_F(ForceFeedbackTest, GainScalesFromTheFileLevelsAndClamps) {
    ForceFeedbackEffect effect(*joystick, writeEffects("two.ffe", threeSines).c_str());
    ASSERT_EQ(effect.effectCount(), 3);
    struct Case {
        unsigned gain;
        int sine1, sine2, constant;
    };
    // Gain 10000 keeps the file levels; 20000 does not raise them; 5000 halves each (10000 to
    // 5000, -30000 to -15000); 0 zeroes them.
    const Case cases[] = {
        {20000, 10000, 20000, -30000},
        {10000, 10000, 20000, -30000},
        {5000, 5000, 10000, -15000},
        {2500, 2500, 5000, -7500},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        effect.gain(c.gain);
        EXPECT_EQ(device->effects[0].periodic.magnitude, c.sine1);
        EXPECT_EQ(device->effects[1].periodic.magnitude, c.sine2);
        EXPECT_EQ(device->effects[2].constant.level, c.constant);
        // The rest of the effect stays as loaded.
        EXPECT_EQ(device->effects[0].periodic.period, 50);
        EXPECT_EQ(device->effects[2].constant.direction.dir[0], 27000);
    }
    // Gain 0 silences without stopping.
    EXPECT_TRUE(device->stops.empty());
}

TEST_F(ForceFeedbackTest, MissingFileTracesAndPlaysNothing) {
    TraceCapture trace;
    std::string path = (folder.path / "crash.ffe").string();
    {
        // The effect lives in its own scope so its destruction is traced before the checks.
        ForceFeedbackEffect effect(*joystick, path.c_str());
        EXPECT_EQ(effect.effectCount(), 0);
        // With no effects loaded, play, gain and stop never reach the device.
        effect.play();
        effect.gain(5000);
        effect.stop();
    }
    EXPECT_EQ(trace.count("(+) ForceFeedbackEffect : file = '" + path + "'"), 1);
    EXPECT_EQ(trace.count("(!) ForceFeedbackEffect : file = '" + path + "', error 0x1 reading file"), 1);
    EXPECT_EQ(trace.count("(-) ForceFeedbackEffect"), 1);
    EXPECT_EQ(device->creations, 0);
    EXPECT_TRUE(device->runs.empty());
}

TEST_F(ForceFeedbackTest, DamagedFilesLoadWhatTheyCan) {
    struct Case {
        const char* text;
        int created;
        int traces; // failure lines
    };
    // An empty file, zero effects or a count of 17 load nothing; an unknown type or a missing type
    // is skipped with one failure line while the good effect loads; trailing spaces and a CR
    // before the line end are accepted.
    const Case cases[] = {
        {"", 0, 1},
        {"effects=0\n", 0, 1},
        {"effects=17\neffect1.type=sine\n", 0, 1},
        {"effects=2\neffect1.type=wobble\neffect2.type=spring\n", 1, 1},
        {"effects=2\neffect1.type=sine\n", 1, 1}, // effect 2 has no type
        {"effects=1\neffect1.type=sine  \r\neffect1.length=infinite\n", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TraceCapture trace;
        ForceFeedbackEffect effect(*joystick, writeEffects("damaged.ffe", c.text).c_str());
        EXPECT_EQ(effect.effectCount(), c.created);
        EXPECT_EQ(trace.count("(!) "), c.traces);
    }
}

TEST_F(ForceFeedbackTest, LengthsStayFiniteUnlessInfinite) {
    // A length of 0 would play until stopped on Linux devices.
    struct Case {
        const char* length;
        Uint32 expected;
    };
    const Case cases[] = {
        {"0", 1}, {"-20", 1}, {"250", 250}, {"40000", 32767}, {"infinite", SDL_HAPTIC_INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text = std::string("effects=1\neffect1.type=constant\neffect1.length=") + c.length + "\n";
        std::vector<FileEffect> effects;
        ASSERT_EQ(readEffectFile(writeEffects("length.ffe", text).c_str(), effects), 0);
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0].effect.constant.length, c.expected);
    }
}

TEST_F(ForceFeedbackTest, AnEffectTheDeviceRefusesLeavesTheOthersPlaying) {
    TraceCapture trace;
    // The second creation is refused; the trace shows the -1 it returned as 0xffffffff.
    device->refuses = [](int creation) { return creation == 2; };
    ForceFeedbackEffect effect(*joystick, writeEffects("three.ffe", threeSines).c_str());
    EXPECT_EQ(trace.count("(!) ForceFeedbackEffect::addFileEffect : error 0xffffffff"), 1);
    ASSERT_EQ(effect.effectCount(), 2);
    effect.play();
    ASSERT_EQ(device->runs.size(), 2u);
    // The runs hold the first sine (10000) and the constant (-30000); the refused 20000 sine is
    // absent.
    EXPECT_EQ(device->effects[device->runs[0]].periodic.magnitude, 10000);
    EXPECT_EQ(device->effects[device->runs[1]].constant.level, -30000);
    effect.stop();
    EXPECT_EQ(device->stops.size(), 2u);
}

TEST_F(ForceFeedbackTest, RumbleOnlyDevicePlaysForcesAsRumble) {
    // Only the rumble feature is offered, so the forces are turned into rumble effects.
    device->features = SDL_HAPTIC_LEFTRIGHT;
    const char* text =
        "effects=3\n"
        "effect1.type=sine\neffect1.length=300\neffect1.level=12000\n"
        "effect2.type=spring\neffect2.length=infinite\neffect2.level=8000\n"
        "effect3.type=ramp\neffect3.length=100\neffect3.level=-20000\neffect3.end=0\n";
    ForceFeedbackEffect effect(*joystick, writeEffects("rumble.ffe", text).c_str());
    ASSERT_EQ(effect.effectCount(), 2); // no rumble stands in for a spring
    EXPECT_EQ(device->effects[0].type, SDL_HAPTIC_LEFTRIGHT);
    EXPECT_EQ(device->effects[0].leftright.length, 300u);
    // The rumble magnitude is twice the size of the file level: sine 12000 gives 24000 and ramp
    // -20000 gives 40000.
    EXPECT_EQ(device->effects[0].leftright.large_magnitude, 24000);
    EXPECT_EQ(device->effects[1].leftright.large_magnitude, 40000);
    effect.gain(5000);
    // Gain 5000 halves the rumble as well, 24000 to 12000.
    EXPECT_EQ(device->effects[0].leftright.large_magnitude, 12000);
}

TEST_F(ForceFeedbackTest, AutocenterOnlyWithForceFeedback) {
    TraceCapture trace;
    joystick->autocenter(false);
    joystick->autocenter(true);
    // Autocenter off sends 0 to the device and on sends 100, each call traced once.
    EXPECT_EQ(device->autocenterCalls, (std::vector<int>{0, 100}));
    EXPECT_EQ(trace.count("Joystick::autocenter : false"), 1);
    EXPECT_EQ(trace.count("Joystick::autocenter : true"), 1);

    Joystick plain(nullptr, nullptr);
    plain.autocenter(false);
    // A joystick without a haptic device neither traces nor calls anything, so the count stays at
    // 2.
    EXPECT_EQ(trace.count("Joystick::autocenter : "), 2);
}

TEST(ShippedEffects, EveryFileLoadsWithTheForceItsNamePromises) {
    struct Case {
        const char* file;
        Uint16 firstType;
        bool infinite;  // plays until stopped
        int side;       // -1 from the left, +1 from the right, 0 either
    };
    // Each shipped file's first effect has the expected type; those named left or right push from
    // that side.
    const Case cases[] = {
        {"carstart.ffe", SDL_HAPTIC_RAMP, false, 0},
        {"crash.ffe", SDL_HAPTIC_CONSTANT, false, 0},
        {"spring.ffe", SDL_HAPTIC_SPRING, true, 0},
        {"engine.ffe", SDL_HAPTIC_SINE, true, 0},
        {"curbleft.ffe", SDL_HAPTIC_TRIANGLE, true, -1},
        {"curbright.ffe", SDL_HAPTIC_TRIANGLE, true, 1},
        {"gravel.ffe", SDL_HAPTIC_SAWTOOTHUP, true, 0},
        {"bumpleft.ffe", SDL_HAPTIC_CONSTANT, false, -1},
        {"bumpright.ffe", SDL_HAPTIC_CONSTANT, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = std::string(DRIVANE_DATA_DIR) + "/effects/" + c.file;
        std::vector<FileEffect> effects;
        ASSERT_EQ(readEffectFile(path.c_str(), effects), 0);
        ASSERT_FALSE(effects.empty());
        for (const FileEffect& effect : effects) EXPECT_TRUE(effect.valid);
        const SDL_HapticEffect& first = effects[0].effect;
        EXPECT_EQ(first.type, c.firstType);
        // The length is read through the constant member, since SDL's constant, periodic,
        // condition and ramp effects keep type, direction and length in the same leading fields.
        EXPECT_EQ(first.constant.length == SDL_HAPTIC_INFINITY, c.infinite);
        if (c.side != 0) {
            // Polar hundredths of a degree: 27000 is the left, 9000 the right.
            EXPECT_EQ(first.constant.direction.dir[0], c.side < 0 ? 27000 : 9000);
        }

        // The file is then loaded on a fresh device: no failure line, and play runs each effect
        // once.
        auto fake = std::make_unique<StandInHapticDevice>();
        StandInHapticDevice* device = fake.get();
        Joystick joystick(nullptr, std::move(fake));
        TraceCapture trace;
        ForceFeedbackEffect loaded(joystick, path.c_str());
        EXPECT_EQ(loaded.effectCount(), static_cast<int>(effects.size()));
        EXPECT_EQ(trace.count("(!) "), 0);
        loaded.play();
        EXPECT_EQ(device->runs.size(), effects.size());
    }
}

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "RaceFixture.h"
#include "StandInHapticDevice.h"
#include "input/ForceFeedbackEffect.h"
#include "input/InputManager.h"
#include "input/Joystick.h"
#include "race/Car.h"
#include "race/Track.h"

namespace {

class ForceFeedbackTest : public RaceFixture {
protected:
    ForceFeedbackTest()
    {
        auto device = std::make_unique<StandInHapticDevice>();
        // The raw pointer is taken before ownership moves into the Joystick. It stays valid as
        // long as joystick lives.
        haptic = device.get();
        joystick = std::make_unique<Joystick>(nullptr, std::move(device));
    }

    // Loads one of the shipped effect files into a slot of the car and
    // remembers which device effects it made.
    void load(std::unique_ptr<ForceFeedbackEffect>& slot, const char* file)
    {
        // The ids issued while this file loads, from first up to the new nextId, are taken as this
        // file's. The assertion requires at least one.
        const int first = haptic->nextId;
        slot = std::make_unique<ForceFeedbackEffect>(*joystick,
                                                     (std::string(DRIVANE_DATA_DIR) + "/effects/" + file).c_str());
        ASSERT_GT(haptic->nextId, first) << file;
        ids[file] = {first, haptic->nextId};
    }

    bool ran(const char* file) const { return count(haptic->runs, file) > 0; }
    bool stopped(const char* file) const { return count(haptic->stops, file) > 0; }
    void forget()
    {
        haptic->runs.clear();
        haptic->stops.clear();
    }

    // ids.at throws for a file that was never loaded, so a misspelt name fails the test instead of
    // counting zero.
    int count(const std::vector<int>& calls, const char* file) const
    {
        const auto [first, end] = ids.at(file);
        return StandInHapticDevice::countIn(calls, first, end);
    }

    StandInHapticDevice* haptic;
    std::unique_ptr<Joystick> joystick;
    std::map<std::string, std::pair<int, int>> ids;
};

TEST_F(ForceFeedbackTest, CarTriggers)
{
    Track track("belgium", game);
    ASSERT_EQ(track.initialize(), 0);
    Car car(game, "car1", &track);
    load(car.effects.carStartEffect, "carstart.ffe");
    load(car.effects.crashEffect, "crash.ffe");
    load(car.effects.springEffect, "spring.ffe");
    load(car.effects.engineEffect, "engine.ffe");
    load(car.effects.curbLeftEffect, "curbleft.ffe");
    load(car.effects.curbRightEffect, "curbright.ffe");
    load(car.effects.gravelEffect, "gravel.ffe");
    load(car.effects.bumpLeftEffect, "bumpleft.ffe");
    load(car.effects.bumpRightEffect, "bumpright.ffe");

    // initialize alone runs the spring effect, and start adds the start, gravel and engine
    // effects.
    car.initialize(0, 10000);
    EXPECT_TRUE(ran("spring.ffe"));
    forget();
    car.start();
    EXPECT_TRUE(ran("carstart.ffe"));
    EXPECT_TRUE(ran("gravel.ffe"));
    EXPECT_TRUE(ran("engine.ffe"));
    EXPECT_FALSE(ran("crash.ffe"));

    const RoadInfo road = track.roadAt(10000); // -15000 .. 15000
    car.state = Running;
    car.speed = 2000; // above a tenth of the top speed
    car.frameCount = 0;
    forget();
    // The outer 5% of the 30000-wide road is 1500, so the left curb band runs from -15000 to
    // -13500.
    car.x = -14000; // within the outer 5% on the left
    car.evaluate(road);
    EXPECT_TRUE(ran("curbleft.ffe"));
    EXPECT_FALSE(ran("curbright.ffe"));
    EXPECT_TRUE(stopped("curbright.ffe"));
    forget();
    car.frameCount = 0;
    car.x = 0;
    car.evaluate(road);
    EXPECT_FALSE(ran("curbleft.ffe"));
    EXPECT_TRUE(stopped("curbleft.ffe"));

    forget();
    car.frameCount = 0;
    // At 2000, below half the top speed, leaving the road is a mini crash with a bump effect on
    // the side left.
    car.x = 15001; // off the road on the right, below half the top speed
    car.evaluate(road);
    EXPECT_TRUE(ran("bumpright.ffe"));
    EXPECT_FALSE(ran("bumpleft.ffe"));
    forget();
    // A push to the right of 500 runs the left bump effect.
    car.bump(500, 0, 0);
    EXPECT_TRUE(ran("bumpleft.ffe"));

    forget();
    car.frameCount = 0;
    // 9000 is at least half the top speed, so this exit is a full crash. It runs the crash effect
    // and stops the gravel, engine and both curb effects.
    car.speed = 9000;
    car.x = -15001;
    car.evaluate(road);
    EXPECT_EQ(car.state, Crashed);
    EXPECT_TRUE(ran("crash.ffe"));
    EXPECT_TRUE(stopped("gravel.ffe"));
    EXPECT_TRUE(stopped("engine.ffe"));
    EXPECT_TRUE(stopped("curbleft.ffe"));
    EXPECT_TRUE(stopped("curbright.ffe"));

    forget();
    car.finalize();
    EXPECT_TRUE(stopped("spring.ffe"));
}

// The car asks the device for its effects only for a player who wants them
// and drives with a controller that can play them.
TEST_F(RaceFixture, CarEffectsOnlyForAControllerThatPlaysThemWhenWanted)
{
    // The shipped effects folder is linked as effects in the working folder for the cars built
    // below.
    std::filesystem::create_directory_symlink(std::filesystem::path(DRIVANE_DATA_DIR) / "effects", "effects");
    const struct {
        const char* what;
        bool forceFeedback;
        bool useJoystick;
        bool haptic;
        bool effects;
    } cases[] = {
        {"wanted, on a controller that plays them", true, true, true, true},
        {"force feedback off", false, true, true, false},
        {"driving with the keyboard", true, false, true, false},
        {"a controller without a haptic device", true, true, false, false},
    };
    for (const auto& c : cases) {
        game.settings.forceFeedback = c.forceFeedback;
        game.settings.useJoystick = c.useJoystick;
        // Without a haptic device standIn is null, and the checks that need the device are
        // skipped.
        auto device = c.haptic ? std::make_unique<StandInHapticDevice>() : nullptr;
        StandInHapticDevice* standIn = device.get();
        // A fresh InputManager per case keeps the previous case's joystick and device from
        // carrying over.
        game.inputManager = std::make_unique<InputManager>();
        game.inputManager->adoptJoystick(std::make_unique<Joystick>(nullptr, std::move(device)));
        {
            Car car(game, "car1", nullptr);
            EXPECT_EQ(car.effects.springEffect != nullptr, c.effects) << c.what;
            EXPECT_EQ(car.effects.crashEffect != nullptr, c.effects) << c.what;
            if (standIn != nullptr) {
                EXPECT_EQ(standIn->creations > 0, c.effects) << c.what;
            }
            // The car runs the same with effects or without.
            car.initialize(0, 10000);
            car.start();
            car.crash();
            car.finalize();
            if (standIn != nullptr && c.effects) {
                EXPECT_FALSE(standIn->runs.empty()) << c.what;
                // unknownIds of 0 means every run or stop the car made named an id the device had
                // created.
                EXPECT_EQ(standIn->unknownIds, 0) << c.what;
            }
        }
        game.inputManager.reset();
    }
}

} // namespace

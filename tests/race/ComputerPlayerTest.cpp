/*
 * Tests of the computer opponent, driven in 10 ms frames of tick() then run() on the fixture's
 * clock. They check the speed it holds at skill 0 on an easy setting, the listener position it
 * reports relative to the player, and when its horn sounds after a bump.
 */
#include <gtest/gtest.h>

#include "RaceFixture.h"
#include "race/ComputerPlayer.h"
#include "race/Track.h"

namespace {

using ComputerPlayerTest = RaceFixture;

TEST_F(ComputerPlayerTest, EasySkillZeroHoldsItsSpeedAtTheLimit)
{
    writeFile("straight.trk", "0 0 2000000 -1 0");
    Track track("straight.trk", game);
    ASSERT_EQ(track.initialize(), 0);
    game.settings.difficulty = 0;
    ComputerPlayer opponent(game, "car1", &track, 0);
    opponent.initialize(0, 1000, track.lapLength);
    opponent.skill = 0;
    opponent.state = Running;
    // Ahead of the player, it holds back to 35/60 of its top speed: it
    // accelerates with throttle 55 up to the limit, then coasts.
    const int limit = 35 * 17000 / 60;
    // The limit is 595000 / 60 = 9916 in integer division. Only frames 2000 to 2999 (from 20 s on)
    // are measured, after the climb, and there the speed must stay within 20 of the limit.
    int lowest = 1 << 30;
    int highest = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        tick(0.01f);
        opponent.run(0.01f, 0, 0);
        if (frame >= 2000) {
            lowest = std::min(lowest, opponent.speed);
            highest = std::max(highest, opponent.speed);
        }
    }
    EXPECT_EQ(opponent.state, Running);
    EXPECT_GE(lowest, limit - 20);
    EXPECT_LE(highest, limit + 20);
}

TEST_F(ComputerPlayerTest, PlacedAroundThePlayer)
{
    ComputerPlayer opponent(game, "car2", nullptr, 1);
    // The expected offsets are the differences divided by 15000, with the distance taken the short
    // way round the lap. 200000 ahead on a 312000 lap is 112000 behind, giving -7.4667. A car at
    // 1000 with the player at 311000 is 2000 ahead, giving 0.1333. Exactly half a lap (156000)
    // stays positive, giving 10.4.
    const struct {
        const char* what;
        int lapLength, x, distance, px, pd;
        float expectedX, expectedZ;
    } cases[] = {
        {"300 behind", 312000, 0, 9700, 0, 10000, 0.0f, -0.02f},
        {"16000 to the right", 312000, 16000, 10000, 0, 10000, 1.0667f, 0.0f},
        {"200000 ahead is 112000 behind", 312000, 0, 210000, 0, 10000, 0.0f, -7.4667f},
        {"across the finish line", 312000, -5000, 1000, 5000, 311000, -0.6667f, 0.1333f},
        {"half a lap ahead stays ahead", 312000, 0, 166000, 0, 10000, 0.0f, 10.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One opponent is reused for every case. initialize resets its position and lap length
        // each time.
        opponent.initialize(c.x, c.distance, c.lapLength);
        const ListenerPosition position = opponent.positionRelativeTo(c.px, c.pd);
        EXPECT_NEAR(position.x, c.expectedX, 0.0001f);
        EXPECT_EQ(position.y, 0.0f);
        EXPECT_NEAR(position.z, c.expectedZ, 0.0001f);
    }
}

TEST_F(ComputerPlayerTest, HornAnswersABump)
{
    ComputerPlayer opponent(game, "car1", nullptr, 0);
    opponent.initialize(0, 10000, 312000);
    opponent.speed = 10000;
    game.raceClock = 20.0f;
    opponent.bump(1000, 0, 0);
    // A sideways bump of 1000 moves the car 2000 and takes 2000 off its speed of 10000.
    EXPECT_EQ(opponent.x, 2000);
    EXPECT_EQ(opponent.speed, 8000);
    float on = -1.0f;
    float off = -1.0f;
    for (int frame = 0; frame < 200; ++frame) {
        tick(0.01f);
        opponent.run(0.01f, 0, 10000);
        const float since = game.raceClock - 20.0f;
        // on records the first frame the horn is heard, and off records the first frame after that
        // when it is silent.
        if (opponent.honking && on < 0.0f) {
            on = since;
        }
        if (!opponent.honking && on >= 0.0f && off < 0.0f) {
            off = since;
        }
    }
    // From 0.3 s to between 0.5 and 1.49 s, seen in 10 ms frames.
    EXPECT_GT(on, 0.3f);
    // Each extra 0.0101 on an upper bound allows the one frame of lateness that sampling in 10 ms
    // frames adds.
    EXPECT_LE(on, 0.3101f);
    EXPECT_GT(off, 0.5f);
    EXPECT_LE(off, 1.4976f + 0.0101f);
}

} // namespace

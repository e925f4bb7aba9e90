/*
 * Runs two or more one-lap time trials on one track, with the throttle held and a fixed 0.05 s
 * frame. Each run's trace is parsed into the car's and the ghost's positions by millisecond. The
 * first run must save a ghost file. A later run must replay that ghost at the very positions the
 * first car had, and must be heard. The ghost must not appear when the setting is off or the file
 * is damaged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <utility>

#include "LevelFixture.h"
#include "audio/Sound.h"
#include "game/LevelTimeTrial.h"
#include "input/TraceCapture.h"
#include "race/GhostCar.h"

namespace {

// Time trials on one track at a steady frame, driven by holding the
// throttle: the first sets the record and keeps its path, the next hears it.
class GhostTest : public LevelFixture {
protected:
    GhostTest()
    {
        // One lap keeps each run short.
        game.settings.nrOfLaps = 1;
        game.setTrack("netherlands");
    }

    // Runs a time trial to its end; what the level traced about positions:
    // {milliseconds: {distance, x}} for the car and for the ghost.
    struct Run {
        std::map<int, std::pair<int, int>> car;
        std::map<int, std::pair<int, int>> ghost;
        bool ghostHeard = false;
        std::string trace;
    };
    Run race()
    {
        TraceCapture trace;
        game.setMode(ModeTimeTrial);
        press(DIK_UP);
        Run run;
        // 20000 frames of 0.05 s caps a run at 1000 s of game time. The loop stops as soon as the
        // mode leaves the time trial.
        for (int frame = 0; frame < 20000 && game.mode == ModeTimeTrial; ++frame) {
            // Each link of the chain is checked because the trial, its ghost or the ghost's engine
            // may be absent; one frame with the engine playing counts as heard.
            if (game.timeTrial && game.timeTrial->ghost && game.timeTrial->ghost->engine() &&
                game.timeTrial->ghost->engine()->isPlaying()) {
                run.ghostHeard = true;
            }
            game.step(0.05f);
        }
        press(DIK_UP, false);
        EXPECT_EQ(game.mode, ModeMenu) << "the time trial ended";
        run.trace = trace.text();
        // Groups: 1 milliseconds, 2 car or ghost, 3 distance, 4 x. For example, "at 2000 ms the
        // ghost is at distance 150, x 3" stores ghost[2000] = {150, 3}.
        const std::regex line("at (\\d+) ms the (car|ghost) is at distance (-?\\d+), x (-?\\d+)");
        for (std::sregex_iterator it(run.trace.begin(), run.trace.end(), line), end; it != end; ++it) {
            auto& positions = (*it)[2] == "car" ? run.car : run.ghost;
            positions[std::stoi((*it)[1])] = {std::stoi((*it)[3]), std::stoi((*it)[4])};
        }
        return run;
    }
};

TEST_F(GhostTest, SecondRunHearsTheFirstWhereItWas)
{
    const Run first = race();
    // No ghost file exists yet, so the first run races alone.
    EXPECT_TRUE(first.ghost.empty());
    EXPECT_FALSE(first.ghostHeard);
    ASSERT_GT(first.car.size(), 10u);
    ASSERT_TRUE(std::filesystem::is_regular_file("ghosts/netherlands.ghost")) << first.trace;

    const Run second = race();
    EXPECT_NE(second.trace.find("LevelTimeTrial : racing the ghost of"), std::string::npos) << second.trace;
    EXPECT_TRUE(second.ghostHeard);
    ASSERT_FALSE(second.ghost.empty());
    EXPECT_EQ(second.ghost.begin()->first, 1000) << "the ghost is there from the start";
    // The ghost must be at exactly the first car's position at every traced millisecond.
    for (const auto& [milliseconds, position] : first.car) {
        SCOPED_TRACE(milliseconds);
        ASSERT_TRUE(second.ghost.count(milliseconds));
        EXPECT_EQ(second.ghost.at(milliseconds), position);
    }
    EXPECT_EQ(second.ghost.size(), first.car.size()) << "and gone when its run has ended";
}

TEST_F(GhostTest, SwitchedOffOrDamagedMeansNoGhost)
{
    race();
    ASSERT_TRUE(std::filesystem::is_regular_file("ghosts/netherlands.ghost"));

    game.settings.ghostCar = false;
    Run off = race();
    EXPECT_NE(off.trace.find("LevelTimeTrial : the ghost car is switched off"), std::string::npos);
    EXPECT_TRUE(off.ghost.empty());
    EXPECT_FALSE(off.ghostHeard);

    game.settings.ghostCar = true;
    // A file under the ghost's name that holds no recorded path must be reported and ignored.
    writeFile("ghosts/netherlands.ghost", "DRVGHST1 but not really a ghost");
    Run damaged = race();
    EXPECT_NE(damaged.trace.find("(!) LevelTimeTrial : the ghost ghosts/netherlands.ghost holds a damaged "),
              std::string::npos)
        << damaged.trace;
    EXPECT_TRUE(damaged.ghost.empty());
    EXPECT_FALSE(damaged.ghostHeard);
}

} // namespace

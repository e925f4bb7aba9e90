#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/RandomNumber.h"
#include "game/LevelFixture.h"
#include "game/LevelSingleRace.h"
#include "race/Car.h"
#include "race/ComputerPlayer.h"
#include "race/DrivingModel.h"
#include "race/Track.h"
#include "tools/content/SimulatedRace.h"

namespace {

// The track tool's opponent check against whole single races of the game:
// every opponent of the race is driven again by the check, with its
// vehicle, skill and grid place and the player where the player was; each
// must finish or fail alike, with the same laps. The player waits far
// behind, as the check has it: the opponents lead and hold back to their
// difficulty's pace, and no touch changes an opponent's line. (Flat out,
// crash after crash, two runs part ways by a frame's rounding of a restart
// time and agree only on average.)
class OpponentCheckTest : public LevelFixture {};

TEST_F(OpponentCheckTest, AgreesWithWholeRaces)
{
    // The same skills and start delays on every run: an opponent that
    // crashes again and again can drift by a frame's rounding.
    randomNumber(1);
    std::srand(7u);
    struct Case {
        const char* track;
        int difficulty;
    };
    for (const Case& c : {Case{"belgium", 2}, Case{"austria", 1}, Case{"england", 0}}) {
        SCOPED_TRACE(c.track);
        constexpr int laps = 3;
        game.settings.difficulty = c.difficulty;
        game.settings.nrOfLaps = laps;
        game.setTrack(c.track);
        game.setMode(ModeSingleRace);
        ASSERT_TRUE(game.singleRace);
        LevelSingleRace& level = *game.singleRace;
        level.car->distance = -100 * level.track->lapLength;
        struct Entry {
            std::string vehicle;
            int skill;
            OpponentStart start;
            std::vector<float> crossings;
            bool finished = false;
        };
        std::vector<Entry> entries;
        for (int i = 0; i < level.opponentCount; ++i) {
            const ComputerPlayer& opponent = *level.opponents[i];
            entries.push_back({builtInVehicles[opponent.vehicleIndex].name,
                               opponent.skill,
                               {opponent.x, opponent.distance, level.car->x, level.car->distance},
                               {}});
        }
        const int lapLength = level.track->lapLength;
        float goAt = -1.0f;
        auto allFinished = [&] {
            for (const Entry& entry : entries) {
                if (!entry.finished) {
                    return false;
                }
            }
            return true;
        };
        for (int frame = 0; frame < 40000 && game.singleRace && !allFinished(); ++frame) {
            game.step(SimulatedRace::frameSeconds);
            if (goAt < 0.0f && level.raceStarted) {
                goAt = level.raceTime;
            }
            for (int i = 0; i < level.opponentCount; ++i) {
                Entry& entry = entries[i];
                const int driven = level.opponents[i]->distance / lapLength;
                if (driven > int(entry.crossings.size()) && int(entry.crossings.size()) < laps) {
                    entry.crossings.push_back(level.raceTime - goAt);
                }
                entry.finished = level.opponents[i]->finished;
            }
        }
        ASSERT_TRUE(game.singleRace) << "the race ended early";

        SimulatedRace race;
        Track track(c.track, race);
        ASSERT_EQ(track.initialize(), 0);
        for (const Entry& entry : entries) {
            SCOPED_TRACE(entry.vehicle + " skill " + std::to_string(entry.skill));
            const OpponentRun run = raceOpponent(race, track, entry.vehicle.c_str(), entry.skill, c.difficulty, laps,
                                                 entry.start, opponentTimeLimit(track, entry.vehicle.c_str(), laps));
            EXPECT_EQ(run.finished, entry.finished);
            ASSERT_EQ(run.lapSeconds.size(), entry.crossings.size());
            for (size_t lap = 0; lap < entry.crossings.size(); ++lap) {
                const float raced = entry.crossings[lap] - (lap > 0 ? entry.crossings[lap - 1] : 0.0f);
                EXPECT_NEAR(run.lapSeconds[lap], raced, 0.01f * raced) << "lap " << lap + 1;
            }
        }
        game.setMode(ModeMenu);
        game.step(SimulatedRace::frameSeconds);
    }
}

} // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "RaceFixture.h"
#include "race/ComputerPlayer.h"
#include "race/DrivingModel.h"
#include "race/Track.h"

namespace {

// Opponents on normal difficulty drive three laps of every built-in track on
// simulated time (100 frames a second), with the driver and the road drift
// as they are. Faults in either show up as laps that never end or as crash
// after crash.
class SimulationTest : public RaceFixture {
protected:
    struct Result {
        float lapSeconds[3] = {};
        int laps = 0;
        int crashes = 0;
        int miniCrashes = 0;
        float seconds = 0.0f;
    };

    // chasing: the player is always just ahead, so the opponent drives at
    // full throttle; otherwise the player waits at the start and the
    // opponent, ahead, holds back to its skill's limit.
    Result race(Track& track, const char* vehicle, int skill, bool chasing, float limitSeconds)
    {
        game.raceClock = 0.0f;
        ComputerPlayer opponent(game, vehicle, &track, 0);
        opponent.initialize(0, 0, track.lapLength);
        opponent.skill = skill;
        opponent.pendingStart();
        Result result;
        CarState previous = opponent.state;
        float lapStart = 0.0f;
        bool started = false;
        constexpr float dt = 0.01f;
        while (result.laps < 3 && game.raceClock < limitSeconds) {
            tick(dt);
            const int pd = chasing ? opponent.distance + 1 : 0;
            const int speedBefore = opponent.speed;
            opponent.run(dt, 0, pd);
            if (!started && opponent.state == Running) {
                started = true;
                lapStart = game.raceClock;
            }
            if (opponent.state == Crashed && previous != Crashed) {
                ++result.crashes;
            } else if (opponent.state == Running && speedBefore > 400 && opponent.speed <= speedBefore / 4 + 100) {
                ++result.miniCrashes;
            }
            previous = opponent.state;
            if (opponent.distance >= (result.laps + 1) * track.lapLength) {
                result.lapSeconds[result.laps] = game.raceClock - lapStart;
                lapStart = game.raceClock;
                ++result.laps;
            }
        }
        result.seconds = game.raceClock;
        return result;
    }
};

const char* const trackNames[] = {"quickstart", "belgium", "netherlands", "austria", "germany", "england",
    "america", "italy", "spain", "advHills", "advCoast", "advCountry", "advAirport"};
const char* const vehicles[] = {"car1", "car2", "car3", "car4"};

TEST_F(SimulationTest, OpponentsFinishThreeLapsOfEveryTrack)
{
    game.settings.difficulty = 1;
    std::printf("%-11s %-5s %8s %8s %8s %7s %5s\n", "track", "car", "lap 1", "lap 2", "lap 3", "crashes", "mini");
    std::vector<std::string> summaries;
    for (const char* name : trackNames) {
        Track track(name, game);
        ASSERT_EQ(track.initialize(), 0);
        float fastestLap = 1e9f;
        float slowestLap = 0.0f;
        int crashes = 0;
        int runs = 0;
        for (const char* vehicle : vehicles) {
            const BuiltInVehicle& row = builtInVehicles[builtInVehicleIndex(vehicle)];
            // Three laps at a third of the top speed, plus the start delay,
            // bound the race: a working driver is about twice as fast.
            const float limit = 3.0f * track.lapLength / (row.parameters.maxSpeed / 3.0f) + 5.0f;
            for (bool chasing : {true, false}) {
                for (int skill : {0, 50, 99}) {
                    SCOPED_TRACE(std::string(name) + " " + vehicle + (chasing ? " chasing" : " leading") +
                        " skill " + std::to_string(skill));
                    const Result result = race(track, vehicle, skill, chasing, limit);
                    EXPECT_EQ(result.laps, 3) << "after " << result.seconds << " s";
                    ++runs;
                    crashes += result.crashes;
                    // Laps 2 and 3 start at speed; lap 1 starts standing.
                    for (int lap = 1; lap < result.laps; ++lap) {
                        fastestLap = std::min(fastestLap, result.lapSeconds[lap]);
                        slowestLap = std::max(slowestLap, result.lapSeconds[lap]);
                    }
                    if (chasing && skill == 50) {
                        std::printf("%-11s %-5s %8.2f %8.2f %8.2f %7d %5d\n", name, vehicle, result.lapSeconds[0],
                            result.lapSeconds[1], result.lapSeconds[2], result.crashes, result.miniCrashes);
                    }
                }
            }
        }
        char line[160];
        std::snprintf(line, sizeof line, "%-11s %2d runs: flying laps %6.2f .. %6.2f s, %3d crashes", name, runs,
            fastestLap, slowestLap, crashes);
        summaries.push_back(line);
    }
    std::printf("all cars, skills 0, 50, 99, chasing and leading:\n");
    for (const std::string& line : summaries) {
        std::printf("%s\n", line.c_str());
    }
}

} // namespace

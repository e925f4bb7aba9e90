// One race frame's driving work: seven computer players and the player's car
// on a built-in track, with their sounds on a null sound device (no mixing
// to a real device; the OpenAL calls are made as in a race).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/SoundManager.h"
#include "game/Game.h"
#include "race/Car.h"
#include "race/ComputerPlayer.h"
#include "race/Track.h"

namespace {

class StartedGame : public Game {
public:
    bool raceStarted() const override { return true; }
};

void raceFrame(benchmark::State& state)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    StartedGame game;
    // Argument 1: with the sounds on the null device; 0: no sound manager,
    // the driving arithmetic alone.
    if (state.range(0) != 0) {
        game.soundManager = std::make_unique<SoundManager>(nullptr, 1, 22050, 16);
    }
    {
        Track track("belgium", game);
        track.initialize();
        Car car(game, "car1", &track);
        car.initialize(0, 0);
        car.start();
        std::vector<std::unique_ptr<ComputerPlayer>> opponents;
        const char* vehicles[] = {"car1", "car2", "car3", "car4"};
        for (int i = 0; i < 7; ++i) {
            opponents.push_back(std::make_unique<ComputerPlayer>(game, vehicles[i % 4], &track, i));
            opponents.back()->initialize((i % 2 == 0 ? -5000 : 5000), -2000 * (i + 1), track.lapLength);
            opponents.back()->start();
        }
        constexpr float dt = 0.01f;
        RoadInfo road = track.roadAt(0);
        for (auto _ : state) {
            game.raceClock += dt;
            for (auto& opponent : opponents) {
                opponent->run(dt, car.x, car.distance);
            }
            track.run(dt);
            // The player holds the throttle and steers back toward the
            // middle of the road.
            CarControls controls;
            controls.throttle = 100;
            const int centre = (road.left + road.right) / 2;
            controls.steering = car.x < centre - 2000 ? 100 : (car.x > centre + 2000 ? -100 : 0);
            car.run(dt, controls);
            road = track.roadAt(static_cast<uint32_t>(car.distance));
            car.evaluate(road);
            RoadInfo announcement;
            benchmark::DoNotOptimize(track.nextAnnouncement(static_cast<uint32_t>(car.distance), car.speed, announcement));
        }
        for (auto& opponent : opponents) {
            opponent->finalize();
        }
        car.finalize();
        track.finalize();
        state.counters["distance"] = car.distance;
    }
}
BENCHMARK(raceFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

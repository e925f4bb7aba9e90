// Arbitrary bytes as a track file and as a vehicle file. Loading must end,
// stay inside its buffers and never divide by zero; a track that loads as
// raceable must answer every road question; a car built from the file must
// drive and meet the road edges without undefined arithmetic.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>


#include "game/Game.h"
#include "race/Car.h"
#include "race/Track.h"
#include "ScratchFile.h"

namespace {

// One game for the whole run (it keeps settings.bin in the working
// directory, the fuzzing scratch folder). No sound device: the race classes
// must work without one.
class StartedGame : public Game {
public:
    bool raceStarted() const override { return true; }
};

Game& fuzzGame()
{
    static Game* game = new StartedGame;
    return *game;
}

void exerciseTrack(Game& game, const char* path, uint32_t seed)
{
    Track track(path, game);
    if (track.initialize() != 0) {
        return;
    }
    if (track.lapLength <= 0 || track.segmentCount == 0) {
        std::abort(); // a raceable track has a lap
    }
    for (int method = 0; method < 2; ++method) {
        game.settings.curveAnnouncement = method;
        uint32_t distance = seed;
        for (int step = 0; step < 64; ++step) {
            track.roadAt(distance);
            if (track.segmentAt(distance) >= track.segmentCount) {
                std::abort(); // every distance lies in a segment
            }
            track.run(0.01f);
            RoadInfo announcement;
            track.nextAnnouncement(distance, static_cast<int>(seed % 30000), announcement);
            distance += 1 + (static_cast<uint32_t>(track.lapLength) / 37);
        }
    }
    track.finalize();
}

void exerciseCar(Game& game, const char* path, uint32_t seed)
{
    Car car(game, path, nullptr);
    car.manualTransmission = (seed & 1) != 0;
    car.initialize(0, 0);
    car.state = Running;
    RoadInfo road;
    road.left = -15000;
    road.right = 15000;
    for (int frame = 0; frame < 64; ++frame) {
        CarControls controls;
        const uint32_t bits = seed >> (frame % 24);
        controls.throttle = (bits & 2) ? 100 : 0;
        controls.brake = (bits & 4) ? -100 : 0;
        controls.steering = (bits & 8) ? -100 : ((bits & 16) ? 100 : 0);
        controls.gearUp = (bits & 32) != 0;
        controls.gearDown = (bits & 64) != 0;
        game.raceClock += 0.05f;
        car.run(0.05f, controls);
        road.surface = static_cast<int32_t>(bits % 4);
        car.evaluate(road);
    }
    car.stop();
    car.run(0.05f, CarControls{});
    car.finalize();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Game& game = fuzzGame();
    static const ScratchFile scratch("track.trk");
    const char* path = scratch.write(data, size);
    uint32_t seed = 0;
    for (size_t i = 0; i < size && i < 4; ++i) {
        seed = seed * 256 + data[i];
    }
    exerciseTrack(game, path, seed);
    exerciseCar(game, path, seed);
    return 0;
}

/*
 * Plays a recorded run back as a 3D engine sound that follows the race clock. The constructor
 * copies the player's car numbers and builds a muffled, looping engine sound. Each frame, run asks
 * the GhostRun for the interpolated sample at the race time, places the sound relative to the
 * player and sets its pitch from that sample. where then reports the same sample, and once the run
 * has no sample for the time the sound is stopped and where returns false.
 */
#include "race/GhostCar.h"

#include <utility>

#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "base/Tracer.h"
#include "race/Car.h"
#include "race/DrivingModel.h"
#include "race/Track.h"

namespace {

// Distance units per unit of 3D space, as the opponents are placed.
constexpr float unitsPerMetre = 15000.0f;

} // namespace

GhostCar::GhostCar(RaceContext& context, const Car& car, GhostRun run)
    : recorded(std::move(run)), lapLength(car.track != nullptr ? car.track->lapLength : 0), maxSpeed(car.maxSpeed),
      numberOfGears(car.numberOfGears), idleFrequency(car.idleFrequency), topFrequency(car.topFrequency),
      shiftFrequency(car.shiftFrequency)
{
    raceTracer.trace("(+) GhostCar");
    if (SoundManager* sounds = context.sounds()) {
        engineSound.reset(car.engineFile.empty() ? sounds->Create(car.engineResource, true, 1)
                                                 : sounds->Create(car.engineFile.c_str(), true, 1));
        // When no sound could be made, run still updates the position that where reports, but
        // plays nothing.
        if (engineSound) {
            engineSound->InitializeBuffer3D(0);
            engineSound->setMuffled(attenuation, highFrequencyGain);
        }
    }
}

GhostCar::~GhostCar()
{
    raceTracer.trace("(-) GhostCar");
}

int GhostCar::pitch(const GhostSample& sample) const
{
    if (sample.gear > 0) {
        // Gears above numberOfGears are held at the top gear; gear 0 takes the automatic pitch
        // instead.
        const int gear = sample.gear < numberOfGears ? sample.gear : numberOfGears;
        return manualEngineFrequency(sample.speed, gear, maxSpeed, numberOfGears, idleFrequency, topFrequency);
    }
    return automaticEngineFrequency(sample.speed, maxSpeed, numberOfGears, idleFrequency, topFrequency, shiftFrequency);
}

void GhostCar::run(int milliseconds, int playerX, int playerDistance)
{
    placed = recorded.at(milliseconds, now);
    if (!placed) {
        stop();
        return;
    }
    if (!engineSound) {
        return;
    }
    // Ahead or behind within half a lap, as an opponent is heard.
    int64_t relative = int64_t(now.distance) - playerDistance;
    if (lapLength > 0) {
        // The double modulo keeps the remainder non-negative for a ghost behind the player. With a
        // lap of 1000, the ghost at 1900 and the player at 100, 1800 becomes 800, which is above
        // 500, so it becomes -200 and is heard 200 units behind.
        relative = ((relative % lapLength) + lapLength) % lapLength;
        if (relative > lapLength / 2) {
            relative -= lapLength;
        }
    }
    engineSound->setPosition(float(int64_t(now.x) - playerX) / unitsPerMetre, 0.0f, float(relative) / unitsPerMetre);
    engineSound->setFrequency(pitch(now));
    if (!engineSound->isPlaying()) {
        engineSound->Play(0, true);
    }
}

void GhostCar::stop()
{
    if (engineSound && engineSound->isPlaying()) {
        engineSound->stop();
    }
}

bool GhostCar::where(GhostSample& sample) const
{
    if (placed) {
        sample = now;
    }
    return placed;
}

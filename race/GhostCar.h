#pragma once

#include <memory>

#include "race/GhostRun.h"

class Car;
class RaceContext;
class Sound;

// The record run heard again in a time trial: the engine of the player's own
// vehicle, softer and duller (never to be taken for an opponent), placed in
// 3D where the record run was at the same race time, its pitch following
// the run's speed and gear. It never touches the player's car and says
// nothing.
class GhostCar {
public:
    // How much softer and duller than an opponent's engine the ghost is:
    // hundredths of a dB, and the share of the highs above about 5 kHz.
    static constexpr int attenuation = -600;
    static constexpr float highFrequencyGain = 0.3f;

    // car: the player's, whose engine and driving numbers the ghost takes.
    GhostCar(RaceContext& context, const Car& car, GhostRun run);
    virtual ~GhostCar();

    GhostCar(const GhostCar&) = delete;
    GhostCar& operator=(const GhostCar&) = delete;

    // One frame at a race time since the start signal, heard from the
    // player's place; silent once the run has ended.
    void run(int milliseconds, int playerX, int playerDistance);
    void stop();

    // Where the ghost is at this frame; false before its first frame and
    // after its run has ended.
    bool where(GhostSample& sample) const;

    const GhostRun& path() const { return recorded; }
    Sound* engine() const { return engineSound.get(); }

private:
    int pitch(const GhostSample& sample) const;

    GhostRun recorded;
    std::unique_ptr<Sound> engineSound;
    int lapLength;
    int maxSpeed;
    int numberOfGears;
    int idleFrequency;
    int topFrequency;
    int shiftFrequency;
    GhostSample now;
    bool placed = false;
};

#pragma once

#include <cstdint>
#include <memory>

#include "race/VehicleParameters.h"

class RaceContext;
class Sound;

// The sound of one other human racer in a networked race: engine, brake,
// horn, start and crash placed in 3D around the listening player's car, and
// the spoken "in front of you" and "on your tail" for this racer's number.
class NetworkPlayer {
public:
    NetworkPlayer();
    virtual ~NetworkPlayer();

    NetworkPlayer(const NetworkPlayer&) = delete;
    NetworkPlayer& operator=(const NetworkPlayer&) = delete;

    void initialize(RaceContext* context, int number, int carType, int lapLength);
    void finalize();
    void setEngine(bool on);
    void silence();
    // Places and pitches the sounds for a listener at the given sideways
    // position and distance; dt is not used.
    void update(float dt, int listenerX, int listenerY);
    // Traces the remark and gives the words that say it (null when there are
    // none); the level says them.
    Sound* sayInFront();
    Sound* sayOnTail();
    void playStart();
    void playCrash();

    // The distance from the listener along the lap, ahead (positive) or
    // behind, whichever is shorter: exactly half a lap is ahead.
    static int64_t relativeDistance(int y, int listenerY, int lapLength);
    // Engine pitch in hertz for a speed, with the racer's vehicle parameters.
    int engineFrequency() const;
    int brakeFrequency() const;

    // The engine's pitch is recomputed on every tenth update of this player.
    static constexpr int pitchUpdateInterval = 10;

    bool isActive() const { return active; }
    bool engineOn() const { return engineFlag; }

    int number = 0;
    RaceContext* context = nullptr; // not owned
    int speed = 0;
    int x = 0;
    int y = 0;
    bool brakeOn = false;
    bool hornOn = false;

    // The racer's vehicle, as the car type gives it.
    VehicleParameters parameters;
    int enginePitch = 0; // hertz, as last recomputed

private:
    void keepPlaying(Sound* sound, bool on);

    bool engineFlag = false;
    std::unique_ptr<Sound> engineSound;
    std::unique_ptr<Sound> startSound;
    std::unique_ptr<Sound> hornSound;
    std::unique_ptr<Sound> brakeSound;
    std::unique_ptr<Sound> inFrontSound;
    std::unique_ptr<Sound> onTailSound;
    std::unique_ptr<Sound> crashSound;
    bool active = false;
    int lapLength = 0;
    int pitchCounter = 0;
};

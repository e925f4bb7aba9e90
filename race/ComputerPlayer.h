#pragma once

#include <memory>

#include "base/Schedule.h"
#include "race/CarState.h"
#include "race/RaceContext.h"
#include "race/RoadInfo.h"
#include "race/VehicleParameters.h"

class Sound;
class SoundManager;
class Track;

// Place of a computer player's sounds around the listening player: one unit
// is half a standard road width; +z is ahead, +x to the right.
struct ListenerPosition {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// An opponent of a single race: a built-in vehicle with automatic
// transmission, a rule-based driver, and sounds placed in 3D around the
// player. It crashes and restarts like the player's car and answers a bump
// with its horn.
class ComputerPlayer {
public:
    enum EventType {
        EngineStart = 0,
        Start = 1,
        Restart = 2,
        HornOn = 14,
        HornOff = 15,
    };

    static constexpr float restartDelaySeconds = 5.0f;

    ComputerPlayer(RaceContext& context, const char* vehicleName, Track* track, int number);
    virtual ~ComputerPlayer();

    ComputerPlayer(const ComputerPlayer&) = delete;
    ComputerPlayer& operator=(const ComputerPlayer&) = delete;

    void initialize(int x, int distance, int lapLength);
    void finalize();
    void pendingStart();
    void start();
    void crash();
    void miniCrash(int roadCentre);
    void bump(int dx, int dy, int speedDifference);
    // One frame; px and pd are the player's sideways position and distance.
    void run(float dt, int px, int pd);

    // The driver's decision for this frame.
    struct Decision {
        int steering = 0; // -100..100
        int throttle = 0; // 0..100
        int brake = 0;    // 0 or -100
    };
    Decision drive(int pd);

    // Distance ahead of the player (negative: behind), folded into one lap
    // around the player.
    int relativeDistance(int pd) const;
    ListenerPosition positionRelativeTo(int px, int pd) const;

    CarState state = Idle;
    RaceContext* context;
    Track* track;
    SoundManager* soundManager;
    std::unique_ptr<Sound> engineSound;
    std::unique_ptr<Sound> hornSound;
    std::unique_ptr<Sound> startSound;
    std::unique_ptr<Sound> crashSound;
    std::unique_ptr<Sound> miniCrashSound;
    std::unique_ptr<Sound> bumpSound;
    std::unique_ptr<Sound> frontSound;
    std::unique_ptr<Sound> tailSound;
    Schedule events; // on the context's clock
    int frameCount = 0;
    int surface = Asphalt;
    int speed = 0;
    int x = 0;
    int distance = 0;
    int vehicleIndex = 0;
    int lapLength = 0;
    VehicleParameters parameters;
    int number = 0;
    int skill = 0;
    bool finished = false;
    bool honking = false;

private:
    void schedule(int type, float delay);
    void runEvents();
    void evaluate(const RoadInfo& road);
};

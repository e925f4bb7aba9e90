#pragma once

#include <memory>
#include <string>

#include "base/Schedule.h"
#include "race/CarEffects.h"
#include "race/CarListener.h"
#include "race/CarState.h"
#include "race/RaceContext.h"
#include "race/RoadInfo.h"
#include "race/VehicleParameters.h"

class Sound;
class SoundManager;
class Track;

// The race controls of one frame, as the car reads them.
struct CarControls {
    int steering = 0; // -100..100, negative to the left
    int throttle = 0; // 0..100
    int brake = 0;    // -100..0
    bool gearUp = false;
    bool gearDown = false;
    bool horn = false;
};

// The player's vehicle: its parameters (built in or from a vehicle file), its
// sounds, the driving model and its force-feedback effects. The engine pitch
// follows speed and gear, the car's own sounds move left and right with its
// place across the road, and the surface is heard under the wheels.
class Car {
public:
    // Timed events of the car.
    enum EventType {
        EngineStart = 0,
        Restart = 2,
        ShiftDone = 9,
    };

    static constexpr float restartDelaySeconds = 5.0f;
    static constexpr float shiftGlideSeconds = 0.2f;

    // vehicleName: one of the built-in vehicles, or the path of a vehicle file.
    Car(RaceContext& context, const char* vehicleName, Track* track);
    virtual ~Car();

    Car(const Car&) = delete;
    Car& operator=(const Car&) = delete;

    void initialize(int x, int distance);
    void finalize();
    void start();
    void crash();
    void miniCrash(int roadCentre);
    void bump(int dx, int dy, int speedDifference);
    void stop();
    void quiet();

    // One frame with the race controls read from the game.
    void run(float dt);
    // One frame with the given controls.
    void run(float dt, const CarControls& controls);
    // Reacts to the road at the car's distance; called after run every frame.
    void evaluate(const RoadInfo& road);

    // Engine pitches for the present speed and gear (without the glide after
    // a shift), and the gear power in percent for manual transmission.
    int automaticFrequency() const;
    int manualFrequency() const;
    int gearPower() const;

    CarState state = Idle;
    RaceContext* context;
    Track* track;
    SoundManager* soundManager;
    std::unique_ptr<Sound> engineSound;
    std::unique_ptr<Sound> throttleSound;
    std::unique_ptr<Sound> hornSound;
    std::unique_ptr<Sound> startSound;
    std::unique_ptr<Sound> brakeSound;
    std::unique_ptr<Sound> crashSound;
    std::unique_ptr<Sound> miniCrashSound;
    std::unique_ptr<Sound> asphaltLoop;
    std::unique_ptr<Sound> gravelLoop;
    std::unique_ptr<Sound> waterLoop;
    std::unique_ptr<Sound> wiperLoop;
    std::unique_ptr<Sound> bumpSound;
    std::unique_ptr<Sound> badShiftSound;
    Schedule events; // on the context's clock
    int frameCount = 0;
    float throttleVolume = 0.0f;
    int surface = Asphalt;
    int speed = 0;
    int gear = 1;
    int x = 0;
    int distance = 0;
    bool manualTransmission = false;
    int shiftDirection = 0;
    int vehicleIndex = 0;
    CarListener* listener = nullptr;
    VehicleParameters parameters;
    CarEffects effects;
    bool shiftReleased = true;
    int lastManualFrequency = 0;

    // Where the vehicle's own sounds came from: the WAVE resource id, or 0
    // for a file of the vehicle folder or no sound at all.
    int engineResource = 0;
    // The engine's WAVE file when the vehicle file names one, else empty.
    std::string engineFile;
    int throttleResource = 0;
    int startResource = 0;
    int hornResource = 0;

private:
    void readVehicleFile(const char* path);
    Sound* loadVehicleSound(const char* value, const char* role, bool throttle, int& resource);
    void schedule(int type, float delay);
    void runEvents();
    void updateEngineFrequency();
    void updateSurfaceFrequencies();
    Sound* surfaceLoop(int which) const;
    // One frame of driving, in its steps.
    void drive(float dt, const CarControls& controls);
    void shiftGears(const CarControls& controls);
    void updateThrottleSound(int throttle, float dt);
    void accelerate(int control, int power, float dt);
    // Plays the brakes for a hard brake; true when they bite.
    bool brake(int control);
    void move(int steer, float dt);
    // Every tenth frame: the pitches and effect strengths that follow speed.
    void updateSpeedSoundsAndEffects();

    bool wipersFromFile = true;
};

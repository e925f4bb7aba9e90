/*
 * Simulates and voices one car of a race. The constructor takes parameters and sound resources
 * from a built-in vehicle row or from a vehicle file, then fills any missing engine, start or horn
 * sound with a fallback. evaluate(), given the road, checks for leaving it, swaps the surface
 * loops and advances frameCount; run() drives while Running and the race has started, then fires
 * the timed events that are due. start() leads through Starting to Running when EngineStart fires,
 * crash() leads to Crashed and, through a scheduled Restart, back to start(), and stop() leaves
 * the car rolling out. Pitch, pan and effects are refreshed only on every tenth frame.
 */
#include "race/Car.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "base/ConfigFile.h"
#include "base/GameFolders.h"
#include "base/Tracer.h"
#include "input/RaceInput.h"
#include "race/DrivingModel.h"
#include "race/Track.h"

namespace {

// WAVE resources of the sounds every car has.
constexpr int brakeResource = 133;
constexpr int crashResource = 134;
constexpr int miniCrashResource = 143;
constexpr int asphaltResource = 149;
constexpr int waterResource = 155;
constexpr int wiperResource = 157;
constexpr int bumpResource = 165;
constexpr int badShiftResource = 171;
constexpr int gravelResource = 173;

// Stand-ins for a vehicle sound that is missing.
constexpr int fallbackEngine = 144;
constexpr int fallbackStart = 141;
constexpr int fallbackHorn = 167;

// The name buffers hold this many characters plus the terminator.
constexpr int vehicleSoundLength = 128; // characters of a sound name in a vehicle file

// Each helper below accepts a null sound and then does nothing; a sound is null when there is no
// sound manager or when nothing was created for it.
void stop(Sound* sound)
{
    if (sound) {
        sound->stop();
    }
}

void playOnce(Sound* sound)
{
    if (sound) {
        sound->Play(0, false);
    }
}

// Starts the sound only when it is not already playing, so calling this every frame never restarts
// it.
void loop(Sound* sound)
{
    if (sound && !sound->isPlaying()) {
        sound->Play(0, true);
    }
}

void stopIfPlaying(Sound* sound)
{
    if (sound && sound->isPlaying()) {
        sound->stop();
    }
}

void setVolume(Sound* sound, int volume)
{
    if (sound) {
        sound->setVolume(volume);
    }
}

void setPan(Sound* sound, int pan)
{
    if (sound) {
        sound->setPan(pan);
    }
}

void setFrequency(Sound* sound, int hertz)
{
    if (sound) {
        // Below 100 Hz the sound holds the pitch at 100 Hz anyway.
        sound->setFrequency(hertz);
    }
}

} // namespace

Car::Car(RaceContext& context, const char* vehicleName, Track* track)
    : context(&context), track(track), soundManager(context.sounds()), effects(context)
{
    raceTracer.trace("(+) Car");
    bool wipers = true;
    // A name that matches a built-in vehicle takes that row's parameters and sound resources; any
    // other name is read as a vehicle file from the content folder.
    const int row = builtInVehicleIndex(vehicleName);
    if (row >= 0) {
        const BuiltInVehicle& vehicle = builtInVehicles[row];
        vehicleIndex = row;
        parameters = vehicle.parameters;
        wipers = vehicle.wipers;
        engineResource = vehicle.engineSound;
        startResource = vehicle.startSound;
        hornResource = vehicle.hornSound;
        throttleResource = vehicle.throttleSound;
        if (soundManager) {
            engineSound.reset(soundManager->Create(engineResource, false, 1));
            startSound.reset(soundManager->Create(startResource, false, 1));
            hornSound.reset(soundManager->Create(hornResource, false, 1));
            if (throttleResource != 0) {
                throttleSound.reset(soundManager->Create(throttleResource, false, 1));
            }
        }
    } else {
        // A vehicle read from a file reports index 0.
        vehicleIndex = 0;
        readVehicleFile(gameFolders.contentFile(vehicleName != nullptr ? vehicleName : "").c_str());
        wipers = wipersFromFile;
    }
    // Any engine, start or horn sound still missing gets its fallback here, whether the built-in
    // row or the file gave nothing usable, and its resource number is set to match.
    if (soundManager) {
        if (!engineSound) {
            engineResource = fallbackEngine;
            engineSound.reset(soundManager->Create(fallbackEngine, false, 1));
        }
        if (!startSound) {
            startResource = fallbackStart;
            startSound.reset(soundManager->Create(fallbackStart, false, 1));
        }
        if (!hornSound) {
            hornResource = fallbackHorn;
            hornSound.reset(soundManager->Create(fallbackHorn, false, 1));
        }
        brakeSound.reset(soundManager->Create(brakeResource, false, 1));
        asphaltLoop.reset(soundManager->Create(asphaltResource, false, 1));
        gravelLoop.reset(soundManager->Create(gravelResource, false, 1));
        waterLoop.reset(soundManager->Create(waterResource, false, 1));
        crashSound.reset(soundManager->Create(crashResource, false, 1));
        miniCrashSound.reset(soundManager->Create(miniCrashResource, false, 1));
        bumpSound.reset(soundManager->Create(bumpResource, false, 1));
        badShiftSound.reset(soundManager->Create(badShiftResource, false, 1));
        wiperLoop.reset(soundManager->Create(wiperResource, false, 1));
        // A vehicle without wipers still gets the wiper loop, only silenced, because runEvents
        // plays it on every wet track.
        if (!wipers) {
            setVolume(wiperLoop.get(), 0);
        }
    }
}

Car::~Car()
{
    raceTracer.trace("(-) Car");
}

void Car::readVehicleFile(const char* path)
{
    ConfigFile file(path, ConfigFile::ReadMode);
    parameters = readVehicleParameters(file);
    char engine[vehicleSoundLength + 1];
    char throttle[vehicleSoundLength + 1];
    char start[vehicleSoundLength + 1];
    char horn[vehicleSoundLength + 1];
    // Engine, start and horn default to the car1 sounds; an empty throttle name means the car has
    // no throttle sound.
    file.readString("enginesound", engine, vehicleSoundLength, "car1");
    file.readString("throttlesound", throttle, vehicleSoundLength, "");
    file.readString("startsound", start, vehicleSoundLength, "car1");
    file.readString("hornsound", horn, vehicleSoundLength, "car1");
    int hasWipers = 1;
    file.readInt("haswipers", hasWipers, 1);
    wipersFromFile = hasWipers != 0;

    // loadVehicleSound also sets the matching resource member: 0 for a sound loaded from a file.
    engineSound.reset(loadVehicleSound(engine, "engine", false, engineResource));
    if (throttle[0] != '\0') {
        throttleSound.reset(loadVehicleSound(throttle, "throttle", true, throttleResource));
    }
    startSound.reset(loadVehicleSound(start, "start", false, startResource));
    hornSound.reset(loadVehicleSound(horn, "horn", false, hornResource));
}

// A value that names a built-in vehicle borrows that vehicle's sound for the role; any other value
// is a file under Vehicles/ in the content folder. The path of a successfully loaded engine file
// is kept in engineFile.
Sound* Car::loadVehicleSound(const char* value, const char* role, bool throttle, int& resource)
{
    resource = 0;
    const int row = builtInVehicleIndex(value);
    if (row >= 0) {
        const BuiltInVehicle& vehicle = builtInVehicles[row];
        if (std::strcmp(role, "engine") == 0) {
            resource = vehicle.engineSound;
        } else if (std::strcmp(role, "start") == 0) {
            resource = vehicle.startSound;
        } else if (std::strcmp(role, "horn") == 0) {
            resource = vehicle.hornSound;
        } else if (throttle) {
            resource = vehicle.throttleSound; // only car1 and car2 have one
        }
        // Null when that vehicle has no such sound; the constructor then falls back for engine,
        // start and horn, while a missing throttle sound simply stays absent.
        if (resource == 0 || soundManager == nullptr) {
            return nullptr;
        }
        return soundManager->Create(resource, false, 1);
    }
    char name[vehicleSoundLength + 16];
    // Sized so that a name of vehicleSoundLength characters plus the nine-character prefix and the
    // terminator fits.
    std::snprintf(name, sizeof name, "Vehicles/%s", value);
    const std::string path = gameFolders.contentFile(name);
    raceTracer.trace("Car::Car : loading %s sound '%s'", role, path.c_str());
    if (soundManager == nullptr) {
        return nullptr;
    }
    Sound* sound = soundManager->Create(path.c_str(), false, 1);
    if (sound != nullptr && std::strcmp(role, "engine") == 0) {
        engineFile = path;
    }
    return sound;
}

void Car::initialize(int newX, int newDistance)
{
    raceTracer.trace("Car::initialize");
    x = newX;
    distance = newDistance;
    speed = 0;
    frameCount = 0;
    shiftDirection = 0;
    throttleVolume = 0.0f;
    effects.onInitialize();
}

void Car::finalize()
{
    raceTracer.trace("Car::finalize");
    ::stop(engineSound.get());
    ::stop(throttleSound.get());
    effects.onFinalize();
}

// The delay is added to the context clock; runEvents fires the event once the clock has reached
// that time.
void Car::schedule(int type, float delay)
{
    events.push(context->clock() + delay, type);
}

void Car::start()
{
    raceTracer.trace("Car::start");
    const float startLength = startSound ? startSound->length() : 0.0f;
    // The engine starts 0.1 before the start sound ends; with no start sound the delay is -0.1, so
    // EngineStart fires at the next runEvents.
    schedule(EngineStart, startLength - 0.1f);
    speed = 0;
    shiftDirection = 0;
    throttleVolume = 0.0f;
    playOnce(startSound.get());
    // Every surface loop restarts at the lowest pitch and volume 90, but only the loop of the
    // current surface plays.
    for (Sound* surfaceSound : {asphaltLoop.get(), gravelLoop.get(), waterLoop.get()}) {
        setFrequency(surfaceSound, 0);
        setVolume(surfaceSound, 90);
    }
    loop(surfaceLoop(surface));
    // drive() needs Running, so the car cannot move until EngineStart fires.
    state = Starting;
    if (listener) {
        listener->onStart();
    }
    effects.onStart();
}

// Silences all but the crash sound, drops back to first gear and schedules Restart, which calls
// start() again after restartDelaySeconds.
void Car::crash()
{
    raceTracer.trace("Car::crash");
    speed = 0;
    throttleVolume = 0.0f;
    playOnce(crashSound.get());
    ::stop(engineSound.get());
    ::stop(throttleSound.get());
    setPan(engineSound.get(), 0);
    for (Sound* surfaceSound : {asphaltLoop.get(), gravelLoop.get(), waterLoop.get()}) {
        ::stop(surfaceSound);
        setPan(surfaceSound, 0);
    }
    ::stop(brakeSound.get());
    ::stop(wiperLoop.get());
    ::stop(hornSound.get());
    gear = 1;
    shiftDirection = 0;
    state = Crashed;
    schedule(Restart, restartDelaySeconds);
    if (listener) {
        listener->onCrash();
    }
    effects.onCrash();
}

// Off the road below half top speed: speed falls to a quarter (8000 becomes 2000) and the car is
// put back on the road's centre.
void Car::miniCrash(int roadCentre)
{
    raceTracer.trace("Car::miniCrash");
    speed /= 4;
    if (x != roadCentre) {
        effects.knock(x < roadCentre);
    }
    x = roadCentre;
    throttleVolume = 0.0f;
    playOnce(miniCrashSound.get());
}

void Car::bump(int dx, int dy, int speedDifference)
{
    raceTracer.trace("Car::bump(%d, %d)", dx, dy);
    // The values may come from another player's packet: the sums are taken
    // in double, which holds every int exactly, and held inside the int range.
    if (dy != 0) {
        speed = truncateToInt(static_cast<double>(speed) - speedDifference);
        distance = addClamped(distance, dy);
    }
    if (dx > 0) {
        x = truncateToInt(static_cast<double>(x) + 2.0 * dx);
        // A side hit also costs a fifth of the speed: 10000 becomes 8000.
        speed -= speed / 5;
        effects.knock(true);
    } else if (dx < 0) {
        x = truncateToInt(static_cast<double>(x) + 2.0 * dx);
        speed -= speed / 5;
        effects.knock(false);
    }
    // Applied after both reductions, so a large speedDifference never leaves the car moving
    // backwards.
    if (speed < 0) {
        speed = 0;
    }
    playOnce(bumpSound.get());
}

void Car::stop()
{
    raceTracer.trace("Car::stop");
    ::stop(wiperLoop.get());
    ::stop(brakeSound.get());
    effects.stopCurbs();
    // In Stopped, run() lets the car roll out and keeps its pitch following the falling speed.
    state = Stopped;
}

void Car::quiet()
{
    raceTracer.trace("Car::quiet");
    ::stop(brakeSound.get());
    ::stop(hornSound.get());
    // The engine keeps playing, at volume 90; only the horn, brake, throttle and curb effects
    // stop.
    setVolume(engineSound.get(), 90);
    ::stop(throttleSound.get());
    effects.stopCurbs();
}

void Car::run(float dt)
{
    // Without an input device the controls keep the values CarControls starts with.
    CarControls controls;
    if (RaceInput* input = context->controls()) {
        controls.steering = input->steering();
        controls.throttle = input->throttle();
        controls.brake = input->brake();
        controls.gearUp = input->gearUp();
        controls.gearDown = input->gearDown();
        controls.horn = input->horn();
    }
    run(dt, controls);
}

void Car::run(float dt, const CarControls& controls)
{
    const bool hornPressed = controls.horn;
    // Driving needs both the car to be Running and the race to have started.
    if (state == Running && context->raceStarted()) {
        drive(dt, controls);
    } else if (state == Stopped) {
        // Rolling out after the finish line.
        speed = addClamped(speed, truncateToInt(parameters.deceleration * dt * -100.0));
        if (speed < 0) {
            speed = 0;
        }
        // frameCount is advanced by evaluate(), so these slow updates depend on evaluate() being
        // called every frame.
        if (frameCount % 10 == 0) {
            frameCount = 0;
            updateEngineFrequency();
            updateSurfaceFrequencies();
        }
    }
    // The horn sounds only while Running and loops for as long as the key is held.
    if (hornPressed && state == Running) {
        loop(hornSound.get());
    } else {
        stopIfPlaying(hornSound.get());
    }
    // Events run last, so a state they set, such as Running after EngineStart, takes effect from
    // the next frame.
    runEvents();
}

void Car::drive(float dt, const CarControls& controls)
{
    int power = 100;
    if (manualTransmission) {
        // The gear engaged when the frame began drives this frame.
        power = gearPower();
        shiftGears(controls);
    }
    updateThrottleSound(controls.throttle, dt);
    // A control below -50 counts as hard braking in brake().
    const int control = controlValue(controls.throttle, controls.brake);
    accelerate(control, power, dt);
    const bool braking = brake(control);
    // Braking hard takes a third off the steering.
    move(braking ? controls.steering * 2 / 3 : controls.steering, dt);
    if (frameCount % 10 == 0) {
        frameCount = 0;
        updateSpeedSoundsAndEffects();
    }
}

void Car::shiftGears(const CarControls& controls)
{
    // A held key shifts only once: both keys must be seen up before the next shift. When both are
    // pressed and the gear is above 1, down wins.
    if (!controls.gearUp && !controls.gearDown) {
        shiftReleased = true;
    }
    if (!shiftReleased) {
        return;
    }
    // -1 without an engine sound, which fails both bad-shift checks below.
    const int engineFrequency = engineSound ? static_cast<int>(engineSound->getFrequency()) : -1;
    if (controls.gearDown && gear > 1) {
        shiftReleased = false;
        shiftDirection = -1;
        --gear;
        // Down into a gear that would take the engine past 1.5 x its top pitch.
        if (engineFrequency > static_cast<int64_t>(parameters.topFrequency) * 3 / 2) {
            playOnce(badShiftSound.get());
        }
        // ShiftDone clears shiftDirection, which ends the pitch glide in updateEngineFrequency.
        schedule(ShiftDone, shiftGlideSeconds);
    } else if (controls.gearUp && gear < parameters.numberOfGears) {
        shiftReleased = false;
        shiftDirection = 1;
        ++gear;
        // Up while the engine is still below its idle pitch.
        if (engineFrequency >= 0 && engineFrequency < parameters.idleFrequency) {
            playOnce(badShiftSound.get());
        }
        schedule(ShiftDone, shiftGlideSeconds);
    }
}

void Car::updateThrottleSound(int throttle, float dt)
{
    if (!throttleSound) {
        return;
    }
    if (!engineSound || !engineSound->isPlaying()) {
        throttleSound->stop();
    } else if (throttle > 50) {
        if (!throttleSound->isPlaying()) {
            throttleSound->setVolume(static_cast<int>(throttleVolume));
            throttleSound->Play(0, true);
        } else if (throttleVolume < 80.0f) {
            throttleVolume = 80.0f;
        } else {
            // Rises toward 100; the sound takes it at the next slow update.
            throttleVolume += (100.0f - throttleVolume) * dt;
            if (throttleVolume > 100.0f) {
                throttleVolume = 100.0f;
            }
        }
    } else {
        // Falls by 10 a second, but not below 95% of the share of top speed.
        throttleVolume -= 10.0f * dt;
        // At 5000 of a 10000 top speed the floor is 5000 * 95 / 10000 = 47 in integer arithmetic;
        // maxSpeed must not be zero.
        const float floor = static_cast<float>(static_cast<int64_t>(speed) * 95 / parameters.maxSpeed);
        if (throttleVolume < floor) {
            throttleVolume = floor;
        }
        throttleSound->setVolume(static_cast<int>(throttleVolume));
    }
}

void Car::accelerate(int control, int power, float dt)
{
    speed = nextSpeed(speed, control, power, parameters, surface, dt);
}

// Returns true only for hard braking above 5000, which also makes the surface heard. Otherwise the
// gravel loop goes back to volume 90 and the brake sound stops.
bool Car::brake(int control)
{
    // Hard braking above 5000 units per second is heard on the surface.
    if (control < -50 && speed > 5000) {
        switch (surface) {
        case Asphalt: loop(brakeSound.get()); break;
        case Gravel: setVolume(gravelLoop.get(), 100); break;
        case Water: setVolume(waterLoop.get(), 100); break;
        default: break;
        }
        effects.brake(speed, parameters.maxSpeed);
        return true;
    }
    setVolume(gravelLoop.get(), 90);
    ::stop(brakeSound.get());
    return false;
}

void Car::move(int steer, float dt)
{
    distance = addClamped(distance, truncateToInt(static_cast<double>(speed) * dt));
    x = addClamped(
        x, steeringChange(speed, parameters.steeringFactor, parameters.maxSpeed, parameters.steering, steer, dt));
}

void Car::updateSpeedSoundsAndEffects()
{
    // Brake squeal from 11025 Hz at a standstill to 33075 Hz at top speed.
    setFrequency(brakeSound.get(), static_cast<int>(static_cast<int64_t>(speed) * 22050 / parameters.maxSpeed + 11025));
    updateEngineFrequency();
    updateSurfaceFrequencies();
    effects.followSpeed(speed, parameters.maxSpeed, surface == Gravel);
}

int Car::automaticFrequency() const
{
    return automaticEngineFrequency(speed, parameters);
}

int Car::manualFrequency() const
{
    return manualEngineFrequency(speed, gear, parameters.maxSpeed, parameters.numberOfGears, parameters.idleFrequency,
                                 parameters.topFrequency);
}

// Worked example: top speed 10000 in 5 gears gives a band of 2000, so gear 2 peaks near (2 - 0.82)
// * 2000 = 2360. Beyond 1.9 bands the curve is held at cos(0.95 pi) + 0.5, about -0.49, which the
// floor then lifts to 5.
int Car::gearPower() const
{
    constexpr float pi = 3.14159265358979f;
    const int band = parameters.maxSpeed / parameters.numberOfGears;
    // 150 at the gear's ideal speed, 50 a band away, never below 5.
    const int ideal = truncateToInt((gear - 0.82f) * band);
    const float r = static_cast<float>(speed - ideal) / static_cast<float>(band);
    int power;
    if (std::fabs(r) < 1.9f) {
        power = truncateToInt((std::cos(pi * r / 2.0f) + 0.5f) * 100.0f);
    } else {
        power = truncateToInt((std::cos(0.95f * pi) + 0.5f) * 100.0f);
    }
    return power < 5 ? 5 : power;
}

void Car::updateEngineFrequency()
{
    int f;
    if (!manualTransmission) {
        f = automaticFrequency();
    } else {
        f = manualFrequency();
        if (shiftDirection != 0) {
            // Glides the pitch for 0.2 s after a shift.
            f = static_cast<int>((static_cast<int64_t>(f) + 2 * static_cast<int64_t>(lastManualFrequency)) / 3);
        }
        lastManualFrequency = f;
    }
    setFrequency(engineSound.get(), f);
    // The throttle sound follows the engine's pitch and takes the volume that updateThrottleSound
    // set.
    if (throttleSound) {
        throttleSound->setVolume(static_cast<int>(throttleVolume));
        setFrequency(throttleSound.get(), f);
    }
}

void Car::updateSurfaceFrequencies()
{
    // Hz: the loops drone at the sound's lowest pitch, 100 Hz, when standing.
    setFrequency(asphaltLoop.get(), truncateToInt(10.0 * speed));
    // At speed 5000 the asphalt loop plays at 50000 Hz and the gravel and water loops at 25000 Hz.
    setFrequency(gravelLoop.get(), truncateToInt(5.0 * speed));
    setFrequency(waterLoop.get(), truncateToInt(5.0 * speed));
}

Sound* Car::surfaceLoop(int which) const
{
    switch (which) {
    case Asphalt: return asphaltLoop.get();
    case Gravel: return gravelLoop.get();
    case Water: return waterLoop.get();
    default: return nullptr;
    }
}

void Car::evaluate(const RoadInfo& road)
{
    // Only on every tenth Running frame: pan and curbs follow the position, and a rel outside 0..1
    // counts as off the road, which means a mini crash below half top speed and a full crash
    // otherwise.
    if (state == Running && frameCount % 10 == 0) {
        const float rel = relativePosition(x, road.left, road.right);
        const int pan = panForPosition(rel);
        setPan(engineSound.get(), pan);
        setPan(throttleSound.get(), pan);
        setPan(asphaltLoop.get(), pan);
        setPan(gravelLoop.get(), pan);
        setPan(waterLoop.get(), pan);
        effects.curbs(rel, speed > parameters.maxSpeed / 10);
        if (rel < 0.0f || rel > 1.0f) {
            if (speed < parameters.maxSpeed / 2) {
                miniCrash(road.centre());
            } else {
                crash();
            }
        }
    } else if (state == Crashed) {
        // A crashed car is held on the road's centre until Restart.
        x = road.centre();
    }
    // Checked in every state, so the right surface loop is kept current through crashes and
    // starts.
    if (road.surface != surface) {
        ::stop(surfaceLoop(surface));
        loop(surfaceLoop(road.surface));
        surface = road.surface;
    }
    // run() and drive() read this counter for their slow updates.
    ++frameCount;
}

void Car::runEvents()
{
    TimedEvent event;
    // Every event that is due fires in the same call, in the order takeDue returns them.
    while (events.takeDue(context->clock(), event)) {
        switch (event.type) {
        case EngineStart:
            setFrequency(engineSound.get(), parameters.idleFrequency);
            setFrequency(throttleSound.get(), parameters.idleFrequency);
            if (engineSound) {
                engineSound->Play(0, true);
            }
            // The wiper loop plays only when the track's wetWeather is exactly 1.
            if (track && track->wetWeather == 1 && wiperLoop) {
                wiperLoop->Play(0, true);
            }
            state = Running;
            break;
        case Restart: start(); break;
        case ShiftDone: shiftDirection = 0; break;
        default: break;
        }
    }
}

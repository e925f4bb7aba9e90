/*
 * Drives one opponent. Each frame, run places the opponent's sounds around the player, asks drive
 * for throttle, brake and steering, and moves the car through the shared speed and steering model.
 * It then evaluates the road, which pans the engine and crashes or mini-crashes the car when it
 * leaves the road. Timed events on the context's clock carry its life: pendingStart or a crash
 * schedules a start, start schedules EngineStart, which sets Running, and a bump schedules the
 * horn. initialize sets the lap length that relativeDistance folds by; until then every opponent
 * counts as level with the player.
 */
#include "race/ComputerPlayer.h"

#include <cstdio>
#include <cstring>

#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "base/RandomNumber.h"
#include "base/Tracer.h"
#include "race/DrivingModel.h"
#include "race/Track.h"

namespace {

constexpr int crashResource = 160; // the opponents' own crash, not the player's
constexpr int miniCrashResource = 143;
constexpr int bumpResource = 165;

// Sideways and along-track units per unit of 3D space: half a road width.
constexpr float unitsPerMetre = 15000.0f;

// Vehicle rows by name; a single race uses car1 to car4, and any name it
// does not know drives as car4.
int vehicleRow(const char* name)
{
    const int row = builtInVehicleIndex(name);
    return row >= 0 ? row : 3;
}

} // namespace

ComputerPlayer::ComputerPlayer(RaceContext& context, const char* vehicleName, Track* track, int number)
    : context(&context), track(track), soundManager(context.sounds()), number(number)
{
    raceTracer.trace("(+) ComputerPlayer");
    vehicleIndex = vehicleRow(vehicleName);
    const BuiltInVehicle& vehicle = builtInVehicles[vehicleIndex];
    parameters = vehicle.parameters;
    if (soundManager) {
        // A failed Create leaves the pointer empty, and each later use of these sounds checks for
        // that.
        auto create3D = [this](std::unique_ptr<Sound>& sound, int resource) {
            sound.reset(soundManager->Create(resource, true, 1));
            if (sound) {
                sound->InitializeBuffer3D(0);
            }
        };
        create3D(engineSound, vehicle.engineSound);
        create3D(startSound, vehicle.startSound);
        create3D(hornSound, vehicle.hornSound);
        create3D(crashSound, crashResource);
        create3D(miniCrashSound, miniCrashResource);
        create3D(bumpSound, bumpResource);
    }
    char fileName[32];
    // Opponent number 0 loads front1.ogg and tail1.ogg from the language sounds.
    std::snprintf(fileName, sizeof fileName, "front%d.ogg", number + 1);
    frontSound.reset(context.loadLanguageSound(fileName, false));
    std::snprintf(fileName, sizeof fileName, "tail%d.ogg", number + 1);
    tailSound.reset(context.loadLanguageSound(fileName, false));
}

ComputerPlayer::~ComputerPlayer()
{
    raceTracer.trace("(-) ComputerPlayer");
}

void ComputerPlayer::initialize(int newX, int newDistance, int newLapLength)
{
    raceTracer.trace("ComputerPlayer::initialize");
    speed = 0;
    x = newX;
    distance = newDistance;
    lapLength = newLapLength;
    frameCount = 0;
    finished = false;
    // Each race draws a new skill, which sets the opponent's speed limit, throttle and steering
    // strength in drive.
    skill = randomNumber(100);
}

void ComputerPlayer::finalize()
{
    raceTracer.trace("ComputerPlayer::finalize");
    if (engineSound) {
        engineSound->stop();
    }
}

void ComputerPlayer::schedule(int type, float delay)
{
    events.push(context->clock() + delay, type);
}

void ComputerPlayer::pendingStart()
{
    raceTracer.trace("ComputerPlayer::pendingStart");
    // 1.5 to 4.47 s from now, so that the opponents do not start as one.
    schedule(Start, static_cast<float>(randomNumber(100)) * 3.0f * 0.01f + 1.5f);
}

void ComputerPlayer::start()
{
    raceTracer.trace("ComputerPlayer::start");
    // The engine loop is due 0.1 s before the start sound ends; with no start sound it is already
    // due at the next runEvents.
    const float startLength = startSound ? startSound->length() : 0.0f;
    schedule(EngineStart, startLength - 0.1f);
    speed = 0;
    if (startSound) {
        startSound->Play(0, false);
    }
    state = Starting;
}

void ComputerPlayer::crash()
{
    raceTracer.trace("ComputerPlayer::crash");
    speed = 0;
    if (crashSound) {
        crashSound->Play(0, false);
    }
    if (engineSound) {
        engineSound->stop();
        engineSound->setPan(0);
    }
    if (hornSound) {
        hornSound->stop();
    }
    state = Crashed;
    schedule(Restart, restartDelaySeconds);
}

void ComputerPlayer::miniCrash(int roadCentre)
{
    raceTracer.trace("ComputerPlayer::miniCrash");
    // A mini crash keeps the car running: it keeps a quarter of its speed (8000 becomes 2000) and
    // is put on the road's centre.
    speed /= 4;
    x = roadCentre;
    if (miniCrashSound) {
        miniCrashSound->Play(0, false);
    }
}

void ComputerPlayer::bump(int dx, int dy, int speedDifference)
{
    raceTracer.trace("ComputerPlayer::bump(%d, %d)", dx, dy);
    // An along-track knock moves the car by dy and takes off the speed difference. A sideways
    // knock pushes it twice dx and costs a fifth of the speed (10000 becomes 8000). Both can
    // apply, and the speed is then held at 0 or above.
    if (dy != 0) {
        speed = addClamped(speed, -speedDifference);
        distance = addClamped(distance, dy);
    }
    if (dx != 0) {
        x = addClamped(x, 2 * dx);
        speed -= speed / 5;
    }
    if (speed < 0) {
        speed = 0;
    }
    if (bumpSound) {
        bumpSound->Play(0, false);
    }
    // The driver answers with the horn: from 0.3 s to 0.5..1.49 s.
    schedule(HornOn, 0.3f);
    schedule(HornOff, static_cast<float>(randomNumber(80)) * 0.0125f + 0.5f);
}

int ComputerPlayer::relativeDistance(int pd) const
{
    if (lapLength <= 0) {
        return 0;
    }
    const int64_t lap = lapLength;
    // The two modulos bring the gap into 0..lap-1, and more than half a lap ahead counts as
    // behind. With a lap of 1000: distance 100 and pd 900 give 200 ahead; distance 900 and pd 100
    // give 800, which becomes -200.
    int64_t r = ((static_cast<int64_t>(distance) - pd) % lap + lap) % lap;
    if (r > lap / 2) {
        r = (r - lap) % lap;
    }
    return static_cast<int>(r);
}

ListenerPosition ComputerPlayer::positionRelativeTo(int px, int pd) const
{
    ListenerPosition position;
    position.x = static_cast<float>(static_cast<int64_t>(x) - px) / unitsPerMetre;
    position.z = static_cast<float>(relativeDistance(pd)) / unitsPerMetre;
    return position;
}

ComputerPlayer::Decision ComputerPlayer::drive(int pd)
{
    Decision decision;
    const int difficulty = context->difficulty();
    // Level with or behind the player it gives full throttle, or 80 on difficulty 0.
    if (pd >= distance) {
        decision.throttle = difficulty == 0 ? 80 : 100;
    } else {
        // Ahead of the player: hold back to 58..98% of the top speed.
        const int base = difficulty == 0 ? 35 : difficulty == 1 ? 45 : 55;
        const int throttleBase = difficulty == 0 ? 55 : difficulty == 1 ? 65 : 75;
        // Skill 50 on difficulty 1 gives a limit of (2 + 45) / 60, about 78% of the top speed, and
        // a throttle of 5 + 65 = 70 below it.
        const int limit = static_cast<int>((static_cast<int64_t>(skill / 20 + base) * parameters.maxSpeed) / 60);
        decision.throttle = speed > limit ? 0 : skill / 10 + throttleBase;
    }
    if (track == nullptr) {
        return decision;
    }
    const RoadInfo here = track->roadAt(static_cast<uint32_t>(distance));
    const RoadInfo ahead = track->roadAt(static_cast<uint32_t>(distance) + 8000u);
    // l: the place across the road here; m: where the car would be on the
    // road 8000 units ahead if it kept its sideways position.
    const float l = relativePosition(x, here.left, here.right);
    const float m = relativePosition(x, ahead.left, ahead.right);
    // Positive steering goes right. When the car's line ahead falls left of the centre (m below
    // 0.5), it steers right, and the mirror case steers left. Near an edge, with no such pull, it
    // steers back inward. Skill trims each strength a little.
    if (l > 0.2f && m < 0.5f) {
        decision.steering = 100 - skill / 10;
    } else if (l < 0.8f && m > 0.5f) {
        decision.steering = skill / 20 - 100;
    } else if (l <= 0.2f) {
        decision.steering = 100 - skill / 20;
    } else if (l >= 0.8f) {
        decision.steering = skill / 20 - 100;
    }
    // When the car is on one half and its line ahead nears that same edge, it brakes fully and
    // lifts off.
    if ((l < 0.4f && m < 0.2f) || (l > 0.6f && m > 0.8f)) {
        decision.brake = -100;
        decision.throttle = 0;
    }
    // A hairpin ahead overrides the steering above: full lock toward it unless the car is already
    // in the last fifth on that side, with braking above a third of the top speed.
    if (ahead.type == HairpinRight && l < 0.8f) {
        decision.steering = 100;
        if (speed > parameters.maxSpeed / 3) {
            decision.brake = -100;
        }
    } else if (ahead.type == HairpinLeft && l > 0.2f) {
        decision.steering = -100;
        if (speed > parameters.maxSpeed / 3) {
            decision.brake = -100;
        }
    }
    return decision;
}

void ComputerPlayer::run(float dt, int px, int pd)
{
    const int r = relativeDistance(pd);
    // When more than 10000 units behind the player, an opponent now and then honks on its own, for
    // a random time from 0.2 s.
    if (!honking && r < -10000 && randomNumber(10000) == 1) {
        honking = true;
        schedule(HornOff, static_cast<float>(randomNumber(80)) * 0.0125f + 0.2f);
    }

    const ListenerPosition position = positionRelativeTo(px, pd);
    for (Sound* sound : {engineSound.get(), hornSound.get(), startSound.get(), crashSound.get(), miniCrashSound.get(),
                         bumpSound.get()}) {
        if (sound) {
            sound->setPosition(position.x, position.y, position.z);
        }
    }

    if (state == Running && context->raceStarted()) {
        const Decision decision = drive(pd);
        int s = decision.steering;
        // Power is always 100 here, so acceleration is never scaled down for an opponent.
        const int control = controlValue(decision.throttle, decision.brake);
        speed = nextSpeed(speed, control, 100, parameters, surface, dt);
        // Hard braking at speed takes a third off the steering: 90 becomes 60.
        if (control < -50 && speed > 5000) {
            s = s * 2 / 3;
        }
        distance = addClamped(distance, truncateToInt(static_cast<double>(speed) * dt));
        x = addClamped(
            x, steeringChange(speed, parameters.steeringFactor, parameters.maxSpeed, parameters.steering, s, dt));
        // The counter is advanced by evaluate, called afterwards, so the pitch here and the pan
        // there both fall on the same tenth frame.
        if (frameCount % 10 == 0) {
            frameCount = 0;
            if (engineSound) {
                engineSound->setFrequency(automaticEngineFrequency(speed, parameters));
            }
        }
        if (!finished && track) {
            evaluate(track->roadAt(static_cast<uint32_t>(distance)));
        }
    } else if (state == Crashed && !finished && track) {
        // Waiting to restart: back to the middle of the road, so that the
        // restart does not begin with a mini crash at the spot of the crash.
        // The lookup leaves the track's record of the player's position alone.
        evaluate(track->peekRoadAt(static_cast<uint32_t>(distance)));
    }

    if (hornSound) {
        // The horn loops while honking and running, and is stopped as soon as either ends.
        if (honking && state == Running) {
            if (!hornSound->isPlaying()) {
                hornSound->Play(0, true);
            }
        } else if (hornSound->isPlaying()) {
            hornSound->stop();
        }
    }
    runEvents();
}

void ComputerPlayer::evaluate(const RoadInfo& road)
{
    if (state == Running && frameCount % 10 == 0) {
        const float rel = relativePosition(x, road.left, road.right);
        if (engineSound) {
            engineSound->setPan(panForPosition(rel));
        }
        // If the car is off the road on either side, it mini-crashes back to the middle below half
        // the top speed and crashes fully above that.
        if (rel < 0.0f || rel > 1.0f) {
            if (speed < parameters.maxSpeed / 2) {
                miniCrash(road.centre());
            } else {
                crash();
            }
        }
    } else if (state == Crashed) {
        // While crashed, the car is held on the centre of the road that run looks up each frame.
        x = road.centre();
    }
    surface = road.surface;
    ++frameCount;
}

void ComputerPlayer::runEvents()
{
    TimedEvent event;
    // All events due by now are handled in this frame.
    while (events.takeDue(context->clock(), event)) {
        switch (event.type) {
        case EngineStart:
            if (engineSound) {
                engineSound->setFrequency(parameters.idleFrequency);
                engineSound->Play(0, true);
            }
            state = Running;
            break;
        case Start:
        // A Start from pendingStart and a Restart after a crash both replay the start sound; the
        // car stays Starting until its EngineStart event.
        case Restart: start(); break;
        case HornOn: honking = true; break;
        case HornOff: honking = false; break;
        default: break;
        }
    }
}

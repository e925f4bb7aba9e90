/*
 * Plays one other racer's car for the listening player. initialize picks the vehicle parameters
 * and creates the 3D sounds. The level then sets speed, position, brake and horn from the network
 * and calls update each frame to place, pitch and start or stop them. relativeDistance folds the
 * along-track gap into the nearest lap, so a racer just across the finish line is heard close. The
 * remarks are handed back to the caller to say, while start and crash are played here; finalize
 * releases every sound, and the destructor calls it only for a player still active.
 */
#include "net/NetworkPlayer.h"

#include <cstdio>

#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "base/Tracer.h"
#include "race/DrivingModel.h"
#include "race/RaceContext.h"

namespace {

constexpr int brakeResource = 133;
constexpr int crashResource = 160;
// The built-in vehicle a car type stands for; types without a row of their
// own (3 included) sound like the fourth car.
constexpr int fallbackVehicle = 3;

// Sound positions are in half road widths: 15000 distance units.
constexpr float unitsPerPosition = 15000.0f;

} // namespace

NetworkPlayer::NetworkPlayer()
{
    raceTracer.trace("(+) NetworkPlayer");
}

NetworkPlayer::~NetworkPlayer()
{
    raceTracer.trace("(-) NetworkPlayer");
    if (active) {
        finalize();
    }
}

void NetworkPlayer::initialize(RaceContext* owner, int playerNumber, int carType, int trackLapLength)
{
    raceTracer.trace("NetworkPlayer::initialize : number = %d, cartype = %d", playerNumber, carType);
    context = owner;
    number = playerNumber;
    lapLength = trackLapLength;
    speed = 0;
    x = 0;
    y = 0;
    engineFlag = false;
    brakeOn = false;

    // A car type outside the table falls back to row 3: carType -1 or 99 gives the fourth car's
    // parameters and its engine, start and horn sounds.
    const bool ownRow = carType >= 0 && carType < builtInVehicleCount && carType != fallbackVehicle;
    const BuiltInVehicle& vehicle = builtInVehicles[ownRow ? carType : fallbackVehicle];
    parameters = vehicle.parameters;

    // Without a context no sounds are created: every sound stays null, and the methods below check
    // each one before use.
    SoundManager* sounds = context != nullptr ? context->sounds() : nullptr;
    auto create3D = [sounds](int resource) {
        std::unique_ptr<Sound> sound(sounds != nullptr ? sounds->Create(resource, true, 1) : nullptr);
        if (sound) {
            sound->InitializeBuffer3D(0);
        }
        return sound;
    };
    engineSound = create3D(vehicle.engineSound);
    startSound = create3D(vehicle.startSound);
    hornSound = create3D(vehicle.hornSound);
    brakeSound = create3D(brakeResource);
    crashSound = create3D(crashResource);

    if (context != nullptr) {
        char name[32];
        // Player numbers start at 0 but the file names at 1, so player 0 gets front1.ogg and
        // tail1.ogg.
        std::snprintf(name, sizeof name, "front%d.ogg", number + 1);
        inFrontSound.reset(context->loadLanguageSound(name, false));
        std::snprintf(name, sizeof name, "tail%d.ogg", number + 1);
        onTailSound.reset(context->loadLanguageSound(name, false));
    }
    active = true;
}

void NetworkPlayer::finalize()
{
    raceTracer.trace("NetworkPlayer[%d]::finalize", number);
    active = false;
    number = 0;
    engineSound.reset();
    startSound.reset();
    hornSound.reset();
    brakeSound.reset();
    inFrontSound.reset();
    onTailSound.reset();
    crashSound.reset();
}

void NetworkPlayer::setEngine(bool on)
{
    engineFlag = on;
    // Switching off stops a playing engine at once; switching on only sets the flag, and the next
    // update starts the sound.
    if (active && !on && engineSound && engineSound->isPlaying()) {
        engineSound->stop();
    }
}

void NetworkPlayer::silence()
{
    setEngine(false);
    if (hornSound) {
        hornSound->stop();
    }
    if (brakeSound) {
        brakeSound->stop();
    }
}

int64_t NetworkPlayer::relativeDistance(int otherY, int listenerY, int lap)
{
    const int64_t difference = static_cast<int64_t>(otherY) - listenerY;
    if (lap <= 0) {
        return difference;
    }
    // Folds the gap into 0..lap-1, then takes the shorter way round. With lap 1000, other 900 and
    // listener 100, the gap 800 is over 500 and becomes -200, behind. With other 100 and listener
    // 900, -800 folds to 200, ahead.
    int64_t dy = (difference % lap + lap) % lap;
    if (dy > lap / 2) {
        dy = (dy - lap) % lap;
    }
    return dy;
}

int NetworkPlayer::engineFrequency() const
{
    return automaticEngineFrequency(speed, parameters);
}

int NetworkPlayer::brakeFrequency() const
{
    // From 11025 Hz standing to 33075 Hz at the top speed; 64 bits because
    // the speed comes from another player's packet.
    if (parameters.maxSpeed <= 0) {
        return 11025;
    }
    // With maxSpeed 20000 and speed 10000: 10000 * 22050 / 20000 + 11025 = 22050.
    return truncateToInt(static_cast<double>(static_cast<int64_t>(speed) * 22050 / parameters.maxSpeed + 11025));
}

void NetworkPlayer::update(float, int listenerX, int listenerY)
{
    const double dx = static_cast<double>(static_cast<int64_t>(x) - listenerX);
    const double dy = static_cast<double>(relativeDistance(y, listenerY, lapLength));
    if (brakeSound) {
        brakeSound->setFrequency(brakeFrequency());
    }
    // A sideways gap of 30000 places the sounds at x 2.0, one road width to the side.
    const float px = static_cast<float>(dx / unitsPerPosition);
    const float pz = static_cast<float>(dy / unitsPerPosition);
    for (Sound* sound : {engineSound.get(), hornSound.get(), startSound.get(), brakeSound.get(), crashSound.get()}) {
        if (sound != nullptr) {
            sound->setPosition(px, 0.0f, pz);
        }
    }
    // Each racer's own count: the pitch follows every racer's speed however
    // many there are.
    if (++pitchCounter >= pitchUpdateInterval) {
        pitchCounter = 0;
        enginePitch = engineFrequency();
        if (engineSound) {
            engineSound->setFrequency(enginePitch);
        }
    }
    // These run on every update, so a packet that changes engine, brake or horn takes effect on
    // the next frame.
    keepPlaying(engineSound.get(), engineFlag);
    keepPlaying(brakeSound.get(), brakeOn);
    keepPlaying(hornSound.get(), hornOn);
}

void NetworkPlayer::keepPlaying(Sound* sound, bool on)
{
    if (sound == nullptr) {
        return;
    }
    const bool playing = sound->isPlaying();
    // Only changes of state reach the sound, so calling this each frame neither restarts a playing
    // sound nor stops a stopped one.
    if (on && !playing) {
        sound->Play(0, true);
    } else if (!on && playing) {
        sound->stop();
    }
}

Sound* NetworkPlayer::sayInFront()
{
    // An inactive player returns null and traces nothing, so the caller must check the result
    // before saying it.
    if (!active) {
        return nullptr;
    }
    raceTracer.trace("NetworkPlayer : 'player %d is in front of you'", number + 1);
    return inFrontSound.get();
}

Sound* NetworkPlayer::sayOnTail()
{
    if (!active) {
        return nullptr;
    }
    raceTracer.trace("NetworkPlayer : 'player %d is on your tail'", number + 1);
    return onTailSound.get();
}

void NetworkPlayer::playStart()
{
    if (startSound) {
        startSound->Play(0, false);
    }
}

void NetworkPlayer::playCrash()
{
    if (crashSound) {
        crashSound->Play(0, false);
    }
}

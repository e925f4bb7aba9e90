/*
 * Plays the car's force-feedback effects on the player's joystick. The constructor loads each
 * effect from a shipped file, but only when the context has a device manager, a joystick with
 * force feedback and the player's wish for it. Every method goes through helpers that ignore a
 * missing effect. Life-cycle calls play or stop fixed effects, while brake, followSpeed and curbs
 * set gains, or switch the curb rumbles, from the speed and the place across the road.
 */
#include "race/CarEffects.h"

#include <cstdint>

#include "base/GameFolders.h"
#include "input/ForceFeedbackEffect.h"
#include "input/InputManager.h"
#include "input/Joystick.h"
#include "race/RaceContext.h"

namespace {

// Each helper takes an effect that may be absent and does nothing for null, so every method below
// also runs on a car without force feedback.
void play(ForceFeedbackEffect* effect)
{
    if (effect) {
        effect->play();
    }
}

void stop(ForceFeedbackEffect* effect)
{
    if (effect) {
        effect->stop();
    }
}

void gain(ForceFeedbackEffect* effect, int value)
{
    if (effect) {
        // A negative gain goes out as 0, since the effect takes an unsigned value.
        effect->gain(value < 0 ? 0u : static_cast<unsigned>(value));
    }
}

} // namespace

CarEffects::CarEffects(RaceContext& context)
{
    if (context.devices() == nullptr) {
        return;
    }
    Joystick* joystick = context.devices()->joystick();
    if (joystick == nullptr || !joystick->hasForceFeedback() || !context.forceFeedbackWanted()) {
        return;
    }
    // The effect files are shipped content.
    auto effect = [joystick](const char* file) {
        return std::make_unique<ForceFeedbackEffect>(*joystick, gameFolders.dataFile(file).c_str());
    };
    carStartEffect = effect("effects/carstart.ffe");
    crashEffect = effect("effects/crash.ffe");
    springEffect = effect("effects/spring.ffe");
    engineEffect = effect("effects/engine.ffe");
    curbLeftEffect = effect("effects/curbleft.ffe");
    curbRightEffect = effect("effects/curbright.ffe");
    gravelEffect = effect("effects/gravel.ffe");
    bumpLeftEffect = effect("effects/bumpleft.ffe");
    bumpRightEffect = effect("effects/bumpright.ffe");
    // The gravel rumble plays from onStart on, so it begins silent and only followSpeed raises it,
    // when the car is on gravel.
    gravelEffect->gain(0);
}

CarEffects::~CarEffects() = default;

void CarEffects::onInitialize()
{
    play(springEffect.get());
}

void CarEffects::onFinalize()
{
    stop(springEffect.get());
}

void CarEffects::onStart()
{
    play(carStartEffect.get());
    play(gravelEffect.get());
    play(engineEffect.get());
}

void CarEffects::onCrash()
{
    stop(gravelEffect.get());
    stop(engineEffect.get());
    play(crashEffect.get());
    stopCurbs();
}

void CarEffects::knock(bool fromLeft)
{
    play(fromLeft ? bumpLeftEffect.get() : bumpRightEffect.get());
}

void CarEffects::stopCurbs()
{
    stop(curbLeftEffect.get());
    stop(curbRightEffect.get());
}

void CarEffects::brake(int speed, int maxSpeed)
{
    // This is half the followSpeed scale: half the top speed gives a spring gain of 2500, and the
    // top speed gives 5000.
    gain(springEffect.get(), static_cast<int>(static_cast<int64_t>(speed) * 5000 / maxSpeed));
}

void CarEffects::followSpeed(int speed, int maxSpeed, bool onGravel)
{
    // Effect gains 0..10000 follow the share of top speed; the engine
    // vibration is felt only below a tenth of it.
    const int scaled = static_cast<int>(static_cast<int64_t>(speed) * 10000 / maxSpeed);
    gain(gravelEffect.get(), onGravel ? scaled : 0);
    // A standing car gets the full spring, not the zero gain its speed share would give.
    gain(springEffect.get(), speed == 0 ? 10000 : scaled);
    gain(engineEffect.get(),
         speed < maxSpeed / 10 ? 10000 - static_cast<int>(static_cast<int64_t>(10) * speed / maxSpeed) : 0);
}

void CarEffects::curbs(float rel, bool fastEnough)
{
    // Within 5% of the left or right edge the matching curb rumbles; anywhere else, or when too
    // slow, that side stops.
    if (rel < 0.05f && fastEnough) {
        play(curbLeftEffect.get());
    } else {
        stop(curbLeftEffect.get());
    }
    if (rel > 0.95f && fastEnough) {
        play(curbRightEffect.get());
    } else {
        stop(curbRightEffect.get());
    }
}

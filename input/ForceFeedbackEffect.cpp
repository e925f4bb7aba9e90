#include "input/ForceFeedbackEffect.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Tracer.h"
#include "input/EffectFile.h"
#include "input/HapticDevice.h"
#include "input/Joystick.h"

// An effect created on the device, with its parameters at full strength so
// that a gain is always taken from the file's own levels.
struct CreatedEffect {
    int id;
    SDL_HapticEffect base;
};

namespace {

constexpr unsigned periodicTypes =
    SDL_HAPTIC_SINE | SDL_HAPTIC_TRIANGLE | SDL_HAPTIC_SAWTOOTHUP | SDL_HAPTIC_SAWTOOTHDOWN;

// Scales a level by gain / 10000, the gain being 0..10000.
template <typename T>
T scaled(T level, unsigned gain) {
    return static_cast<T>(static_cast<int64_t>(level) * gain / ForceFeedbackEffect::fullGain);
}

SDL_HapticEffect withGain(const SDL_HapticEffect& base, unsigned gain) {
    SDL_HapticEffect effect = base;
    if (effect.type == SDL_HAPTIC_CONSTANT) {
        effect.constant.level = scaled(effect.constant.level, gain);
        effect.constant.attack_level = scaled(effect.constant.attack_level, gain);
        effect.constant.fade_level = scaled(effect.constant.fade_level, gain);
    } else if (effect.type & periodicTypes) {
        effect.periodic.magnitude = scaled(effect.periodic.magnitude, gain);
        effect.periodic.offset = scaled(effect.periodic.offset, gain);
        effect.periodic.attack_level = scaled(effect.periodic.attack_level, gain);
        effect.periodic.fade_level = scaled(effect.periodic.fade_level, gain);
    } else if (effect.type == SDL_HAPTIC_RAMP) {
        effect.ramp.start = scaled(effect.ramp.start, gain);
        effect.ramp.end = scaled(effect.ramp.end, gain);
        effect.ramp.attack_level = scaled(effect.ramp.attack_level, gain);
        effect.ramp.fade_level = scaled(effect.ramp.fade_level, gain);
    } else if (effect.type == SDL_HAPTIC_LEFTRIGHT) {
        effect.leftright.large_magnitude = scaled(effect.leftright.large_magnitude, gain);
        effect.leftright.small_magnitude = scaled(effect.leftright.small_magnitude, gain);
    } else {
        // Conditions: the spring's stiffness and its greatest force.
        for (int axis = 0; axis < 3; ++axis) {
            effect.condition.right_coeff[axis] = scaled(effect.condition.right_coeff[axis], gain);
            effect.condition.left_coeff[axis] = scaled(effect.condition.left_coeff[axis], gain);
            effect.condition.right_sat[axis] = scaled(effect.condition.right_sat[axis], gain);
            effect.condition.left_sat[axis] = scaled(effect.condition.left_sat[axis], gain);
        }
    }
    return effect;
}

// Adapts an effect to what the device offers, as far as that can be done: a
// device that only rumbles (two motors, as most gamepads) plays a constant,
// periodic or ramp force as a rumble of the same strength and length.
// Returns false when the device cannot play anything like it.
bool adaptToDevice(SDL_HapticEffect& effect, unsigned supported) {
    if (supported & effect.type) return true;
    if ((supported & SDL_HAPTIC_LEFTRIGHT) == 0) return false;
    Uint32 length;
    int level;
    if (effect.type == SDL_HAPTIC_CONSTANT) {
        length = effect.constant.length;
        level = std::abs(effect.constant.level);
    } else if (effect.type & periodicTypes) {
        length = effect.periodic.length;
        level = std::abs(effect.periodic.magnitude);
    } else if (effect.type == SDL_HAPTIC_RAMP) {
        length = effect.ramp.length;
        level = std::max(std::abs(effect.ramp.start), std::abs(effect.ramp.end));
    } else {
        return false;
    }
    SDL_HapticEffect rumble;
    std::memset(&rumble, 0, sizeof rumble);
    rumble.type = SDL_HAPTIC_LEFTRIGHT;
    rumble.leftright.type = SDL_HAPTIC_LEFTRIGHT;
    rumble.leftright.length = length;
    // Levels run to 32767, motor speeds to 65535.
    Uint16 speed = static_cast<Uint16>(std::min(level * 2, 65535));
    rumble.leftright.large_magnitude = speed;
    rumble.leftright.small_magnitude = speed;
    effect = rumble;
    return true;
}

// Error of an effect the file describes but whose type is missing or unknown.
constexpr unsigned invalidEffectError = 0x3;

} // namespace

ForceFeedbackEffect::ForceFeedbackEffect(Joystick& controller, const char* path)
    : device(controller.device()) {
    dxTracer.trace("(+) ForceFeedbackEffect : file = '%s'", path);
    std::vector<FileEffect> fileEffects;
    int error = readEffectFile(path, fileEffects);
    if (error != 0) {
        dxTracer.trace("(!) ForceFeedbackEffect : file = '%s', error 0x%x reading file", path,
                       static_cast<unsigned>(error));
        return;
    }
    // One effect that cannot be created does not keep the others out.
    for (const FileEffect& fileEffect : fileEffects) addFileEffect(fileEffect);
}

int ForceFeedbackEffect::effectCount() const { return static_cast<int>(effects.size()); }

ForceFeedbackEffect::~ForceFeedbackEffect() {
    dxTracer.trace("(-) ForceFeedbackEffect");
    for (const CreatedEffect& effect : effects) {
        device->stopEffect(effect.id);
        device->destroyEffect(effect.id);
    }
    effects.clear();
}

void ForceFeedbackEffect::addFileEffect(const FileEffect& fileEffect) {
    if (!fileEffect.valid) {
        dxTracer.trace("(!) ForceFeedbackEffect::addFileEffect : error 0x%x", invalidEffectError);
        return;
    }
    if (device == nullptr) {
        dxTracer.trace("(!) ForceFeedbackEffect::addFileEffect : error 0x%x", static_cast<unsigned>(-1));
        return;
    }
    SDL_HapticEffect effect = fileEffect.effect;
    if (!adaptToDevice(effect, device->supported())) {
        dxTracer.trace("(!) ForceFeedbackEffect::addFileEffect : error 0x%x", static_cast<unsigned>(-1));
        return;
    }
    int id = device->createEffect(effect);
    if (id < 0) {
        dxTracer.trace("(!) ForceFeedbackEffect::addFileEffect : error 0x%x", static_cast<unsigned>(id));
        return;
    }
    effects.push_back({id, effect});
}

void ForceFeedbackEffect::play() {
    for (const CreatedEffect& effect : effects) {
        int result = device->runEffect(effect.id, 1);
        if (result < 0) dxTracer.trace("(!) ForceFeedbackEffect::play : error 0x%x", static_cast<unsigned>(result));
    }
}

void ForceFeedbackEffect::stop() {
    for (const CreatedEffect& effect : effects) {
        int result = device->stopEffect(effect.id);
        if (result < 0) dxTracer.trace("(!) ForceFeedbackEffect::stop : error 0x%x", static_cast<unsigned>(result));
    }
}

void ForceFeedbackEffect::gain(unsigned g) {
    if (g > fullGain) g = fullGain;
    for (CreatedEffect& effect : effects) {
        SDL_HapticEffect changed = withGain(effect.base, g);
        int result = device->updateEffect(effect.id, changed);
        if (result < 0) dxTracer.trace("(!) ForceFeedbackEffect::gain : error 0x%x", static_cast<unsigned>(result));
    }
}

// Arbitrary bytes as a force-feedback effect file, and as an input script:
// every read must end and stay inside its buffers, every effect read must
// carry a known type and values in SDL's ranges, and loading the file on a
// stand-in device must create, play, scale and release the effects cleanly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ScratchFile.h"
#include "input/EffectFile.h"
#include "input/ForceFeedbackEffect.h"
#include "input/HapticDevice.h"
#include "input/InputScript.h"
#include "input/Joystick.h"
#include "tests/StandInHapticDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFile scratch("effects.ffe");
    const char* path = scratch.write(data, size);

    std::vector<FileEffect> effects;
    int error = readEffectFile(path, effects);
    if (error != 0 && !effects.empty()) std::abort();
    if (effects.size() > static_cast<size_t>(maxFileEffects)) std::abort();
    for (const FileEffect& effect : effects) {
        if (!effect.valid) continue;
        if (effect.effect.type == 0 || effect.effect.type > SDL_HAPTIC_LEFTRIGHT * 1024) std::abort();
        if (effect.effect.type != SDL_HAPTIC_LEFTRIGHT && effect.effect.constant.direction.dir[0] > 35999)
            std::abort();
    }

    // Once on a device that plays everything, once on one that only rumbles.
    for (unsigned features : {~0u, static_cast<unsigned>(SDL_HAPTIC_LEFTRIGHT)}) {
        auto device = std::make_unique<StandInHapticDevice>();
        device->features = features;
        // Refuses some creations, so that both paths run.
        device->refuses = [](int creation) { return creation % 3 == 2; };
        StandInHapticDevice* standIn = device.get();
        Joystick joystick(nullptr, std::move(device));
        {
            ForceFeedbackEffect effect(joystick, path);
            if (effect.effectCount() > static_cast<int>(effects.size())) std::abort();
            effect.play();
            effect.gain(size % 2 ? 20000 : 3000);
            effect.stop();
        }
        if (!standIn->effects.empty() || standIn->unknownIds != 0) std::abort();
    }

    InputScript script;
    if (script.parse(reinterpret_cast<const char*>(data), size)) {
        uint8_t keys[256] = {};
        for (int frame = 0; frame < 64; ++frame) script.nextFrame(keys);
    }
    return 0;
}

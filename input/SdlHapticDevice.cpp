#include "input/SdlHapticDevice.h"

#include <SDL.h>

SdlHapticDevice::SdlHapticDevice(SDL_Haptic* device) : haptic(device), features(SDL_HapticQuery(device)) {
    // Effects are played at their own strength: the device-wide gain, where
    // there is one, stays at full scale.
    if (features & SDL_HAPTIC_GAIN) SDL_HapticSetGain(haptic, 100);
}

SdlHapticDevice::~SdlHapticDevice() {
    // After SDL_Quit the device is already closed and its handle gone.
    if (SDL_WasInit(SDL_INIT_HAPTIC) != 0) SDL_HapticClose(haptic);
}

unsigned SdlHapticDevice::supported() const {
    return features;
}

int SdlHapticDevice::createEffect(SDL_HapticEffect& effect) {
    return SDL_HapticNewEffect(haptic, &effect);
}

int SdlHapticDevice::updateEffect(int id, SDL_HapticEffect& effect) {
    return SDL_HapticUpdateEffect(haptic, id, &effect);
}

int SdlHapticDevice::runEffect(int id, uint32_t iterations) {
    return SDL_HapticRunEffect(haptic, id, iterations);
}

int SdlHapticDevice::stopEffect(int id) {
    return SDL_HapticStopEffect(haptic, id);
}

void SdlHapticDevice::destroyEffect(int id) {
    SDL_HapticDestroyEffect(haptic, id);
}

int SdlHapticDevice::setAutocenter(int percent) {
    // A device without a centring spring of its own has nothing to switch.
    if ((features & SDL_HAPTIC_AUTOCENTER) == 0) return 0;
    return SDL_HapticSetAutocenter(haptic, percent);
}

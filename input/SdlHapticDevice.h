/*
 * Forwards each HapticDevice call to the matching SDL haptic function on one handle, which the
 * destructor closes; the feature bits are queried once, at construction.
 */
#pragma once

#include "input/HapticDevice.h"

// A force-feedback device opened through SDL's haptic API; owns the handle.
class SdlHapticDevice : public HapticDevice {
public:
    explicit SdlHapticDevice(SDL_Haptic* haptic);
    ~SdlHapticDevice() override;

    // Copying is deleted because two owners would close the same handle.
    SdlHapticDevice(const SdlHapticDevice&) = delete;
    SdlHapticDevice& operator=(const SdlHapticDevice&) = delete;

    unsigned supported() const override;
    int createEffect(SDL_HapticEffect& effect) override;
    int updateEffect(int id, SDL_HapticEffect& effect) override;
    int runEffect(int id, uint32_t iterations) override;
    int stopEffect(int id) override;
    void destroyEffect(int id) override;
    int setAutocenter(int percent) override;

private:
    SDL_Haptic* haptic;
    unsigned features;
};

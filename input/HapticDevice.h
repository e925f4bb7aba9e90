#pragma once

#include <SDL_haptic.h>

#include <cstdint>

// A force-feedback device as the game uses it: effects are created from SDL's
// effect descriptions, played, stopped, changed and destroyed by id, and the
// device's own centring spring is switched on and off. The SDL device is one
// implementation (SdlHapticDevice); tests stand in for it with their own.
// Every operation returns 0 (or the new effect's id, 0 or more) on success
// and a negative error code on failure.
class HapticDevice {
public:
    virtual ~HapticDevice() = default;

    // The SDL_HAPTIC_* bits of the effect types and features offered.
    virtual unsigned supported() const = 0;
    virtual int createEffect(SDL_HapticEffect& effect) = 0;
    virtual int updateEffect(int id, SDL_HapticEffect& effect) = 0;
    virtual int runEffect(int id, uint32_t iterations) = 0;
    virtual int stopEffect(int id) = 0;
    virtual void destroyEffect(int id) = 0;
    // 0 switches the centring spring off, 100 sets it to full strength.
    virtual int setAutocenter(int percent) = 0;
};

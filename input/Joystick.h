#pragma once

#include <memory>

#include "input/InputDevice.h"

class HapticDevice;
struct _SDL_Joystick;

// The game controller (joystick, gamepad or wheel): its first eight axes as
// x, y, z, rx, ry, rz, slider 0 and slider 1, each scaled to the range set
// for it, with a dead zone of +-8 and y negated so that forward is positive,
// and its first four buttons. Read whether or not the game window has the
// focus. Holds the controller's force-feedback device when it has one.
class Joystick : public InputDevice {
public:
    static constexpr int axisCount = 8;

    // Takes ownership of both; either may be null (a null joystick reads
    // nothing, which lets tests build one around a stand-in haptic device).
    Joystick(_SDL_Joystick* joystick, std::unique_ptr<HapticDevice> haptic);
    ~Joystick() override;

    int update() override;
    int dataFormat() override;
    int cooperativeLevel(void* window, unsigned flags) override;

    // Sets the range an axis (0..7) is scaled to: 0, or -1 for an axis the
    // controller does not have or an empty range.
    int setRange(int axis, int min, int max);
    void autocenter(bool on);

    // How many axes the controller has (up to the eight read), or -1 when
    // they cannot be counted.
    int axesOffered() const;

    bool hasForceFeedback() const { return haptic != nullptr; }
    // The force-feedback device, or null.
    HapticDevice* device() const { return haptic.get(); }

private:
    _SDL_Joystick* joystick;
    std::unique_ptr<HapticDevice> haptic;
    // Until a range is set, an axis reads SDL's own scale (-32768..32767).
    int rangeMin[axisCount];
    int rangeMax[axisCount];
};

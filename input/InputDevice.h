#pragma once

#include "input/InputState.h"

// The common base of the keyboard and the game controller: the device's state
// of the current frame, refreshed by update().
class InputDevice {
public:
    // How a device is shared with other programs: exclusive or not, and read
    // only while the game window has the focus (foreground) or always.
    enum CooperativeFlags : unsigned {
        Exclusive = 1,
        NonExclusive = 2,
        Foreground = 4,
        Background = 8,
    };

    InputDevice() = default;
    virtual ~InputDevice();

    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    // Polls the device and refreshes the state: 0, or -1 when the device
    // could not be read (the previous state stays).
    virtual int update() = 0;
    const InputState& state() const { return current; }
    virtual int dataFormat() = 0;
    virtual int cooperativeLevel(void* window, unsigned flags) = 0;

protected:
    InputState current;
};

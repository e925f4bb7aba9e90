#pragma once

#include <cstdint>

#include "input/InputState.h"

// The stored choices of the race controls: which device drives, the binding
// of each of the eight controls on the controller and on the keyboard, and
// the controller's calibrated centre. The player's settings hold them; the
// race controls read and change them here.
struct ControlSettings {
    int joystickBinding[8];
    InputState joystickCenter; // only the axes are stored
    bool forceFeedback;
    bool useJoystick;
    uint8_t keyBinding[8];
};

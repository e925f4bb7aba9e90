#pragma once

#include <cstdint>

// One frame of merged input. Axes run -100..100 in the order x, y, z, rx, ry,
// rz, slider 0, slider 1 (y positive with the stick pushed forward); buttons
// are 1 while held; keys are indexed by DIK scan code, bit 7 set while down.
struct InputState {
    int32_t axes[8] = {};
    uint8_t buttons[4] = {};
    uint8_t keys[256] = {};
};

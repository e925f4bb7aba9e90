#include "input/Joystick.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base/Tracer.h"
#include "input/HapticDevice.h"

namespace {

constexpr int sdlAxisMin = -32768;
constexpr int sdlAxisMax = 32767;

// A reading whose magnitude is below this is taken as the resting position.
constexpr int deadZoneLimit = 9;

// Ranges stay well inside int, so that negating y can never overflow.
constexpr int rangeLimit = 1000000;

// Maps SDL's -32768..32767 linearly onto min..max, rounding to the nearest
// step: on -100..100 the ends give -100 and +100 and SDL's 0 gives 0.
int scaleAxis(int raw, int min, int max) {
    int64_t span = static_cast<int64_t>(max) - min;
    int64_t offset = static_cast<int64_t>(raw) - sdlAxisMin;
    int64_t full = static_cast<int64_t>(sdlAxisMax) - sdlAxisMin;
    return static_cast<int>(min + (offset * span + full / 2) / full);
}

} // namespace

Joystick::Joystick(_SDL_Joystick* device, std::unique_ptr<HapticDevice> hapticDevice)
    : joystick(device), haptic(std::move(hapticDevice)) {
    dxTracer.trace("(+) Joystick");
    for (int axis = 0; axis < axisCount; ++axis) {
        rangeMin[axis] = sdlAxisMin;
        rangeMax[axis] = sdlAxisMax;
    }
}

Joystick::~Joystick() {
    // The force-feedback device goes before the controller it belongs to.
    haptic.reset();
    // After SDL_Quit the controller is already closed and its handle gone.
    if (joystick != nullptr && SDL_WasInit(SDL_INIT_JOYSTICK) != 0) SDL_JoystickClose(joystick);
    dxTracer.trace("(-) Joystick");
}

int Joystick::dataFormat() {
    return 0;
}

int Joystick::cooperativeLevel(void*, unsigned) {
    // Always read in the background: the controller keeps working while the
    // game window is not in front.
    return 0;
}

int Joystick::axesOffered() const {
    if (joystick == nullptr) return axisCount;
    int count = SDL_JoystickNumAxes(joystick);
    return count < 0 ? -1 : std::min(count, axisCount);
}

int Joystick::setRange(int axis, int min, int max) {
    dxTracer.trace("Joystick::setRange : setting range for axis %d.", axis);
    if (axis < 0 || axis >= axisCount || axis >= axesOffered() || min >= max || min < -rangeLimit ||
        max > rangeLimit) {
        dxTracer.trace("(!) Joystick::setRange : failed to set range for axis %d.", axis);
        return -1;
    }
    rangeMin[axis] = min;
    rangeMax[axis] = max;
    return 0;
}

void Joystick::autocenter(bool on) {
    if (!haptic) return;
    dxTracer.trace(on ? "Joystick::autocenter : true" : "Joystick::autocenter : false");
    int result = haptic->setAutocenter(on ? 100 : 0);
    if (result < 0) dxTracer.trace("(!) Joystick::autocenter : error 0x%x", static_cast<unsigned>(result));
}

int Joystick::update() {
    if (joystick == nullptr) return 0;
    // Joystick events are switched off, so the controller is polled here.
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(joystick)) {
        // Unplugged: the state of the last good frame stays.
        return 0;
    }
    int axesOffered = SDL_JoystickNumAxes(joystick);
    for (int axis = 0; axis < axisCount; ++axis) {
        int value = 0;
        if (axis < axesOffered) {
            value = scaleAxis(SDL_JoystickGetAxis(joystick, axis), rangeMin[axis], rangeMax[axis]);
            if (std::abs(value) < deadZoneLimit) value = 0;
        }
        current.axes[axis] = value;
    }
    // Forward on the stick reads negative on the device.
    current.axes[1] = -current.axes[1];
    int buttonsOffered = SDL_JoystickNumButtons(joystick);
    for (int button = 0; button < 4; ++button)
        current.buttons[button] = (button < buttonsOffered && SDL_JoystickGetButton(joystick, button)) ? 1 : 0;
    return 0;
}

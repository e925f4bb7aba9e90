#include "input/RaceInput.h"

#include "base/Tracer.h"
#include "input/InputManager.h"
#include "input/Joystick.h"
#include "input/ControlSettings.h"

RaceInput::RaceInput(ControlSettings& raceSettings, InputManager* manager)
    : settings(raceSettings), inputManager(manager) {
    raceTracer.trace("(+) RaceInput");
    // Joystick mode until initialize() reads the player's choice.
    useJoystick = true;
}

RaceInput::~RaceInput() {
    raceTracer.trace("(-) RaceInput");
}

void RaceInput::initialize() {
    raceTracer.trace("RaceInput::initialize");
    for (int& binding : joystickBinding) binding = 0;
    readFromSettings();
    // The wheel's own centring spring would fight the game's spring effect.
    if (inputManager != nullptr && inputManager->joystick() != nullptr) inputManager->joystick()->autocenter(false);
}

void RaceInput::readFromSettings() {
    raceTracer.trace("RaceInput::readFromSettings");
    for (int i = 0; i < ControlCount; ++i) {
        joystickBinding[i] = settings.joystickBinding[i];
        keyBinding[i] = settings.keyBinding[i];
    }
    center = settings.joystickCenter;
    useJoystick = settings.useJoystick;
}

void RaceInput::finalize() {
    raceTracer.trace("RaceInput::finalize");
}

void RaceInput::setState(const InputState& state) {
    current = state;
}

int RaceInput::bindingValue(int code, const InputState& state, const InputState& centre) {
    if (code >= 1 && code <= 16) {
        // Codes come in pairs per axis: odd below the centre, even above.
        int axis = (code - 1) / 2;
        bool below = code % 2 == 1;
        // A centre read from a damaged settings file may be far outside
        // -100..100, so the difference is taken in 64 bits.
        int64_t centreValue = centre.axes[axis];
        int64_t value = state.axes[axis];
        int64_t deflection = below ? centreValue - value : value - centreValue;
        if (deflection <= 0) return 0;
        // A full throw past a displaced centre still saturates at 100.
        if (deflection >= 100) return 100;
        return static_cast<int>(deflection);
    }
    if (code >= 17 && code <= 20) return state.buttons[code - 17] != 0 ? 100 : 0;
    return 0;
}

bool RaceInput::keyDown(Control control) const {
    return current.keys[keyBinding[control]] != 0;
}

int RaceInput::controlValue(Control control) const {
    return bindingValue(joystickBinding[control], current, center);
}

int RaceInput::steering() const {
    if (!useJoystick) {
        // Left wins over right.
        if (keyDown(SteerLeft)) return -100;
        if (keyDown(SteerRight)) return 100;
        return 0;
    }
    int left = controlValue(SteerLeft);
    if (left != 0) return -left;
    return controlValue(SteerRight);
}

int RaceInput::throttle() const {
    if (!useJoystick) return keyDown(Throttle) ? 100 : 0;
    return controlValue(Throttle);
}

int RaceInput::brake() const {
    if (!useJoystick) return keyDown(Brake) ? -100 : 0;
    return -controlValue(Brake);
}

// A button control fires beyond half travel: exactly 50 does not.
bool RaceInput::gearUp() const {
    return useJoystick ? controlValue(GearUp) > 50 : keyDown(GearUp);
}

bool RaceInput::gearDown() const {
    return useJoystick ? controlValue(GearDown) > 50 : keyDown(GearDown);
}

bool RaceInput::horn() const {
    return useJoystick ? controlValue(Horn) > 50 : keyDown(Horn);
}

bool RaceInput::requestInformation() const {
    return useJoystick ? controlValue(RequestInformation) > 50 : keyDown(RequestInformation);
}

void RaceInput::setJoystickBinding(Control control, int code) {
    if (control < 0 || control >= ControlCount) return;
    joystickBinding[control] = code;
    settings.joystickBinding[control] = code;
}

void RaceInput::setKey(Control control, uint8_t scanCode) {
    if (control < 0 || control >= ControlCount) return;
    keyBinding[control] = scanCode;
    settings.keyBinding[control] = scanCode;
}

void RaceInput::setCenter(const InputState& state) {
    center = state;
    settings.joystickCenter = state;
}

void RaceInput::setUseJoystick(bool use) {
    useJoystick = use;
    settings.useJoystick = use;
}

/*
 * Starts SDL's joystick and haptic subsystems, opens the first controller that opens (with its
 * force-feedback device when it has one) and a keyboard, either real or scripted, and merges their
 * states each frame. initialize must come before poll and state. It records which subsystems it
 * started, so release quits only those. Each failure returns -1 and leaves whatever was already
 * opened, and a later initialize skips it. finalize undoes a finished initialization, while the
 * destructor also releases what a failed one left.
 */
#include "input/InputManager.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "base/Tracer.h"
#include "input/InputScript.h"
#include "input/Joystick.h"
#include "input/Keyboard.h"
#include "input/SdlHapticDevice.h"

InputManager::InputManager() {
    dxTracer.trace("(+) InputManager");
}

InputManager::~InputManager() {
    finalize();
    // After a failed initialization: devices close before their subsystems.
    release();
    dxTracer.trace("(-) InputManager");
}

// The flags are cleared, so a second call, such as the destructor's after finalize, quits no
// subsystem twice.
void InputManager::release() {
    joystickDevice.reset();
    keyboardDevice.reset();
    if (hapticSubsystem) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    if (joystickSubsystem) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    hapticSubsystem = false;
    joystickSubsystem = false;
}

// The window is recorded even when initialization has already happened and 1 is returned.
int InputManager::initialize(void* gameWindow) {
    window = gameWindow;
    if (initialized) {
        dxTracer.trace("InputManager::initialize : already initialized.");
        return 1;
    }
    // Over repeated calls after a failure, each subsystem is started only once.
    if (!joystickSubsystem) {
        // The controller keeps working while the game window is not in front
        // (SDL would otherwise drop its input whenever no window has focus).
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
            dxTracer.trace("(!) InputManager::initialize : failed to create DirectInput device");
            return -1;
        }
        joystickSubsystem = true;
        // The controller is polled once a frame; no events pile up for it.
        SDL_JoystickEventState(SDL_IGNORE);
    }
    // Without haptics the controllers still work, only without force feedback.
    if (!hapticSubsystem) hapticSubsystem = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;

    // A negative count is an SDL error; zero controllers is not a failure.
    if (SDL_NumJoysticks() < 0) {
        dxTracer.trace("(!) InputManager::initialize : failed to enumerate joysticks");
        return -1;
    }
    // A controller given through adoptJoystick before this call is kept rather than replaced.
    if (!joystickDevice) openJoystick();
    if (joystickDevice) {
        if (joystickDevice->dataFormat() != 0) {
            dxTracer.trace("(!) InputManager::initialize : failed to set DataFormat for joystick");
            return -1;
        }
        if (joystickDevice->cooperativeLevel(window, InputDevice::Exclusive | InputDevice::Foreground) != 0) {
            dxTracer.trace("(!) InputManager::initialize : failed to set cooperative level for joystick");
            return -1;
        }
        // A negative count of axes is an error.
        int axes = joystickDevice->axesOffered();
        if (axes < 0) {
            dxTracer.trace("(!) InputManager::initialize : failed to enumerate objects");
            return -1;
        }
        // Each axis then reads from -100 to 100.
        for (int axis = 0; axis < axes; ++axis) {
            if (joystickDevice->setRange(axis, -100, 100) != 0) {
                // The axes not yet visited keep the device's own range.
                dxTracer.trace("(!) InputManager::enumObjectsCallback : error setting range for joystick axis.");
                break;
            }
        }
    } else {
        // Going on without a controller is allowed; only the keyboard is read.
        dxTracer.trace("(!) InputManager::initialize : no joystick found.");
    }

    if (!keyboardDevice) openKeyboard();
    if (keyboardDevice) {
        if (keyboardDevice->dataFormat() != 0) {
            dxTracer.trace("(!) InputManager::initialize : failed to set DataFormat for keyboard");
            return -1;
        }
        if (keyboardDevice->cooperativeLevel(window, InputDevice::Exclusive | InputDevice::Foreground) != 0) {
            dxTracer.trace("(!) InputManager::initialize : failed to set cooperative level for keyboard");
            return -1;
        }
    } else {
        dxTracer.trace("(!) InputManager::initialize : no keyboard found.");
    }

    // Initialization succeeds even with neither device; state() then traces an error and returns
    // an empty state.
    initialized = true;
    dxTracer.trace("InputManager : done initializing.");
    return 0;
}

// Tries the controllers by index. One that fails to open is skipped. Force feedback is opened only
// when the haptic subsystem started and SDL reports the controller as haptic; if that open fails,
// the controller is used without it. Returns false when no controller opens.
bool InputManager::openJoystick() {
    int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        SDL_Joystick* device = SDL_JoystickOpen(index);
        if (device == nullptr) {
            dxTracer.trace("(!) InputManager::EnumDevicesCallback : retrieved an illegal joystick");
            continue;
        }
        dxTracer.trace("InputManager::enumDevicesCallback : retrieved valid joystick.");
        std::unique_ptr<HapticDevice> haptic;
        if (hapticSubsystem && SDL_JoystickIsHaptic(device) == 1) {
            SDL_Haptic* handle = SDL_HapticOpenFromJoystick(device);
            if (handle != nullptr) {
                dxTracer.trace("InputManager::enumJoysticksCallback : force feedback available");
                haptic = std::make_unique<SdlHapticDevice>(handle);
            }
        }
        // The first controller that opens is the one used.
        joystickDevice = std::make_unique<Joystick>(device, std::move(haptic));
        return true;
    }
    return false;
}

bool InputManager::openKeyboard() {
    const char* scriptPath = std::getenv(scriptVariable);
    // An empty variable counts as unset. A script that fails to load is traced with its line and
    // message, and the real keyboard is used instead.
    if (scriptPath != nullptr && scriptPath[0] != '\0') {
        auto script = std::make_unique<InputScript>();
        if (script->load(scriptPath)) {
            dxTracer.trace("InputManager::enumDevicesCallback : retrieved valid keyboard.");
            dxTracer.trace("InputManager : keyboard plays input script '%s' (%zu commands)", scriptPath,
                           script->commandCount());
            keyboardDevice = std::make_unique<Keyboard>(std::move(script));
            return true;
        }
        dxTracer.trace("(!) InputManager : input script '%s', line %d: %s; reading the keyboard", scriptPath,
                       script->errorLine(), script->error());
    }
    // SDL delivers the keyboard through the video subsystem (the game window).
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    dxTracer.trace("InputManager::enumDevicesCallback : retrieved valid keyboard.");
    keyboardDevice = std::make_unique<Keyboard>();
    return true;
}

// The results of update are not checked; poll always returns 0.
int InputManager::poll() {
    if (joystickDevice) joystickDevice->update();
    if (keyboardDevice) keyboardDevice->update();
    return 0;
}

// With both devices, axis by axis: key -100 and stick 30 give -100; key 0 and stick -40 give -40;
// key 50 and stick 80 give 80; key 100 and stick -20 give -100.
InputState InputManager::state() {
    if (joystickDevice && keyboardDevice) {
        const InputState& keys = keyboardDevice->state();
        const InputState& stick = joystickDevice->state();
        // Everything other than the eight axes and four buttons comes from the keyboard's state.
        InputState merged = keys;
        // The stronger deflection wins in size; any negative reading makes
        // the result negative, so a key and the stick never cancel out.
        for (int axis = 0; axis < 8; ++axis) {
            int a = keys.axes[axis];
            int b = stick.axes[axis];
            int magnitude = std::max(std::abs(a), std::abs(b));
            merged.axes[axis] = (a < 0 || b < 0) ? -magnitude : magnitude;
        }
        // A button counts as pressed when either device presses it.
        for (int button = 0; button < 4; ++button)
            merged.buttons[button] = (keys.buttons[button] != 0 || stick.buttons[button] != 0) ? 1 : 0;
        return merged;
    }
    if (keyboardDevice) return keyboardDevice->state();
    if (joystickDevice) return joystickDevice->state();
    dxTracer.trace("(!) InputManager::state : no input device configured!");
    return InputState{};
}

// Any controller held before is destroyed.
void InputManager::adoptJoystick(std::unique_ptr<Joystick> device) { joystickDevice = std::move(device); }

// Does nothing unless initialize succeeded; afterwards initialize can run again.
void InputManager::finalize() {
    if (!initialized) return;
    release();
    initialized = false;
    dxTracer.trace("InputManager : finalized");
}

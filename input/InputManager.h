#pragma once

#include <memory>

#include "input/InputState.h"

class Joystick;
class Keyboard;

// Opens at most one game controller and one keyboard, reads both once per
// frame and hands out their merged state.
//
// The environment variable DRIVANE_INPUT_SCRIPT, when set, names an input
// script (InputScript.h) that the keyboard plays instead of reading the real
// keyboard.
class InputManager {
public:
    InputManager();
    virtual ~InputManager();

    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    // window: the game window (an SDL_Window), or null. 0 on success, 1 when
    // already initialized, -1 on failure.
    int initialize(void* window);
    int poll();
    InputState state();
    void finalize();

    Joystick* joystick() const { return joystickDevice.get(); }
    // Uses a controller made elsewhere (a stand-in device, in tests) in place
    // of the one opened.
    void adoptJoystick(std::unique_ptr<Joystick> device);
    Keyboard* keyboard() const { return keyboardDevice.get(); }

    static constexpr const char* scriptVariable = "DRIVANE_INPUT_SCRIPT";

private:
    bool openJoystick();
    bool openKeyboard();
    void release();

    bool initialized = false;
    bool joystickSubsystem = false;
    bool hapticSubsystem = false;
    std::unique_ptr<Joystick> joystickDevice;
    std::unique_ptr<Keyboard> keyboardDevice;
    void* window = nullptr;
};

#pragma once

#include <cstdint>
#include <memory>

#include "input/InputDevice.h"

class InputScript;
union SDL_Event;

// The keyboard, as a 256-byte array of key states indexed by key code (see
// KeyCodes.h), with the arrows folded into the x and y axes and Return, Right
// Shift, right Alt and Space into the four buttons.
//
// The real keyboard is read through SDL: the key states SDL keeps, plus every
// key-down event since the previous frame, so that a key pressed and released
// between two frames still reads as down in the next frame. With the
// foreground cooperative level the keys are read only while the game window
// has the keyboard focus; without it every key reads as up.
//
// With an input script (InputScript.h) the keyboard plays the script instead
// and never looks at the real keyboard or the focus.
class Keyboard : public InputDevice {
public:
    Keyboard();
    explicit Keyboard(std::unique_ptr<InputScript> script);
    ~Keyboard() override;

    int update() override;
    int dataFormat() override;
    int cooperativeLevel(void* window, unsigned flags) override;

    bool scripted() const { return script != nullptr; }

private:
    static int eventWatch(void* keyboard, SDL_Event* event);
    void handleEvent(const SDL_Event& event);
    void buildState();

    uint8_t buffer[256] = {};
    std::unique_ptr<InputScript> script;
    void* window = nullptr;     // the game window (an SDL_Window), or null for any
    uint32_t windowId = 0;
    bool foregroundOnly = true;
    bool focused = false;
    bool watching = false;
    // Per SDL scancode: held according to the events, and pressed since the
    // last update.
    uint8_t held[512] = {};
    uint8_t pressedSinceUpdate[512] = {};
};

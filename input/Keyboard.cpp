/*
 * Builds each frame's 256-byte key array, indexed by DIK code, with arrow axes and four buttons,
 * from an input script or from SDL. For the real keyboard, an SDL event watch feeds handleEvent,
 * which keeps per-scancode held and pressed flags and follows the window focus. Update merges
 * those flags with SDL's key levels, maps them to DIK codes and clears the presses. Until the
 * focus is known, foreground reading sees every key as up.
 */
#include "input/Keyboard.h"

#include <SDL.h>

#include <cstring>

#include "base/Tracer.h"
#include "input/InputScript.h"
#include "input/KeyCodes.h"

// held and pressedSinceUpdate are indexed directly by SDL scancode, so every scancode SDL can
// report must fit in their 512 entries.
static_assert(SDL_NUM_SCANCODES <= 512, "the per-scancode arrays are too small");

Keyboard::Keyboard() {
    dxTracer.trace("(+) Keyboard");
    // Key events are seen as SDL queues them, whoever pumps the event loop.
    SDL_AddEventWatch(&Keyboard::eventWatch, this);
    // Only the real-keyboard constructor adds the watch, so the destructor removes it only when
    // this is set.
    watching = true;
}

Keyboard::Keyboard(std::unique_ptr<InputScript> inputScript) : script(std::move(inputScript)) {
    dxTracer.trace("(+) Keyboard");
}

Keyboard::~Keyboard() {
    // Removing the watch first stops SDL from calling handleEvent on a Keyboard that no longer
    // exists.
    if (watching) SDL_DelEventWatch(&Keyboard::eventWatch, this);
    dxTracer.trace("(-) Keyboard");
}

int Keyboard::dataFormat() {
    // The state is always the 256-byte key array.
    return 0;
}

int Keyboard::cooperativeLevel(void* gameWindow, unsigned flags) {
    window = gameWindow;
    foregroundOnly = (flags & Background) == 0;
    windowId = 0;
    if (window != nullptr) {
        windowId = SDL_GetWindowID(static_cast<SDL_Window*>(window));
        // The focus is read now because a focus-gained event may have come before this call; later
        // window events keep it current.
        focused = SDL_GetKeyboardFocus() == window;
    } else {
        focused = SDL_GetKeyboardFocus() != nullptr;
    }
    return 0;
}

int Keyboard::eventWatch(void* keyboard, SDL_Event* event) {
    static_cast<Keyboard*>(keyboard)->handleEvent(*event);
    return 0;
}

void Keyboard::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int scancode = event.key.keysym.scancode;
        // Scancode 0 is SDL's unknown key; the upper bound keeps the index inside both arrays.
        if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return;
        bool down = event.type == SDL_KEYDOWN;
        held[scancode] = down ? 1 : 0;
        // A key-up never clears this, so a key pressed and released between two updates still
        // reads as down in the next one.
        if (down) pressedSinceUpdate[scancode] = 1;
        break;
    }
    case SDL_WINDOWEVENT:
        if (window != nullptr && event.window.windowID != windowId) return;
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused = true;
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Keys held while the focus went elsewhere are released: their
            // key-up events will go to the other window.
            focused = false;
            std::memset(held, 0, sizeof held);
            std::memset(pressedSinceUpdate, 0, sizeof pressedSinceUpdate);
        }
        break;
    default:
        break;
    }
}

int Keyboard::update() {
    if (script) {
        script->nextFrame(buffer);
        buildState();
        return 0;
    }
    if (foregroundOnly && !focused) {
        // Without the focus the keyboard belongs to another window: nothing
        // is read, and nothing stays held from before.
        std::memset(buffer, 0, sizeof buffer);
        std::memset(pressedSinceUpdate, 0, sizeof pressedSinceUpdate);
        buildState();
        return -1;
    }
    int count = 0;
    const uint8_t* levels = SDL_GetKeyboardState(&count);
    std::memset(buffer, 0, sizeof buffer);
    for (int scancode = 1; scancode < SDL_NUM_SCANCODES; ++scancode) {
        bool down = held[scancode] != 0 || pressedSinceUpdate[scancode] != 0 ||
                    (levels != nullptr && scancode < count && levels[scancode] != 0);
        if (!down) continue;
        uint8_t code = dikFromScancode(scancode);
        // Scancodes without a DIK code map to 0 and are dropped.
        if (code != 0) buffer[code] = 0x80;
    }
    // Cleared after merging, so each press counts in exactly one update.
    std::memset(pressedSinceUpdate, 0, sizeof pressedSinceUpdate);
    buildState();
    return 0;
}

void Keyboard::buildState() {
    auto isDown = [this](uint8_t code) { return (buffer[code] & 0x80) != 0; };
    current = InputState{};
    // Left wins over Right, Up over Down.
    if (isDown(DIK_LEFT)) current.axes[0] = -100;
    else if (isDown(DIK_RIGHT)) current.axes[0] = 100;
    if (isDown(DIK_UP)) current.axes[1] = 100;
    else if (isDown(DIK_DOWN)) current.axes[1] = -100;
    current.buttons[0] = isDown(DIK_RETURN) ? 1 : 0;
    current.buttons[1] = isDown(DIK_RSHIFT) ? 1 : 0;
    current.buttons[2] = isDown(DIK_RMENU) ? 1 : 0;
    current.buttons[3] = isDown(DIK_SPACE) ? 1 : 0;
    std::memcpy(current.keys, buffer, sizeof buffer);
}

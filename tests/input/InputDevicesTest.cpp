/*
 * Starts SDL's joystick subsystem, and the video subsystem when a keyboard is wanted, attaches
 * virtual controllers and checks what InputManager reports per frame. A frame is poll followed by
 * state. A controller is driven by setting its virtual axes and buttons; the keyboard by pushing
 * key and focus events and flushing the queue at once, so the manager is expected to have taken
 * each event as it was pushed. Axes read -100..100, keys 0x80 when down, buttons 0 or 1. The
 * KeyCodes tests check the scancode, code and name tables without any device.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>

#include "TraceCapture.h"
#include "input/InputManager.h"
#include "input/Joystick.h"
#include "input/KeyCodes.h"

namespace {

// The SDL reading that scales to the given value on -100..100.
Sint16 rawFor(int percent) {
    // Maps -100..100 linearly onto -32768..32767: 0 gives lround(32767.5) - 32768 = 0, 100 gives
    // 32767, -100 gives -32768, and 9 gives lround(109 * 327.675) - 32768 = 2949.
    return static_cast<Sint16>(std::lround((percent + 100) * 65535.0 / 200.0) - 32768);
}

void pushKey(SDL_Scancode scancode, bool down) {
    // Zeroed first so fields left unset hold nothing stray.
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

void pushFocus(bool gained) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&event);
}

// Fixture: the dummy video driver (the keyboard's subsystem), optionally a
// virtual controller with eight axes and four buttons attached before the
// input manager looks for one, and the manager.
class InputDevicesTest : public ::testing::Test {
protected:
    // The controller is attached and opened before the manager exists, so initialize finds it.
    // With a keyboard, a focus event marks the window active, since keys are not read without
    // focus, and the queue is flushed.
    void start(bool withKeyboard, bool withJoystick, int axes = 8) {
        if (withKeyboard) {
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        }
        // Recorded so TearDown quits the video subsystem only when it was started.
        videoStarted = withKeyboard;
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        if (withJoystick) {
            SDL_VirtualJoystickDesc desc{};
            desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = static_cast<Uint16>(axes);
            desc.nbuttons = 4;
            desc.name = "test controller";
            // The index stays -1 when no controller is attached, which TearDown checks.
            virtualIndex = SDL_JoystickAttachVirtualEx(&desc);
            ASSERT_GE(virtualIndex, 0) << SDL_GetError();
            stick = SDL_JoystickOpen(virtualIndex);
            ASSERT_NE(stick, nullptr);
        }
        manager = std::make_unique<InputManager>();
        ASSERT_EQ(manager->initialize(nullptr), 0);
        if (withKeyboard) {
            pushFocus(true);
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        }
    }

    void TearDown() override {
        // The manager goes first, while the controller and subsystems it used still exist.
        manager.reset();
        if (stick != nullptr) SDL_JoystickClose(stick);
        if (virtualIndex >= 0) SDL_JoystickDetachVirtual(virtualIndex);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void setAxis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(stick, axis, value); }
    void setButton(int button, bool down) { SDL_JoystickSetVirtualButton(stick, button, down ? 1 : 0); }
    void key(SDL_Scancode scancode, bool down) {
        pushKey(scancode, down);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    InputState frame() {
        manager->poll();
        return manager->state();
    }

    std::unique_ptr<InputManager> manager;
    SDL_Joystick* stick = nullptr;
    int virtualIndex = -1;
    bool videoStarted = false;
};

} // namespace

TEST_F(InputDevicesTest, AxesScaleWithDeadZoneAndForwardPositive) {
    TraceCapture trace;
    // Without the video subsystem there is no keyboard, which initialize traces.
    start(false, true);
    ASSERT_NE(manager->joystick(), nullptr);
    EXPECT_FALSE(manager->joystick()->hasForceFeedback());
    EXPECT_EQ(trace.count("InputManager::enumDevicesCallback : retrieved valid joystick."), 1);
    EXPECT_EQ(trace.count("Joystick::setRange : setting range for axis "), 8);
    EXPECT_EQ(trace.count("(!) InputManager::initialize : no keyboard found."), 1);

    struct Case {
        int axis;
        Sint16 raw;
        int expected;
    };
    // Axis 0: readings up to 8 either way give 0 and 9 passes through; the raw extremes give -100
    // and 100. Axis 1 is inverted so forward reads positive: -32768 gives 100 and 9 gives -9. The
    // other axes behave like axis 0.
    const Case cases[] = {
        {0, rawFor(5), 0},     {0, rawFor(8), 0},       {0, rawFor(9), 9},     {0, rawFor(-9), -9},
        {0, -32768, -100},     {0, 32767, 100},         {0, 0, 0},             {1, -32768, 100},
        {1, 32767, -100},      {1, rawFor(9), -9},      {1, rawFor(-5), 0},    {2, rawFor(50), 50},
        {5, rawFor(-73), -73}, {6, rawFor(100), 100},   {7, rawFor(-9), -9},   {7, rawFor(-8), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "axis " << c.axis << " raw " << c.raw);
        setAxis(c.axis, c.raw);
        InputState state = frame();
        EXPECT_EQ(state.axes[c.axis], c.expected);
        // Each case puts its axis back to centre so it does not affect the next.
        setAxis(c.axis, 0);
    }
}

TEST_F(InputDevicesTest, TheFirstControllerIsUsedWithTheAxesItHas) {
    TraceCapture trace;
    // A controller with two axes: the manager sets a range for just those two.
    start(false, true, 2);
    // A second controller attached after the first is never read.
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.naxes = 8;
    desc.nbuttons = 4;
    int second = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(second, 0);
    SDL_Joystick* other = SDL_JoystickOpen(second);
    ASSERT_NE(other, nullptr);

    EXPECT_EQ(trace.count("Joystick::setRange : setting range for axis "), 2);
    EXPECT_EQ(trace.count("(!) "), 1); // only: no keyboard found
    setAxis(0, -32768);
    setAxis(1, -32768);
    SDL_JoystickSetVirtualAxis(other, 2, 32767);
    SDL_JoystickSetVirtualButton(other, 0, 1);
    // Only the first controller is read: its axes 0 and 1 at -32768 give -100 and 100, while the
    // second controller's axis and button leave axes 2 to 7 and button 0 at rest.
    InputState state = frame();
    EXPECT_EQ(state.axes[0], -100);
    EXPECT_EQ(state.axes[1], 100);
    for (int axis = 2; axis < 8; ++axis) EXPECT_EQ(state.axes[axis], 0);
    EXPECT_EQ(state.buttons[0], 0);
    SDL_JoystickClose(other);
    SDL_JoystickDetachVirtual(second);
}

TEST_F(InputDevicesTest, KeyboardAndStickMergeBySign) {
    start(true, true);
    ASSERT_NE(manager->keyboard(), nullptr);
    struct Case {
        bool left, right, up, down;
        int stickX;
        int expectedX, expectedY;
    };
    // A held arrow gives full deflection. On the x axis its sign follows the stick when the stick
    // is off centre; with the stick centred, Left beats Right and Up beats Down. With no key the
    // stick's value passes through.
    const Case cases[] = {
        {false, true, false, false, -30, -100, 0}, // keyboard Right, stick slightly left
        {false, true, false, false, 30, 100, 0},
        {false, false, false, false, -30, -30, 0},
        {false, false, false, false, 60, 60, 0},
        {true, true, false, false, 0, -100, 0},    // Left wins
        {false, false, true, true, 0, 0, 100},     // Up wins
        {false, false, false, true, 40, 40, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stick " << c.stickX << " expected " << c.expectedX);
        // All four keys are set in every case, so keys held in one case are released in the next.
        key(SDL_SCANCODE_LEFT, c.left);
        key(SDL_SCANCODE_RIGHT, c.right);
        key(SDL_SCANCODE_UP, c.up);
        key(SDL_SCANCODE_DOWN, c.down);
        setAxis(0, rawFor(c.stickX));
        InputState state = frame();
        EXPECT_EQ(state.axes[0], c.expectedX);
        EXPECT_EQ(state.axes[1], c.expectedY);
    }
}

TEST_F(InputDevicesTest, ButtonsOfKeyboardAndStickAreOred) {
    start(true, true);
    // Return, right Shift, right Alt and Space act as buttons 0 to 3.
    const SDL_Scancode keyForButton[4] = {SDL_SCANCODE_RETURN, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_RALT,
                                          SDL_SCANCODE_SPACE};
    for (int button = 0; button < 4; ++button) {
        SCOPED_TRACE(button);
        key(keyForButton[button], true);
        // The key alone, the controller button alone, or both give 1.
        EXPECT_EQ(frame().buttons[button], 1);
        key(keyForButton[button], false);
        EXPECT_EQ(frame().buttons[button], 0);
        setButton(button, true);
        EXPECT_EQ(frame().buttons[button], 1);
        key(keyForButton[button], true);
        EXPECT_EQ(frame().buttons[button], 1);
        setButton(button, false);
        key(keyForButton[button], false);
        InputState state = frame();
        // With both released every button is back to 0, so nothing sticks from the pair.
        for (uint8_t value : state.buttons) EXPECT_EQ(value, 0);
    }
}

TEST_F(InputDevicesTest, NoControllerLeavesTheKeyboardAlone) {
    TraceCapture trace;
    start(true, false);
    EXPECT_EQ(manager->joystick(), nullptr);
    EXPECT_EQ(trace.count("(!) InputManager::initialize : no joystick found."), 1);
    EXPECT_EQ(trace.count("InputManager : done initializing."), 1);
    key(SDL_SCANCODE_LEFT, true);
    InputState state = frame();
    // Left alone gives full deflection on axis 0, and the key reads 0x80.
    EXPECT_EQ(state.axes[0], -100);
    EXPECT_EQ(state.keys[DIK_LEFT], 0x80);
}

TEST_F(InputDevicesTest, NeitherDeviceGivesZeroAndTracesEveryFrame) {
    TraceCapture trace;
    start(false, false);
    EXPECT_EQ(trace.count("(!) InputManager::initialize : no joystick found."), 1);
    EXPECT_EQ(trace.count("(!) InputManager::initialize : no keyboard found."), 1);
    for (int i = 0; i < 3; ++i) {
        InputState state = frame();
        // With no device every axis and button reads 0, and state traces its complaint on each of
        // the three frames.
        for (int axis : state.axes) EXPECT_EQ(axis, 0);
        for (uint8_t button : state.buttons) EXPECT_EQ(button, 0);
    }
    EXPECT_EQ(trace.count("(!) InputManager::state : no input device configured!"), 3);
    // A second initialize returns 1 and changes nothing.
    EXPECT_EQ(manager->initialize(nullptr), 1);
    EXPECT_EQ(trace.count("InputManager::initialize : already initialized."), 1);
    manager->finalize();
    EXPECT_EQ(trace.count("InputManager : finalized"), 1);
}

TEST_F(InputDevicesTest, TapBetweenFramesIsSeenOnceAndFocusGates) {
    start(true, false);
    // Pressed and released before the frame reads the keyboard.
    key(SDL_SCANCODE_RETURN, true);
    key(SDL_SCANCODE_RETURN, false);
    // Both events come before any frame, yet the first frame sees the key down and Return as
    // button 0; the next frame sees it up.
    InputState first = frame();
    EXPECT_EQ(first.keys[DIK_RETURN], 0x80);
    EXPECT_EQ(first.buttons[0], 1);
    EXPECT_EQ(frame().keys[DIK_RETURN], 0);

    // Held keys read as long as they are held, and never without the focus.
    key(SDL_SCANCODE_A, true);
    EXPECT_EQ(frame().keys[DIK_A], 0x80);
    EXPECT_EQ(frame().keys[DIK_A], 0x80);
    // Losing the focus clears held keys, and a key pressed while away is not read.
    pushFocus(false);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EXPECT_EQ(frame().keys[DIK_A], 0);
    key(SDL_SCANCODE_B, true);
    EXPECT_EQ(frame().keys[DIK_B], 0);
    // The focus event is flushed by the next key call; after it a new key reads down.
    pushFocus(true);
    key(SDL_SCANCODE_C, true);
    InputState back = frame();
    EXPECT_EQ(back.keys[DIK_C], 0x80);
    EXPECT_EQ(back.keys[DIK_A], 0); // released while away
}

TEST(KeyCodes, TheKeysTheGameMeetsMapToTheirCodes) {
    struct Case {
        SDL_Scancode scancode;
        int code;
    };
    // Expected codes per scancode, covering arrows, letters, digits, control keys, modifiers,
    // function keys and the keypad.
    const Case cases[] = {
        {SDL_SCANCODE_LEFT, 203},    {SDL_SCANCODE_RIGHT, 205},   {SDL_SCANCODE_UP, 200},
        {SDL_SCANCODE_DOWN, 208},    {SDL_SCANCODE_A, 30},        {SDL_SCANCODE_Z, 44},
        {SDL_SCANCODE_Q, 0x10},      {SDL_SCANCODE_M, 0x32},      {SDL_SCANCODE_1, 2},
        {SDL_SCANCODE_9, 0x0A},      {SDL_SCANCODE_0, 0x0B},      {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_ESCAPE, 1},    {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},
        {SDL_SCANCODE_SPACE, 57},    {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_RSHIFT, 0x36},
        {SDL_SCANCODE_LALT, 0x38},   {SDL_SCANCODE_RALT, 0xB8},   {SDL_SCANCODE_LCTRL, 0x1D},
        {SDL_SCANCODE_RCTRL, 0x9D},  {SDL_SCANCODE_F1, 0x3B},     {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_F11, 0x57},    {SDL_SCANCODE_F12, 0x58},    {SDL_SCANCODE_KP_0, 0x52},
        {SDL_SCANCODE_KP_5, 0x4C},   {SDL_SCANCODE_KP_9, 0x49},   {SDL_SCANCODE_KP_ENTER, 0x9C},
        {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_HOME, 0xC7},
        {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
        {SDL_SCANCODE_KP_EQUALS, 0x59}, {SDL_SCANCODE_KP_COMMA, 0x7E}, {SDL_SCANCODE_STOP, 0xE8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        EXPECT_EQ(dikFromScancode(c.scancode), c.code);
    }
    // Every key of the keyboard's main block and keypad has a code, and no
    // two keys of a standard keyboard share one.
    int owner[256] = {};
    for (int scancode = SDL_SCANCODE_A; scancode <= SDL_SCANCODE_KP_PERIOD; ++scancode) {
        if (scancode == SDL_SCANCODE_NONUSHASH) continue; // the same key as backslash
        SCOPED_TRACE(SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode)));
        uint8_t code = dikFromScancode(scancode);
        ASSERT_NE(code, 0);
        EXPECT_EQ(owner[code], 0);
        owner[code] = scancode;
    }
    // The modifier keys from left Ctrl to right GUI all map as well.
    for (int scancode = SDL_SCANCODE_LCTRL; scancode <= SDL_SCANCODE_RGUI; ++scancode)
        EXPECT_NE(dikFromScancode(scancode), 0);
    // Scancodes below 0 or at SDL_NUM_SCANCODES lie outside the table and give 0.
    EXPECT_EQ(dikFromScancode(-1), 0);
    EXPECT_EQ(dikFromScancode(SDL_NUM_SCANCODES), 0);
}

TEST(KeyCodes, NamesRoundTrip) {
    // Codes without a name are skipped; each named one must map back to itself.
    for (int code = 1; code < 256; ++code) {
        const char* name = dikName(static_cast<uint8_t>(code));
        if (name == nullptr) continue;
        EXPECT_EQ(dikFromName(name), code) << name;
    }
    // Lookup by name ignores case and accepts a "dik_" prefix; unknown and empty names give 0.
    EXPECT_EQ(dikFromName("dik_return"), DIK_RETURN);
    EXPECT_EQ(dikFromName("Numpad0"), DIK_NUMPAD0);
    EXPECT_EQ(dikFromName("RETURNX"), 0);
    EXPECT_EQ(dikFromName(""), 0);
}

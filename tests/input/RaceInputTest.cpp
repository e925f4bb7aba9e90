/*
 * Checks RaceInput, which turns a merged InputState into the race controls: steering, throttle,
 * brake, gear up and down, horn and the information request. In keyboard mode it reads only the
 * bound keys. In joystick mode it reads binding codes, each measured by bindingValue against a
 * stored centre state. The fixture builds a fresh player's ControlSettings, a RaceInput over them,
 * and calls initialize. Setters write both the RaceInput's working copy and those settings, and
 * readFromSettings reloads the copy.
 */
#include <gtest/gtest.h>

#include "input/ControlSettings.h"
#include "input/KeyCodes.h"
#include "input/RaceInput.h"

namespace {

// The stored controls of a fresh player: the arrow keys and the first axes.
ControlSettings defaultControls()
{
    ControlSettings controls{};
    // Codes in control order (steer left, steer right, throttle, brake, gear up, gear down, horn,
    // information): 1 and 2 are the two halves of axis 0, 4 and 3 the upper and lower halves of
    // axis 1, and 17 to 20 are buttons 0 to 3, so gear down is button 0 and gear up button 1.
    const int joystick[8] = {1, 2, 4, 3, 18, 17, 19, 20};
    const uint8_t keys[8] = {DIK_LEFT, DIK_RIGHT, DIK_UP, DIK_DOWN, DIK_A, DIK_Z, DIK_SPACE, DIK_TAB};
    for (int i = 0; i < 8; ++i) {
        controls.joystickBinding[i] = joystick[i];
        controls.keyBinding[i] = keys[i];
    }
    controls.forceFeedback = true;
    // False starts a fresh player in keyboard mode.
    controls.useJoystick = false;
    return controls;
}

// Each test starts from the stored controls of a fresh player.
class RaceInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_unique<ControlSettings>(defaultControls());
        input = std::make_unique<RaceInput>(*settings, nullptr);
        input->initialize();
    }
    void TearDown() override
    {
        // RaceInput writes back into the settings object, so it is destroyed first.
        input.reset();
        settings.reset();
    }

    static InputState stateWith(int axis, int value)
    {
        InputState state;
        state.axes[axis] = value;
        return state;
    }

    std::unique_ptr<ControlSettings> settings;
    std::unique_ptr<RaceInput> input;
};

} // namespace

TEST_F(RaceInputTest, BindingCodesGiveDeflectionsAgainstTheCentre)
{
    struct Case {
        int code;
        int axis; // the axis moved (or -1: button 'axis + 17')
        int centre;
        int position;
        int expected;
    };
    // Code 2k + 1 reads the negative half of axis k and 2k + 2 the positive half, for axes 0 to 7.
    // The value is the travel from the centre towards that half, clamped to 0..100. For example,
    // code 6 at 61 with centre 10 gives 51, and code 1 at -100 with centre 20 gives 120, clamped
    // to 100. Travel the other way gives 0, and codes 0, 21 and below 0 always give 0.
    const Case cases[] = {
        {1, 0, 0, -100, 100},   {1, 0, 0, -9, 9},        {1, 0, 0, 30, 0},      {2, 0, 0, 30, 30},
        {1, 0, 20, 20, 0},      {1, 0, 20, -100, 100},   {2, 0, 20, 10, 0},     {2, 0, -50, 100, 100},
        {3, 1, 0, -40, 40},     {4, 1, 0, 100, 100},     {5, 2, 0, -1, 1},      {6, 2, 10, 61, 51},
        {7, 3, 0, -100, 100},   {8, 3, 0, 77, 77},       {9, 4, 0, -5, 5},      {10, 4, 0, 5, 5},
        {11, 5, 0, -60, 60},    {12, 5, 0, 60, 60},      {13, 6, 0, -100, 100}, {14, 6, 0, 100, 100},
        {15, 7, -100, -100, 0}, {16, 7, -100, 100, 100}, {0, 0, 0, -100, 0},    {21, 0, 0, 100, 0},
        {-1, 0, 0, -100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << c.code << " at " << c.position << " centre " << c.centre);
        InputState centre = stateWith(c.axis, c.centre);
        EXPECT_EQ(RaceInput::bindingValue(c.code, stateWith(c.axis, c.position), centre), c.expected);
    }
    InputState pressed;
    for (int button = 0; button < 4; ++button) {
        pressed.buttons[button] = 1;
        // Codes 17 to 20 read buttons 0 to 3 as 100 when pressed and 0 otherwise.
        EXPECT_EQ(RaceInput::bindingValue(17 + button, pressed, InputState{}), 100);
        EXPECT_EQ(RaceInput::bindingValue(17 + button, InputState{}, InputState{}), 0);
        pressed.buttons[button] = 0;
    }
    // A centre far outside the scale (from a damaged settings file) saturates.
    EXPECT_EQ(RaceInput::bindingValue(1, stateWith(0, 100), stateWith(0, 2147483647)), 100);
    EXPECT_EQ(RaceInput::bindingValue(2, stateWith(0, -100), stateWith(0, -2147483647 - 1)), 100);
}

TEST_F(RaceInputTest, JoystickModeReadsTheBindings)
{
    input->setUseJoystick(true);
    struct Case {
        int x, y;
        int steering, throttle, brake;
    };
    // Steering is signed with left negative; throttle follows axis 1 upwards, and brake keeps the
    // sign of its half, -70 for a stick at -70.
    const Case cases[] = {
        {-100, 0, -100, 0, 0}, {-9, 0, -9, 0, 0},   {55, 0, 55, 0, 0},
        {0, 100, 0, 100, 0},   {0, -70, 0, 0, -70}, {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        InputState state;
        state.axes[0] = c.x;
        state.axes[1] = c.y;
        input->setState(state);
        EXPECT_EQ(input->steering(), c.steering);
        EXPECT_EQ(input->throttle(), c.throttle);
        EXPECT_EQ(input->brake(), c.brake);
    }
    // Both steering halves bound to one axis side each; both active at once
    // only when they are bound to different sources: left wins, negated.
    input->setSteerLeftJoystick(5);
    input->setSteerRightJoystick(6);
    InputState state;
    state.axes[2] = -30;
    input->setState(state);
    input->setSteerRightJoystick(17);
    state.buttons[0] = 1;
    input->setState(state);
    EXPECT_EQ(input->steering(), -30);
    state.axes[2] = 0;
    input->setState(state);
    EXPECT_EQ(input->steering(), 100);

    // A button control on an axis half fires beyond half travel only.
    input->setGearUpJoystick(4);
    input->setHornJoystick(2);
    for (int y : {50, 51}) {
        input->setState(stateWith(1, y));
        EXPECT_EQ(input->gearUp(), y == 51);
    }
    input->setState(stateWith(0, 51));
    EXPECT_TRUE(input->horn());
    // Gear down is still bound to button 0, which is not pressed here.
    EXPECT_FALSE(input->gearDown());
    // Codes 0 and 21 never fire, whatever is held.
    input->setGearDownJoystick(0);
    input->setRequestInformationJoystick(21);
    InputState everything;
    for (int& axis : everything.axes)
        axis = 100;
    for (uint8_t& button : everything.buttons)
        button = 1;
    input->setState(everything);
    EXPECT_FALSE(input->gearDown());
    EXPECT_FALSE(input->requestInformation());
}

TEST_F(RaceInputTest, JoystickModeIgnoresKeysButAnswersTheMergedKeyboard)
{
    input->setUseJoystick(true);
    // The merged state folds the keyboard in: arrows on the axes, Return,
    // Right Shift, right Alt and Space on the buttons.
    InputState state;
    state.keys[DIK_LEFT] = 0x80; // the raw key alone does nothing here
    input->setState(state);
    EXPECT_EQ(input->steering(), 0);
    state.axes[0] = -100;
    state.axes[1] = 100;
    state.buttons[1] = 1; // Right Shift
    state.buttons[2] = 1; // right Alt
    input->setState(state);
    EXPECT_EQ(input->steering(), -100);
    EXPECT_EQ(input->throttle(), 100);
    EXPECT_TRUE(input->gearUp());
    EXPECT_FALSE(input->gearDown());
    EXPECT_TRUE(input->horn());
    // A fresh state, so the buttons set above do not carry over.
    state = InputState{};
    state.axes[1] = -100;
    state.buttons[0] = 1; // Return
    state.buttons[3] = 1; // Space
    input->setState(state);
    EXPECT_EQ(input->brake(), -100);
    EXPECT_TRUE(input->gearDown());
    EXPECT_TRUE(input->requestInformation());
}

TEST_F(RaceInputTest, KeyboardModeReadsOnlyTheBoundKeys)
{
    EXPECT_FALSE(input->usingJoystick()); // the default setting
    InputState state;
    for (int& axis : state.axes)
        axis = 100; // the stick is ignored
    for (uint8_t& button : state.buttons)
        button = 1;
    input->setState(state);
    EXPECT_EQ(input->steering(), 0);
    EXPECT_EQ(input->throttle(), 0);
    EXPECT_EQ(input->brake(), 0);
    EXPECT_FALSE(input->gearUp() || input->gearDown() || input->horn() || input->requestInformation());

    struct Case {
        uint8_t key;
        int steering, throttle, brake;
        bool gearUp, gearDown, horn, information;
    };
    const Case cases[] = {
        {DIK_LEFT, -100, 0, 0, false, false, false, false}, {DIK_RIGHT, 100, 0, 0, false, false, false, false},
        {DIK_UP, 0, 100, 0, false, false, false, false},    {DIK_DOWN, 0, 0, -100, false, false, false, false},
        {DIK_A, 0, 0, 0, true, false, false, false},        {DIK_Z, 0, 0, 0, false, true, false, false},
        {DIK_SPACE, 0, 0, 0, false, false, true, false},    {DIK_TAB, 0, 0, 0, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(dikName(c.key));
        InputState keys;
        // A bound key alone gives its control the full 100, signed for steering and brake.
        keys.keys[c.key] = 0x80;
        input->setState(keys);
        EXPECT_EQ(input->steering(), c.steering);
        EXPECT_EQ(input->throttle(), c.throttle);
        EXPECT_EQ(input->brake(), c.brake);
        EXPECT_EQ(input->gearUp(), c.gearUp);
        EXPECT_EQ(input->gearDown(), c.gearDown);
        EXPECT_EQ(input->horn(), c.horn);
        EXPECT_EQ(input->requestInformation(), c.information);
    }
    InputState both;
    both.keys[DIK_LEFT] = 0x80;
    both.keys[DIK_RIGHT] = 0x80;
    input->setState(both);
    EXPECT_EQ(input->steering(), -100); // left wins
}

TEST_F(RaceInputTest, WritersReachTheWorkingCopyAndTheSettings)
{
    // Each setter updates the working copy and the settings together, as the checks on both sides
    // show; setCenter stores the whole state as the settings' joystick centre.
    input->setSteerLeftKey(DIK_J);
    input->setGearUpJoystick(9);
    InputState centre;
    centre.axes[0] = 12;
    centre.axes[6] = -100;
    input->setCenter(centre);
    input->setUseJoystick(true);
    EXPECT_EQ(settings->keyBinding[RaceInput::SteerLeft], DIK_J);
    EXPECT_EQ(settings->joystickBinding[RaceInput::GearUp], 9);
    EXPECT_EQ(settings->joystickCenter.axes[6], -100);
    EXPECT_TRUE(settings->useJoystick);
    EXPECT_EQ(input->keyOf(RaceInput::SteerLeft), DIK_J);
    EXPECT_EQ(input->joystickBindingOf(RaceInput::GearUp), 9);
    EXPECT_EQ(input->centerState().axes[0], 12);

    // A restore of the settings leaves the working copy until the next start.
    *settings = defaultControls();
    EXPECT_EQ(input->keyOf(RaceInput::SteerLeft), DIK_J);
    EXPECT_TRUE(input->usingJoystick());
    // readFromSettings copies the settings back into the working copy, key bindings and mode
    // alike.
    input->readFromSettings();
    EXPECT_EQ(input->keyOf(RaceInput::SteerLeft), DIK_LEFT);
    EXPECT_FALSE(input->usingJoystick());
}

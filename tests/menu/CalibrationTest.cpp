/*
 * Tests control calibration at two levels. Calibration alone is fed one InputState per take(). The
 * whole menu is driven frame by frame through MenuFixture, where a calibration starts from the
 * controls page or from startCalibrating() and ends either by storing bindings or by Escape.
 * Keyboard calibration takes one new key per step and refuses keys already taken. Controller
 * calibration first records a centre when the first button is pressed, then measures axis pushes
 * against that centre.
 */
#include "MenuFixture.h"

#include "menu/Calibration.h"

namespace menutest {
namespace {

TEST(Calibration, AKeyTakenOnceIsRefusedAfterwards)
{
    Calibration calibration;
    // false chooses the keyboard; step() counts from 1, so after two accepted keys it reads 3.
    calibration.start(false);
    EXPECT_EQ(calibration.step(), 1);
    EXPECT_TRUE(calibration.take(keys({DIK_A})));
    EXPECT_FALSE(calibration.take(keys({DIK_A})));
    // With A and S both held, only S is new, so only S is taken.
    EXPECT_TRUE(calibration.take(keys({DIK_A, DIK_S})));
    EXPECT_EQ(calibration.capturedKey[0], DIK_A);
    EXPECT_EQ(calibration.capturedKey[1], DIK_S);
    EXPECT_EQ(calibration.step(), 3);
}

TEST(Calibration, ControllerAxesAreMeasuredFromTheCapturedCentre)
{
    Calibration calibration;
    calibration.start(true);
    EXPECT_FALSE(calibration.take(stick(10, 0))) << "the centre is taken with the first button";
    InputState centre = stick(10, 0);
    centre.buttons[0] = 1;
    EXPECT_TRUE(calibration.take(centre));
    EXPECT_EQ(calibration.capturedCenter.axes[0], 10);
    // A push must go more than 50 past the captured centre: -40 is 50 away from 10 and is refused,
    // -41 is 51 away and becomes code 1, and 61 is 51 above the centre and becomes code 2.
    EXPECT_FALSE(calibration.take(stick(-40, 0)));
    EXPECT_TRUE(calibration.take(stick(-41, 0)));
    EXPECT_EQ(calibration.capturedCode[0], 1);
    EXPECT_FALSE(calibration.take(stick(-100, 0))) << "x below the centre is taken already";
    EXPECT_TRUE(calibration.take(stick(61, 0)));
    EXPECT_EQ(calibration.capturedCode[1], 2);

    // A first button still held after the centre becomes SteerLeft.
    calibration.start(true);
    EXPECT_TRUE(calibration.take(centre));
    // The second take, with the button still down, captures the button itself rather than a new
    // centre.
    EXPECT_TRUE(calibration.take(centre));
    EXPECT_EQ(calibration.capturedCode[0], 17);
}

using CalibrationMenuTest = MenuFixture;

TEST_F(CalibrationMenuTest, KeyboardCalibrationStoresEightKeysAndKeepsTheDevice)
{
    game->raceInput->setUseJoystick(true);
    startOnMainMenu();
    enter(ControlsMenu);
    // Return chooses "assignkeyboard.ogg" and is still held a second later.
    while (menu->itemIndex() != 2)
        press(stick(0, -100));
    frame();
    // The held Return both selects the entry and, still down when calibration begins, is captured
    // as the first key.
    frames(1.5f, returnKey());
    EXPECT_TRUE(menu->calibrating());
    EXPECT_EQ(menu->calibrationState().capturedKey[0], DIK_RETURN);
    const int next[7] = {DIK_B, DIK_C, DIK_D, DIK_E, DIK_F, DIK_G, DIK_H};
    // Each of the seven remaining keys is held for 1.1 s of frames.
    for (int key : next)
        frames(1.1f, keys({key}));
    EXPECT_FALSE(menu->calibrating());
    EXPECT_EQ(menu->page(), ControlsMenu);
    const uint8_t expected[8] = {DIK_RETURN, DIK_B, DIK_C, DIK_D, DIK_E, DIK_F, DIK_G, DIK_H};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(game->settings.keyBinding[i], expected[i]) << i;
        EXPECT_EQ(game->raceInput->keyOf(RaceInput::Control(i)), expected[i]) << i;
    }
    // Calibrating the keyboard leaves the joystick as the active device.
    EXPECT_TRUE(game->raceInput->usingJoystick());
    EXPECT_NE(readFile("settings.bin").find("\n28\n48\n46\n32\n18\n33\n34\n35\n"), std::string::npos);
    EXPECT_TRUE(
        inOrder(heard(), {"followinstructions.ogg", "steerright.ogg", "throttle.ogg", "brake.ogg", "shiftgearup.ogg",
                          "shiftgeardown.ogg", "usehorn.ogg", "requestinformation.ogg", "makeaselection.ogg"}));
}

TEST_F(CalibrationMenuTest, EscapeAbandonsItWithNothingStored)
{
    startOnMainMenu();
    const std::string before = readFile("settings.bin");
    for (bool controller : {false, true}) {
        // Both kinds are abandoned the same way, after a centre press and a key, so each has
        // captured something before Escape.
        menu->startCalibrating(controller);
        frames(1.1f);
        InputState centre;
        centre.buttons[0] = 1;
        frames(1.1f, centre);
        frames(1.1f, keys({DIK_A}));
        frame(keys({DIK_ESCAPE}));
        EXPECT_FALSE(menu->calibrating());
        EXPECT_EQ(menu->page(), ControlsMenu);
        frames(6.0f); // the queued prompt of the abandoned calibration is gone with it
    }
    // settings.bin is exactly as it was, and the default bindings checked below are still in
    // place.
    EXPECT_EQ(readFile("settings.bin"), before);
    EXPECT_EQ(game->settings.keyBinding[0], DIK_LEFT);
    EXPECT_EQ(game->settings.joystickBinding[0], 1);
}

} // namespace
} // namespace menutest

// A game controller calibrated through the menu and then driven with. SDL's
// virtual joystick is a real device to the game: its input manager finds and
// opens it like any controller. The menu is walked with it, its calibration is
// committed, and a time trial is driven with the calibrated pedals and wheel;
// the race's trace tells how the car answered.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "audio/SoundManager.h"
#include "base/ConfigFile.h"
#include "base/Tracer.h"
#include "game/Game.h"
#include "input/InputManager.h"
#include "input/RaceInput.h"
#include "menu/Menu.h"

namespace {

// The controller: a wheel on axis 0, the menu's up and down on axis 1, two
// pedals on axes 2 and 3 that rest at one end of their travel, and 4 buttons.
enum Axis {
    Wheel,
    Stick,
    ThrottlePedal,
    BrakePedal
};
constexpr Sint16 axisMin = -32768;
constexpr Sint16 axisMax = 32767;

class ControllerDriveTest : public ::testing::Test {
protected:
    static constexpr float frameSeconds = 0.02f;

    void SetUp() override
    {
        std::filesystem::create_directory_symlink(std::filesystem::path(DRIVANE_DATA_DIR) / "Sounds", "Sounds");
        raceTracer.setOutput(&trace);
        raceTracer.setEnabled(true);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        joystickStarted = true;
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_WHEEL;
        desc.naxes = 4;
        desc.nbuttons = 4;
        desc.name = "test wheel";
        virtualIndex = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(virtualIndex, 0) << SDL_GetError();
        stick = SDL_JoystickOpen(virtualIndex);
        ASSERT_NE(stick, nullptr) << SDL_GetError();
        pedalsAtRest();

        game = std::make_unique<Game>();
        game->soundManager = SoundManager::createLoopback(44100);
        if (!game->soundManager)
            GTEST_SKIP() << "machine lacks: an offline sound device";
        game->inputManager = std::make_unique<InputManager>();
        ASSERT_EQ(game->inputManager->initialize(nullptr), 0);
        ASSERT_NE(game->inputManager->joystick(), nullptr) << "the game found no controller";
        game->raceInput = std::make_unique<RaceInput>(game->settings, game->inputManager.get());
        game->raceInput->initialize();
        Menu::setFirstMenuOfRun(false);
        game->setMode(ModeMenu);
    }

    void TearDown() override
    {
        game.reset();
        if (stick != nullptr)
            SDL_JoystickClose(stick);
        if (virtualIndex >= 0)
            SDL_JoystickDetachVirtual(virtualIndex);
        if (joystickStarted)
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        raceTracer.setEnabled(false);
        raceTracer.setOutput(nullptr);
    }

    void axis(Axis which, Sint16 value) { SDL_JoystickSetVirtualAxis(stick, which, value); }
    void button(int index, bool down) { SDL_JoystickSetVirtualButton(stick, index, down ? 1 : 0); }
    void pedalsAtRest()
    {
        axis(Wheel, 0);
        axis(Stick, 0);
        axis(ThrottlePedal, axisMin);
        axis(BrakePedal, axisMin);
        for (int i = 0; i < 4; ++i)
            button(i, false);
    }

    // One frame of the game, with as much sound rendered as the frame lasts
    // (so that prompts end when they would for the player).
    void frame()
    {
        std::vector<float> samples(size_t(frameSeconds * 44100) * 2);
        game->soundManager->render(samples.data(), int(samples.size() / 2));
        game->step(frameSeconds);
    }

    // Runs frames until the condition holds; false after two minutes of game
    // time, however slow the prompts.
    bool until(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 6000; ++i) {
            if (condition())
                return true;
            frame();
        }
        return condition();
    }

    void frames(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += frameSeconds)
            frame();
    }

    Menu* menu() const { return game->mode == ModeMenu ? game->menu.get() : nullptr; }
    bool ready() const { return menu() != nullptr && menu()->navigationEnabled(); }

    // Holds an input for a few frames and lets it go again.
    void flick(const std::function<void(bool)>& hold)
    {
        hold(true);
        frames(0.1f);
        hold(false);
        frames(0.1f);
    }

    // Moves the cursor down with the stick to the entry and selects it with
    // the first button.
    void choose(int index)
    {
        ASSERT_TRUE(until([this] { return ready(); }));
        frame(); // a frame with nothing held arms the next move and select
        for (int moves = 0; menu()->itemIndex() != index; ++moves) {
            ASSERT_LT(moves, 20) << "the cursor never reached entry " << index;
            flick([this](bool down) { axis(Stick, down ? axisMax : 0); }); // pulled back: down the list
        }
        flick([this](bool down) { button(0, down); });
    }

    void chooseOnPage(MenuPage page, int index)
    {
        ASSERT_TRUE(until([this, page] { return ready() && menu()->page() == page; })) << "page " << page;
        choose(index);
    }

    // One control of the calibration: the input is held until the menu takes
    // it, then let go.
    void calibrate(const char* what, const std::function<void(bool)>& hold)
    {
        const int step = menu()->calibrationState().step();
        hold(true);
        const bool taken =
            until([this, step] { return !menu()->calibrating() || menu()->calibrationState().step() > step; });
        hold(false);
        frames(0.1f);
        ASSERT_TRUE(taken) << what;
    }

    // The car's distance and x, second by second, from the time trial's trace.
    struct Where {
        int distance;
        int x;
    };
    std::vector<Where> carTrace() const
    {
        std::vector<Where> seconds;
        const std::string text = readFile("trace.txt");
        static const std::regex line(R"(LevelTimeTrial : at \d+ ms the car is at distance (-?\d+), x (-?\d+))");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
            seconds.push_back({std::stoi((*it)[1]), std::stoi((*it)[2])});
        return seconds;
    }

    // Drives for the given seconds, then returns the car's last traced place.
    Where driveFor(float seconds)
    {
        frames(seconds);
        const auto traced = carTrace();
        return traced.empty() ? Where{0, 0} : traced.back();
    }

    TempFolder folder;
    ConfigFile trace{"trace.txt", ConfigFile::ReadMode | ConfigFile::WriteMode | ConfigFile::CreateMode};
    bool joystickStarted = false;
    int virtualIndex = -1;
    SDL_Joystick* stick = nullptr;
    std::unique_ptr<Game> game;
};

TEST_F(ControllerDriveTest, CalibratedThroughTheMenuThenDriven)
{
    // Options, controls: the controller as the device, then its calibration.
    chooseOnPage(MainMenu, 5);
    chooseOnPage(OptionsMenu, 0);
    chooseOnPage(ControlsMenu, 0);
    chooseOnPage(DeviceMenu, 1);
    EXPECT_TRUE(game->settings.useJoystick);
    chooseOnPage(ControlsMenu, 3);
    ASSERT_TRUE(menu()->calibrating());

    // The resting position, with the pedals up at the ends of their axes,
    // then each control.
    calibrate("centre", [this](bool down) { button(0, down); });
    calibrate("steer left", [this](bool down) { axis(Wheel, down ? axisMin : 0); });
    calibrate("steer right", [this](bool down) { axis(Wheel, down ? axisMax : 0); });
    calibrate("throttle", [this](bool down) { axis(ThrottlePedal, down ? axisMax : axisMin); });
    calibrate("brake", [this](bool down) { axis(BrakePedal, down ? axisMax : axisMin); });
    calibrate("gear up", [this](bool down) { button(1, down); });
    calibrate("gear down", [this](bool down) { button(2, down); });
    calibrate("horn", [this](bool down) { button(3, down); });
    calibrate("information", [this](bool down) { axis(Stick, down ? axisMin : 0); });
    ASSERT_FALSE(menu()->calibrating());
    EXPECT_NE(readFile("trace.txt").find("Menu::commitCalibrating"), std::string::npos);

    // Codes: 1 and 2 the wheel's halves, 6 and 8 the pedals pressed, 18..20
    // the buttons, 4 the stick pushed forward; the centre holds the pedals'
    // rest.
    const int expected[8] = {1, 2, 6, 8, 18, 19, 20, 4};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(game->settings.joystickBinding[i], expected[i]) << i;
    EXPECT_EQ(game->settings.joystickCenter.axes[ThrottlePedal], -100);
    EXPECT_EQ(game->raceInput->throttle(), 0) << "a pedal at rest is no throttle";

    // Back twice to the main menu, then a time trial on the first track with
    // the first vehicle and automatic transmission.
    chooseOnPage(ControlsMenu, 4);
    chooseOnPage(OptionsMenu, 3);
    chooseOnPage(MainMenu, 1);
    chooseOnPage(TimeTrialTrackMenu, 0);
    chooseOnPage(TimeTrialVehicleMenu, 0);
    chooseOnPage(TimeTrialTransmissionMenu, 0);
    ASSERT_EQ(game->mode, ModeTimeTrial);

    // The car waits for the start with the pedals at rest, then goes with
    // the throttle pressed, and the wheel moves it across the road.
    ASSERT_TRUE(until([this] { return game->raceStarted(); }));
    const Where start = driveFor(2.0f);
    EXPECT_EQ(start.distance, 0) << "the pedals at rest hold the car";
    axis(ThrottlePedal, axisMax);
    const Where rolling = driveFor(4.0f);
    EXPECT_GT(rolling.distance, start.distance + 1000) << "the throttle pedal moves the car";
    axis(Wheel, axisMin / 2);
    const Where left = driveFor(1.0f);
    EXPECT_LT(left.x, rolling.x) << "the wheel to the left steers left";
    axis(Wheel, axisMax / 2);
    const Where right = driveFor(1.0f); // not yet off the road
    EXPECT_GT(right.x, left.x) << "the wheel to the right steers right";
    axis(Wheel, 0);
    axis(ThrottlePedal, axisMin);
    axis(BrakePedal, axisMax);
    frames(0.2f);
    EXPECT_LT(game->raceInput->brake(), -50) << "the brake pedal pressed";
}

} // namespace

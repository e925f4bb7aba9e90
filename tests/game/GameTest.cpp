/*
 * Tests the game object. It checks how track, vehicle and language names are stored and cut. It
 * checks that a spoken prompt missing for the chosen language is loaded from the English folder as
 * speech, and that a sound missing everywhere is traced. It checks that frames do nothing before
 * initialization and advance the race clock after it. It checks that a time trial's haptic device
 * is closed once, as the last thing it receives, when the game is destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LevelFixture.h"
#include "StandInHapticDevice.h"
#include "TempFolder.h"
#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "base/ConfigFile.h"
#include "base/Tracer.h"
#include "game/Game.h"
#include "input/InputManager.h"
#include "input/Joystick.h"

namespace {

TEST(GameTest, ChoicesNeverOverrunTheirFields)
{
    TempFolder folder;
    Game game;
    EXPECT_STREQ(game.trackName, "quickstart");
    EXPECT_STREQ(game.vehicleName, "car1");
    // 300 characters is longer than the field holds, so only the first 255 are kept.
    const std::string longName(300, 'x');
    game.setTrack(longName.c_str());
    game.setVehicle(longName.c_str());
    EXPECT_EQ(std::string(game.trackName), longName.substr(0, 255));
    EXPECT_EQ(std::string(game.vehicleName), longName.substr(0, 255));
    game.setTrack("Tracks/mytrack.trk");
    EXPECT_STREQ(game.trackName, "Tracks/mytrack.trk");

    // A language code must leave room for its terminator; a longer one is
    // ignored, not cut.
    game.setLanguage(std::string(64, 'd').c_str());
    // The 64-character code was rejected, so the default "en" is still in place.
    EXPECT_STREQ(game.language, "en");
    game.setLanguage(std::string(63, 'd').c_str());
    EXPECT_EQ(std::string(game.language), std::string(63, 'd'));
}

TEST(GameTest, LanguageSoundFallsBackToEnglish)
{
    TempFolder folder;
    // Only the English copy of this prompt exists, so asking for it in German has to fall back to
    // Sounds/en.
    std::filesystem::create_directories("Sounds/en");
    std::filesystem::copy_file(std::string(DRIVANE_DATA_DIR) + "/Sounds/en/front1.ogg", "Sounds/en/front1.ogg");
    Game game;
    game.soundManager = std::make_unique<SoundManager>(nullptr, 1, 22050, 16);
    if (!game.soundManager->hasDevice()) {
        GTEST_SKIP() << "no sound device";
    }
    game.setLanguage("de");
    {
        // The file lives only in this block, and the tracer is disconnected before the block ends,
        // so the tracer never keeps a pointer to a destroyed file.
        ConfigFile trace("trace.txt", ConfigFile::ReadMode | ConfigFile::WriteMode | ConfigFile::CreateMode);
        raceTracer.setOutput(&trace);
        raceTracer.setEnabled(true);
        std::unique_ptr<Sound> english(game.loadLanguageSound("front1.ogg", false));
        EXPECT_NE(english, nullptr);
        EXPECT_GT(english ? english->length() : 0.0f, 0.1f);
        EXPECT_EQ(english ? english->getKind() : SoundKind::Effects, SoundKind::Speech)
            << "prompts follow the speech volume";
        EXPECT_EQ(game.loadLanguageSound("nothing.ogg", false), nullptr);
        raceTracer.setEnabled(false);
        raceTracer.setOutput(nullptr);
    }
    const std::string traced = readFile("trace.txt");
    // A successful fallback traces nothing about front1.ogg; only the sound missing in every
    // folder is reported.
    EXPECT_EQ(traced.find("front1.ogg"), std::string::npos) << traced;
    EXPECT_NE(traced.find("[race] (!) Game::loadLanguageSound : failed to load nothing.ogg\n"), std::string::npos)
        << traced;
}

TEST(GameTest, InitializeAndRunFrames)
{
    TempFolder folder;
    Game game;
    // Before initialize, run leaves the race clock at zero.
    game.run(); // before initialize: nothing
    EXPECT_EQ(game.raceClock, 0.0f);
    game.initialize(nullptr);
    EXPECT_TRUE(game.initialized);
    EXPECT_NE(game.soundManager, nullptr);
    EXPECT_NE(game.inputManager, nullptr);
    EXPECT_NE(game.raceInput, nullptr);
    EXPECT_EQ(game.mode, ModeMenu);
    for (int frame = 0; frame < 3; ++frame) {
        game.run();
    }
    // Each frame sleeps 10 ms, so three frames measure at least 20 ms.
    EXPECT_GE(game.raceClock, 0.02f);
    // A loose upper bound, so a slow machine does not fail the test.
    EXPECT_LT(game.raceClock, 5.0f);
    EXPECT_FALSE(game.raceStarted());
}

} // namespace

namespace {

class GameShutdownTest : public LevelFixture {};

TEST_F(GameShutdownTest, RaceGoesBeforeTheDevices)
{
    std::filesystem::create_directory_symlink(std::filesystem::path(DRIVANE_DATA_DIR) / "effects", "effects");
    auto log = std::make_shared<std::vector<std::string>>();
    {
        auto game = std::make_unique<QuickGame>();
        game->soundManager = SoundManager::createLoopback();
        game->inputManager = std::make_unique<InputManager>();
        game->inputManager->adoptJoystick(std::make_unique<Joystick>(nullptr, std::make_unique<StandInHapticDevice>(log)));
        game->raceInput = std::make_unique<RaceInput>(game->settings, game->inputManager.get());
        game->settings.forceFeedback = true;
        game->settings.useJoystick = true;
        game->setTrack("belgium");
        game->setMode(ModeTimeTrial);
        // 60 frames of 0.05 s is 3 s of game time, well past the 1.5 s start.
        for (int frame = 0; frame < 60; ++frame) {
            game->step(0.05f); // the car starts at 1.5 s and plays its start effect
        }
        ASSERT_NE(std::find(log->begin(), log->end(), "run"), log->end());
    }
    ASSERT_FALSE(log->empty());
    EXPECT_EQ(log->back(), "gone") << "nothing reaches the device after it was closed";
    // Exactly one "gone" means the device is closed once, not again by a second owner.
    EXPECT_EQ(std::count(log->begin(), log->end(), "gone"), 1);
}

} // namespace

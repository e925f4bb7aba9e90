#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "TempFolder.h"
#include "audio/SoundManager.h"
#include "game/Game.h"
#include "input/KeyCodes.h"
#include "input/RaceInput.h"

// A game whose blocking waits return at once and only count the time they
// would have taken.
class QuickGame : public Game {
public:
    void wait(int milliseconds) override { waited += milliseconds; }
    int waited = 0;
};

// A game in a folder of its own with the shipped prompts, sounds on an
// offline device (a sound that was played stays playing until rendered, so
// tests can see what was started), the keyboard as the race controls and no
// input devices: each frame reads the input state the test sets.
class LevelFixture : public ::testing::Test {
protected:
    LevelFixture()
    {
        std::filesystem::create_directory_symlink(std::filesystem::path(DRIVANE_DATA_DIR) / "Sounds", "Sounds");
        game.soundManager = SoundManager::createLoopback();
        game.raceInput = std::make_unique<RaceInput>(game.settings, nullptr);
        game.raceInput->initialize();
        game.raceInput->setUseJoystick(false);
    }

    void SetUp() override
    {
        if (!game.soundManager) {
            GTEST_SKIP() << "no offline sound device";
        }
    }

    // Runs frames of dt seconds until the given time has passed.
    void frames(float seconds, float dt = 0.05f)
    {
        const long count = std::lround(seconds / dt);
        for (long frame = 0; frame < count; ++frame) {
            game.step(dt);
        }
    }

    void press(uint8_t key, bool down = true)
    {
        game.inputState.keys[key] = down ? 0x80 : 0;
        game.raceInput->setState(game.inputState);
    }

    TempFolder folder;
    QuickGame game;
};

#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "base/ConfigFile.h"
#include "base/Tracer.h"
#include "game/Game.h"
#include "input/InputState.h"
#include "input/KeyCodes.h"
#include "input/RaceInput.h"
#include "menu/Menu.h"

namespace menutest {

inline InputState keys(std::initializer_list<int> codes)
{
    InputState state;
    for (int code : codes)
        state.keys[code] = 0x80;
    return state;
}

inline InputState returnKey()
{
    InputState state;
    state.buttons[0] = 1;
    state.keys[DIK_RETURN] = 0x80;
    return state;
}

inline InputState stick(int x, int y)
{
    InputState state;
    state.axes[0] = x;
    state.axes[1] = y;
    return state;
}

// A game in a fresh working folder with the shipped prompts, a loopback
// sound manager that renders as much sound as each frame lasts (so prompts
// end when they would for the player), the race trace in "trace.txt", and a
// menu that records what it starts playing.
class MenuFixture : public ::testing::Test {
protected:
    static constexpr float frameSeconds = 0.02f;

    void SetUp() override
    {
        std::filesystem::create_directory_symlink(std::string(DRIVANE_DATA_DIR) + "/Sounds", "Sounds");
        raceTracer.setOutput(&trace);
        raceTracer.setEnabled(true);
        game = std::make_unique<Game>();
        game->soundManager = SoundManager::createLoopback(44100);
        if (!game->soundManager)
            GTEST_SKIP() << "no loopback device";
        game->raceInput = std::make_unique<RaceInput>(game->settings, nullptr);
        game->raceInput->initialize();
    }

    void TearDown() override
    {
        menu.reset();
        game.reset();
        raceTracer.setEnabled(false);
        raceTracer.setOutput(nullptr);
    }

    // A menu as the controller makes one; first says whether it is the first
    // of the program run (the one with the logo).
    void startMenu(bool first = false)
    {
        Menu::setFirstMenuOfRun(first);
        menu = std::make_unique<Menu>(*game);
        menu->setSpeechLog(&spoken);
        menu->initialize();
    }

    void frame(const InputState& input = {})
    {
        if (game->soundManager) {
            std::vector<float> samples(size_t(frameSeconds * 44100) * 2);
            game->soundManager->render(samples.data(), int(samples.size() / 2));
        }
        game->inputState = input;
        menu->run(frameSeconds);
    }

    void frames(float seconds, const InputState& input = {})
    {
        for (float t = 0.0f; t < seconds; t += frameSeconds)
            frame(input);
    }

    // Runs idle frames until the navigation is unlocked (at most a minute).
    void untilNavigation()
    {
        for (int i = 0; i < 3000 && !menu->navigationEnabled(); ++i)
            frame();
        ASSERT_TRUE(menu->navigationEnabled());
    }

    // A menu on the main page with the introduction over.
    void startOnMainMenu()
    {
        startMenu();
        frames(10.0f);
        ASSERT_TRUE(menu->navigationEnabled());
        heard();
    }

    // One frame with the input between frames with nothing held (a move or
    // a select is armed by a frame without it).
    void press(const InputState& input)
    {
        frame();
        frame(input);
        frame();
    }

    void enter(MenuPage page)
    {
        menu->gotoPage(page);
        untilNavigation();
    }

    // Moves the cursor down to the entry and selects it.
    void choose(int index)
    {
        while (menu->itemIndex() != index)
            press(stick(0, -100));
        press(returnKey());
    }

    // What was started since the last call.
    // Runs frames until count more prompts have been spoken than heard()
    // returned last (at most two minutes of game time, however slow the voice),
    // then returns them all.
    std::vector<std::string> hear(size_t count, const InputState& input = {})
    {
        for (int i = 0; i < 6000 && spoken.size() < seen + count; ++i)
            frame(input);
        return heard();
    }

    std::vector<std::string> heard()
    {
        std::vector<std::string> fresh(spoken.begin() + std::min(seen, spoken.size()), spoken.end());
        seen = spoken.size();
        return fresh;
    }

    bool traced(const std::string& line) const
    {
        return readFile("trace.txt").find("[race] " + line + "\n") != std::string::npos;
    }

    TempFolder folder;
    ConfigFile trace{"trace.txt", ConfigFile::ReadMode | ConfigFile::WriteMode | ConfigFile::CreateMode};
    std::unique_ptr<Game> game;
    std::unique_ptr<Menu> menu;
    std::vector<std::string> spoken;
    size_t seen = 0;
};

// The subsequence test: each expected name appears in order.
inline bool inOrder(const std::vector<std::string>& heard, const std::vector<std::string>& expected)
{
    auto at = heard.begin();
    for (const std::string& name : expected) {
        at = std::find(at, heard.end(), name);
        if (at == heard.end())
            return false;
        ++at;
    }
    return true;
}

} // namespace menutest

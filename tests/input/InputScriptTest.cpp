/*
 * Checks the scripted keyboard: InputScript parses a text script of frame-numbered tap, down, up
 * and wait lines and replays it one frame per call, either through InputManager when the variable
 * InputManager::scriptVariable names the file, or straight into a Keyboard that folds keys into
 * axes and buttons. The tests cover identical replays, the parse rules with the line of the first
 * error, waits on a file beside the script and the fall-back to an unscripted keyboard.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "input/InputManager.h"
#include "input/InputScript.h"
#include "input/KeyCodes.h"
#include "input/Keyboard.h"

namespace {

// A '+' frame counts from the line before it: RETURN taps at 10 + 5 = 15, and UP, pressed at 20,
// is released at 20 + 3 = 23. Keys may be given as names in either case, DIK_ names, hex or
// decimal codes; the checks below treat 0xCB as the key that '30 up LEFT' releases and 57 as
// Space.
const char* const menuScript = "# wait for the menu, then choose the second entry\n"
                               "10 tap DOWN\n"
                               "+5 tap return      # relative to the tap before\n"
                               "20 down DIK_UP\n"
                               "20 down 0xCB\n"
                               "+3 up UP\n"
                               "23 tap 57\n"
                               "30 up LEFT\n";

// The key array of every frame from 0 to frames - 1.
std::vector<std::vector<uint8_t>> play(InputManager& manager, int frames)
{
    std::vector<std::vector<uint8_t>> states;
    for (int i = 0; i < frames; ++i) {
        // Each poll advances the script by one frame, so entry i of the result is frame i.
        manager.poll();
        InputState state = manager.state();
        states.emplace_back(state.keys, state.keys + 256);
    }
    return states;
}

} // namespace

TEST(InputScript, TheSameScriptGivesTheSameKeysFrameByFrame)
{
    const TempFolder folder(TempFolder::Beside);
    const std::string path = (folder.path / "script.txt").string();
    // The temporary stream is flushed and closed at the end of this statement, before any manager
    // opens the file.
    std::ofstream(path) << menuScript;
    ::setenv(InputManager::scriptVariable, path.c_str(), 1);
    std::vector<std::vector<uint8_t>> runs[2];
    for (auto& run : runs) {
        // A fresh manager for each run, so each replay starts again at frame 0.
        InputManager manager;
        ASSERT_EQ(manager.initialize(nullptr), 0);
        ASSERT_NE(manager.keyboard(), nullptr);
        EXPECT_TRUE(manager.keyboard()->scripted());
        run = play(manager, 40);
    }
    ::unsetenv(InputManager::scriptVariable);
    ASSERT_EQ(runs[0], runs[1]);

    // 0x80 is the value a held key takes in the key array.
    auto downIn = [&](int frame, uint8_t key) { return runs[0][frame][key] == 0x80; };
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        // A tap holds its key for exactly one frame; a down holds it up to, but not including, the
        // frame of its up.
        EXPECT_EQ(downIn(frame, DIK_DOWN), frame == 10);
        EXPECT_EQ(downIn(frame, DIK_RETURN), frame == 15);
        EXPECT_EQ(downIn(frame, DIK_UP), frame >= 20 && frame < 23);
        EXPECT_EQ(downIn(frame, DIK_LEFT), frame >= 20 && frame < 30);
        EXPECT_EQ(downIn(frame, DIK_SPACE), frame == 23);
    }
}

TEST(InputScript, ScriptedKeysFoldIntoAxesAndButtons)
{
    InputScript script;
    const char text[] = "0 down LEFT\n0 down RIGHT\n1 up LEFT\n2 tap RETURN\n2 tap RMENU\n";
    ASSERT_TRUE(script.parse(text, sizeof text - 1));
    // Each update below plays one frame: frame 0 holds LEFT and RIGHT, frame 1 RIGHT alone, frame
    // 2 taps RETURN and RMENU onto buttons 0 and 2, and by frame 3 the taps are released.
    Keyboard keyboard(std::make_unique<InputScript>(script));
    keyboard.update();
    EXPECT_EQ(keyboard.state().axes[0], -100); // left wins
    keyboard.update();
    EXPECT_EQ(keyboard.state().axes[0], 100);
    keyboard.update();
    EXPECT_EQ(keyboard.state().buttons[0], 1);
    EXPECT_EQ(keyboard.state().buttons[2], 1);
    keyboard.update();
    EXPECT_EQ(keyboard.state().buttons[0], 0);
}

TEST(InputScript, BadLinesRejectTheScript)
{
    struct Case {
        const char* text;
        bool good;
        int line;
    };
    // A success leaves errorLine() at 0. Frame 4294967294 is the last accepted; anything beyond
    // it, directly or by a '+' step, is rejected, as are frames earlier than the line before, key
    // codes outside 1..255 and wait names that start with a dot or contain a slash.
    const Case cases[] = {
        {"", true, 0},
        {"# only a comment\n\n   \n", true, 0},
        {"0 down RETURN\r\n1 up RETURN\r\n", true, 0},
        {"0 down\n", false, 1},
        {"0 down RETURN now\n", false, 1},
        {"x down RETURN\n", false, 1},
        {"-1 down RETURN\n", false, 1},
        {"0 push RETURN\n", false, 1},
        {"0 down NOSUCHKEY\n", false, 1},
        {"0 down 0\n", false, 1},
        {"0 down 256\n", false, 1},
        {"0 down 0x100\n", false, 1},
        {"5 down A\n4 up A\n", false, 2},
        {"4294967294 tap A\n", true, 0},
        {"4294967295 tap A\n", false, 1},
        {"4294967290 down A\n+10 up A\n", false, 2},
        {"99999999999 down A\n", false, 1},
        {"3 wait go-on_2.flag\n", true, 0},
        {"3 wait ../go\n", false, 1},
        {"3 wait a/go\n", false, 1},
        {"3 wait .go\n", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InputScript script;
        EXPECT_EQ(script.parse(c.text, std::strlen(c.text)), c.good) << script.error();
        EXPECT_EQ(script.errorLine(), c.line);
    }
}

TEST(InputScript, AWaitHoldsTheScriptUntilItsFileAppearsBesideIt)
{
    const TempFolder folder(TempFolder::Beside);
    const std::string path = (folder.path / "script.txt").string();
    // The wait at frame 2 blocks; '+3' counts from it, so RETURN taps at frame 5, and LEFT, held
    // since frame 0, is released at frame 6.
    std::ofstream(path) << "0 down LEFT\n2 wait go\n+3 tap RETURN\n+1 up LEFT\n";
    InputScript script;
    ASSERT_TRUE(script.load(path.c_str()));
    uint8_t keys[256] = {};
    for (int i = 0; i < 50; ++i) {
        script.nextFrame(keys);
    }
    EXPECT_EQ(script.frame(), 2u); // held, uncounted frames
    EXPECT_EQ(keys[DIK_LEFT], 0x80);
    EXPECT_EQ(keys[DIK_RETURN], 0);
    // Only the file's presence matters, so it is created empty.
    std::ofstream(folder.path / "go") << "";
    std::vector<int> returnDown;
    for (int i = 0; i < 8; ++i) {
        script.nextFrame(keys);
        if (keys[DIK_RETURN] == 0x80) {
            returnDown.push_back(i);
        }
    }
    // RETURN is down on exactly one of the eight calls, the fourth, and by the last call LEFT's
    // release has been played as well.
    EXPECT_EQ(returnDown, std::vector<int>{3});
    EXPECT_EQ(keys[DIK_LEFT], 0);
}

TEST(InputScript, AnUnreadableScriptFallsBackToTheKeyboard)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    ::setenv(InputManager::scriptVariable, "/nonexistent/drivane/script.txt", 1);
    {
        InputManager manager;
        // An unreadable script path is not an initialization error: the manager still returns 0
        // and gives a keyboard that is not scripted.
        EXPECT_EQ(manager.initialize(nullptr), 0);
        ASSERT_NE(manager.keyboard(), nullptr);
        EXPECT_FALSE(manager.keyboard()->scripted());
    }
    ::unsetenv(InputManager::scriptVariable);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

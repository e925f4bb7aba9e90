/*
 * Tests the menu's timing and speech against a real Game through MenuFixture. It covers the logo
 * and introduction, the cursor's stick thresholds and wrap, prompt interruption, back navigation,
 * option pages writing settings.bin, server-number speech, race choices reaching the game, and
 * exit. Each test steps the menu in fixed frames, then reads what was started through heard() or
 * hear(), or checks single prompts with isPlaying(). settings.bin is read as lines, with the laps
 * at index 29 and the server number at index 30 out of 33.
 */
#include "MenuFixture.h"

#include <cstdio>

namespace menutest {
namespace {

using MenuTest = MenuFixture;

// Splits on '\n' and drops any text after the last newline: "a\nb" gives {"a"}.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        result.push_back(text.substr(start, end - start));
    }
    return result;
}

TEST_F(MenuTest, FirstStartPlaysTheLogoThenTheIntroduction)
{
    startMenu(true);
    // The logo starts while the menu is being made, before any frame has run.
    EXPECT_EQ(heard(), std::vector<std::string>{"quorvid_logo.ogg"}) << "started as the menu is made";
    menu->playLogo();
    EXPECT_TRUE(heard().empty()) << "and played once";
    frames(0.5f);
    EXPECT_TRUE(heard().empty()) << "nothing else while the logo plays";

    // Return stops the logo; the introduction is queued in the next frame.
    frame(returnKey());
    EXPECT_TRUE(heard().empty());
    frame();
    // The clock at the frame that queued theme.ogg, used as the reference for the unlock time.
    const float queued = menu->clock();
    EXPECT_EQ(heard(), std::vector<std::string>{"theme.ogg"});

    float unlocked = -1.0f;
    while (menu->clock() < queued + 10.0f) {
        frame();
        if (unlocked < 0.0f && menu->navigationEnabled())
            unlocked = menu->clock();
    }
    // Navigation unlocks 7.5 s after the introduction is queued, allowing two frames (0.04 s)
    // either way.
    EXPECT_NEAR(unlocked - queued, 7.5f, 2 * frameSeconds);
    const std::vector<std::string> introduction = heard();
    EXPECT_TRUE(inOrder(introduction, {"usearrowkeys.ogg", "mainmenu.ogg", "quickstart.ogg"}));
    EXPECT_EQ(std::count(introduction.begin(), introduction.end(), "quickstart.ogg"), 1)
        << "said once, not twice at once";

    // Only the first menu of a run has the logo.
    menu->finalize();
    // startMenu() with no argument marks the menu as not the first, so playLogo() stays silent.
    startMenu();
    menu->playLogo();
    EXPECT_TRUE(heard().empty());
}

TEST_F(MenuTest, ReturnDuringTheIntroductionSkipsToTheMainMenuWithoutSelecting)
{
    startMenu();
    frames(2.5f);
    Sound* arrowKeys = menu->loadedPrompt("usearrowkeys.ogg");
    Sound* title = menu->loadedPrompt("mainmenu.ogg");
    Sound* first = menu->loadedPrompt("quickstart.ogg");
    ASSERT_TRUE(arrowKeys && title && first);
    // Two and a half seconds in, the arrow-keys prompt is still speaking, so the Return below has
    // something to cut.
    ASSERT_TRUE(arrowKeys->isPlaying());
    heard();

    frame(returnKey());
    EXPECT_FALSE(arrowKeys->isPlaying());
    EXPECT_TRUE(menu->navigationEnabled());
    EXPECT_TRUE(title->isPlaying());
    EXPECT_FALSE(first->isPlaying()) << "quickstart.ogg waits for mainmenu.ogg";

    // The held Return selects nothing; quickstart.ogg follows the title.
    frames(2.0f, returnKey());
    // A held Return is not a press, because a select needs a frame without it first.
    EXPECT_EQ(menu->page(), MainMenu);
    EXPECT_TRUE(inOrder(heard(), {"mainmenu.ogg", "quickstart.ogg"}));

    // Released and pressed again, it selects.
    frame();
    press(stick(0, -100));
    press(returnKey());
    EXPECT_EQ(menu->page(), TimeTrialTrackMenu);
}

TEST_F(MenuTest, CursorWrapsAndMovesOncePerPushPastFifty)
{
    startOnMainMenu();
    heard();
    // Up from entry 0 wraps to 6, the last of the seven main entries.
    press(stick(0, 100)); // up from the first entry
    EXPECT_EQ(menu->itemIndex(), 6);
    EXPECT_EQ(heard(), std::vector<std::string>{"exitgame.ogg"});
    press(stick(0, -100)); // down from the last
    EXPECT_EQ(menu->itemIndex(), 0);
    EXPECT_EQ(heard(), std::vector<std::string>{"quickstart.ogg"});

    // A push of exactly 50 on either axis does nothing and 51 moves: positive x and negative y
    // move down, negative x and positive y move up.
    struct Case {
        int x, y, move;
    } cases[] = {
        {50, 0, 0}, {-50, 0, 0}, {0, 50, 0}, {0, -50, 0}, {51, 0, 1}, {-51, 0, -1}, {0, 51, -1}, {0, -51, 1},
    };
    for (const Case& c : cases) {
        const int before = menu->itemIndex();
        // Held for 25 frames, a push still moves only once; (before + move + 7) % 7 wraps, so 0 -
        // 1 gives 6.
        frames(0.5f, stick(c.x, c.y)); // held: one move at most
        EXPECT_EQ(menu->itemIndex(), (before + c.move + 7) % 7) << c.x << "," << c.y;
        // The release arms the next case.
        frame();
    }
}

// Moving on stops the entry still speaking and its "current setting", as a
// screen reader does; with InterruptPrompts 0 every prompt is said to its end.
TEST_F(MenuTest, ANewEntryStopsThePromptStillSpeaking)
{
    for (const bool interrupt : {true, false}) {
        SCOPED_TRACE(interrupt ? "interrupting" : "classic");
        // Set before the menu is made, since startOnMainMenu() builds a new one each round.
        game->interruptMenuPrompts = interrupt;
        startOnMainMenu();
        Sound* timeTrial = menu->loadedPrompt("timetrial.ogg");
        Sound* singleRace = menu->loadedPrompt("singlerace.ogg");
        ASSERT_TRUE(timeTrial && singleRace);
        press(stick(0, -100));
        EXPECT_TRUE(timeTrial->isPlaying());
        press(stick(0, -100));
        EXPECT_TRUE(singleRace->isPlaying()) << "the new entry is said at once";
        // Without interruption, the previous entry keeps speaking over the new one.
        EXPECT_EQ(timeTrial->isPlaying(), !interrupt);

        // Chosen while it speaks: the next page's title is heard alone.
        press(returnKey());
        EXPECT_EQ(menu->page(), SingleRaceTrackMenu);
        // Selecting also stops the entry when interrupting; in classic mode it keeps speaking.
        EXPECT_EQ(singleRace->isPlaying(), !interrupt);

        // On the laps page "7" is followed by "current setting"; moving on
        // before that drops it.
        game->settings.nrOfLaps = 7;
        enter(LapsMenu);
        press(stick(0, -100));
        heard();
        press(stick(0, -100));
        // Two more moves: onto 7, whose current.ogg follows it, and straight off it before that is
        // said.
        press(stick(0, -100));
        frames(3.0f);
        const std::vector<std::string> said = heard();
        EXPECT_EQ(std::count(said.begin(), said.end(), "current.ogg"), interrupt ? 0 : 1)
            << ::testing::PrintToString(said);
        // The old menu is destroyed before the next round makes one, so two menus never exist
        // together.
        menu.reset();
    }
}

TEST_F(MenuTest, EscapeGoesBackExceptOnTheMainMenuAndF1SpeaksLeft)
{
    startOnMainMenu();
    // Escape held for a second on the main page leaves the menu there.
    frames(1.0f, keys({DIK_ESCAPE}));
    EXPECT_EQ(menu->page(), MainMenu);
    // F1 on any page: the speaker check, panned fully left.
    heard();
    // Only which prompt starts is checked, not its panning.
    frame(keys({DIK_F1}));
    EXPECT_EQ(heard(), std::vector<std::string>{"left.ogg"});

    enter(GameSettingsMenu);
    frame(keys({DIK_ESCAPE}));
    EXPECT_EQ(menu->page(), OptionsMenu);
    untilNavigation();
    // Backspace goes back as Escape does, here from the options to the main page.
    press(keys({DIK_BACK}));
    EXPECT_EQ(menu->page(), MainMenu);

    // Stop server and disconnect stand where back stands.
    for (MenuPage page : {ServerTrackMenu, ClientVehicleMenu}) {
        enter(page);
        frame(keys({DIK_ESCAPE}));
        EXPECT_EQ(menu->page(), MultiplayerMenu) << page;
    }
}

TEST_F(MenuTest, ChoosingFiveLapsStoresItAndSpeaksTheSettingsPageAgain)
{
    startOnMainMenu();
    enter(LapsMenu);
    // The entry of the present value says so.
    EXPECT_TRUE(inOrder(heard(), {"makeaselection.ogg", "3.ogg", "current.ogg"}));
    press(stick(0, -100));
    EXPECT_EQ(heard(), std::vector<std::string>{"5.ogg"});
    press(returnKey());
    EXPECT_EQ(game->settings.nrOfLaps, 5);
    // Index 29 of settings.bin holds the lap count.
    EXPECT_EQ(lines(readFile("settings.bin")).at(29), "5");
    EXPECT_EQ(menu->page(), GameSettingsMenu);
    untilNavigation();
    // Back on the game settings page, only its title and first entry are spoken.
    EXPECT_EQ(heard(), (std::vector<std::string>{"makeaselection.ogg", "copilot.ogg"}));

    enter(LapsMenu);
    heard();
    press(stick(0, -100));
    frames(1.0f);
    // Entry 5 now carries current.ogg, so the page reads the stored value.
    EXPECT_EQ(heard(), (std::vector<std::string>{"5.ogg", "current.ogg"}));
}

TEST_F(MenuTest, EveryOptionPageWritesItsSetting)
{
    startOnMainMenu();
    struct Case {
        MenuPage page;
        int index;
        MenuPage next;
        bool (*holds)(const Game&);
    } cases[] = {
        {DeviceMenu, 1, ControlsMenu,
         [](const Game& g) { return g.settings.useJoystick && g.raceInput->usingJoystick(); }},
        {ForceFeedbackMenu, 1, ControlsMenu, [](const Game& g) { return !g.settings.forceFeedback; }},
        {CopilotMenu, 1, GameSettingsMenu, [](const Game& g) { return g.settings.copilot == 1; }},
        {CurveAnnouncementMenu, 1, GameSettingsMenu, [](const Game& g) { return g.settings.curveAnnouncement == 1; }},
        {AutomaticInformationMenu, 1, GameSettingsMenu, [](const Game& g) { return !g.settings.automaticInformation; }},
        {DifficultyMenu, 2, GameSettingsMenu, [](const Game& g) { return g.settings.difficulty == 2; }},
        {GhostCarMenu, 1, GameSettingsMenu, [](const Game& g) { return !g.settings.ghostCar; }},
    };
    for (const Case& c : cases) {
        enter(c.page);
        // Removing the file first shows that the choice itself writes it, whole, with all 33
        // lines.
        std::remove("settings.bin");
        choose(c.index);
        EXPECT_TRUE(c.holds(*game)) << c.page;
        EXPECT_EQ(menu->page(), c.next) << c.page;
        EXPECT_EQ(lines(readFile("settings.bin")).size(), 33u) << c.page;
    }
}

TEST_F(MenuTest, RestoreDefaultsWritesThemAndReturnsToTheOptions)
{
    game->settings.nrOfLaps = 7;
    game->settings.copilot = 0;
    game->settings.serverNumber = 5;
    startOnMainMenu();
    enter(OptionsMenu);
    // Entry 2 of the options restores defaults; the server number is replaced by one of at least
    // 1000, so only a lower bound is checked.
    choose(2);
    EXPECT_EQ(game->settings.nrOfLaps, 3);
    EXPECT_EQ(game->settings.copilot, 2);
    EXPECT_GE(game->settings.serverNumber, 1000);
    const auto stored = lines(readFile("settings.bin"));
    ASSERT_EQ(stored.size(), 33u);
    EXPECT_EQ(stored[29], "3");
    EXPECT_EQ(stored[30], std::to_string(game->settings.serverNumber));
    EXPECT_EQ(menu->page(), OptionsMenu);
}

TEST_F(MenuTest, ServerEntriesSayFourDigits)
{
    startOnMainMenu();
    // The list comes straight from the given numbers, with no search.
    menu->gotoMultiplayerListServers({42, 123456});
    // Each number is said as server.ogg followed by four digits: 42 becomes 0, 0, 4, 2.
    EXPECT_EQ(hear(6),
              (std::vector<std::string>{"selectaserver.ogg", "server.ogg", "0.ogg", "0.ogg", "4.ogg", "2.ogg"}));
    press(stick(0, -100)); // only the last four digits of a larger number
    EXPECT_EQ(hear(5), (std::vector<std::string>{"server.ogg", "3.ogg", "4.ogg", "5.ogg", "6.ogg"}));
    // Two servers plus one further entry.
    EXPECT_EQ(menu->itemCount(), 3);
}

TEST_F(MenuTest, ChoicesOfARaceReachTheGame)
{
    startOnMainMenu();
    enter(SingleRaceTrackMenu);
    choose(5); // america
    EXPECT_STREQ(game->trackName, "america");
    EXPECT_EQ(menu->page(), SingleRaceVehicleMenu);
    untilNavigation();
    choose(4);
    EXPECT_STREQ(game->vehicleName, "cycle1");
    EXPECT_EQ(menu->page(), SingleRaceTransmissionMenu);
    untilNavigation();
    // Escape on the transmission page goes back only to the vehicle page.
    frame(keys({DIK_ESCAPE}));
    EXPECT_EQ(menu->page(), SingleRaceVehicleMenu);

    enter(AdventureMenu);
    choose(2);
    EXPECT_STREQ(game->trackName, "advCountry");
    EXPECT_EQ(menu->page(), AdventureVehicleMenu);
}

TEST_F(MenuTest, ExitEndsTheProgramWithCodeZeroAndAWholeTrace)
{
    // Forked where it stands, so that the trace file is the one read below.
    // Without a sound device no other thread runs when the test forks.
    GTEST_FLAG_SET(death_test_style, "fast");
    // frame() checks for a null sound manager and skips rendering.
    game->soundManager.reset();
    startOnMainMenu();
    // Entry 6 must end the child with code 0 and empty stderr; reaching the fprintf would write to
    // stderr and fail the ^$ match.
    EXPECT_EXIT(
        {
            choose(6);
            std::fprintf(stderr, "still running\n");
        },
        ::testing::ExitedWithCode(0), "^$");
    // The child wrote the trace before exiting, and the parent reads the same file here.
    EXPECT_TRUE(traced("Menu : exit game")) << readFile("trace.txt");
}

} // namespace
} // namespace menutest

/*
 * Drives Menu through every page without a Game. StandInContext supplies the prompts on a loopback
 * sound device, its own RaceSettings and the frame's input, while IdleNetwork stands in for the
 * network and counts only stop() calls. MenuPagesTest builds a menu that skips the logo, waits out
 * the introduction, and then steps it in 0.02 s frames, rendering the same span of audio each time
 * so prompts end on schedule. The single test checks every page against its MenuPageDefinition:
 * the title, each entry's prompt and action, wrap-around, and the page that Escape leads to.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "audio/SoundManager.h"
#include "menu/Menu.h"
#include "menu/MenuContext.h"
#include "menu/MenuNetwork.h"
#include "settings/RaceSettings.h"

namespace menutest {
namespace {

// A network that is never reached: it counts the games ended.
class IdleNetwork : public MenuNetwork {
public:
    void beginSearch() override {}
    std::vector<int> endSearch() override { return {}; }
    void beginJoinListed(int) override {}
    void beginJoinInternet() override {}
    void beginHost() override {}
    // Any join polled through joinState() reads as failed.
    JoinState joinState() const override { return JoinState::Failed; }
    void cancelJoin() override {}
    // The only call with an effect; the test reads the count to tell which Escapes ended a network
    // game.
    void stop() override { ++stops; }

    int stops = 0;
};

// The menu's surroundings without a game: the shipped prompts on a loopback
// device, settings of its own and this frame's input.
class StandInContext : public MenuContext {
public:
    void setMode(int mode) override { modes.push_back(mode); }
    void setTrack(const char* name) override { track = name; }
    void setVehicle(const char* name) override { vehicle = name; }
    void setAutomaticTransmission(bool automatic) override { automaticTransmission = automatic; }
    SoundManager* sounds() override { return manager.get(); }
    Sound* loadLanguageSound(const char* fileName, bool is3D) override
    {
        // The path is relative to the working directory, where SetUp links Sounds; with no device
        // nothing is loaded and null is returned.
        return manager ? manager->CreateOgg((std::string("Sounds/en/") + fileName).c_str(), is3D, 1) : nullptr;
    }
    RaceSettings& playerSettings() override { return settings; }
    // No RaceInput is given, so the pages run without a game's controls.
    RaceInput* controls() override { return nullptr; }
    const InputState& frameInput() const override { return input; }
    void resetFrameTimer() override {}
    MenuNetwork& network() override { return net; }

    // Null when no loopback device can be made; SetUp skips the test in that case.
    std::unique_ptr<SoundManager> manager = SoundManager::createLoopback(44100);
    RaceSettings settings;
    InputState input;
    IdleNetwork net;
    std::vector<int> modes;
    std::string track, vehicle;
    bool automaticTransmission = true;
};

class MenuPagesTest : public ::testing::Test {
protected:
    static constexpr float frameSeconds = 0.02f;

    void SetUp() override
    {
        std::filesystem::create_directory_symlink(std::string(DRIVANE_DATA_DIR) + "/Sounds", "Sounds");
        context = std::make_unique<StandInContext>();
        if (!context->manager)
            GTEST_SKIP() << "no loopback device";
        // This is not the first menu of the run, so no logo plays and only the introduction has to
        // end.
        Menu::setFirstMenuOfRun(false);
        menu = std::make_unique<Menu>(*context);
        menu->setSpeechLog(&spoken);
        menu->initialize();
        untilNavigation(); // the introduction
        heard();
    }

    void frame(const InputState& input = {})
    {
        // 0.02 s at 44100 Hz is 882 stereo frames, or 1764 floats; rendering them moves the
        // loopback device on by exactly one frame's time.
        std::vector<float> samples(size_t(frameSeconds * 44100) * 2);
        context->manager->render(samples.data(), int(samples.size() / 2));
        // The input is set before run() so the menu sees it in this frame.
        context->input = input;
        menu->run(frameSeconds);
    }

    void untilNavigation()
    {
        // 3000 frames of 0.02 s cap the wait at one minute.
        for (int i = 0; i < 3000 && !menu->navigationEnabled(); ++i)
            frame();
        ASSERT_TRUE(menu->navigationEnabled());
    }

    std::vector<std::string> heard()
    {
        // std::min keeps the start inside the vector should seen ever exceed its size.
        std::vector<std::string> fresh(spoken.begin() + std::min(seen, spoken.size()), spoken.end());
        seen = spoken.size();
        return fresh;
    }

    TempFolder folder;
    std::unique_ptr<StandInContext> context;
    std::unique_ptr<Menu> menu;
    std::vector<std::string> spoken;
    size_t seen = 0;
};

// Every page: its title and then its first entry are heard; walking down
// speaks each entry in turn, with the action the page table gives it, and
// comes back round to the first; Escape leads to the page above (the network
// pages' last entries end the network game on their way there).
TEST_F(MenuPagesTest, EveryPageSpeaksItsEntriesAndEscapesToItsParent)
{
    struct Case {
        MenuPage page;
        const char* title;
        MenuPage parent; // after Escape; the page itself where Escape does nothing
    } cases[] = {
        {MainMenu, "mainmenu.ogg", MainMenu},
        {TimeTrialTrackMenu, "selectatrack.ogg", MainMenu},
        {TimeTrialVehicleMenu, "selectavehicle.ogg", TimeTrialTrackMenu},
        {TimeTrialTransmissionMenu, "makeaselection.ogg", TimeTrialVehicleMenu},
        {SingleRaceTrackMenu, "selectatrack.ogg", MainMenu},
        {SingleRaceVehicleMenu, "selectavehicle.ogg", SingleRaceTrackMenu},
        {SingleRaceTransmissionMenu, "makeaselection.ogg", SingleRaceVehicleMenu},
        {AdventureMenu, "selectadventure.ogg", MainMenu},
        {AdventureVehicleMenu, "selectavehicle.ogg", AdventureMenu},
        {AdventureTransmissionMenu, "makeaselection.ogg", AdventureVehicleMenu},
        {MultiplayerMenu, "makeaselection.ogg", MainMenu},
        {ServerListMenu, "selectaserver.ogg", MultiplayerMenu},
        {ServerTrackMenu, "selectatrack.ogg", MultiplayerMenu},
        {ServerVehicleMenu, "selectavehicle.ogg", ServerTrackMenu},
        {ServerTransmissionMenu, "makeaselection.ogg", ServerVehicleMenu},
        {ClientVehicleMenu, "selectavehicle.ogg", MultiplayerMenu},
        {ClientTransmissionMenu, "makeaselection.ogg", ClientVehicleMenu},
        {OptionsMenu, "makeaselection.ogg", MainMenu},
        {ControlsMenu, "makeaselection.ogg", OptionsMenu},
        {DeviceMenu, "makeaselection.ogg", ControlsMenu},
        {ForceFeedbackMenu, "makeaselection.ogg", ControlsMenu},
        {GameSettingsMenu, "makeaselection.ogg", OptionsMenu},
        {CopilotMenu, "makeaselection.ogg", GameSettingsMenu},
        {CurveAnnouncementMenu, "makeaselection.ogg", GameSettingsMenu},
        {AutomaticInformationMenu, "makeaselection.ogg", GameSettingsMenu},
        {LapsMenu, "makeaselection.ogg", GameSettingsMenu},
        {DifficultyMenu, "makeaselection.ogg", GameSettingsMenu},
        {GhostCarMenu, "makeaselection.ogg", GameSettingsMenu},
    };
    // The table must name every page, so a page added without a case fails here.
    ASSERT_EQ(std::size(cases), size_t(MenuPageCount));

    for (const Case& c : cases) {
        SCOPED_TRACE(menuPageDefinition(c.page).name);
        const MenuPageDefinition& definition = menuPageDefinition(c.page);
        menu->gotoPage(c.page);
        untilNavigation();
        const std::vector<std::string> entering = heard();
        ASSERT_FALSE(entering.empty());
        EXPECT_EQ(entering.front(), c.title);
        // The title comes first and the first entry's prompt follows, possibly with other prompts
        // in between.
        EXPECT_TRUE(inOrder(entering, {c.title, definition.entries[0].prompt}));

        const std::vector<MenuItem>& items = menu->items(c.page);
        ASSERT_EQ(items.size(), size_t(definition.entryCount));
        // i runs one past the last index, so the final step lands on 0 and proves the wrap: with 7
        // entries, i = 7 gives 7 % 7 = 0.
        for (int i = 1; i <= definition.entryCount; ++i) {
            frame(); // a move is armed by a frame without it
            // A y of -100 moves the cursor down one entry.
            frame(stick(0, -100));
            const int at = i % definition.entryCount;
            EXPECT_EQ(menu->itemIndex(), at);
            EXPECT_EQ(items[size_t(at)].action, definition.entries[at].action) << at;
            const std::vector<std::string> said = heard();
            ASSERT_FALSE(said.empty()) << at;
            EXPECT_EQ(said.front(), definition.entries[at].prompt) << at;
        }

        // Only an Escape that leads to MultiplayerMenu may call stop(); Escape on MainMenu stays
        // on the page and calls nothing.
        const int stopsBefore = context->net.stops;
        frame();
        frame(keys({DIK_ESCAPE}));
        EXPECT_EQ(menu->page(), c.parent);
        const bool leftTheNetworkGame = c.parent == MultiplayerMenu;
        EXPECT_EQ(context->net.stops > stopsBefore, leftTheNetworkGame);
        untilNavigation(); // the parent's title and first entry
        // The parent's prompts are discarded so the next page starts from an empty list.
        heard();
    }
    // Visiting and leaving every page, without choosing any entry, never called setMode().
    EXPECT_TRUE(context->modes.empty()) << "no page switched the game's mode";
}

} // namespace
} // namespace menutest

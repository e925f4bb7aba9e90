#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "LevelFixture.h"
#include "menu/Menu.h"
#include "net/LevelMultiplayer.h"
#include "net/NetTestSupport.h"
#include "net/RaceClient.h"
#include "net/RaceServer.h"
#include "race/Car.h"

namespace {

TEST(MultiplayerGridTest, PlacesByPlayerNumber)
{
    EXPECT_EQ(LevelMultiplayer::gridX(3), 3000);
    EXPECT_EQ(LevelMultiplayer::gridDistance(3), 8000);
    EXPECT_EQ(LevelMultiplayer::gridX(4), -3000);
    EXPECT_EQ(LevelMultiplayer::gridDistance(4), 6000);
    EXPECT_EQ(LevelMultiplayer::gridDistance(0), 14000);
    EXPECT_EQ(LevelMultiplayer::gridDistance(7), 0);
}

// A host racing alone on loopback, on a port of the test's own: the lobby
// waits for the track, the race starts when the host presses Return after
// 5 s, and Escape returns to the host's track page.
class MultiplayerTest : public LevelFixture {
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        game.raceServer = std::make_unique<RaceServer>();
        game.raceClient = std::make_unique<RaceClient>();
        const int port = freeUdpPort();
        game.raceServer->port = port;
        game.raceClient->port = port;
    }

    // Frames of 50 ms until the condition holds; the network needs real
    // time, so the deadline is on the clock.
    template <typename Condition> bool until(Condition condition, double seconds = 20.0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition() && std::chrono::steady_clock::now() < deadline) {
            game.step(0.05f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // let the network threads run
        }
        return condition();
    }
};

TEST_F(MultiplayerTest, HostRacesAlone)
{
    game.settings.nrOfLaps = 3;
    game.startServer();
    game.startClient();
    ASSERT_EQ(game.joinSessionAt("127.0.0.1"), 0);
    game.setTrack("belgium");
    game.setMode(ModeMultiplayerLobby);
    ASSERT_TRUE(until([&] { return game.mode == ModeMultiplayerRace; })) << "the track choice reaches the host";
    LevelMultiplayer& level = *game.multiplayerRace;
    EXPECT_EQ(level.numberOfLaps, 3u);
    EXPECT_EQ(level.car->x, LevelMultiplayer::gridX(0));
    EXPECT_EQ(level.car->distance, LevelMultiplayer::gridDistance(0));

    // Return before 5 s of race time starts nothing.
    game.inputState.buttons[0] = 1;
    game.step(0.05f);
    EXPECT_FALSE(level.startSent);
    game.inputState.buttons[0] = 0;
    frames(5.0f);
    game.inputState.buttons[0] = 1;
    game.step(0.05f);
    game.inputState.buttons[0] = 0;
    EXPECT_TRUE(level.startSent);
    ASSERT_TRUE(until([&] { return level.raceStarted; })) << "the countdown after the server's start";
    EXPECT_TRUE(game.raceServer->isRaceRunning());

    press(DIK_ESCAPE);
    game.step(0.05f);
    press(DIK_ESCAPE, false);
    ASSERT_EQ(game.mode, ModeMenu);
    EXPECT_EQ(game.menu->page(), ServerTrackMenu) << "the host returns to its track choice";
    EXPECT_FALSE(game.raceServer->isRaceRunning()) << "the host leaving ends the race";
    game.stopClient();
    game.stopServer();
}

} // namespace

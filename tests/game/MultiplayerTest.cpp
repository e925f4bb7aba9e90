#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "LevelFixture.h"
#include "menu/Menu.h"
#include "net/LevelMultiplayer.h"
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
        game.raceServer = std::make_unique<RaceServer>(&game);
        game.raceClient = std::make_unique<RaceClient>(&game);
        game.raceServer->port = testPort;
        game.raceClient->port = testPort;
    }

    // Frames until the condition holds, at most the given seconds of frames.
    template <typename Condition> bool until(Condition condition, float seconds)
    {
        for (float t = 0.0f; t < seconds && !condition(); t += 0.05f) {
            game.step(0.05f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // let the network threads run
        }
        return condition();
    }

    static constexpr int testPort = 26873;
};

TEST_F(MultiplayerTest, HostRacesAlone)
{
    game.settings.nrOfLaps = 3;
    game.startServer();
    game.startClient();
    ASSERT_EQ(game.joinSessionAt("127.0.0.1"), 0);
    game.setTrack("belgium");
    game.setMode(ModeMultiplayerLobby);
    ASSERT_TRUE(until([&] { return game.mode == ModeMultiplayerRace; }, 5.0f)) << "the track choice reaches the host";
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
    ASSERT_TRUE(until([&] { return level.raceStarted; }, 10.0f)) << "the countdown after the server's start";

    press(DIK_ESCAPE);
    game.step(0.05f);
    press(DIK_ESCAPE, false);
    ASSERT_EQ(game.mode, ModeMenu);
    EXPECT_EQ(game.menu->page(), ServerTrackMenu) << "the host returns to its track choice";
    game.stopClient();
    game.stopServer();
}

} // namespace

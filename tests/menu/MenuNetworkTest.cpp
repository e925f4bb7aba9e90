#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "net/NetTestSupport.h"
#include "net/RaceClient.h"
#include "net/RaceServer.h"

namespace {

using namespace menutest;

// The menu's network games on loopback, on a port of the test's own.
class MenuNetworkTest : public MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        game->raceServer = std::make_unique<RaceServer>();
        game->raceClient = std::make_unique<RaceClient>();
        const int port = freeUdpPort();
        game->raceServer->port = port;
        game->raceClient->port = port;
    }
};

TEST_F(MenuNetworkTest, HostingAndStoppingTheServer)
{
    startOnMainMenu();
    enter(MultiplayerMenu);
    choose(2); // host a game
    EXPECT_EQ(menu->page(), ServerTrackMenu);
    EXPECT_TRUE(game->hosting);
    untilNavigation();
    press(keys({DIK_ESCAPE})); // the last entry: stop the server
    EXPECT_EQ(menu->page(), MultiplayerMenu);
    EXPECT_FALSE(game->hosting);
}

TEST_F(MenuNetworkTest, InternetJoinWithoutAServerReturnsToTheMultiplayerPage)
{
    // Nothing listens on this loopback address; the join gives up within seconds.
    writeFile("internet.txt", "server=127.0.0.3\n");
    startOnMainMenu();
    enter(MultiplayerMenu);
    choose(1); // join the internet game
    EXPECT_EQ(menu->page(), MultiplayerMenu);
    EXPECT_TRUE(traced("Game::joinSessionAt 127.0.0.3"));
}

} // namespace

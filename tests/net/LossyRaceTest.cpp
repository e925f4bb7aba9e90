#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "TempFolder.h"
#include "game/Game.h"
#include "net/RaceClient.h"
#include "net/RaceServer.h"

namespace {

// Eight players race through a link that loses a fifth of the datagrams and
// delays the rest by up to 100 ms each way, driven the way the race levels
// drive the server and the clients: packets paced by frame time, the finish
// told in the protocol's order.
TEST(LossyRaceTest, EightPlayersRaceThroughALossyLinkAndAllHearTheSameResults)
{
    TempFolder folder;
    Game game;
    RaceServer server;
    server.port = freeUdpPort();
    server.initialize();
    UdpRelay relay(server.port, 0.2, 100, 7);

    constexpr int playerCount = 8;
    std::vector<std::unique_ptr<RaceClient>> clients;
    for (int i = 0; i < playerCount; ++i) {
        auto client = std::make_unique<RaceClient>();
        client->port = relay.port;
        client->initialize();
        // A join that fails on a bad link is tried again, as a player would.
        bool joined = false;
        for (int attempt = 0; attempt < 4 && !joined; ++attempt) {
            joined = client->joinSessionAt("127.0.0.1") == 0;
        }
        ASSERT_TRUE(joined) << i;
        clients.push_back(std::move(client));
    }

    // One frame of the host and of every player: the server's tick, and a
    // car update from every player still racing every 0.08 s.
    const float dt = 0.02f;
    float sendTime = 0.0f;
    std::vector<int> y(playerCount, 0);
    std::vector<bool> racing(playerCount, false);
    auto frame = [&] {
        server.update(dt);
        sendTime += dt;
        if (sendTime > 0.08f) {
            sendTime = 0.0f;
            for (int i = 0; i < playerCount; ++i) {
                if (racing[i]) {
                    clients[i]->sendCarUpdate(i % 6, (i % 2) ? 3000 : -3000, y[i], 10000, true, false, false, false);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    auto runUntil = [&](const std::function<bool()>& condition, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            frame();
        }
        return true;
    };
    auto serverSeesAll = [&](int32_t state) {
        return [&, state] {
            for (auto& client : clients) {
                PlayerRecord record;
                if (!server.record(uint32_t(client->connectionId()), record) || record.state != state) {
                    return false;
                }
            }
            return true;
        };
    };

    auto describe = [&] {
        std::string text = "records " + std::to_string(server.recordCount()) + ";";
        for (auto& client : clients) {
            text += " number " + std::to_string(client->hasPlayerNumber() ? client->playerNumber() : -1) +
                    (client->sessionLost() ? " lost;" : ";");
        }
        return text;
    };
    ASSERT_TRUE(runUntil(
        [&] { return std::all_of(clients.begin(), clients.end(), [](auto& c) { return c->hasPlayerNumber(); }); },
        60.0))
        << describe();
    // The lobby: the host repeats its choice until everybody has it.
    float lobbyTime = 0.0f;
    ASSERT_TRUE(runUntil(
        [&] {
            lobbyTime += dt;
            if (lobbyTime > 0.1f) {
                lobbyTime = 0.0f;
                server.sendTrackInfo("italy", 1);
            }
            return std::all_of(clients.begin(), clients.end(), [](auto& c) { return c->trackInfoReceived(); });
        },
        60.0));

    // Entering the level, on the grid by number.
    for (int i = 0; i < playerCount; ++i) {
        RaceClient& client = *clients[i];
        EXPECT_EQ(client.trackName(), "italy");
        y[i] = (7 - client.playerNumber()) * 2000;
        client.setState(PlayerIdle);
        client.sendCarUpdate(i % 6, (i % 2) ? 3000 : -3000, y[i], 0, false, false, false, true);
        client.setState(PlayerOnGrid);
        client.playerStarted();
    }
    ASSERT_TRUE(runUntil(serverSeesAll(PlayerOnGrid), 60.0));

    server.startRace();
    std::vector<bool> started(playerCount, false);
    ASSERT_TRUE(runUntil(
        [&] {
            for (int i = 0; i < playerCount; ++i) {
                if (!started[i] && clients[i]->takeRaceStart()) {
                    started[i] = true;
                    clients[i]->setState(PlayerRacing);
                    racing[i] = true;
                }
            }
            return std::count(started.begin(), started.end(), true) == playerCount;
        },
        60.0));
    ASSERT_TRUE(runUntil(serverSeesAll(PlayerRacing), 60.0));

    // They cross the line in the order 5, 2, 7, 0, 3, 6, 1, 4 (client
    // indexes), each once the server has taken the finish before it, so the
    // expected order does not depend on the delays.
    const int finishOrder[playerCount] = {5, 2, 7, 0, 3, 6, 1, 4};
    std::vector<int32_t> expected;
    for (int next = 0; next < playerCount; ++next) {
        const int i = finishOrder[next];
        ASSERT_TRUE(runUntil(
            [&] {
                y[i] += 400;
                return server.finishedCount() == unsigned(next);
            },
            60.0));
        RaceClient& client = *clients[i];
        racing[i] = false;
        client.setState(PlayerIdle);
        client.sendCarUpdate(i % 6, (i % 2) ? 3000 : -3000, y[i], 0, false, false, false, true);
        client.playerFinished();
        expected.push_back(client.playerNumber());
    }

    ASSERT_TRUE(runUntil(
        [&] { return std::all_of(clients.begin(), clients.end(), [](auto& c) { return c->results().count == 8; }); },
        60.0))
        << describe();
    for (auto& client : clients) {
        const RaceResults results = client->results();
        EXPECT_EQ(std::vector<int32_t>(results.players, results.players + 8), expected);
        EXPECT_FALSE(client->sessionLost());
    }
    EXPECT_FALSE(server.isRaceRunning());
}

} // namespace

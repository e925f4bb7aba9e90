#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "NetTestSupport.h"
#include "game/LevelFixture.h"
#include "input/TraceCapture.h"
#include "menu/Menu.h"
#include "net/Client.h"
#include "net/LevelMultiplayer.h"
#include "net/RaceClient.h"
#include "net/RaceServer.h"
#include "race/Car.h"
#include "race/Track.h"

namespace {

// Another player, speaking the protocol by hand.
struct Guest {
    explicit Guest(int port)
    {
        client.applicationGuid = applicationGuid();
        client.listener = &inbox;
        client.initialize();
        EXPECT_EQ(client.joinSessionAt(port, "127.0.0.1"), 0);
        EXPECT_TRUE(waitUntil([&] { return inbox.has(PlayerNumber); }));
        const auto packet = inbox.ofType(PlayerNumber)[0];
        PlayerIdPacket assigned;
        readPlayerId(packet.data(), packet.size(), assigned);
        id = assigned.connectionId;
        number = assigned.playerNumber;
    }
    void send(const PacketBytes& packet) { client.sendPacket(packet.bytes, unsigned(packet.size), true, 0); }
    void setState(int32_t state) { send(writeStateChange({id, number, state})); }
    void moveTo(int x, int y, bool engine)
    {
        send(writeRecord(CarUpdate, PlayerRecord{id, number, 2, x, y, 5000, 0, uint8_t(engine ? 1 : 0), 0, 0}));
    }

    RecordingClientListener inbox;
    Client client;
    int32_t id = -1;
    int32_t number = -1;
};

// The game of the player under test, with its race server and client on a
// port of the test's own.
class LevelMultiplayerTest : public LevelFixture {
protected:
    LevelMultiplayerTest()
    {
        port = freeUdpPort();
        game.raceServer = std::make_unique<RaceServer>();
        game.raceClient = std::make_unique<RaceClient>();
        game.raceServer->port = port;
        game.raceClient->port = port;
    }

    void TearDown() override
    {
        // The network threads end before the trace capture does.
        game.setMode(ModeMenu);
        game.stopClient();
        game.stopServer();
    }

    // Frames of 50 ms, with a little real time for the network threads,
    // until the condition holds; the network needs real time, so the
    // deadline is on the clock.
    bool stepUntil(const std::function<bool()>& condition, double seconds = 30.0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            game.step(0.05f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Game time passing: frames of 50 ms.
    void netFrames(float seconds)
    {
        for (float passed = 0.0f; passed < seconds; passed += 0.05f) {
            game.step(0.05f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Hosting as the menu does it, then the lobby until the race begins.
    void host(const char* track)
    {
        game.startServer();
        game.startClient();
        ASSERT_EQ(game.joinSessionAt("127.0.0.1"), 0);
        game.setTrack(track);
        game.setMode(ModeMultiplayerLobby);
        ASSERT_TRUE(stepUntil([&] { return game.mode == ModeMultiplayerRace; }));
        ASSERT_NE(game.multiplayerRace, nullptr);
    }

    void pressButton(bool down) { game.inputState.buttons[0] = down ? 1 : 0; }

    TraceCapture trace;
    int port = 0;
};

TEST_F(LevelMultiplayerTest, TheHostStartsTheRaceAndEveryoneHearsTheResults)
{
    game.settings.nrOfLaps = 1;
    host("england");
    LevelMultiplayer& level = *game.multiplayerRace;
    EXPECT_EQ(level.car->x, -3000);
    EXPECT_EQ(level.car->distance, 14000);
    EXPECT_EQ(trace.count("[race] LevelMultiplayer : waiting for players\n"), 1);

    // The start button counts only after 5 s of the level.
    pressButton(true);
    game.step(0.05f);
    EXPECT_LT(level.raceTime, 5.0f);
    EXPECT_FALSE(level.startSent);
    pressButton(false);

    Guest guest(port);
    ASSERT_EQ(guest.number, 1);
    ASSERT_TRUE(stepUntil([&] { return guest.inbox.has(TrackSelected); }));
    guest.setState(PlayerOnGrid);
    guest.moveTo(3000, 12000, true);
    ASSERT_TRUE(stepUntil([&] { return level.networkPlayers[1].isActive() && level.networkPlayers[1].engineOn(); }));
    EXPECT_EQ(trace.count("[race] LevelMultiplayer : player 2 has joined the game!\n"), 1);
    EXPECT_TRUE(level.networkPlayers[1].engineOn());
    EXPECT_FALSE(guest.inbox.has(StartRace));

    // Once, however long it is held.
    pressButton(true);
    ASSERT_TRUE(stepUntil([&] { return level.startSent; }));
    EXPECT_GT(level.raceTime, 5.0f);
    // The countdown runs from the frame that takes the start: the race time
    // spent before the start comes back over the network does not count.
    float started =
        trace.count("[race] RaceClient::takeRaceStart : the race starts\n") == 1 ? level.raceTime - 0.05f : -1.0f;
    ASSERT_TRUE(stepUntil([&] {
        if (started < 0.0f && trace.count("[race] RaceClient::takeRaceStart : the race starts\n") == 1) {
            started = level.raceTime - 0.05f; // taken in the frame just run
        }
        return level.raceStarted;
    }));
    ASSERT_TRUE(stepUntil([&] { return guest.inbox.has(StartRace); }));
    pressButton(false);
    EXPECT_NEAR(level.raceTime - started, 6.8f, 0.4f);
    EXPECT_EQ(guest.inbox.ofType(StartRace).size(), 1u);
    EXPECT_TRUE(game.raceStarted());

    // The guest finishes first: still heard in the positions, but silent.
    guest.setState(PlayerRacing);
    netFrames(0.3f);
    guest.setState(PlayerIdle);
    guest.send(writePlayerId(PlayerFinished, {guest.id, guest.number}));
    ASSERT_TRUE(stepUntil([&] { return !level.networkPlayers[1].engineOn(); }));
    EXPECT_TRUE(level.networkPlayers[1].isActive());

    // The host crosses the line: the race is over for both.
    level.car->distance = level.track->lapLength;
    ASSERT_TRUE(stepUntil([&] { return !guest.inbox.ofType(StopRace).empty(); }));
    EXPECT_EQ(trace.count("[race] LevelMultiplayer::handleFinish\n"), 1);
    StopRacePacket stop;
    const auto stopBytes = guest.inbox.ofType(StopRace)[0];
    ASSERT_TRUE(readStopRace(stopBytes.data(), stopBytes.size(), stop));
    EXPECT_EQ(stop.resultCount, 2u);
    EXPECT_EQ(stop.results[0], 1);
    EXPECT_EQ(stop.results[1], 0);

    // The results are read from 4 s after they came; then the host is back
    // at its track choice.
    ASSERT_TRUE(stepUntil([&] { return game.mode == ModeMenu; }));
    EXPECT_EQ(trace.count("[race] LevelMultiplayer::updateResults : race is finished, reading results...\n"), 1);
    ASSERT_NE(game.menu, nullptr);
    EXPECT_EQ(game.menu->page(), ServerTrackMenu);
    EXPECT_EQ(game.multiplayerRace, nullptr);
}

TEST_F(LevelMultiplayerTest, AGuestLosingItsServerGoesBackToTheMultiplayerMenu)
{
    // Somebody else hosts.
    RaceServer remote;
    remote.port = port;
    remote.initialize();
    game.startClient();
    ASSERT_EQ(game.joinSessionAt("127.0.0.1"), 0);
    game.setMode(ModeMultiplayerLobby);
    ASSERT_TRUE(stepUntil([&] {
        remote.sendTrackInfo("advCoast", 2); // as a host's lobby does, every frame
        return game.mode == ModeMultiplayerRace;
    }));
    EXPECT_STREQ(game.trackName, "advCoast");
    EXPECT_EQ(game.multiplayerRace->numberOfLaps, 1u); // an adventure is one lap
    netFrames(0.5f);

    remote.finalize();
    ASSERT_TRUE(stepUntil([&] { return game.mode == ModeMenu; }));
    EXPECT_EQ(trace.count("[race] Multiplayer::run : Server lost!\n"), 1);
    ASSERT_NE(game.menu, nullptr);
    EXPECT_EQ(game.menu->page(), MultiplayerMenu);

    // Waiting in the lobby for the next race, the guest is told as well.
    remote.initialize();
    game.startClient();
    ASSERT_EQ(game.joinSessionAt("127.0.0.1"), 0);
    game.setMode(ModeMultiplayerLobby);
    netFrames(0.3f);
    remote.finalize();
    ASSERT_TRUE(stepUntil([&] { return game.mode == ModeMenu; }));
    EXPECT_EQ(trace.count("[race] Game::runLobby : Server lost!\n"), 1);
    EXPECT_EQ(game.menu->page(), MultiplayerMenu);
}

TEST_F(LevelMultiplayerTest, EscapeLeavesTheLobbyAndTheRace)
{
    RaceServer remote;
    remote.port = port;
    remote.initialize();
    game.startClient();
    ASSERT_EQ(game.joinSessionAt("127.0.0.1"), 0);
    game.setMode(ModeMultiplayerLobby);
    netFrames(0.3f);
    press(DIK_ESCAPE);
    game.step(0.05f);
    press(DIK_ESCAPE, false);
    EXPECT_EQ(game.mode, ModeMenu);
    EXPECT_EQ(game.menu->page(), MultiplayerMenu);

    // Joined again, in the race: Escape returns to the vehicle choice and
    // the connection stays.
    game.startClient();
    ASSERT_EQ(game.joinSessionAt("127.0.0.1"), 0);
    game.setMode(ModeMultiplayerLobby);
    ASSERT_TRUE(stepUntil([&] {
        remote.sendTrackInfo("spain", 3);
        return game.mode == ModeMultiplayerRace;
    }));
    press(DIK_ESCAPE);
    game.step(0.05f);
    press(DIK_ESCAPE, false);
    EXPECT_EQ(game.mode, ModeMenu);
    EXPECT_EQ(game.menu->page(), ClientVehicleMenu);
    EXPECT_TRUE(game.raceClient->hasPlayerNumber());
}

// A guest who leaves mid-race by Escape is heard leaving, its car goes
// silent, and the host who then finishes hears the results.
TEST_F(LevelMultiplayerTest, AGuestLeavingMidRaceLeavesARaceThatEnds)
{
    game.settings.nrOfLaps = 1;
    host("england");
    LevelMultiplayer& level = *game.multiplayerRace;
    Guest guest(port);
    ASSERT_TRUE(stepUntil([&] { return guest.inbox.has(TrackSelected); }));
    guest.setState(PlayerOnGrid);
    guest.moveTo(3000, 12000, true);
    ASSERT_TRUE(stepUntil([&] { return level.networkPlayers[1].isActive(); }));
    netFrames(5.1f);
    pressButton(true);
    ASSERT_TRUE(stepUntil([&] { return level.startSent; }));
    pressButton(false);
    ASSERT_TRUE(stepUntil([&] { return guest.inbox.has(StartRace); }));
    guest.setState(PlayerRacing);

    guest.setState(PlayerConnected); // what its race level says when it closes
    ASSERT_TRUE(stepUntil([&] { return !level.networkPlayers[1].isActive(); }));
    EXPECT_EQ(trace.count("[race] LevelMultiplayer : Player 1 has left the game!\n"), 1);
    EXPECT_TRUE(game.raceServer->isRaceRunning());
    ASSERT_TRUE(stepUntil([&] { return level.raceStarted; }));
    level.car->distance = level.track->lapLength * 2;
    ASSERT_TRUE(stepUntil([&] { return game.mode == ModeMenu; }));
    EXPECT_EQ(trace.count("[race] LevelMultiplayer::updateResults : place 1, player 1\n"), 1);
    EXPECT_TRUE(guest.inbox.has(StopRace)); // everybody is told, in the menus too
}

// As a guest: results of a race this player was not in do not end its next
// race; the host leaving the race ends it with the results so far.
TEST_F(LevelMultiplayerTest, AGuestIsEndedOnlyByTheRaceItIsIn)
{
    RaceServer remote;
    remote.port = port;
    remote.initialize();
    game.startClient();
    ASSERT_EQ(game.joinSessionAt("127.0.0.1"), 0);
    Guest other(port);
    remote.chooseTrack("spain", 1);
    other.setState(PlayerOnGrid);
    ASSERT_TRUE(waitUntil([&] { return remote.startRace(); }));
    other.setState(PlayerRacing);
    other.setState(PlayerIdle);
    other.send(writePlayerId(PlayerFinished, {other.id, other.number}));
    ASSERT_TRUE(waitUntil([&] { return remote.racesFinished() == 1; }));
    netFrames(0.5f); // the results reach this player in the menus

    game.setMode(ModeMultiplayerLobby);
    remote.chooseTrack("spain", 1);
    ASSERT_TRUE(stepUntil([&] { return game.mode == ModeMultiplayerRace; }));
    netFrames(12.0f); // the results of the other race would have been read by now
    ASSERT_EQ(game.mode, ModeMultiplayerRace);
    EXPECT_EQ(trace.count("[race] LevelMultiplayer::updateResults : race is finished, reading results...\n"), 0);

    ASSERT_TRUE(waitUntil([&] { return remote.startRace(); }));
    ASSERT_TRUE(stepUntil([&] { return game.multiplayerRace->raceStarted; }));
    remote.stopRunningRace(); // the host left
    ASSERT_TRUE(stepUntil([&] { return game.mode == ModeMenu; }));
    EXPECT_EQ(trace.count("[race] LevelMultiplayer::updateResults : race is finished, reading results...\n"), 1);
    EXPECT_EQ(game.menu->page(), ClientVehicleMenu);
}

} // namespace

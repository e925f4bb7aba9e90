/*
 * Tests a RaceClient against a bare Server on loopback. The test plays the server's part and
 * checks what the client keeps: its own number, the track choice, other players' records, one-shot
 * start, crash, bump and race-start flags, and race results. It also checks that out-of-range and
 * malformed packets are ignored, which packets the client sends, and how a lost session is
 * recorded. SetUp must finish the join before any test runs. Tests that send several packets rely
 * on settle(), which works because guaranteed packets arrive in the order they were sent.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "NetTestSupport.h"
#include "TempFolder.h"
#include "net/RaceClient.h"
#include "net/Server.h"

namespace {

// A RaceClient joined to a bare Server that the test speaks for.
class RaceClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int port = freeUdpPort();
        server.applicationGuid = applicationGuid();
        server.listener = &serverEvents;
        ASSERT_EQ(server.startSession("1234", port), 0);
        client.port = port;
        client.initialize();
        // A join is complete when the server has given a number.
        int joined = -1;
        // joinSessionAt returns only once a number arrives, and that number is sent from this
        // thread after the server reports the connection. So the join must run on its own thread.
        std::thread joining([&] { joined = client.joinSessionAt("127.0.0.1"); });
        const bool added = waitUntil([&] { return serverEvents.addedIds().size() == 1; });
        if (added) {
            id = serverEvents.addedIds()[0];
            send(writePlayerId(PlayerNumber, {int32_t(id), 0}));
        }
        // The thread is joined before either ASSERT can leave SetUp. Destroying a std::thread that
        // is still joinable calls std::terminate.
        joining.join();
        ASSERT_TRUE(added);
        ASSERT_EQ(joined, 0);
    }

    void send(const PacketBytes& packet) { server.sendPacket(id, packet.bytes, unsigned(packet.size), true, 0); }
    // This overload sends raw bytes, so tests can deliver packets that no writer function would
    // produce.
    void send(const std::vector<uint8_t>& bytes)
    {
        server.sendPacket(id, bytes.data(), unsigned(bytes.size()), true, 0);
    }

    // Guaranteed packets arrive in order: once this number is in, so is
    // everything sent before it.
    void settle()
    {
        // First send the real id with number 0, which sets the number flag again even after NoRoom
        // cleared it. Then send an id never used before, so the wait cannot be met by an earlier
        // call. For example, the first call sends {id, 0} and then {1001, 0}. Afterwards
        // connectionId() is 1000 + sentinel, not id.
        ++sentinel;
        send(writePlayerId(PlayerNumber, {int32_t(id), 0}));
        ASSERT_TRUE(waitUntil([&] { return client.connectionId() == int(id) && client.hasPlayerNumber(); }));
        send(writePlayerId(PlayerNumber, {1000 + sentinel, 0}));
        ASSERT_TRUE(waitUntil([&] { return client.connectionId() == 1000 + sentinel; }));
    }

    TrackSelectedPacket track(const char* name, int laps)
    {
        TrackSelectedPacket selected;
        selected.laps = laps;
        std::snprintf(selected.trackName, sizeof selected.trackName, "%s", name);
        return selected;
    }

    TempFolder folder;
    RecordingServerListener serverEvents;
    Server server;
    RaceClient client;
    // This is the server's connection id for the client. It stays 0 until the server reports the
    // join.
    uint32_t id = 0;
    int sentinel = 0;
};

TEST_F(RaceClientTest, KeepsWhatTheServerSays)
{
    EXPECT_TRUE(client.hasPlayerNumber()); // a join waits for it
    EXPECT_EQ(client.laps(), 3);
    send(writePlayerId(PlayerNumber, {int32_t(id), 5}));
    send(writeTrackSelected(track("germany", 7)));
    // The fields are connection 9, number 3, car 4, x -3000, y 8000, speed 120, on the grid,
    // engine on, brake off, horn on. The client stores the record under player number 3.
    PlayerRecord other{9, 3, 4, -3000, 8000, 120, PlayerOnGrid, 1, 0, 1};
    send(writeRecord(PlayerState, other));
    send(writeStateChange({9, 3, PlayerRacing}));
    send(writePlayerId(PlayerStarted, {9, 3}));
    send(writePlayerId(PlayerStarted, {9, 3}));
    send(writePlayerId(PlayerCrashed, {9, 3}));
    // The fields are connection, number, bump x, bump y and speed difference.
    send(writePlayerBumped({int32_t(id), 5, 10, 20, 30}));
    send(writePlayerBumped({int32_t(id), 5, -1, -2, -3}));
    // StartRace counts only while this client is on the grid.
    client.setState(PlayerOnGrid); // as the race level does
    send(writeHeaderOnly(StartRace));
    StopRacePacket stop;
    stop.resultCount = 2;
    stop.results[0] = 3;
    stop.results[1] = 5;
    send(writeStopRace(stop));
    // StopRace went out last, so once its results are in, every earlier packet has been handled
    // too.
    ASSERT_TRUE(waitUntil([&] { return client.results().count == 2; }));

    EXPECT_TRUE(client.hasPlayerNumber());
    EXPECT_EQ(client.playerNumber(), 5);
    EXPECT_EQ(client.connectionId(), int(id));
    EXPECT_TRUE(client.trackInfoReceived());
    EXPECT_EQ(client.trackName(), "germany");
    EXPECT_EQ(client.laps(), 7);
    const PlayerRecord stored = client.player(3);
    EXPECT_EQ(stored.x, -3000);
    EXPECT_EQ(stored.y, 8000);
    EXPECT_EQ(stored.carType, 4);
    EXPECT_EQ(stored.state, PlayerRacing);
    EXPECT_EQ(stored.hornOn, 1);
    // Two starts before the level looks give one start sound.
    EXPECT_TRUE(client.playerStarted(3));
    EXPECT_FALSE(client.playerStarted(3));
    EXPECT_TRUE(client.playerCrashed(3));
    EXPECT_FALSE(client.playerCrashed(3));
    // A bump not yet taken is replaced by the next.
    int x = 0;
    int y = 0;
    int speed = 0;
    ASSERT_TRUE(client.takeBump(x, y, speed));
    EXPECT_EQ(std::vector<int>({x, y, speed}), std::vector<int>({-1, -2, -3}));
    EXPECT_FALSE(client.takeBump(x, y, speed));
    EXPECT_TRUE(client.takeRaceStart());
    EXPECT_FALSE(client.takeRaceStart());
    EXPECT_EQ(client.results().players[1], 5);

    send(writePlayerId(PlayerDisconnected, {9, 3}));
    // NoRoom clears the flag but keeps the number.
    send(writeHeaderOnly(NoRoom));
    // The PlayerDisconnected sent before NoRoom has been handled by this point as well.
    ASSERT_TRUE(waitUntil([&] { return !client.hasPlayerNumber(); }));
    EXPECT_EQ(client.playerNumber(), 5);
    EXPECT_EQ(client.player(3).state, PlayerAbsent);
}

// A start counts only on the grid, and results only of the race this player
// started in: nothing kept from the menus ends a later race.
TEST_F(RaceClientTest, OnlyTheOwnRaceStartsAndEnds)
{
    StopRacePacket stop;
    stop.resultCount = 1;
    stop.results[0] = 4;
    const struct {
        const char* what;
        std::vector<int32_t> states; // set before the start, and after it
        bool started;
        bool ended;
    } cases[] = {
        {"in the menus", {PlayerConnected}, false, false},
        {"on the grid", {PlayerOnGrid, PlayerRacing}, true, true},
        {"finished", {PlayerOnGrid, PlayerRacing, PlayerIdle}, true, true},
        {"left the race", {PlayerOnGrid, PlayerRacing, PlayerConnected}, true, false},
        {"in a new level", {PlayerIdle}, false, false},
    };
    // Each case clears the results, enters its first state, and checks whether a start is taken.
    // It then steps through the remaining states and checks whether a StopRace is accepted.
    for (const auto& c : cases) {
        client.resetResults();
        client.setState(c.states[0]);
        send(writeHeaderOnly(StartRace));
        settle();
        EXPECT_EQ(client.takeRaceStart(), c.started) << c.what;
        for (size_t i = 1; i < c.states.size(); ++i) {
            client.setState(c.states[i]);
        }
        send(writeStopRace(stop));
        settle();
        EXPECT_EQ(client.results().received, c.ended) << c.what;
        EXPECT_EQ(client.results().count, c.ended ? 1u : 0u) << c.what;
    }
    // One race, one StopRace: a second is not taken.
    client.resetResults();
    // No StartRace has been taken since the last StopRace, so this one leaves the results
    // unreceived.
    send(writeStopRace(stop));
    settle();
    EXPECT_FALSE(client.results().received);

    // The host left before anybody finished: the race ends all the same.
    client.setState(PlayerOnGrid);
    send(writeHeaderOnly(StartRace));
    // A StopRace with no results still ends the race. Its count is 0, so the wait is on received,
    // not on count.
    send(writeStopRace(StopRacePacket()));
    ASSERT_TRUE(waitUntil([&] { return client.results().received; }));
    EXPECT_EQ(client.results().count, 0u);
}

TEST_F(RaceClientTest, ValuesThatWouldIndexOutsideTheTablesAreIgnored)
{
    send(writePlayerId(PlayerNumber, {int32_t(id), 2}));
    settle();
    // 8 is one past the highest number in play, -1 is negative, and 1 << 30 is far beyond. Every
    // packet kind that carries a player number is tried with each.
    for (int bad : {8, -1, 1 << 30}) {
        send(writeRecord(PlayerState, PlayerRecord{1, bad, 0, 5, 5, 5, PlayerRacing, 1, 1, 1}));
        send(writeStateChange({1, bad, PlayerRacing}));
        send(writePlayerId(PlayerStarted, {1, bad}));
        send(writePlayerId(PlayerCrashed, {1, bad}));
        send(writePlayerId(PlayerDisconnected, {1, bad}));
        send(writePlayerId(PlayerNumber, {1, bad}));
    }
    client.setState(PlayerOnGrid);
    send(writeHeaderOnly(StartRace));
    settle();
    ASSERT_TRUE(client.takeRaceStart());
    // Malformed packets of every kind.
    send(std::vector<uint8_t>{0x03});
    send(std::vector<uint8_t>{0x03, 0x01, 0x02, 0x00, 0x01});
    send(std::vector<uint8_t>{0x04, 0x01, 0x06, 0x00});
    send(std::vector<uint8_t>{0x03, 0x01, 0xff, 0xff});
    send(std::vector<uint8_t>{0x03, 0x01, 0x06, 0x00, 0x00});
    StopRacePacket nine;
    PacketBytes stop = writeStopRace(nine);
    // The count at byte 4 claims 9 results. Results 0 to 7 sit at bytes 8, 12, 16 and so on. The
    // race was started above, so the packet is taken, and the count is cut to 8.
    stop.bytes[4] = 9;
    for (int i = 0; i < 8; ++i) {
        stop.bytes[8 + 4 * i] = uint8_t(i);
    }
    send(stop);
    settle();
    EXPECT_EQ(client.playerNumber(), 0); // from the sentinels, never a bad one
    for (int i = 0; i < maxPlayers; ++i) {
        EXPECT_EQ(client.player(i).state, PlayerAbsent) << i;
        EXPECT_FALSE(client.playerStarted(i)) << i;
    }
    // Asking for the number just past the table gives an absent record instead of a read outside
    // it.
    EXPECT_EQ(client.player(8).state, PlayerAbsent);
    EXPECT_FALSE(client.takeRaceStart());
    EXPECT_EQ(client.results().count, 8u);
    EXPECT_EQ(client.results().players[7], 7);
}

TEST_F(RaceClientTest, OnlyTheGamesOwnTracksAreTaken)
{
    // These cover paths, a file name with extension, unknown names, a trailing space, the wrong
    // case and an empty name. None changes the name or the laps, which keep their default of 3.
    for (const char* name :
         {"../settings.bin", "/etc/passwd", "Tracks/mytrack.trk", "mytrack", "quickstart", "belgium ", "Belgium", ""}) {
        send(writeTrackSelected(track(name, 2)));
    }
    settle();
    EXPECT_FALSE(client.trackInfoReceived()) << client.trackName();
    EXPECT_EQ(client.laps(), 3);
    for (const char* name : {"belgium", "netherlands", "austria", "germany", "england", "america", "italy", "spain",
                             "advHills", "advCoast", "advCountry", "advAirport"}) {
        // Clearing first makes the wait depend on this packet and not on the previous name.
        client.clearTrackInfo();
        send(writeTrackSelected(track(name, 4)));
        ASSERT_TRUE(waitUntil([&] { return client.trackInfoReceived(); })) << name;
        EXPECT_EQ(client.trackName(), name);
    }
}

TEST_F(RaceClientTest, SendsItsOwnPacketsUnderItsNumber)
{
    send(writePlayerId(PlayerNumber, {int32_t(id), 6}));
    ASSERT_TRUE(waitUntil([&] { return client.playerNumber() == 6; }));
    // The state change is sent at once, so it is the first packet the server sees.
    client.setState(PlayerOnGrid);
    // The record carries the client's connection id, number 6 and its current state, so it reads
    // back as on the grid.
    client.sendCarUpdate(4, -3000, 2000, 0, true, false, true, true);
    client.playerStarted();
    client.playerCrashed();
    client.playerFinished();
    ASSERT_TRUE(waitUntil([&] { return serverEvents.received().size() == 5; }));
    const auto received = serverEvents.received();
    StateChangePacket change;
    ASSERT_TRUE(readStateChange(received[0].second.data(), received[0].second.size(), change));
    EXPECT_EQ(std::vector<int>({change.connectionId, change.playerNumber, change.state}),
              std::vector<int>({int(id), 6, PlayerOnGrid}));
    PlayerRecord update;
    ASSERT_TRUE(readRecord(received[1].second.data(), received[1].second.size(), update));
    EXPECT_EQ(std::vector<int>({update.connectionId, update.playerNumber, update.carType, update.x, update.y,
                                update.speed, update.state, update.engineOn, update.brakeOn, update.hornOn}),
              std::vector<int>({int(id), 6, 4, -3000, 2000, 0, PlayerOnGrid, 1, 0, 1}));
    int types[3];
    for (int i = 0; i < 3; ++i) {
        types[i] = packetTypeOf(received[2 + i].second.data(), received[2 + i].second.size());
    }
    EXPECT_EQ(std::vector<int>(types, types + 3), std::vector<int>({PlayerStarted, PlayerCrashed, PlayerFinished}));
}

TEST_F(RaceClientTest, TheLossOfTheServerIsRecorded)
{
    send(writePlayerId(PlayerNumber, {int32_t(id), 1}));
    ASSERT_TRUE(waitUntil([&] { return client.hasPlayerNumber(); }));
    server.stopSession();
    // The flag survives finalize and is cleared only by the next initialize.
    ASSERT_TRUE(waitUntil([&] { return client.sessionLost(); }, 2.0));
    EXPECT_FALSE(client.hasPlayerNumber());
    client.finalize();
    EXPECT_TRUE(client.sessionLost()); // until the next initialize
    client.initialize();
    EXPECT_FALSE(client.sessionLost());
    EXPECT_EQ(client.nSessions(), 0u);
}

} // namespace

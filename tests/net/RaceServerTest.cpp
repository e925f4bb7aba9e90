#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "NetTestSupport.h"
#include "TempFolder.h"
#include "game/Game.h"
#include "net/Client.h"
#include "net/RaceServer.h"

namespace {

// A client as the server's tests need it: it keeps what it receives and
// sends raw packets, honest or not.
struct Player {
    Player(int port, const char* localAddress = "")
    {
        client.applicationGuid = applicationGuid();
        client.listener = &inbox;
        client.localAddress = localAddress;
        client.initialize();
        joined = client.joinSessionAt(port, "127.0.0.1") == 0;
    }

    bool waitForNumber()
    {
        if (!waitUntil([&] { return inbox.has(PlayerNumber); })) {
            return false;
        }
        const auto packet = inbox.ofType(PlayerNumber)[0];
        PlayerIdPacket assigned;
        readPlayerId(packet.data(), packet.size(), assigned);
        id = assigned.connectionId;
        number = assigned.playerNumber;
        return true;
    }

    void send(const PacketBytes& packet) { client.sendPacket(packet.bytes, unsigned(packet.size), true, 0); }
    void setState(int32_t state) { send(writeStateChange({id, number, state})); }
    void moveTo(int x, int y, int speed = 0)
    {
        PlayerRecord record;
        record.connectionId = id;
        record.playerNumber = number;
        record.x = x;
        record.y = y;
        record.speed = speed;
        send(writeRecord(CarUpdate, record));
    }
    void finish()
    {
        setState(PlayerIdle);
        send(writePlayerId(PlayerFinished, {id, number}));
    }

    std::vector<PlayerIdPacket> idPackets(int type)
    {
        std::vector<PlayerIdPacket> found;
        for (const auto& packet : inbox.ofType(type)) {
            PlayerIdPacket read;
            readPlayerId(packet.data(), packet.size(), read);
            found.push_back(read);
        }
        return found;
    }
    std::vector<PlayerBumpedPacket> bumps()
    {
        std::vector<PlayerBumpedPacket> found;
        for (const auto& packet : inbox.ofType(PlayerBumped)) {
            PlayerBumpedPacket read;
            readPlayerBumped(packet.data(), packet.size(), read);
            found.push_back(read);
        }
        return found;
    }
    std::vector<PlayerRecord> states()
    {
        std::vector<PlayerRecord> found;
        for (const auto& packet : inbox.ofType(PlayerState)) {
            PlayerRecord read;
            readRecord(packet.data(), packet.size(), read);
            found.push_back(read);
        }
        return found;
    }
    std::vector<StopRacePacket> stops()
    {
        std::vector<StopRacePacket> found;
        for (const auto& packet : inbox.ofType(StopRace)) {
            StopRacePacket read;
            readStopRace(packet.data(), packet.size(), read);
            found.push_back(read);
        }
        return found;
    }

    RecordingClientListener inbox;
    Client client;
    bool joined = false;
    int32_t id = -1;
    int32_t number = -1;
};

class RaceServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        game.settings.serverNumber = 4321;
        server.port = freeUdpPort();
        server.initialize();
        ASSERT_TRUE(server.isHosting());
    }

    Player& join(const char* localAddress = "")
    {
        players.push_back(std::make_unique<Player>(server.port, localAddress));
        Player& player = *players.back();
        EXPECT_TRUE(player.joined);
        return player;
    }

    Player& joinWithNumber()
    {
        Player& player = join();
        EXPECT_TRUE(player.waitForNumber());
        return player;
    }

    // Guaranteed packets arrive in order: once this track choice is in,
    // everything the server sent before it is too.
    void settle()
    {
        server.sendTrackInfo("belgium", ++sentinels);
        for (auto& player : players) {
            if (player->number >= 0 && player->client.connected()) {
                ASSERT_TRUE(waitUntil([&] {
                    for (const auto& packet : player->inbox.ofType(TrackSelected)) {
                        TrackSelectedPacket track;
                        if (readTrackSelected(packet.data(), packet.size(), track) && track.laps == sentinels) {
                            return true;
                        }
                    }
                    return false;
                }));
            }
        }
    }

    // Waits until the server holds a record that satisfies the condition.
    bool serverSees(const Player& player, const std::function<bool(const PlayerRecord&)>& condition)
    {
        return waitUntil([&] {
            PlayerRecord record;
            return server.record(uint32_t(player.id), record) && condition(record);
        });
    }

    TempFolder folder;
    Game game;
    RaceServer server{&game};
    std::vector<std::unique_ptr<Player>> players;
    int sentinels = 0;
};

TEST_F(RaceServerTest, EightPlayersAreNumberedAndANinthHearsNoRoom)
{
    std::set<int> numbers;
    for (int i = 0; i < 8; ++i) {
        numbers.insert(joinWithNumber().number);
    }
    EXPECT_EQ(numbers, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));

    // Eight connections from one address are all one address may hold: the
    // ninth comes from another.
    Player& ninth = join("127.0.0.2");
    ASSERT_TRUE(waitUntil([&] { return ninth.inbox.has(NoRoom); }));
    EXPECT_FALSE(ninth.inbox.has(PlayerNumber));
    EXPECT_EQ(server.recordCount(), 8u);

    // It has no record, so nothing it says counts or is passed on.
    ninth.send(writeStateChange({0, 0, PlayerRacing}));
    ninth.send(writeRecord(CarUpdate, PlayerRecord{0, 0, 0, 5, 5, 5, PlayerRacing, 1, 1, 1}));
    ninth.send(writePlayerId(PlayerStarted, {0, 0}));
    ninth.send(writePlayerId(PlayerFinished, {0, 0}));
    ninth.client.finalize();
    EXPECT_TRUE(waitUntil([&] { return server.recordCount() == 8u; }));
    settle();
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(players[i]->inbox.has(PlayerStarted));
        EXPECT_FALSE(players[i]->inbox.has(PlayerDisconnected));
        PlayerRecord record;
        ASSERT_TRUE(server.record(uint32_t(players[i]->id), record));
        EXPECT_EQ(record.state, PlayerConnected);
    }
}

TEST_F(RaceServerTest, ALeavingPlayersNumberGoesToTheNextToJoin)
{
    Player& first = joinWithNumber();
    Player& second = joinWithNumber();
    Player& third = joinWithNumber();
    ASSERT_EQ(third.number, 2);
    const int32_t leavingId = third.id;
    third.client.finalize();
    for (Player* stays : {&first, &second}) {
        ASSERT_TRUE(waitUntil([&] { return stays->inbox.has(PlayerDisconnected); }));
        EXPECT_EQ(stays->idPackets(PlayerDisconnected)[0].playerNumber, 2);
        EXPECT_EQ(stays->idPackets(PlayerDisconnected)[0].connectionId, leavingId);
    }
    Player& newcomer = joinWithNumber();
    EXPECT_EQ(newcomer.number, 2);
    EXPECT_NE(newcomer.id, leavingId);
}

TEST_F(RaceServerTest, RacingCarsCloserThanTheRangeAreBumpedWithOppositeSigns)
{
    Player& a = joinWithNumber();
    Player& b = joinWithNumber();
    a.setState(PlayerRacing);
    b.setState(PlayerRacing);
    const struct {
        int dx;
        int dy;
        bool bumped;
    } cases[] = {
        {999, 0, true},  {-999, 499, true},    {0, -499, true}, {1000, 0, false},
        {0, 500, false}, {-1000, -500, false}, {0, 0, false},
    };
    for (const auto& c : cases) {
        a.moveTo(10000 + c.dx, 50000 + c.dy, 5000);
        b.moveTo(10000, 50000, 3000);
        ASSERT_TRUE(serverSees(a, [&](const PlayerRecord& r) { return r.x == 10000 + c.dx && r.y == 50000 + c.dy; }));
        ASSERT_TRUE(serverSees(b, [&](const PlayerRecord& r) { return r.x == 10000 && r.state == PlayerRacing; }));
        a.inbox.clear();
        b.inbox.clear();
        server.update(0.05f); // not yet a tick
        server.update(0.05f);
        settle();
        const auto atA = a.bumps();
        const auto atB = b.bumps();
        if (!c.bumped) {
            EXPECT_TRUE(atA.empty() && atB.empty()) << c.dx << ", " << c.dy;
            continue;
        }
        ASSERT_EQ(atA.size(), 1u) << c.dx << ", " << c.dy;
        ASSERT_EQ(atB.size(), 1u) << c.dx << ", " << c.dy;
        EXPECT_EQ(atA[0].playerNumber, a.number);
        EXPECT_EQ(atA[0].connectionId, a.id);
        EXPECT_EQ(atA[0].bumpX, c.dx);
        EXPECT_EQ(atA[0].bumpY, c.dy);
        EXPECT_EQ(atA[0].speedDifference, 2000);
        EXPECT_EQ(atB[0].playerNumber, b.number);
        EXPECT_EQ(atB[0].bumpX, -c.dx);
        EXPECT_EQ(atB[0].bumpY, -c.dy);
        EXPECT_EQ(atB[0].speedDifference, -2000);
    }
}

TEST_F(RaceServerTest, TheTickSendsEveryoneElsesStateUnlessIdle)
{
    Player& a = joinWithNumber();
    Player& b = joinWithNumber();
    Player& c = joinWithNumber();
    a.setState(PlayerOnGrid);
    b.setState(PlayerIdle);
    a.moveTo(-3000, 14000);
    ASSERT_TRUE(serverSees(a, [](const PlayerRecord& r) { return r.y == 14000 && r.state == PlayerOnGrid; }));
    ASSERT_TRUE(serverSees(b, [](const PlayerRecord& r) { return r.state == PlayerIdle; }));
    server.update(0.09f);
    // Unguaranteed, but nothing is lost on loopback.
    ASSERT_TRUE(waitUntil([&] { return c.states().size() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto atC = c.states();
    ASSERT_EQ(atC.size(), 1u); // a's (on the grid); b is idle, c is not told of itself
    EXPECT_EQ(atC[0].playerNumber, a.number);
    EXPECT_EQ(atC[0].y, 14000);
    EXPECT_EQ(atC[0].state, PlayerOnGrid);
    ASSERT_EQ(b.states().size(), 2u); // a's and c's (connected, still in the menus)
    EXPECT_EQ(a.states().size(), 1u);
}

TEST_F(RaceServerTest, TheRaceStopsWhenTheLastRacerFinishesOrLeavesButNeverBeforeItStarted)
{
    Player& a = joinWithNumber();
    Player& b = joinWithNumber();
    Player& c = joinWithNumber();
    Player& d = joinWithNumber();
    for (Player* player : {&a, &b, &c, &d}) {
        player->setState(PlayerRacing);
        ASSERT_TRUE(serverSees(*player, [](const PlayerRecord& r) { return r.state == PlayerRacing; }));
    }
    // Before the start, the last racer leaving stops nothing.
    d.client.finalize();
    ASSERT_TRUE(waitUntil([&] { return a.inbox.has(PlayerDisconnected); }));
    settle();
    EXPECT_FALSE(server.isRaceRunning());
    EXPECT_TRUE(a.stops().empty());

    server.startRace();
    EXPECT_TRUE(server.isRaceRunning());
    a.finish();
    // The others hear a's finish, guaranteed and idle; a itself does not.
    ASSERT_TRUE(waitUntil([&] { return !b.states().empty() && !c.states().empty(); }));
    EXPECT_EQ(b.states()[0].playerNumber, a.number);
    EXPECT_EQ(b.states()[0].state, PlayerIdle);
    settle();
    EXPECT_TRUE(a.states().empty());
    EXPECT_TRUE(b.stops().empty());

    c.client.finalize(); // b still races
    ASSERT_TRUE(waitUntil([&] { return server.recordCount() == 2; }));
    settle();
    EXPECT_TRUE(b.stops().empty());
    b.finish();
    ASSERT_TRUE(waitUntil([&] { return !a.stops().empty() && !b.stops().empty(); }));
    EXPECT_EQ(a.stops()[0].resultCount, 2u);
    EXPECT_EQ(a.stops()[0].results[0], a.number);
    EXPECT_EQ(a.stops()[0].results[1], b.number);
    EXPECT_FALSE(server.isRaceRunning());

    // The next race: the last racer leaves.
    Player& e = joinWithNumber();
    for (Player* player : {&a, &b, &e}) {
        player->inbox.clear();
        player->setState(PlayerRacing);
        ASSERT_TRUE(serverSees(*player, [](const PlayerRecord& r) { return r.state == PlayerRacing; }));
    }
    server.startRace();
    a.finish();
    ASSERT_TRUE(waitUntil([&] { return e.states().size() == 1; })); // in this order
    b.finish();
    ASSERT_TRUE(waitUntil([&] { return e.states().size() == 2; }));
    e.client.finalize();
    ASSERT_TRUE(waitUntil([&] { return !a.stops().empty(); }));
    EXPECT_EQ(a.stops()[0].resultCount, 2u);
    EXPECT_EQ(a.stops()[0].results[0], a.number);
    EXPECT_EQ(a.stops()[0].results[1], b.number);
    EXPECT_EQ(a.stops()[0].results[2], 0);
}

TEST_F(RaceServerTest, APlayerClaimingAnothersNumberSpeaksOnlyForItself)
{
    Player& victim = joinWithNumber();
    Player& liar = joinWithNumber();
    victim.setState(PlayerOnGrid);
    victim.moveTo(111, 222, 333);
    ASSERT_TRUE(serverSees(victim, [](const PlayerRecord& r) { return r.state == PlayerOnGrid && r.x == 111; }));

    const int32_t id = victim.id;
    const int32_t number = victim.number;
    liar.send(writeStateChange({id, number, PlayerRacing}));
    liar.send(writeRecord(CarUpdate, PlayerRecord{id, number, 2, 999, 888, 777, PlayerAbsent, 1, 1, 1}));
    liar.send(writePlayerId(PlayerStarted, {id, number}));
    liar.send(writePlayerId(PlayerCrashed, {id, number}));
    liar.send(writePlayerId(PlayerReadyToStart, {id, number}));
    ASSERT_TRUE(waitUntil([&] { return victim.inbox.has(PlayerCrashed); }));

    // What the liar sent changed the liar's own record only.
    PlayerRecord record;
    ASSERT_TRUE(server.record(uint32_t(victim.id), record));
    EXPECT_EQ(record.state, PlayerOnGrid);
    EXPECT_EQ(record.x, 111);
    EXPECT_EQ(record.speed, 333);
    ASSERT_TRUE(server.record(uint32_t(liar.id), record));
    EXPECT_EQ(record.state, PlayerRacing);
    EXPECT_EQ(record.playerNumber, liar.number);
    EXPECT_EQ(record.connectionId, liar.id);
    EXPECT_EQ(record.x, 999);
    EXPECT_EQ(record.carType, 2);
    // The forwarded start and crash name the liar.
    for (int type : {PlayerStarted, PlayerCrashed}) {
        const auto forwarded = victim.idPackets(type);
        ASSERT_EQ(forwarded.size(), 1u);
        EXPECT_EQ(forwarded[0].playerNumber, liar.number);
        EXPECT_EQ(forwarded[0].connectionId, liar.id);
    }
    EXPECT_FALSE(liar.inbox.has(PlayerStarted));

    // A finish claimed for the victim is the liar's finish.
    server.startRace();
    liar.send(writeStateChange({id, number, PlayerIdle}));
    liar.send(writePlayerId(PlayerFinished, {id, number}));
    ASSERT_TRUE(waitUntil([&] { return !victim.stops().empty(); }));
    EXPECT_EQ(victim.stops()[0].resultCount, 1u);
    EXPECT_EQ(victim.stops()[0].results[0], liar.number);
    ASSERT_EQ(victim.states().size() >= 1, true);
    EXPECT_EQ(victim.states().back().playerNumber, liar.number);
    ASSERT_TRUE(server.record(uint32_t(victim.id), record));
    EXPECT_EQ(record.state, PlayerOnGrid);
}

TEST_F(RaceServerTest, StoppingTheServerEndsEverySession)
{
    Player& a = joinWithNumber();
    Player& b = joinWithNumber();
    server.initialize(); // a second initialize keeps the session and the table
    EXPECT_EQ(server.recordCount(), 2u);
    server.finalize();
    EXPECT_FALSE(server.isHosting());
    EXPECT_EQ(server.recordCount(), 0u);
    EXPECT_TRUE(waitUntil([&] { return a.inbox.sessionLosses() == 1 && b.inbox.sessionLosses() == 1; }, 2.0));
    EXPECT_FALSE(a.inbox.has(PlayerDisconnected));
}

} // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "NetTestPlayer.h"
#include "net/Client.h"
#include "net/RaceClient.h"
#include "net/RaceServer.h"

namespace {

using Player = ProtocolPlayer;

class RaceServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.port = freeUdpPort();
        server.initialize(4321);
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

    // Puts the players on the grid and starts the race with them.
    void race(std::initializer_list<Player*> racers)
    {
        for (Player* player : racers) {
            player->setState(PlayerOnGrid);
            ASSERT_TRUE(serverSees(*player, [](const PlayerRecord& r) { return r.state == PlayerOnGrid; }));
        }
        ASSERT_TRUE(server.startRace());
        for (Player* player : racers) {
            player->setState(PlayerRacing);
        }
    }

    RaceServer server;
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
    // ninth comes from another. It is told, gets no record and is let go, and
    // so is the next: a full game keeps no connection it cannot use.
    for (const char* address : {"127.0.0.2", "127.0.0.3"}) {
        Player& extra = join(address);
        ASSERT_TRUE(waitUntil([&] { return extra.inbox.sessionLosses() == 1; }));
        EXPECT_TRUE(extra.inbox.has(NoRoom));
        EXPECT_FALSE(extra.inbox.has(PlayerNumber));
    }
    EXPECT_EQ(server.recordCount(), 8u);
    settle();
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(players[i]->inbox.has(PlayerDisconnected));
        EXPECT_EQ(players[i]->inbox.sessionLosses(), 0);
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
    race({&a, &b});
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

// A car's state goes to the others as it arrives; the tick sends only what
// changed and did not go out yet, of the cars the others can hear.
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
    // Unguaranteed, but nothing is lost on loopback, and the guaranteed
    // packets sent after them come after them.
    settle();
    const auto atC = c.states();
    ASSERT_EQ(atC.size(), 1u); // a's (on the grid); b is idle, c is not told of itself
    EXPECT_EQ(atC[0].playerNumber, a.number);
    EXPECT_EQ(atC[0].y, 14000);
    EXPECT_EQ(atC[0].state, PlayerOnGrid);
    EXPECT_EQ(b.states().size(), 1u); // a's; c is still in the menus, where nobody hears it
    EXPECT_EQ(a.states().size(), 0u);

    // Nothing new, nothing sent; a state the server changes goes out at the
    // next tick.
    c.inbox.clear();
    server.update(0.09f);
    settle();
    EXPECT_TRUE(c.states().empty());
    ASSERT_TRUE(server.startRace());
    server.update(0.09f);
    settle();
    ASSERT_EQ(c.states().size(), 1u);
    EXPECT_EQ(c.states()[0].playerNumber, a.number);
    EXPECT_EQ(c.states()[0].state, PlayerRacing);
}

TEST_F(RaceServerTest, TheRaceStopsWhenTheLastRacerFinishesOrLeavesButNeverBeforeItStarted)
{
    Player& a = joinWithNumber();
    Player& b = joinWithNumber();
    Player& c = joinWithNumber();
    Player& d = joinWithNumber();
    for (Player* player : {&a, &b, &c, &d}) {
        player->setState(PlayerOnGrid);
        ASSERT_TRUE(serverSees(*player, [](const PlayerRecord& r) { return r.state == PlayerOnGrid; }));
    }
    // Before the start, the last player leaving stops nothing.
    d.client.finalize();
    ASSERT_TRUE(waitUntil([&] { return a.inbox.has(PlayerDisconnected); }));
    settle();
    EXPECT_FALSE(server.isRaceRunning());
    EXPECT_TRUE(a.stops().empty());

    ASSERT_TRUE(server.startRace());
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
    }
    race({&a, &b, &e});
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

// Every way of leaving a race is heard by the others, and the race ends with
// results once the racers still in it are done.
TEST_F(RaceServerTest, PlayersWhoLeaveARaceAreAnnouncedAndTheRestFinishIt)
{
    Player& stays = joinWithNumber();
    Player& escapes = joinWithNumber(); // back to the menus, still connected
    Player& returns = joinWithNumber(); // opens a new race level at once
    race({&stays, &escapes, &returns});
    escapes.setState(PlayerConnected);
    returns.setState(PlayerIdle);
    returns.setState(PlayerOnGrid);
    ASSERT_TRUE(waitUntil([&] { return stays.idPackets(PlayerDisconnected).size() == 2; }));
    std::set<int> gone;
    for (const PlayerIdPacket& packet : stays.idPackets(PlayerDisconnected)) {
        gone.insert(packet.playerNumber);
    }
    EXPECT_EQ(gone, (std::set<int>{escapes.number, returns.number}));
    EXPECT_TRUE(server.isRaceRunning());

    // Their finishes do not count; the one racer left ends the race, and a
    // second finish of his is not counted again.
    escapes.send(writePlayerId(PlayerFinished, {escapes.id, escapes.number}));
    returns.send(writePlayerId(PlayerFinished, {returns.id, returns.number}));
    stays.finish();
    stays.finish();
    ASSERT_TRUE(waitUntil([&] { return !escapes.stops().empty(); }));
    settle();
    ASSERT_EQ(escapes.stops().size(), 1u);
    EXPECT_EQ(escapes.stops()[0].resultCount, 1u);
    EXPECT_EQ(escapes.stops()[0].results[0], stays.number);
    EXPECT_EQ(server.finishedCount(), 1u);
    EXPECT_FALSE(server.isRaceRunning());

    // The one who went back to the grid in the middle races next time.
    RaceServer::Phase phase;
    ASSERT_TRUE(server.phase(uint32_t(returns.id), phase));
    EXPECT_EQ(phase, RaceServer::Phase::Grid);
    ASSERT_TRUE(server.startRace());
    ASSERT_TRUE(server.phase(uint32_t(returns.id), phase));
    EXPECT_EQ(phase, RaceServer::Phase::Racing);
    ASSERT_TRUE(server.phase(uint32_t(stays.id), phase));
    EXPECT_NE(phase, RaceServer::Phase::Racing) << "not on the grid: not in this race";
}

// Somebody who comes onto the grid while a race runs waits there, unheard,
// and races in the next one.
TEST_F(RaceServerTest, ALateJoinerWaitsSilentlyForTheNextRace)
{
    Player& racer = joinWithNumber();
    race({&racer});
    Player& late = joinWithNumber();
    late.setState(PlayerOnGrid);
    late.moveTo(3000, 0);
    late.setState(PlayerRacing); // not believed
    late.send(writePlayerId(PlayerFinished, {late.id, late.number}));
    ASSERT_TRUE(serverSees(late, [](const PlayerRecord& r) { return r.state == PlayerOnGrid && r.x == 3000; }));
    server.update(RaceServer::tickSeconds + 0.01f);
    settle();
    EXPECT_TRUE(racer.states().empty());
    EXPECT_EQ(server.finishedCount(), 0u);
    EXPECT_TRUE(late.inbox.has(TrackSelected)); // only the sentinels: no choice is repeated during a race

    racer.finish();
    ASSERT_TRUE(waitUntil([&] { return !racer.stops().empty(); }));
    EXPECT_EQ(racer.stops()[0].resultCount, 1u);
    late.moveTo(3000, 10);
    ASSERT_TRUE(waitUntil([&] { return !racer.states().empty(); }));
    EXPECT_EQ(racer.states().back().playerNumber, late.number);
    ASSERT_TRUE(server.startRace());
    RaceServer::Phase phase;
    ASSERT_TRUE(server.phase(uint32_t(late.id), phase));
    EXPECT_EQ(phase, RaceServer::Phase::Racing);
}

// The track choice goes out at once and every second until the race starts;
// the host leaving its race ends it for everybody with the results so far,
// and so does closing the session.
TEST_F(RaceServerTest, TheSessionRepeatsTheTrackAndEndsRacesTheHostLeaves)
{
    Player& host = joinWithNumber();
    Player& guest = joinWithNumber();
    server.chooseTrack("austria", 4);
    ASSERT_TRUE(waitUntil([&] { return guest.inbox.has(TrackSelected); }));
    for (int frame = 0; frame < 21; ++frame) {
        server.update(0.1f); // two seconds of frames
    }
    ASSERT_TRUE(waitUntil([&] { return guest.inbox.ofType(TrackSelected).size() == 3; }));
    TrackSelectedPacket track;
    const auto bytes = guest.inbox.ofType(TrackSelected)[2];
    ASSERT_TRUE(readTrackSelected(bytes.data(), bytes.size(), track));
    EXPECT_STREQ(track.trackName, "austria");
    EXPECT_EQ(track.laps, 4);
    Player& newcomer = joinWithNumber();
    ASSERT_TRUE(waitUntil([&] { return newcomer.inbox.has(TrackSelected); })) << "told on arrival";

    race({&host, &guest});
    guest.finish();
    ASSERT_TRUE(waitUntil([&] { return server.finishedCount() == 1; }));
    guest.inbox.clear();
    for (int frame = 0; frame < 21; ++frame) {
        server.update(0.1f);
    }
    server.stopRunningRace();
    ASSERT_TRUE(waitUntil([&] { return !guest.stops().empty() && !host.stops().empty(); }));
    EXPECT_EQ(guest.stops()[0].resultCount, 1u);
    EXPECT_EQ(guest.stops()[0].results[0], guest.number);
    EXPECT_FALSE(guest.inbox.has(TrackSelected));
    EXPECT_FALSE(server.trackChosen()) << "the next race waits for a new choice";
    server.stopRunningRace(); // nothing runs: nothing is sent
    settle();
    EXPECT_EQ(guest.stops().size(), 1u);

    // Closing in the middle of a race: the results so far, then the end.
    race({&host, &guest});
    host.inbox.clear();
    server.finalize();
    ASSERT_TRUE(waitUntil([&] { return host.inbox.sessionLosses() == 1; }));
    ASSERT_EQ(host.stops().size(), 1u);
    EXPECT_EQ(host.stops()[0].resultCount, 0u);
}

// A racer who never finishes holds nobody for longer than the race limit:
// the race ends with the results so far, once, and the next race has the
// full limit again.
TEST_F(RaceServerTest, ARaceEndsAtItsTimeLimitWithTheResultsSoFar)
{
    Player& fast = joinWithNumber();
    Player& stuck = joinWithNumber();
    server.setRaceLimit(3.0f);
    for (int round = 0; round < 2; ++round) {
        race({&fast, &stuck});
        fast.finish();
        ASSERT_TRUE(waitUntil([&] { return server.finishedCount() == 1; }));
        for (int frame = 0; frame < 29; ++frame) {
            server.update(0.1f); // 2.9 s
        }
        EXPECT_TRUE(server.isRaceRunning());
        server.update(0.15f);
        EXPECT_FALSE(server.isRaceRunning());
        ASSERT_TRUE(waitUntil([&] { return stuck.stops().size() == size_t(round + 1); }));
        EXPECT_EQ(stuck.stops()[size_t(round)].resultCount, 1u);
        EXPECT_EQ(stuck.stops()[size_t(round)].results[0], fast.number);
        server.update(5.0f);
        settle();
        EXPECT_EQ(stuck.stops().size(), size_t(round + 1));
    }
}

// A join in the background: the caller polls it, gives it up at once, and
// learns whether it joined or found the game full.
TEST_F(RaceServerTest, AJoinRunsInTheBackgroundAndCanBeGivenUp)
{
    RaceClient client;
    client.port = server.port;
    client.initialize();
    using Join = RaceClient::Join;

    client.beginJoinAt("127.0.0.3"); // nobody answers there
    EXPECT_EQ(client.joinState(), Join::InProgress);
    client.cancelJoin();
    EXPECT_EQ(client.joinState(), Join::Failed);

    client.beginJoinAt("127.0.0.1");
    ASSERT_TRUE(waitUntil([&] { return client.joinState() != Join::InProgress; }));
    EXPECT_EQ(client.joinState(), Join::Joined);
    EXPECT_TRUE(client.hasPlayerNumber());
    EXPECT_EQ(client.playerNumber(), 0);

    for (int i = 0; i < 7; ++i) {
        joinWithNumber();
    }
    RaceClient ninth;
    ninth.port = server.port;
    ninth.localAddress = "127.0.0.2";
    ninth.initialize();
    ninth.beginJoinAt("127.0.0.1");
    ASSERT_TRUE(waitUntil([&] { return ninth.joinState() != Join::InProgress; }));
    EXPECT_EQ(ninth.joinState(), Join::NoRoom);
    EXPECT_FALSE(ninth.hasPlayerNumber());
    EXPECT_EQ(server.recordCount(), 8u);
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
    EXPECT_EQ(record.state, PlayerConnected); // and only the server makes a racer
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
    liar.send(writeStateChange({id, number, PlayerOnGrid}));
    ASSERT_TRUE(serverSees(liar, [](const PlayerRecord& r) { return r.state == PlayerOnGrid; }));
    ASSERT_TRUE(server.startRace());
    liar.send(writeStateChange({id, number, PlayerIdle}));
    liar.send(writePlayerId(PlayerFinished, {id, number}));
    ASSERT_TRUE(waitUntil([&] { return server.finishedCount() == 1; }));
    ASSERT_TRUE(waitUntil([&] {
        const auto states = victim.states();
        return !states.empty() && states.back().state == PlayerIdle;
    }));
    EXPECT_EQ(victim.states().back().playerNumber, liar.number);
    ASSERT_TRUE(server.record(uint32_t(victim.id), record));
    EXPECT_EQ(record.state, PlayerRacing);
    EXPECT_TRUE(server.isRaceRunning()); // the victim still races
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

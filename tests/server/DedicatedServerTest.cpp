/*
 * Runs a real dedicated server over UDP with two protocol test players, driving its loop by hand
 * and checking both the packets the players receive and the lines written to a temporary log file.
 * The helper contents reads back the whole log written so far. The helper lastTrack takes the
 * track name from the newest TrackSelected packet a player holds. The single test takes the server
 * through two races in the order it needs: join, receive the track, go on the grid, race, finish,
 * move to the next track, then stop.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "net/NetTestPlayer.h"
#include "server/DedicatedServer.h"

namespace {

std::string contents(std::FILE* file)
{
    // Flushing before rewinding makes lines the server has written, but still holds in the
    // stream's buffer, part of the text; each call rereads from the start, so callers search the
    // whole log, not only new lines.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    return text;
}

std::string lastTrack(ProtocolPlayer& player)
{
    const auto tracks = player.inbox.ofType(TrackSelected);
    TrackSelectedPacket track;
    // An empty string stands for no TrackSelected packet yet or a newest one that fails to parse,
    // so wait conditions comparing it with a track name stay false until a good packet arrives.
    if (tracks.empty() || !readTrackSelected(tracks.back().data(), tracks.back().size(), track)) {
        return "";
    }
    return track.trackName;
}

// The dedicated server's loop as its program runs it: the race starts by
// itself, the results are logged and the next track follows; stopping in a
// race gives the results so far.
TEST(DedicatedServerTest, RacesStartByThemselvesAndTheTracksTakeTurns)
{
    ServerOptions options;
    std::string error;
    ASSERT_TRUE(parseServerOptions(
        {"--tracks", "spain,italy", "--laps", "2", "--start-all", "0.3", "--start-any", "30", "--number", "77"},
        options, error));
    // The port is set after parsing, so the server and both players below use the same free UDP
    // port.
    options.port = freeUdpPort();
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    DedicatedServer server(options, log);
    ASSERT_TRUE(server.start());
    // Each poll of waitUntil first runs one pass of the server loop, because nothing else drives
    // the server here; players only see packets sent during these passes.
    auto runUntil = [&](const std::function<bool()>& condition) {
        return waitUntil([&] {
            server.run();
            return condition();
        });
    };

    ProtocolPlayer a(options.port);
    ProtocolPlayer b(options.port);
    ASSERT_TRUE(runUntil([&] { return a.inbox.has(PlayerNumber) && b.inbox.has(PlayerNumber); }));
    ASSERT_TRUE(a.waitForNumber() && b.waitForNumber());
    ASSERT_TRUE(runUntil([&] { return lastTrack(a) == "spain" && lastTrack(b) == "spain"; }));
    a.setState(PlayerOnGrid);
    ASSERT_TRUE(runUntil([&] { return contents(log).find("player 1 is on the grid") != std::string::npos; }));
    // One more pass after the grid line shows that a single player on the grid does not start the
    // race while player 2 is connected but not on the grid.
    server.run();
    EXPECT_FALSE(server.session().isRaceRunning()) << "player 2 is not on the grid yet";
    b.setState(PlayerOnGrid);
    ASSERT_TRUE(runUntil([&] { return a.inbox.has(StartRace) && b.inbox.has(StartRace); }));
    a.setState(PlayerRacing);
    b.setState(PlayerRacing);
    b.finish();
    // Waiting for the server to count b's finish before a finishes fixes the order that the
    // results check below: b is first.
    ASSERT_TRUE(runUntil([&] { return server.session().finishedCount() == 1; }));
    a.finish();
    ASSERT_TRUE(runUntil([&] { return !a.stops().empty() && lastTrack(a) == "italy"; }));
    EXPECT_EQ(a.stops()[0].resultCount, 2u);
    EXPECT_EQ(a.stops()[0].results[0], b.number);

    // Whoever is still connected but not on the grid holds the start back;
    // once that player has gone, the one on the grid races alone.
    a.setState(PlayerConnected);
    a.setState(PlayerOnGrid);
    // Fifty passes with b still connected and off the grid must bring no second StartRace.
    for (int i = 0; i < 50; ++i) {
        server.run();
    }
    EXPECT_EQ(a.inbox.ofType(StartRace).size(), 1u);
    // Once b's client is gone, a, alone on the grid, gets the second StartRace, which the log
    // records as a race with 1 players.
    b.client.finalize();
    ASSERT_TRUE(runUntil([&] { return a.inbox.ofType(StartRace).size() == 2; }));
    // Stopping during that race gives a a second stop, with the results so far, and ends its
    // session exactly once.
    server.stop();
    ASSERT_TRUE(waitUntil([&] { return a.inbox.sessionLosses() == 1; }));
    EXPECT_EQ(a.stops().size(), 2u);

    const std::string text = contents(log);
    for (const char* line :
         {"hosting on UDP port", "as server 77: 2 laps, tracks spain,italy", "next race: spain, 2 laps",
          "player 1 has joined", "player 2 has joined", "race started with 2 players",
          "race over, results: 1. player 2 2. player 1", "next race: italy, 2 laps", "race started with 1 players",
          "player 2 has left", "race over, results: nobody finished", "stopping", "stopped"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    std::fclose(log);
}

} // namespace

/*
 * Carries out the menu's network actions on the race client and server held by the peers.
 * Searching lists the games found. Joining a listed or internet game runs on the client's own join
 * thread, while hosting starts the server and joins it on loopback at once. The menu polls
 * joinState, which passes on the client's join state while a join is in progress and otherwise
 * gives the result stored here. cancelJoin and stop return the peers to idle.
 */
#include "net/NetworkSession.h"

#include <cstdlib>

#include "base/ConfigFile.h"
#include "base/GameFolders.h"
#include "base/Tracer.h"
#include "net/RaceClient.h"
#include "net/SessionInfo.h"

namespace {

constexpr int internetAddressLength = 256; // "server" of internet.txt

} // namespace

NetworkSession::NetworkSession(SessionPeers& peers) : peers(peers) {}

NetworkSession::~NetworkSession() = default;

void NetworkSession::beginSearch()
{
    peers.startClient();
    if (RaceClient* searching = client()) {
        searching->startEnumSessions(nullptr);
    }
}

std::vector<int> NetworkSession::endSearch()
{
    RaceClient* searching = client();
    if (searching != nullptr) {
        searching->stopEnumSessions();
    }
    // Each session found gives one entry in the client's index order, so an entry's position is
    // the index beginJoinListed takes.
    const unsigned found = searching != nullptr ? searching->nSessions() : 0;
    std::vector<int> numbers;
    for (unsigned i = 0; i < found; ++i) {
        SessionInfo info;
        int number = 0;
        if (searching->getSessionInfo(i, &info) == 0) {
            // The name comes from the network: read without overflow.
            const long value = std::strtol(info.name, nullptr, 10);
            // strtol reads the leading digits: "42x" gives 42, while "abc", "-5" or a name over
            // 999999999 give 0.
            number = value > 0 && value <= 999999999 ? int(value) : 0;
        } else {
            raceTracer.trace("(!) Menu::gotoMultiplayerListServers : illegal info on session %u", i);
        }
        numbers.push_back(number);
    }
    return numbers;
}

void NetworkSession::joined(int result)
{
    state = result == 0 ? JoinState::Joined : JoinState::Failed;
}

// Joins of other players' games run in the background (the name service and
// the connection may take seconds): the menu polls them and may give up.
void NetworkSession::beginJoinListed(int index)
{
    raceTracer.trace("Game::joinSession %d", index);
    if (RaceClient* joining = client()) {
        joining->beginJoin(index);
        state = JoinState::InProgress;
    } else {
        state = JoinState::Failed;
    }
}

JoinState NetworkSession::joinState() const
{
    RaceClient* joining = client();
    // Once the stored state is no longer InProgress it is final. While it is, the client's join
    // decides, and any state not listed reads as Failed.
    if (state != JoinState::InProgress || joining == nullptr) {
        return state;
    }
    switch (joining->joinState()) {
    case RaceClient::Join::InProgress: return JoinState::InProgress;
    case RaceClient::Join::Joined: return JoinState::Joined;
    case RaceClient::Join::NoRoom: return JoinState::NoRoom;
    default: return JoinState::Failed;
    }
}

void NetworkSession::beginJoinInternet()
{
    // The buffer holds internetAddressLength characters plus the terminator; a missing file or key
    // leaves 0.0.0.0.
    char address[internetAddressLength + 1] = "0.0.0.0";
    {
        // The player's file, which Lobbex writes.
        ConfigFile internet(gameFolders.userFile("internet.txt").c_str(), ConfigFile::ReadMode);
        if (internet.isOpen()) {
            internet.readString("server", address, internetAddressLength, "0.0.0.0");
        }
    }
    peers.startClient();
    raceTracer.trace("Game::joinSessionAt %s", address);
    if (RaceClient* joining = client()) {
        joining->beginJoinAt(address);
        state = JoinState::InProgress;
    } else {
        state = JoinState::Failed;
    }
}

void NetworkSession::beginHost()
{
    peers.startServer();
    peers.startClient();
    // The host joins its own game as a client.
    raceTracer.trace("Game::joinSessionAt 127.0.0.1");
    RaceClient* joining = client();
    // joinSessionAt blocks until the server gives a number or the wait ends, so Joined or Failed
    // is known when this returns.
    joined(joining != nullptr ? joining->joinSessionAt("127.0.0.1") : -1);
}

void NetworkSession::cancelJoin()
{
    // Only a join still in progress is touched; the client is then stopped as well as the join
    // cancelled.
    if (state == JoinState::InProgress) {
        if (RaceClient* joining = client()) {
            joining->cancelJoin();
        }
        peers.stopClient();
        state = JoinState::Failed;
    }
}

void NetworkSession::stop()
{
    state = JoinState::Idle;
    peers.stopClient();
    peers.stopServer();
}

#include "net/NetworkSession.h"

#include <cstdlib>

#include "base/ConfigFile.h"
#include "base/GameFolders.h"
#include "base/Tracer.h"
#include "game/Game.h"
#include "net/RaceClient.h"
#include "net/SessionInfo.h"

namespace {

constexpr int internetAddressLength = 256; // "server" of internet.txt

} // namespace

NetworkSession::NetworkSession(Game& game) : game(game) {}

NetworkSession::~NetworkSession() = default;

void NetworkSession::beginSearch()
{
    game.startClient();
    game.startEnumSessions(nullptr);
}

std::vector<int> NetworkSession::endSearch()
{
    game.stopEnumSessions();
    RaceClient* client = game.raceClient.get();
    const unsigned found = client != nullptr ? client->nSessions() : 0;
    std::vector<int> numbers;
    for (unsigned i = 0; i < found; ++i) {
        SessionInfo info;
        int number = 0;
        if (client->getSessionInfo(i, &info) == 0) {
            // The name comes from the network: read without overflow.
            const long value = std::strtol(info.name, nullptr, 10);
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
    if (game.raceClient) {
        game.raceClient->beginJoin(index);
        state = JoinState::InProgress;
    } else {
        state = JoinState::Failed;
    }
}

JoinState NetworkSession::joinState() const
{
    if (state != JoinState::InProgress || !game.raceClient) {
        return state;
    }
    switch (game.raceClient->joinState()) {
    case RaceClient::Join::InProgress: return JoinState::InProgress;
    case RaceClient::Join::Joined: return JoinState::Joined;
    case RaceClient::Join::NoRoom: return JoinState::NoRoom;
    default: return JoinState::Failed;
    }
}

void NetworkSession::beginJoinInternet()
{
    char address[internetAddressLength + 1] = "0.0.0.0";
    {
        // The player's file, which Lobbex writes.
        ConfigFile internet(gameFolders.userFile("internet.txt").c_str(), ConfigFile::ReadMode);
        if (internet.isOpen()) {
            internet.readString("server", address, internetAddressLength, "0.0.0.0");
        }
    }
    game.startClient();
    raceTracer.trace("Game::joinSessionAt %s", address);
    if (game.raceClient) {
        game.raceClient->beginJoinAt(address);
        state = JoinState::InProgress;
    } else {
        state = JoinState::Failed;
    }
}

void NetworkSession::beginHost()
{
    game.startServer();
    game.startClient();
    // The host joins its own game as a client.
    joined(game.joinSessionAt("127.0.0.1"));
}

void NetworkSession::cancelJoin()
{
    if (state == JoinState::InProgress) {
        if (game.raceClient) {
            game.raceClient->cancelJoin();
        }
        game.stopClient();
        state = JoinState::Failed;
    }
}

void NetworkSession::stop()
{
    state = JoinState::Idle;
    game.stopClient();
    game.stopServer();
}

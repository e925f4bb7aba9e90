#include "net/RaceServer.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/Tracer.h"
#include "game/Game.h"

namespace {

int32_t clampToInt32(int64_t value)
{
    return static_cast<int32_t>(value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : value));
}

bool knownState(int32_t state)
{
    return state == PlayerAbsent || state == PlayerIdle || state == PlayerConnected || state == PlayerOnGrid ||
           state == PlayerRacing;
}

} // namespace

RaceServer::RaceServer(Game* game) : game(game)
{
    raceTracer.trace("(+) RaceServer");
}

RaceServer::~RaceServer()
{
    raceTracer.trace("(-) RaceServer");
    finalize();
}

void RaceServer::initialize()
{
    raceTracer.trace("RaceServer::initialize");
    CriticalSectionGuard guard(criticalSection);
    if (!server) {
        server = std::make_unique<Server>();
        server->applicationGuid = applicationGuid();
        server->listener = this;
        // Sessions are named by the host's server number, which the other
        // players hear when they list the games found.
        char name[16];
        std::snprintf(name, sizeof name, "%d", game != nullptr ? game->settings.serverNumber : 0);
        server->startSession(name, port);
        connections.clear();
    }
    tickTime = 0.0f;
    raceRunning = false;
    finalizing = false;
}

void RaceServer::finalize()
{
    raceTracer.trace("RaceServer::finalize");
    {
        CriticalSectionGuard guard(criticalSection);
        finalizing = true;
    }
    // Closing waits for the service thread, which may be waiting for this
    // object's lock inside a listener call: the lock is not held meanwhile,
    // and departures reported during the close are ignored.
    if (server) {
        server->stopSession();
    }
    std::unique_ptr<Server> closed;
    {
        CriticalSectionGuard guard(criticalSection);
        closed = std::move(server);
        connections.clear();
        finalizing = false;
    }
}

void RaceServer::sendTrackInfo(const char* trackName, int laps)
{
    CriticalSectionGuard guard(criticalSection);
    TrackSelectedPacket track;
    track.laps = laps;
    std::snprintf(track.trackName, sizeof track.trackName, "%s", trackName != nullptr ? trackName : "");
    sendToAll(writeTrackSelected(track), true);
}

void RaceServer::update(float dt)
{
    CriticalSectionGuard guard(criticalSection);
    tickTime += dt;
    if (tickTime <= tickSeconds) {
        return;
    }
    if (server) {
        server->beginBurst();
    }
    tick();
    if (server) {
        server->endBurst();
    }
    tickTime = 0.0f; // what exceeded the tick is dropped
}

// Every racer's state to everybody else, and a bump to each of two racing
// cars that touch, each with its own view of the other.
void RaceServer::tick()
{
    for (const auto& [idA, a] : connections) {
        if (a.state != PlayerAbsent && a.state != PlayerIdle) {
            sendToAllExcept(idA, writeRecord(PlayerState, a), false);
        }
        if (a.state != PlayerRacing) {
            continue;
        }
        for (const auto& [idB, b] : connections) {
            if (idB == idA || b.state != PlayerRacing) {
                continue;
            }
            // 64 bits: positions come from the players' packets and may be anything.
            const int64_t dx = static_cast<int64_t>(a.x) - b.x;
            const int64_t dy = static_cast<int64_t>(a.y) - b.y;
            if (std::llabs(dx) < bumpRangeX && std::llabs(dy) < bumpRangeY && (dx != 0 || dy != 0)) {
                PlayerBumpedPacket bump;
                bump.connectionId = a.connectionId;
                bump.playerNumber = a.playerNumber;
                bump.bumpX = static_cast<int32_t>(dx);
                bump.bumpY = static_cast<int32_t>(dy);
                bump.speedDifference = clampToInt32(static_cast<int64_t>(a.speed) - b.speed);
                sendTo(idA, writePlayerBumped(bump), true);
            }
        }
    }
}

void RaceServer::startRace()
{
    CriticalSectionGuard guard(criticalSection);
    raceTracer.trace("RaceServer::startRace");
    sendToAll(writeHeaderOnly(StartRace), true);
    for (int32_t& result : results) {
        result = 0;
    }
    resultCount = 0;
    raceRunning = true;
}

void RaceServer::stopRace()
{
    CriticalSectionGuard guard(criticalSection);
    raceTracer.trace("RaceServer::stopRace");
    raceRunning = false;
    StopRacePacket stop;
    stop.resultCount = resultCount;
    for (int i = 0; i < maxPlayers; ++i) {
        stop.results[i] = results[i];
    }
    sendToAll(writeStopRace(stop), true);
}

void RaceServer::onAddConnection(uint32_t connectionId)
{
    CriticalSectionGuard guard(criticalSection);
    raceTracer.trace("RaceServer::onAddConnection : id = %d", static_cast<int>(connectionId));
    raceTracer.trace("RaceServer::onAddConnection : searching free playernumber...");
    bool used[maxPlayers] = {};
    for (const auto& [id, record] : connections) {
        if (id != connectionId && validPlayerNumber(record.playerNumber)) {
            used[record.playerNumber] = true;
        }
    }
    int number = 0;
    while (number < maxPlayers && used[number]) {
        ++number;
    }
    if (number == maxPlayers) {
        raceTracer.trace("RaceServer::onAddConnection : no room");
        sendTo(connectionId, writeHeaderOnly(NoRoom), true);
        return;
    }
    raceTracer.trace("RaceServer::onAddConnection : found free playernumber : %d", number);
    PlayerRecord record;
    record.connectionId = static_cast<int32_t>(connectionId);
    record.playerNumber = number;
    record.state = PlayerConnected;
    connections[connectionId] = record;
    raceTracer.trace("RaceServer::onAddConnection : sending playernumber %d", number);
    sendTo(connectionId, writePlayerId(PlayerNumber, {static_cast<int32_t>(connectionId), number}), true);
    raceTracer.trace("RaceServer::onAddConnection : playernumber sent");
}

void RaceServer::onRemoveConnection(uint32_t connectionId)
{
    CriticalSectionGuard guard(criticalSection);
    raceTracer.trace("RaceServer::onRemoveConnection : id = %d", static_cast<int>(connectionId));
    if (finalizing || !server) {
        return;
    }
    auto found = connections.find(connectionId);
    if (found == connections.end()) {
        return; // a connection told NoRoom
    }
    raceTracer.trace("RaceServer : sending a 'player %d disconnected' notification", static_cast<int>(connectionId));
    sendToAll(writePlayerId(PlayerDisconnected, {found->second.connectionId, found->second.playerNumber}), true);
    connections.erase(found);
    if (raceRunning && racersLeft() == 0) {
        stopRace();
    }
}

void RaceServer::onSessionLost()
{
    CriticalSectionGuard guard(criticalSection);
    raceTracer.trace("RaceServer::onSessionLost");
}

PlayerRecord* RaceServer::senderRecord(uint32_t connectionId)
{
    auto found = connections.find(connectionId);
    return found == connections.end() ? nullptr : &found->second;
}

void RaceServer::onPacket(uint32_t connectionId, const void* data, size_t size)
{
    CriticalSectionGuard guard(criticalSection);
    const int type = packetTypeOf(data, size);
    switch (type) {
    case PlayerReadyToStart: {
        PlayerIdPacket ready;
        readPlayerId(data, size, ready);
        raceTracer.trace("RaceServer::onPacket : received 'PlayerReadyToStart' from player %d", ready.playerNumber);
        break;
    }
    case StateChange: {
        PlayerRecord* sender = senderRecord(connectionId);
        StateChangePacket change;
        if (sender == nullptr || !readStateChange(data, size, change) || !knownState(change.state)) {
            break;
        }
        raceTracer.trace("RaceServer::onPacket : updating the state for client %d from %d to %d",
                         static_cast<int>(connectionId), sender->state, change.state);
        sender->state = change.state;
        break;
    }
    case CarUpdate: {
        // Everything but who the sender is and what state it is in.
        PlayerRecord* sender = senderRecord(connectionId);
        PlayerRecord update;
        if (sender == nullptr || !readRecord(data, size, update)) {
            break;
        }
        sender->carType = update.carType;
        sender->x = update.x;
        sender->y = update.y;
        sender->speed = update.speed;
        sender->engineOn = update.engineOn;
        sender->brakeOn = update.brakeOn;
        sender->hornOn = update.hornOn;
        break;
    }
    case PlayerFinished: {
        PlayerRecord* sender = senderRecord(connectionId);
        if (sender == nullptr) {
            break;
        }
        raceTracer.trace("RaceServer::onPacket : received 'PlayerFinished' from player %d", sender->playerNumber);
        if (resultCount < maxPlayers) {
            results[resultCount++] = sender->playerNumber;
        }
        PlayerRecord finished = *sender;
        finished.state = PlayerIdle;
        sendToAllExcept(connectionId, writeRecord(PlayerState, finished), true);
        if (racersLeft() == 0) {
            stopRace();
        }
        break;
    }
    case PlayerStarted: forward(connectionId, PlayerStarted, "PlayerStarted"); break;
    case PlayerCrashed: forward(connectionId, PlayerCrashed, "PlayerCrashed"); break;
    default: break; // the server's own packets, and anything malformed
    }
}

// Tells the others that the sender's car started or crashed, naming the
// sender as its connection knows it.
void RaceServer::forward(uint32_t connectionId, PacketType type, const char* what)
{
    const PlayerRecord* sender = senderRecord(connectionId);
    if (sender == nullptr) {
        return;
    }
    raceTracer.trace("RaceServer::onPacket : received '%s' from player %d", what, sender->playerNumber);
    sendToAllExcept(connectionId, writePlayerId(type, {sender->connectionId, sender->playerNumber}), true);
}

void RaceServer::sendToAll(const PacketBytes& packet, bool guaranteed)
{
    sendToAllExcept(0, packet, guaranteed);
}

void RaceServer::sendTo(uint32_t connectionId, const PacketBytes& packet, bool guaranteed)
{
    if (server) {
        server->sendPacket(connectionId, packet.bytes, static_cast<unsigned>(packet.size), guaranteed, 0);
    }
}

// Ids start at 1, so 0 excepts nobody.
void RaceServer::sendToAllExcept(uint32_t connectionId, const PacketBytes& packet, bool guaranteed)
{
    if (!server) {
        return;
    }
    uint32_t recipients[maxPlayers];
    size_t count = 0;
    for (const auto& [id, record] : connections) {
        if (id != connectionId && count < maxPlayers) {
            recipients[count++] = id;
        }
    }
    server->sendPacketToMany(recipients, count, packet.bytes, static_cast<unsigned>(packet.size), guaranteed);
}

int RaceServer::racersLeft()
{
    int racing = 0;
    for (const auto& [id, record] : connections) {
        if (record.state == PlayerRacing) {
            ++racing;
        }
    }
    return racing;
}

bool RaceServer::isHosting()
{
    CriticalSectionGuard guard(criticalSection);
    return server && server->hosting;
}

bool RaceServer::isRaceRunning()
{
    CriticalSectionGuard guard(criticalSection);
    return raceRunning;
}

size_t RaceServer::recordCount()
{
    CriticalSectionGuard guard(criticalSection);
    return connections.size();
}

bool RaceServer::record(uint32_t connectionId, PlayerRecord& out)
{
    CriticalSectionGuard guard(criticalSection);
    const PlayerRecord* found = senderRecord(connectionId);
    if (found != nullptr) {
        out = *found;
    }
    return found != nullptr;
}

unsigned RaceServer::finishedCount()
{
    CriticalSectionGuard guard(criticalSection);
    return resultCount;
}

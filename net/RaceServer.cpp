#include "net/RaceServer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/Tracer.h"

namespace {

int32_t clampToInt32(int64_t value)
{
    return static_cast<int32_t>(value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : value));
}

const char* phaseName(RaceServer::Phase phase)
{
    switch (phase) {
    case RaceServer::Phase::Menus: return "menus";
    case RaceServer::Phase::Grid: return "grid";
    case RaceServer::Phase::Racing: return "racing";
    case RaceServer::Phase::Finished: return "finished";
    }
    return "?";
}

} // namespace

RaceServer::RaceServer()
{
    raceTracer.trace("(+) RaceServer");
}

RaceServer::~RaceServer()
{
    raceTracer.trace("(-) RaceServer");
    finalize();
}

void RaceServer::initialize(int serverNumber)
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
        std::snprintf(name, sizeof name, "%d", serverNumber);
        server->startSession(name, port);
        connections.clear();
    }
    tickTime = 0.0f;
    trackTime = 0.0f;
    raceRunning = false;
    trackIsChosen = false;
    finalizing = false;
}

void RaceServer::finalize()
{
    raceTracer.trace("RaceServer::finalize");
    {
        CriticalSectionGuard guard(criticalSection);
        if (raceRunning) {
            endRace(); // the players hear the results so far before the session closes
        }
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
        trackIsChosen = false;
        finalizing = false;
    }
}

void RaceServer::chooseTrack(const char* trackName, int laps)
{
    CriticalSectionGuard guard(criticalSection);
    track = TrackSelectedPacket();
    track.laps = laps;
    std::snprintf(track.trackName, sizeof track.trackName, "%s", trackName != nullptr ? trackName : "");
    raceTracer.trace("RaceServer::chooseTrack : %s, %d laps", track.trackName, laps);
    trackIsChosen = true;
    trackTime = 0.0f;
    if (!raceRunning) {
        sendToAll(writeTrackSelected(track), true);
    }
}

void RaceServer::sendTrackInfo(const char* trackName, int laps)
{
    CriticalSectionGuard guard(criticalSection);
    TrackSelectedPacket selected;
    selected.laps = laps;
    std::snprintf(selected.trackName, sizeof selected.trackName, "%s", trackName != nullptr ? trackName : "");
    sendToAll(writeTrackSelected(selected), true);
}

void RaceServer::setStartRule(const StartRule& rule)
{
    CriticalSectionGuard guard(criticalSection);
    startRule = rule;
}

void RaceServer::setRaceLimit(float seconds)
{
    CriticalSectionGuard guard(criticalSection);
    raceLimitSeconds = seconds;
}

void RaceServer::update(float dt)
{
    CriticalSectionGuard guard(criticalSection);
    sessionTime += dt;
    // The choice is repeated between races, so that players who come from
    // the menus learn it; during a race, newcomers wait for the next one.
    if (trackIsChosen && !raceRunning) {
        trackTime += dt;
        if (trackTime > trackRepeatSeconds) {
            trackTime = 0.0f;
            sendToAll(writeTrackSelected(track), true);
        }
    }
    if (!raceRunning && startRuleMet()) {
        beginRace();
    }
    if (raceRunning && raceLimitSeconds > 0.0f && sessionTime - raceStartedAt >= raceLimitSeconds) {
        raceTracer.trace("RaceServer : the race reached its time limit and ends with the results so far");
        endRace();
    }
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

// Whether the others hear this player's car: on the grid before a start, or
// racing until its finish. Nobody hears a player in the menus, and a player
// who came onto the grid while a race runs waits there unheard for the next.
bool RaceServer::heard(const Player& player) const
{
    switch (player.phase) {
    case Phase::Grid: return !raceRunning;
    case Phase::Racing: return player.record.state != PlayerIdle;
    default: return false;
    }
}

// Every state that changed and did not go out yet (a car's state goes out as
// it arrives; the start and the grid change states here), and a bump to each
// of two racing cars that touch.
void RaceServer::tick()
{
    for (auto& [id, player] : connections) {
        if (heard(player) && player.changed) {
            sendToAllExcept(id, writeRecord(PlayerState, player.record), false);
        }
        player.changed = false;
        if (player.phase == Phase::Racing && player.record.state == PlayerRacing) {
            bumpTouchingCars(player);
        }
    }
}

void RaceServer::bumpTouchingCars(const Player& a)
{
    for (const auto& [idB, other] : connections) {
        const PlayerRecord& b = other.record;
        if (b.connectionId == a.record.connectionId || other.phase != Phase::Racing || b.state != PlayerRacing) {
            continue;
        }
        // 64 bits: positions come from the players' packets and may be anything.
        const int64_t dx = static_cast<int64_t>(a.record.x) - b.x;
        const int64_t dy = static_cast<int64_t>(a.record.y) - b.y;
        if (std::llabs(dx) < bumpRangeX && std::llabs(dy) < bumpRangeY && (dx != 0 || dy != 0)) {
            PlayerBumpedPacket bump;
            bump.connectionId = a.record.connectionId;
            bump.playerNumber = a.record.playerNumber;
            bump.bumpX = static_cast<int32_t>(dx);
            bump.bumpY = static_cast<int32_t>(dy);
            bump.speedDifference = clampToInt32(static_cast<int64_t>(a.record.speed) - b.speed);
            sendTo(static_cast<uint32_t>(a.record.connectionId), writePlayerBumped(bump), true);
        }
    }
}

bool RaceServer::startRuleMet() const
{
    if (!trackIsChosen || (startRule.allOnGridSeconds <= 0.0f && startRule.anyOnGridSeconds <= 0.0f)) {
        return false;
    }
    bool anyOnGrid = false;
    bool everyoneLongEnough = true;
    float firstOnGrid = sessionTime;
    for (const auto& [id, player] : connections) {
        if (player.phase != Phase::Grid) {
            everyoneLongEnough = false;
            continue;
        }
        anyOnGrid = true;
        firstOnGrid = player.gridSince < firstOnGrid ? player.gridSince : firstOnGrid;
        if (sessionTime - player.gridSince < startRule.allOnGridSeconds) {
            everyoneLongEnough = false;
        }
    }
    if (!anyOnGrid) {
        return false;
    }
    return (startRule.allOnGridSeconds > 0.0f && everyoneLongEnough) ||
           (startRule.anyOnGridSeconds > 0.0f && sessionTime - firstOnGrid >= startRule.anyOnGridSeconds);
}

bool RaceServer::startRace()
{
    CriticalSectionGuard guard(criticalSection);
    raceTracer.trace("RaceServer::startRace");
    if (raceRunning) {
        return false;
    }
    for (const auto& [id, player] : connections) {
        if (player.phase == Phase::Grid) {
            beginRace();
            return true;
        }
    }
    raceTracer.trace("RaceServer::startRace : nobody on the grid");
    return false;
}

// The players on the grid race; whoever is elsewhere waits for the next race.
void RaceServer::beginRace()
{
    int racers = 0;
    for (auto& [id, player] : connections) {
        if (player.phase == Phase::Grid) {
            player.phase = Phase::Racing;
            player.record.state = PlayerRacing;
            player.changed = true;
            ++racers;
        }
    }
    raceTracer.trace("RaceServer : the race starts with %d players", racers);
    for (int32_t& finisher : finishers) {
        finisher = 0;
    }
    resultCount = 0;
    raceRunning = true;
    raceStartedAt = sessionTime;
    sendToAll(writeHeaderOnly(StartRace), true);
}

void RaceServer::stopRunningRace()
{
    CriticalSectionGuard guard(criticalSection);
    if (raceRunning) {
        raceTracer.trace("RaceServer::stopRunningRace : the race ends with the results so far");
        endRace();
    }
}

void RaceServer::endRace()
{
    raceTracer.trace("RaceServer::stopRace");
    raceRunning = false;
    ++raceCount;
    // The next race needs a new choice: until then nobody is sent onto the
    // grid of the race that just ended.
    trackIsChosen = false;
    for (auto& [id, player] : connections) {
        if (player.phase == Phase::Racing) {
            player.phase = Phase::Finished;
        }
    }
    StopRacePacket stop;
    stop.resultCount = resultCount;
    for (int i = 0; i < maxPlayers; ++i) {
        stop.results[i] = finishers[i];
    }
    sendToAll(writeStopRace(stop), true);
}

void RaceServer::endRaceIfNobodyRaces()
{
    if (!raceRunning) {
        return;
    }
    for (const auto& [id, player] : connections) {
        if (player.phase == Phase::Racing) {
            return;
        }
    }
    endRace();
}

void RaceServer::onAddConnection(uint32_t connectionId)
{
    CriticalSectionGuard guard(criticalSection);
    raceTracer.trace("RaceServer::onAddConnection : id = %d", static_cast<int>(connectionId));
    raceTracer.trace("RaceServer::onAddConnection : searching free playernumber...");
    bool used[maxPlayers] = {};
    for (const auto& [id, player] : connections) {
        if (id != connectionId && validPlayerNumber(player.record.playerNumber)) {
            used[player.record.playerNumber] = true;
        }
    }
    int number = 0;
    while (number < maxPlayers && used[number]) {
        ++number;
    }
    if (number == maxPlayers) {
        // Told, then let go: a connection without a number holds nothing.
        raceTracer.trace("RaceServer::onAddConnection : no room");
        sendTo(connectionId, writeHeaderOnly(NoRoom), true);
        if (server) {
            server->closeConnection(connectionId);
        }
        return;
    }
    raceTracer.trace("RaceServer::onAddConnection : found free playernumber : %d", number);
    Player player;
    player.record.connectionId = static_cast<int32_t>(connectionId);
    player.record.playerNumber = number;
    player.record.state = PlayerConnected;
    connections[connectionId] = player;
    raceTracer.trace("RaceServer::onAddConnection : sending playernumber %d", number);
    sendTo(connectionId, writePlayerId(PlayerNumber, {static_cast<int32_t>(connectionId), number}), true);
    raceTracer.trace("RaceServer::onAddConnection : playernumber sent");
    if (trackIsChosen && !raceRunning) {
        sendTo(connectionId, writeTrackSelected(track), true);
    }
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
    const PlayerRecord& record = found->second.record;
    raceTracer.trace("RaceServer : sending a 'player %d disconnected' notification", static_cast<int>(connectionId));
    sendToAllExcept(connectionId, writePlayerId(PlayerDisconnected, {record.connectionId, record.playerNumber}), true);
    connections.erase(found);
    endRaceIfNobodyRaces();
}

void RaceServer::onSessionLost()
{
    CriticalSectionGuard guard(criticalSection);
    raceTracer.trace("RaceServer::onSessionLost");
}

RaceServer::Player* RaceServer::sender(uint32_t connectionId)
{
    auto found = connections.find(connectionId);
    return found == connections.end() ? nullptr : &found->second;
}

void RaceServer::onPacket(uint32_t connectionId, const void* data, size_t size)
{
    CriticalSectionGuard guard(criticalSection);
    const int type = packetTypeOf(data, size);
    Player* player = sender(connectionId);
    switch (type) {
    case PlayerReadyToStart: {
        PlayerIdPacket ready;
        readPlayerId(data, size, ready);
        raceTracer.trace("RaceServer::onPacket : received 'PlayerReadyToStart' from player %d", ready.playerNumber);
        break;
    }
    case StateChange: {
        StateChangePacket change;
        if (player != nullptr && readStateChange(data, size, change)) {
            changeState(connectionId, *player, change.state);
        }
        break;
    }
    case CarUpdate: {
        PlayerRecord update;
        if (player != nullptr && readRecord(data, size, update)) {
            takeCarUpdate(connectionId, *player, update);
        }
        break;
    }
    case PlayerFinished:
        if (player != nullptr) {
            takeFinish(connectionId, *player);
        }
        break;
    case PlayerStarted: forward(connectionId, PlayerStarted, "PlayerStarted"); break;
    case PlayerCrashed: forward(connectionId, PlayerCrashed, "PlayerCrashed"); break;
    default: break; // the server's own packets, and anything malformed
    }
}

// What a player says of itself is taken as far as the session allows: only
// the server makes a player a racer, and a racer who turns up anywhere but
// at its finish has left the race.
void RaceServer::changeState(uint32_t connectionId, Player& player, int32_t state)
{
    PlayerRecord& record = player.record;
    raceTracer.trace("RaceServer::onPacket : updating the state for client %d from %d to %d",
                     static_cast<int>(connectionId), record.state, state);
    switch (state) {
    case PlayerRacing:
        if (player.phase == Phase::Racing) {
            record.state = PlayerRacing;
        } else {
            raceTracer.trace("RaceServer::onPacket : client %d is not in the race (%s)", static_cast<int>(connectionId),
                             phaseName(player.phase));
        }
        break;
    case PlayerOnGrid:
        if (player.phase != Phase::Grid) {
            leaveRace(connectionId, player);
            player.phase = Phase::Grid;
            player.gridSince = sessionTime;
        }
        record.state = PlayerOnGrid;
        break;
    case PlayerIdle:
        // A racer says idle just before its finish; anybody else has opened
        // a new race level.
        if (player.phase != Phase::Racing) {
            leaveRace(connectionId, player);
        }
        record.state = PlayerIdle;
        break;
    default:
        leaveRace(connectionId, player);
        record.state = PlayerConnected;
        break;
    }
    player.changed = true;
}

// Back to the menus. The others hear that a player they could hear has gone
// (the car on the grid, in the race, or finished while the others race on);
// after a race, going back is what everybody does and is not announced.
void RaceServer::leaveRace(uint32_t connectionId, Player& player)
{
    const bool announced = player.phase == Phase::Grid || player.phase == Phase::Racing ||
                           (player.phase == Phase::Finished && raceRunning);
    const bool wasRacing = player.phase == Phase::Racing;
    player.phase = Phase::Menus;
    if (announced) {
        raceTracer.trace("RaceServer : player %d has left the race", player.record.playerNumber + 1);
        sendToAllExcept(connectionId,
                        writePlayerId(PlayerDisconnected, {player.record.connectionId, player.record.playerNumber}),
                        true);
    }
    if (wasRacing) {
        endRaceIfNobodyRaces();
    }
}

// Everything but who the sender is and what state it is in; the others hear
// it at once.
void RaceServer::takeCarUpdate(uint32_t connectionId, Player& player, const PlayerRecord& update)
{
    PlayerRecord& record = player.record;
    record.carType = update.carType;
    record.x = update.x;
    record.y = update.y;
    record.speed = update.speed;
    record.engineOn = update.engineOn;
    record.brakeOn = update.brakeOn;
    record.hornOn = update.hornOn;
    player.changed = true;
    if (heard(player)) {
        sendToAllExcept(connectionId, writeRecord(PlayerState, record), false);
        player.changed = false;
    }
}

// A finish counts once, for a player in the race that runs.
void RaceServer::takeFinish(uint32_t connectionId, Player& player)
{
    raceTracer.trace("RaceServer::onPacket : received 'PlayerFinished' from player %d", player.record.playerNumber);
    if (!raceRunning || player.phase != Phase::Racing) {
        raceTracer.trace("RaceServer::onPacket : player %d is not racing, finish ignored", player.record.playerNumber);
        return;
    }
    if (resultCount < maxPlayers) {
        finishers[resultCount++] = player.record.playerNumber;
    }
    player.phase = Phase::Finished;
    player.record.state = PlayerIdle;
    sendToAllExcept(connectionId, writeRecord(PlayerState, player.record), true);
    endRaceIfNobodyRaces();
}

// Tells the others that the sender's car started or crashed, naming the
// sender as its connection knows it.
void RaceServer::forward(uint32_t connectionId, PacketType type, const char* what)
{
    const Player* player = sender(connectionId);
    if (player == nullptr) {
        return;
    }
    const PlayerRecord& record = player->record;
    raceTracer.trace("RaceServer::onPacket : received '%s' from player %d", what, record.playerNumber);
    sendToAllExcept(connectionId, writePlayerId(type, {record.connectionId, record.playerNumber}), true);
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
    for (const auto& [id, player] : connections) {
        if (id != connectionId && count < maxPlayers) {
            recipients[count++] = id;
        }
    }
    server->sendPacketToMany(recipients, count, packet.bytes, static_cast<unsigned>(packet.size), guaranteed);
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
    const Player* found = sender(connectionId);
    if (found != nullptr) {
        out = found->record;
    }
    return found != nullptr;
}

bool RaceServer::phase(uint32_t connectionId, Phase& out)
{
    CriticalSectionGuard guard(criticalSection);
    const Player* found = sender(connectionId);
    if (found != nullptr) {
        out = found->phase;
    }
    return found != nullptr;
}

unsigned RaceServer::finishedCount()
{
    CriticalSectionGuard guard(criticalSection);
    return resultCount;
}

unsigned RaceServer::racesFinished()
{
    CriticalSectionGuard guard(criticalSection);
    return raceCount;
}

std::vector<std::pair<int, RaceServer::Phase>> RaceServer::roster()
{
    CriticalSectionGuard guard(criticalSection);
    std::vector<std::pair<int, Phase>> players;
    for (const auto& [id, player] : connections) {
        players.emplace_back(player.record.playerNumber, player.phase);
    }
    std::sort(players.begin(), players.end());
    return players;
}

std::vector<int> RaceServer::results()
{
    CriticalSectionGuard guard(criticalSection);
    return std::vector<int>(finishers, finishers + resultCount);
}

void RaceServer::traffic(uint64_t& sent, uint64_t& received)
{
    CriticalSectionGuard guard(criticalSection);
    sent = 0;
    received = 0;
    if (server) {
        server->traffic(sent, received);
    }
}

bool RaceServer::trackChosen()
{
    CriticalSectionGuard guard(criticalSection);
    return trackIsChosen;
}

std::string RaceServer::trackName()
{
    CriticalSectionGuard guard(criticalSection);
    return track.trackName;
}

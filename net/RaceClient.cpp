/*
 * Connects this game to a race server and keeps what the server has said: the track and lap count,
 * this player's number, each player's last record, the start, the results, and one-shot notices of
 * starts, crashes and bumps. Packets arrive from the network thread in onPacket and are stored
 * under criticalSection. The game thread reads them through getters, and the take, playerStarted
 * and playerCrashed calls clear a notice as they read it. Joins run on joinThread and wait in
 * awaitNumber for a number or a refusal. initialize must come before any search or join.
 */
#include "net/RaceClient.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "base/Tracer.h"

namespace {

// The tracks a host can choose for a networked race: the eight tracks and
// the four adventures.
constexpr const char* networkTracks[] = {"belgium", "netherlands", "austria",  "germany",  "england",    "america",
                                         "italy",   "spain",       "advHills", "advCoast", "advCountry", "advAirport"};

// A name from the network made fit for a trace line.
void printable(const char* text, char* out, size_t outSize)
{
    size_t i = 0;
    // Stops at outSize - 1 characters so the terminator always fits, and turns each non-printable
    // byte into '?'; outSize must be at least 1.
    for (; text[i] != '\0' && i + 1 < outSize; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out[i] = std::isprint(c) ? static_cast<char>(c) : '?';
    }
    out[i] = '\0';
}

} // namespace

RaceClient::RaceClient()
{
    raceTracer.trace("(+) RaceClient");
}

RaceClient::~RaceClient()
{
    raceTracer.trace("(-) RaceClient");
    finalize();
}

bool RaceClient::isNetworkTrack(const char* name)
{
    // An exact, case-sensitive match: "Belgium" or "tracks/belgium" is not a network track.
    for (const char* track : networkTracks) {
        if (std::strcmp(track, name) == 0) {
            return true;
        }
    }
    return false;
}

void RaceClient::initialize()
{
    raceTracer.trace("RaceClient::initialize");
    CriticalSectionGuard guard(criticalSection);
    // A second initialize keeps the existing connection and only clears what was received.
    if (!client) {
        client = std::make_unique<Client>();
        client->applicationGuid = applicationGuid();
        client->listener = this;
        client->localAddress = localAddress;
        client->initialize();
    }
    trackReceived = false;
    numberReceived = false;
    noRoomReceived = false;
    raceStartReceived = false;
    inRace = false;
    bumpPending = false;
    lost = false;
    // Drops every player record and every unread start and crash notice, so nothing from an
    // earlier game carries into the next.
    clearReceived();
    ownState = PlayerAbsent;
    resetResults();
}

void RaceClient::clearReceived()
{
    for (int i = 0; i < maxPlayers; ++i) {
        players[i] = PlayerRecord();
        started[i] = false;
        crashed[i] = false;
    }
}

void RaceClient::finalize()
{
    raceTracer.trace("RaceClient::finalize");
    // A join in progress is cancelled first so that its thread ends. endJoinThread then waits for
    // it without the lock, which the thread takes at its end.
    cancelJoin();
    endJoinThread();
    std::unique_ptr<Client> closing;
    {
        CriticalSectionGuard guard(criticalSection);
        closing = std::move(client);
    }
    // Closing waits for the network thread, which may be waiting for this
    // object's lock inside onPacket: the lock is not held meanwhile.
    if (closing) {
        closing->finalize();
        closing.reset();
    }
    CriticalSectionGuard guard(criticalSection);
    trackReceived = false;
    numberReceived = false;
    raceStartReceived = false;
    inRace = false;
    bumpPending = false;
}

void RaceClient::startEnumSessions(const char* host)
{
    CriticalSectionGuard guard(criticalSection);
    raceTracer.trace("RaceClient::startEnumSessions");
    if (client) {
        client->startSessionEnum(port, host);
    }
}

void RaceClient::stopEnumSessions()
{
    CriticalSectionGuard guard(criticalSection);
    raceTracer.trace("RaceClient::stopEnumSessions");
    if (client) {
        client->stopSessionEnum();
    }
}

unsigned RaceClient::nSessions()
{
    CriticalSectionGuard guard(criticalSection);
    const unsigned found = client ? client->nSessions() : 0;
    raceTracer.trace("RaceClient::nSessions : found %d sessions.", found);
    return found;
}

int RaceClient::getSessionInfo(unsigned index, SessionInfo* out)
{
    CriticalSectionGuard guard(criticalSection);
    return client ? client->getSessionInfo(index, out) : -1;
}

// The joins wait for the connection without this object's lock, so that the
// network thread never waits for it while the connection is being made.
int RaceClient::joinSession(int index)
{
    Client* joining = nullptr;
    {
        CriticalSectionGuard guard(criticalSection);
        raceTracer.trace("RaceClient::joinSession : joining session %i", index);
        // resetResults takes the lock again while it is held here, as it also is in takeStart and
        // startJoin, so the critical section must let the holding thread enter again.
        resetResults();
        joining = client.get();
    }
    // A failed connect returns -1 without waiting; otherwise the join succeeds only once a number
    // arrives.
    return joining != nullptr && joining->joinSession(index) == 0 ? awaitNumber() : -1;
}

int RaceClient::joinSessionAt(const char* address)
{
    Client* joining = nullptr;
    {
        CriticalSectionGuard guard(criticalSection);
        raceTracer.trace("RaceClient::joinSessionAt : joining session at %s...", address != nullptr ? address : "");
        joining = client.get();
    }
    return joining != nullptr && joining->joinSessionAt(port, address) == 0 ? awaitNumber() : -1;
}

// A join is complete when the server has given a number: a full game says
// NoRoom instead and lets the connection go.
int RaceClient::awaitNumber()
{
    // Polls every 5 ms. No room and a lost session fail at once. The deadline and a cancel are
    // checked after the received flags, so a number that arrives just in time still counts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(numberWaitMilliseconds);
    for (;;) {
        {
            CriticalSectionGuard guard(criticalSection);
            if (numberReceived) {
                return 0;
            }
            if (noRoomReceived || lost) {
                raceTracer.trace("(!) RaceClient : the game has no room");
                return -1;
            }
        }
        if (std::chrono::steady_clock::now() > deadline || joinCancelled()) {
            raceTracer.trace("(!) RaceClient : no player number from the server");
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void RaceClient::beginJoinAt(const char* address)
{
    const std::string name = address != nullptr ? address : "";
    raceTracer.trace("RaceClient::beginJoinAt : joining session at %s...", name.c_str());
    // The lookup and the connection run on the join thread; this call returns at once, and
    // joinState reports the outcome.
    startJoin([this, name](Client& joining) {
        // The name service may take seconds, or never answer: it is asked on
        // a thread of its own, which a cancelled join simply leaves behind.
        struct Lookup {
            std::mutex lock;
            std::condition_variable done;
            bool finished = false;
            bool found = false;
            uint32_t host = 0;
        };
        // The result lives in a shared block: if the wait gives up, the lookup thread still holds
        // a reference, so its late write goes to memory that still exists.
        auto lookup = std::make_shared<Lookup>();
        std::thread([lookup, name] {
            uint32_t host = 0;
            // An empty name is not looked up; it passes as found, with host 0.
            const bool found = name.empty() || Client::resolveAddress(name.c_str(), host);
            std::lock_guard<std::mutex> guard(lookup->lock);
            lookup->finished = true;
            lookup->found = found;
            lookup->host = host;
            lookup->done.notify_all();
        }).detach();
        {
            std::unique_lock<std::mutex> guard(lookup->lock);
            // Waits in 20 ms steps, so a cancel is noticed within one step even while the name
            // service stays silent.
            while (!lookup->finished && !joinCancelled()) {
                lookup->done.wait_for(guard, std::chrono::milliseconds(20));
            }
            if (!lookup->finished || !lookup->found) {
                raceTracer.trace("(!) RaceClient::beginJoinAt : %s not found", name.c_str());
                return -1;
            }
        }
        return joining.joinResolved(port, lookup->host, name.c_str());
    });
}

void RaceClient::beginJoin(int index)
{
    raceTracer.trace("RaceClient::beginJoin : joining session %i", index);
    startJoin([index](Client& joining) { return joining.joinSession(index); });
}

// One join at a time: a new one gives up the one before.
void RaceClient::startJoin(std::function<int(Client&)> connect)
{
    // cancelJoin marks the old join Failed and sets its flag. endJoinThread then blocks until that
    // thread returns, before a new thread replaces joinThread.
    cancelJoin();
    endJoinThread();
    CriticalSectionGuard guard(criticalSection);
    resetResults();
    noRoomReceived = false;
    Client* joining = client.get();
    if (joining == nullptr) {
        join = Join::Failed;
        return;
    }
    join = Join::InProgress;
    // Each join gets a fresh flag, so cancelling an earlier join never marks this one cancelled.
    cancelled = std::make_shared<std::atomic<bool>>(false);
    joinThread = std::thread([this, joining, connect] {
        const bool connected = connect(*joining) == 0;
        const int result = connected ? awaitNumber() : -1;
        CriticalSectionGuard done(criticalSection);
        // A join cancelled meanwhile is already Failed, and its late result is dropped rather than
        // written over that.
        if (join != Join::InProgress) {
            return; // given up meanwhile
        }
        // A failed wait reads as NoRoom when the server refused; otherwise, as on a timeout or a
        // lost session, it is Failed.
        join = result == 0 ? Join::Joined : (noRoomReceived ? Join::NoRoom : Join::Failed);
    });
}

bool RaceClient::joinCancelled()
{
    CriticalSectionGuard guard(criticalSection);
    return cancelled && cancelled->load();
}

RaceClient::Join RaceClient::joinState()
{
    CriticalSectionGuard guard(criticalSection);
    return join;
}

// Never waits: the join's thread notices and ends by itself.
void RaceClient::cancelJoin()
{
    Client* joining = nullptr;
    {
        CriticalSectionGuard guard(criticalSection);
        // Calling this again, or with no join running, does nothing.
        if (join != Join::InProgress) {
            return;
        }
        raceTracer.trace("RaceClient::cancelJoin");
        join = Join::Failed;
        if (cancelled) {
            cancelled->store(true);
        }
        joining = client.get();
    }
    if (joining != nullptr) {
        joining->cancelJoin();
    }
}

void RaceClient::endJoinThread()
{
    if (joinThread.joinable()) {
        joinThread.join();
    }
}

bool RaceClient::noRoom()
{
    CriticalSectionGuard guard(criticalSection);
    return noRoomReceived;
}

bool RaceClient::hasPlayerNumber()
{
    CriticalSectionGuard guard(criticalSection);
    return numberReceived;
}

bool RaceClient::trackInfoReceived()
{
    CriticalSectionGuard guard(criticalSection);
    return trackReceived;
}

std::string RaceClient::trackName()
{
    CriticalSectionGuard guard(criticalSection);
    return track;
}

int RaceClient::laps()
{
    CriticalSectionGuard guard(criticalSection);
    return lapCount;
}

bool RaceClient::sessionLost()
{
    CriticalSectionGuard guard(criticalSection);
    return lost;
}

void RaceClient::clearTrackInfo()
{
    CriticalSectionGuard guard(criticalSection);
    trackReceived = false;
}

int RaceClient::playerNumber()
{
    CriticalSectionGuard guard(criticalSection);
    return ownNumber;
}

int RaceClient::connectionId()
{
    CriticalSectionGuard guard(criticalSection);
    return ownConnectionId;
}

PlayerRecord RaceClient::player(int number)
{
    CriticalSectionGuard guard(criticalSection);
    return validPlayerNumber(number) ? players[number] : PlayerRecord();
}

void RaceClient::send(const PacketBytes& packet, bool guaranteed)
{
    // send does not lock; every caller in this class holds criticalSection while it builds and
    // sends the packet.
    if (client) {
        client->sendPacket(packet.bytes, static_cast<unsigned>(packet.size), guaranteed, 0);
    }
}

void RaceClient::setState(int32_t code)
{
    CriticalSectionGuard guard(criticalSection);
    ownState = code;
    // Returning to the menus ends this player's race, so a stopRace that arrives later is ignored
    // by takeStop.
    if (code == PlayerConnected) {
        inRace = false; // left the race level: later results are not this player's
    }
    send(writeStateChange({ownConnectionId, ownNumber, code}), true);
}

void RaceClient::sendCarUpdate(int carType, int x, int y, int speed, bool engine, bool brake, bool horn,
                               bool guaranteed)
{
    CriticalSectionGuard guard(criticalSection);
    PlayerRecord record;
    record.connectionId = ownConnectionId;
    record.playerNumber = ownNumber;
    record.carType = carType;
    record.x = x;
    record.y = y;
    record.speed = speed;
    // Each car update carries the state last set by setState, so the server gets it with every
    // update as well.
    record.state = ownState;
    record.engineOn = engine ? 1 : 0;
    record.brakeOn = brake ? 1 : 0;
    record.hornOn = horn ? 1 : 0;
    send(writeRecord(CarUpdate, record), guaranteed);
}

void RaceClient::playerStarted()
{
    CriticalSectionGuard guard(criticalSection);
    raceTracer.trace("RaceClient::playerStarted");
    send(writePlayerId(PlayerStarted, {ownConnectionId, ownNumber}), true);
}

void RaceClient::playerCrashed()
{
    CriticalSectionGuard guard(criticalSection);
    raceTracer.trace("RaceClient::playerCrashed");
    send(writePlayerId(PlayerCrashed, {ownConnectionId, ownNumber}), true);
}

void RaceClient::playerFinished()
{
    CriticalSectionGuard guard(criticalSection);
    raceTracer.trace("RaceClient::playerFinished");
    send(writePlayerId(PlayerFinished, {ownConnectionId, ownNumber}), true);
}

bool RaceClient::playerStarted(int number)
{
    CriticalSectionGuard guard(criticalSection);
    // A notice is read once and then cleared, so several start packets before one read count as a
    // single start.
    if (!validPlayerNumber(number) || !started[number]) {
        return false;
    }
    started[number] = false;
    raceTracer.trace("RaceClient::playerStarted : player %d started!", number);
    return true;
}

bool RaceClient::playerCrashed(int number)
{
    CriticalSectionGuard guard(criticalSection);
    if (!validPlayerNumber(number) || !crashed[number]) {
        return false;
    }
    crashed[number] = false;
    raceTracer.trace("RaceClient::playerCrashed : player %d crashed!", number);
    return true;
}

bool RaceClient::takeBump(int& x, int& y, int& speed)
{
    CriticalSectionGuard guard(criticalSection);
    if (!bumpPending) {
        return false;
    }
    bumpPending = false;
    x = bumpX;
    y = bumpY;
    speed = bumpSpeed;
    return true;
}

bool RaceClient::takeRaceStart()
{
    CriticalSectionGuard guard(criticalSection);
    // The start is read and cleared under one lock, so it is reported to exactly one call.
    const bool startReceived = raceStartReceived;
    raceStartReceived = false;
    if (startReceived) {
        raceTracer.trace("RaceClient::takeRaceStart : the race starts");
    }
    return startReceived;
}

RaceResults RaceClient::results()
{
    CriticalSectionGuard guard(criticalSection);
    return lastResults;
}

void RaceClient::resetResults()
{
    CriticalSectionGuard guard(criticalSection);
    raceTracer.trace("RaceClient::resetResults");
    lastResults = RaceResults();
}

void RaceClient::onPacket(uint32_t, const void* data, size_t size)
{
    CriticalSectionGuard guard(criticalSection);
    // Every handler runs under the lock taken here, and only resetResults locks again.
    const int type = packetTypeOf(data, size);
    switch (type) {
    case TrackSelected: takeTrack(data, size); break;
    case NoRoom:
        raceTracer.trace("RaceClient::onPacket : no room in this game");
        // No room overrides any number received, so hasPlayerNumber turns false and a waiting
        // awaitNumber fails.
        numberReceived = false;
        noRoomReceived = true;
        break;
    case PlayerNumber: takeNumber(data, size); break;
    case PlayerState: takeState(data, size); break;
    case StateChange: takeStateChange(data, size); break;
    case StartRace: takeStart(); break;
    case StopRace: takeStop(data, size); break;
    case PlayerStarted:
    case PlayerCrashed: takeStartedOrCrashed(type, data, size); break;
    case PlayerBumped: takeBump(data, size); break;
    case PlayerDisconnected: takeDisconnected(data, size); break;
    default: break; // the clients' own packets, and anything malformed
    }
}

void RaceClient::takeTrack(const void* data, size_t size)
{
    TrackSelectedPacket selected;
    readTrackSelected(data, size, selected);
    // Zero or negative laps leave the previous track and lap count in place.
    if (selected.laps < 1) {
        raceTracer.trace("(!) RaceClient::onPacket : %d laps, ignored", selected.laps);
        return;
    }
    if (!isNetworkTrack(selected.trackName)) {
        // A host chooses among the game's own tracks; a path or the name of a
        // file is never opened on the server's say-so.
        char shown[trackNameBytes];
        printable(selected.trackName, shown, sizeof shown);
        raceTracer.trace("(!) RaceClient::onPacket : track '%s' is not one of the game's tracks, ignored", shown);
        return;
    }
    lapCount = selected.laps;
    std::memcpy(track, selected.trackName, sizeof track);
    // trackReceived stays set until clearTrackInfo; a later valid choice replaces the name and lap
    // count.
    trackReceived = true;
}

void RaceClient::takeNumber(const void* data, size_t size)
{
    PlayerIdPacket assigned;
    readPlayerId(data, size, assigned);
    raceTracer.trace("RaceClient::onPacket : received a playerNumber");
    raceTracer.trace("RaceClient::onPacket : received playernumber %d and id %d", assigned.playerNumber,
                     assigned.connectionId);
    // A number outside the valid range is ignored, and the join keeps waiting for a valid one or
    // its deadline.
    if (!validPlayerNumber(assigned.playerNumber)) {
        return;
    }
    ownConnectionId = assigned.connectionId;
    ownNumber = assigned.playerNumber;
    numberReceived = true;
}

void RaceClient::takeState(const void* data, size_t size)
{
    PlayerRecord record;
    readRecord(data, size, record);
    if (validPlayerNumber(record.playerNumber)) {
        // The whole record replaces the last one for that number; records with invalid numbers are
        // dropped.
        players[record.playerNumber] = record;
    }
}

void RaceClient::takeStateChange(const void* data, size_t size)
{
    StateChangePacket change;
    readStateChange(data, size, change);
    if (validPlayerNumber(change.playerNumber)) {
        raceTracer.trace("RaceClient::onPacket : updating the state for client %d from %d to %d", change.playerNumber,
                         players[change.playerNumber].state, change.state);
        players[change.playerNumber].state = change.state;
    }
}

// A start counts for a player waiting on the grid; one in the menus or still
// in the last race's level is not in this race and waits for the next.
void RaceClient::takeStart()
{
    // ownState is whatever this player last passed to setState.
    if (ownState != PlayerOnGrid) {
        raceTracer.trace("RaceClient::onPacket : a race starts without this player");
        return;
    }
    // Clears the previous race's results, so only this race's stop fills them.
    resetResults();
    raceStartReceived = true;
    inRace = true;
}

// Only the results of the race this player took part in end its race.
void RaceClient::takeStop(const void* data, size_t size)
{
    StopRacePacket stop;
    readStopRace(data, size, stop);
    raceTracer.trace("RaceClient::onPacket : received a 'stopRace' command");
    if (!inRace) {
        raceTracer.trace("RaceClient::onPacket : results of a race without this player, ignored");
        return;
    }
    inRace = false;
    lastResults.received = true;
    // resultCount is copied unchanged, alongside every one of the maxPlayers slots.
    lastResults.count = stop.resultCount;
    for (int i = 0; i < maxPlayers; ++i) {
        lastResults.players[i] = stop.results[i];
    }
}

void RaceClient::takeStartedOrCrashed(int type, const void* data, size_t size)
{
    PlayerIdPacket player;
    readPlayerId(data, size, player);
    const bool isStart = type == PlayerStarted;
    raceTracer.trace("RaceClient::onPacket : received '%s' from player %d", isStart ? "PlayerStarted" : "PlayerCrashed",
                     player.playerNumber);
    if (validPlayerNumber(player.playerNumber)) {
        (isStart ? started : crashed)[player.playerNumber] = true;
    }
}

void RaceClient::takeBump(const void* data, size_t size)
{
    PlayerBumpedPacket bump;
    readPlayerBumped(data, size, bump);
    raceTracer.trace("RaceClient::onPacket : received 'PlayerBumped', bumpX = %d, bumpY = %d", bump.bumpX, bump.bumpY);
    // Only the latest bump is kept: a second bump that arrives before takeBump reads the first one
    // overwrites it.
    bumpX = bump.bumpX;
    bumpY = bump.bumpY;
    bumpSpeed = bump.speedDifference;
    bumpPending = true;
}

void RaceClient::takeDisconnected(const void* data, size_t size)
{
    PlayerIdPacket player;
    readPlayerId(data, size, player);
    raceTracer.trace("RaceClient::onPacket : received 'PlayerDisconnected' for player %d", player.playerNumber);
    if (validPlayerNumber(player.playerNumber)) {
        // Only the state changes to absent; the rest of the record stays as last received.
        players[player.playerNumber].state = PlayerAbsent;
    }
}

void RaceClient::onSessionLost()
{
    CriticalSectionGuard guard(criticalSection);
    raceTracer.trace("RaceClient::onSessionLost");
    // Clearing the number and setting lost make a waiting awaitNumber fail at its next poll.
    numberReceived = false;
    lost = true;
}

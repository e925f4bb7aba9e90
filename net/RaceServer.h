#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/CriticalSection.h"
#include "net/RaceProtocol.h"
#include "net/Server.h"
#include "net/ServerListener.h"

// The race session: the one owner of who is in the race. It owns the Server,
// keeps one record per connected player with where that player stands
// (menus, grid, racing, finished), hands out player numbers, passes every
// car's state on to the others as it arrives, detects contact between racing
// cars, repeats the track choice, starts and ends races and keeps the
// results. It runs on its own: the hosting game calls update every frame
// whatever it shows, the dedicated server from its own loop, so any player,
// the host included, may leave at any moment and the others still get a race
// that ends with results.
// A sender is known only by its connection: what a packet says about who
// sent it is never believed.
class RaceServer : public ServerListener {
public:
    static constexpr float tickSeconds = 0.08f;
    static constexpr float trackRepeatSeconds = 1.0f;
    static constexpr int bumpRangeX = 1000; // cars closer than this sideways
    static constexpr int bumpRangeY = 500;  // and along the track touch

    // Where a player stands in the session.
    enum class Phase {
        Menus,    // connected, in the menus or the lobby
        Grid,     // on the grid, waiting for the next start
        Racing,   // in the race that runs
        Finished, // crossed the line, or took part in the race that ended
    };

    // When a race starts by itself (the dedicated server): once every player
    // has been on the grid for allOnGridSeconds, or anyOnGridSeconds after
    // the first came onto the grid. Zero seconds: never by that rule.
    struct StartRule {
        float allOnGridSeconds = 0.0f;
        float anyOnGridSeconds = 0.0f;
    };

    RaceServer();
    ~RaceServer() override;

    RaceServer(const RaceServer&) = delete;
    RaceServer& operator=(const RaceServer&) = delete;

    // Hosts the session, named by the server number that players hear.
    void initialize(int serverNumber = 0);
    // Ends a running race with the results so far, then closes the session.
    void finalize();
    // The track of the next race: told to everybody now and every second
    // until that race starts.
    void chooseTrack(const char* trackName, int laps);
    // One TrackSelected now, chosen or not.
    void sendTrackInfo(const char* trackName, int laps);
    // Every frame: the track choice, the start rule and the tick.
    void update(float dt);
    void setStartRule(const StartRule& rule);
    // A race that has run this long ends with the results so far, so that a
    // racer who never finishes cannot hold everybody for ever. Zero: no limit.
    void setRaceLimit(float seconds);
    // Starts a race with the players on the grid; false when a race runs or
    // nobody is on the grid.
    bool startRace();
    // Ends the running race for everybody with the results so far (the host
    // left it). Nothing when no race runs.
    void stopRunningRace();

    void onPacket(uint32_t connectionId, const void* data, size_t size) override;
    void onAddConnection(uint32_t connectionId) override;
    void onRemoveConnection(uint32_t connectionId) override;
    void onSessionLost() override;

    // The state as it stands, for the hosts, the tests and the tools.
    bool isHosting();
    bool isRaceRunning();
    size_t recordCount();
    bool record(uint32_t connectionId, PlayerRecord& out);
    bool phase(uint32_t connectionId, Phase& out);
    unsigned finishedCount();
    unsigned racesFinished(); // races that ended with results
    // Every player's number and where it stands, by number.
    std::vector<std::pair<int, Phase>> roster();
    // The finishers of the race that runs or last ran, in order.
    std::vector<int> results();
    bool trackChosen();
    // UDP payload bytes the session has sent and received so far.
    void traffic(uint64_t& sent, uint64_t& received);
    std::string trackName();

    // The port to host on: the game's port; tests choose another.
    int port = networkPort;

private:
    struct Player {
        PlayerRecord record;
        Phase phase = Phase::Menus;
        float gridSince = 0.0f; // session time when it came onto the grid
        bool changed = false;   // its state changed since it last went out
    };

    void sendToAll(const PacketBytes& packet, bool guaranteed);
    void sendTo(uint32_t connectionId, const PacketBytes& packet, bool guaranteed);
    void sendToAllExcept(uint32_t connectionId, const PacketBytes& packet, bool guaranteed);
    Player* sender(uint32_t connectionId);
    bool heard(const Player& player) const;
    void tick();
    void bumpTouchingCars(const Player& a);
    bool startRuleMet() const;
    void beginRace();
    void endRace();
    void endRaceIfNobodyRaces();
    void changeState(uint32_t connectionId, Player& player, int32_t state);
    void takeCarUpdate(uint32_t connectionId, Player& player, const PlayerRecord& update);
    void takeFinish(uint32_t connectionId, Player& player);
    void leaveRace(uint32_t connectionId, Player& player);
    void forward(uint32_t connectionId, PacketType type, const char* what);

    std::unique_ptr<Server> server;
    CriticalSection criticalSection;
    std::map<uint32_t, Player> connections; // ascending connection id
    float sessionTime = 0.0f;
    float tickTime = 0.0f;
    float trackTime = 0.0f;
    bool raceRunning = false;
    unsigned raceCount = 0;
    int32_t finishers[maxPlayers] = {};
    unsigned resultCount = 0;
    bool finalizing = false;
    bool trackIsChosen = false;
    TrackSelectedPacket track;
    StartRule startRule;
    float raceLimitSeconds = 0.0f;
    float raceStartedAt = 0.0f; // session time of the start
};

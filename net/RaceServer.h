#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "base/CriticalSection.h"
#include "net/RaceProtocol.h"
#include "net/Server.h"
#include "net/ServerListener.h"

class Game;

// The hosting player's side of a networked race: owns the Server, keeps one
// record per connected player, hands out player numbers, relays what one
// player reports to the others, sends every racer's state several times a
// second, detects contact between racing cars and keeps the results.
// A sender is known only by its connection: what a packet says about who
// sent it is never believed.
class RaceServer : public ServerListener {
public:
    static constexpr float tickSeconds = 0.08f;
    static constexpr int bumpRangeX = 1000; // cars closer than this sideways
    static constexpr int bumpRangeY = 500;  // and along the track touch

    explicit RaceServer(Game* game);
    ~RaceServer() override;

    RaceServer(const RaceServer&) = delete;
    RaceServer& operator=(const RaceServer&) = delete;

    void initialize();
    void finalize();
    void sendTrackInfo(const char* trackName, int laps);
    void update(float dt);
    void startRace();
    void stopRace();

    void onPacket(uint32_t connectionId, const void* data, size_t size) override;
    void onAddConnection(uint32_t connectionId) override;
    void onRemoveConnection(uint32_t connectionId) override;
    void onSessionLost() override;

    // For the tests and the tools: the state as it stands.
    bool isHosting();
    bool isRaceRunning();
    size_t recordCount();
    bool record(uint32_t connectionId, PlayerRecord& out);
    unsigned finishedCount();

    // The port to host on: the game's port; tests choose another.
    int port = networkPort;

private:
    void sendToAll(const PacketBytes& packet, bool guaranteed);
    void sendTo(uint32_t connectionId, const PacketBytes& packet, bool guaranteed);
    void sendToAllExcept(uint32_t connectionId, const PacketBytes& packet, bool guaranteed);
    int racersLeft();
    void tick();
    PlayerRecord* senderRecord(uint32_t connectionId);
    void forward(uint32_t connectionId, PacketType type, const char* what);

    Game* game; // not owned
    std::unique_ptr<Server> server;
    CriticalSection criticalSection;
    std::map<uint32_t, PlayerRecord> connections; // ascending connection id
    float tickTime = 0.0f;
    bool raceRunning = false;
    int32_t results[maxPlayers] = {};
    unsigned resultCount = 0;
    bool finalizing = false;
};

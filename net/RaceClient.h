#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/CriticalSection.h"
#include "net/Client.h"
#include "net/ClientListener.h"
#include "net/RaceProtocol.h"
#include "net/SessionInfo.h"

// The results of the last StopRace: player numbers in finishing order.
struct RaceResults {
    bool received = false; // a StopRace of this player's race came, with or without finishers
    unsigned count = 0;
    int32_t players[maxPlayers] = {};
};

// Every player's side of a networked race, the host's included: owns the
// Client, finds and joins sessions for the menus, keeps what the server said
// (player number, chosen track, the other racers, start, bumps, results) and
// sends this player's own packets. What arrives is stored under the lock on
// the network thread; the game thread picks it up.
class RaceClient : public ClientListener {
public:
    RaceClient();
    ~RaceClient() override;

    RaceClient(const RaceClient&) = delete;
    RaceClient& operator=(const RaceClient&) = delete;

    // For Game and the menus.
    void initialize();
    void finalize();
    void startEnumSessions(const char* host);
    void stopEnumSessions();
    unsigned nSessions();
    int getSessionInfo(unsigned index, SessionInfo* out);
    int joinSession(int index);
    int joinSessionAt(const char* address);

    // Joins in the background: name resolution, the connection and the wait
    // for a player number run on a thread of their own while the game goes
    // on; the state is polled, and a join under way can be given up at once.
    enum class Join {
        Idle,
        InProgress,
        Joined,
        Failed,
        NoRoom,
    };
    void beginJoinAt(const char* address);
    void beginJoin(int index);
    Join joinState();
    void cancelJoin();
    bool hasPlayerNumber();
    bool trackInfoReceived();
    std::string trackName();
    int laps();
    bool sessionLost();
    bool noRoom(); // the last join found the game full
    void clearTrackInfo();

    // For the networked race.
    int playerNumber();
    int connectionId();
    PlayerRecord player(int number);
    void setState(int32_t code);
    void sendCarUpdate(int carType, int x, int y, int speed, bool engine, bool brake, bool horn, bool guaranteed);
    void playerStarted();
    void playerCrashed();
    void playerFinished();
    bool playerStarted(int number);
    bool playerCrashed(int number);
    bool takeBump(int& x, int& y, int& speed);
    bool takeRaceStart();
    RaceResults results();
    void resetResults();

    void onPacket(uint32_t senderId, const void* data, size_t size) override;
    void onSessionLost() override;

    // Whether a track name from the host names one of the game's own tracks
    // (a host may choose only those; nothing else is ever opened).
    static bool isNetworkTrack(const char* name);

    // The port to join and search on: the game's port; tests choose another.
    int port = networkPort;
    // Passed to the Client: where its socket is bound (tests only).
    std::string localAddress;

private:
    static constexpr int numberWaitMilliseconds = 5000;

    void send(const PacketBytes& packet, bool guaranteed);
    void clearReceived();
    int awaitNumber();
    void startJoin(std::function<int(Client&)> connect);
    void endJoinThread();
    bool joinCancelled();
    void takeTrack(const void* data, size_t size);
    void takeNumber(const void* data, size_t size);
    void takeState(const void* data, size_t size);
    void takeStateChange(const void* data, size_t size);
    void takeStart();
    void takeStop(const void* data, size_t size);
    void takeStartedOrCrashed(int type, const void* data, size_t size);
    void takeBump(const void* data, size_t size);
    void takeDisconnected(const void* data, size_t size);

    std::unique_ptr<Client> client;
    CriticalSection criticalSection;
    int32_t ownNumber = 0;
    int32_t ownConnectionId = 0;
    char track[trackNameBytes] = {};
    int32_t lapCount = 3;
    bool trackReceived = false;
    PlayerRecord players[maxPlayers];
    bool started[maxPlayers] = {};
    bool crashed[maxPlayers] = {};
    bool bumpPending = false;
    int32_t bumpX = 0;
    int32_t bumpY = 0;
    int32_t bumpSpeed = 0;
    RaceResults lastResults;
    int32_t ownState = PlayerAbsent;
    bool numberReceived = false;
    bool noRoomReceived = false;
    bool raceStartReceived = false;
    bool inRace = false; // on the grid when the race that runs started
    bool lost = false;
    Join join = Join::Idle;
    std::shared_ptr<std::atomic<bool>> cancelled; // of the join under way
    std::thread joinThread;
};

#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "net/Discovery.h"
#include "net/Guid.h"
#include "net/ServerListener.h"
#include "net/ServiceWaker.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

// Hosts a session on ENet: accepts the clients' connections, gives each an id
// that is never reused within the session, answers session searches on the
// same port, and moves opaque byte blocks. One service thread owns the ENet
// host; sends from other threads go through the object's lock. What arrives
// is handed to the listener on the service thread without that lock held.
class Server {
public:
    Server();
    virtual ~Server();

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Hosts a new session named `name` on `port` (0: the game's port), bound
    // to every address. A running session is closed first.
    virtual int startSession(const char* name, int port);
    // Closes the session: connected clients are told, the thread ends.
    virtual void stopSession();
    // Sends one block to one client: reliably and in order when guaranteed.
    // 0, or -1 when the id is not connected or ENet refuses. The timeout is
    // not used (sends never wait).
    virtual int sendPacket(uint32_t connectionId, const void* data, unsigned size, bool guaranteed, unsigned timeout);
    // The same block to several clients at once: one copy of the data, one
    // turn of the lock. Returns how many clients it was queued for.
    virtual int sendPacketToMany(const uint32_t* connectionIds, size_t count, const void* data, unsigned size,
                                 bool guaranteed);

    // Lets a client go once what is queued for it has been delivered.
    void closeConnection(uint32_t connectionId);

    // A burst of sends (a tick's worth): between begin and end the lock is
    // held once and the service thread is woken once, at the end, instead of
    // after every send. Calls nest; the thread that began must end.
    void beginBurst();
    void endBurst();

    // The port of the running session (0 when none).
    int port() const { return boundPort; }
    // Connections that have an id now.
    size_t connectionCount();
    // UDP payload bytes sent and received since the session started.
    void traffic(uint64_t& sent, uint64_t& received);

    Guid applicationGuid;               // set by the owner
    ServerListener* listener = nullptr; // not owned; set before startSession
    bool hosting = false;

private:
    enum class Happening {
        Added,
        Removed,
        Packet
    };
    struct Report {
        Happening what;
        uint32_t connectionId;
        struct _ENetPacket* packet; // Packet only; destroyed after the call
    };

    void serviceLoop();
    void serviceHost(std::vector<Report>& reports);
    void handleEvent(const _ENetEvent& event, std::vector<Report>& reports);
    void dropSilentPeers(std::vector<Report>& reports);
    void forgetPeer(_ENetPeer* peer, std::vector<Report>& reports);
    bool roomFor(_ENetPeer* peer, bool guaranteed);
    void dispatch(std::vector<Report>& reports);
    static int intercept(_ENetHost* host, _ENetEvent* event);

    std::recursive_mutex lock; // guards the host, the peers and the connection ids
    _ENetHost* host = nullptr;
    int socket = -1;
    int boundPort = 0;
    std::thread serviceThread;
    bool stopping = false; // under lock
    int burstDepth = 0;    // under lock
    ServiceWaker waker;
    std::map<uint32_t, _ENetPeer*> peers;
    std::vector<int64_t> lastHeard;      // per ENet peer slot, steady-clock milliseconds
    std::vector<int64_t> handshakeSince; // per slot: when an unfinished handshake began, or 0
    std::vector<uint32_t> lastPinged;    // per slot: ENet time of our last ping of an unheard peer
    uint32_t nextConnectionId = 1;
    uint8_t answer[discoveryDatagramSize] = {}; // the answer to a session search
};

#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/CriticalSection.h"
#include "net/ClientListener.h"
#include "net/Discovery.h"
#include "net/Guid.h"
#include "net/ServiceWaker.h"
#include "net/SessionInfo.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;
struct _ENetPacket;

// Searches for sessions and joins one, on ENet. One service thread owns the
// ENet host from initialize to finalize; sends from other threads go through
// the object's lock. Only the joined server is listened to: datagrams from
// any other address are dropped before ENet reads them, except answers to a
// running search. Packets and the loss of the session are handed to the
// listener on the service thread without that lock held.
class Client {
public:
    static constexpr unsigned maxSessions = 256;

    Client();
    virtual ~Client();

    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    virtual int initialize();
    virtual int finalize();
    // Sends one block to the joined server: reliably and in order when
    // guaranteed. The timeout is not used (sends never wait).
    virtual int sendPacket(const void* data, unsigned size, bool guaranteed, unsigned timeout);
    // Searches every second until stopped: the local networks by broadcast
    // when host is null or empty, else only that host (name or address).
    virtual int startSessionEnum(int port, const char* host);
    virtual int stopSessionEnum();
    virtual unsigned nSessions();
    virtual int getSessionInfo(unsigned index, SessionInfo* out);
    // Both block until connected (0) or failed (-1); a dead address fails
    // after a few seconds. An entry of the search can be joined once.
    virtual int joinSession(int index);
    virtual int joinSessionAt(int port, const char* address);
    // The same join to an address already resolved (network order); the
    // name is only traced.
    int joinResolved(int port, uint32_t networkOrderHost, const char* name);
    // Gives up a join under way on another thread: it fails at once.
    void cancelJoin();
    // A name or dotted address as an IPv4 address (network order); false when
    // it has none. May wait for the name service.
    static bool resolveAddress(const char* name, uint32_t& networkOrderHost);

    // Connected to a server now.
    bool connected();

    Guid applicationGuid;               // set by the owner
    ClientListener* listener = nullptr; // not owned; set before initialize
    // Where initialize binds the client's socket: any address when empty.
    // Tests give their clients distinct loopback addresses.
    std::string localAddress;

private:
    // A join is Connecting until ENet's handshake is done, then Verifying
    // until the server shows that its side is done too (it sends a packet or
    // acknowledges one of ours): on a lossy link the client's half of the
    // handshake can finish long before the server's.
    enum class Connection {
        None,
        Connecting,
        Verifying,
        Connected,
        Failed
    };
    struct Report {
        _ENetPacket* packet; // null: the session was lost
        uint32_t reason;     // what the server gave when it closed the session
    };
    struct Entry {
        SessionDescription description;
        uint32_t host = 0; // the answering server, network order; 0 once joined
        uint16_t port = 0;
        char name[sessionNameBytes] = {};
    };

    int join(uint32_t hostAddress, int port, const char* operation);
    void shutDown();
    void serviceLoop();
    void serviceHost(std::vector<Report>& reports);
    void handleEvent(const _ENetEvent& event, std::vector<Report>& reports);
    void confirm();
    void loseSession(uint32_t reason, std::vector<Report>& reports);
    int sendQueries();
    void dispatch(std::vector<Report>& reports);
    void sessionEnumCallback(const DiscoveryAnswer& answer, uint32_t host, uint16_t port);
    static int intercept(_ENetHost* host, _ENetEvent* event);

    std::mutex lock; // guards the host and everything below up to the table
    std::condition_variable connectionChanged;
    _ENetHost* host = nullptr;
    int socket = -1;
    std::thread serviceThread;
    bool stopping = false;
    ServiceWaker waker;
    _ENetPeer* serverPeer = nullptr;
    uint32_t serverHost = 0; // network order
    uint16_t serverPort = 0;
    Connection connection = Connection::None;
    bool confirmed = false;        // the join under way reached Connected
    int64_t lastHeard = 0;         // steady-clock milliseconds
    uint32_t lastPinged = 0;       // ENet time of our last ping of an unheard server
    uint32_t handshakeAckTime = 0; // the server peer's last acknowledgement when the handshake ended
    bool searching = false;
    std::vector<std::pair<uint32_t, uint16_t>> searchTargets;
    int64_t nextQueryTime = 0;

    CriticalSection criticalSection; // guards the session table and the count
    unsigned count = 0;
    Entry sessionTable[maxSessions];
};

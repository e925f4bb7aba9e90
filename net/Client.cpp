/*
 * Searches for sessions and joins one over ENet, with one service thread doing all receiving once
 * initialize has started it. Each pass of that thread takes the mutex and services the host. There
 * intercept filters every datagram and feeds search answers into the session table. The pass then
 * advances the join state and the silence limit, releases the mutex and hands the packets and
 * session losses it gathered to the listener. Callers' threads queue sends, start or stop the
 * search, or block in join on a condition variable that the service thread signals. The mutex
 * guards the host and connection state, and the critical section guards the session table.
 */
#include "net/Client.h"

#include <enet/enet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/Tracer.h"
#include "net/KeepHeard.h"
#include "net/TransportSettings.h"

namespace {

// Set only by serviceLoop for the service thread's lifetime. intercept is a static ENet callback
// with no user data, so it finds its client through this. On any thread where it is null,
// intercept lets every datagram through to ENet.
thread_local Client* interceptingClient = nullptr;

// How often a running search repeats its queries, and the delay before the first repeat.
constexpr int queryIntervalMilliseconds = 1000;

// Steady-clock time, so the silence limit and the query schedule do not jump when the wall clock
// is set.
int64_t nowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An address a connection may be made to: not "any", not a broadcast and
// not a multicast group (ENet would accept answers from anywhere for the
// broadcast address).
bool joinable(uint32_t networkOrderHost)
{
    // INADDR_ANY, INADDR_BROADCAST and IN_MULTICAST compare host-order values, so the stored
    // network-order address is converted first.
    const uint32_t address = ntohl(networkOrderHost);
    return address != INADDR_ANY && address != INADDR_BROADCAST && !IN_MULTICAST(address);
}

} // namespace

bool Client::resolveAddress(const char* name, uint32_t& networkOrderHost)
{
    ENetAddress address;
    // Null and empty names fail before ENet is asked; otherwise ENet's lookup fills the address,
    // already in network order.
    if (name == nullptr || *name == '\0' || enet_address_set_host(&address, name) < 0) {
        return false;
    }
    networkOrderHost = address.host;
    return true;
}

Client::Client()
{
    dxTracer.trace("(+) Client");
}

Client::~Client()
{
    dxTracer.trace("(-) Client");
    shutDown();
}

int Client::initialize()
{
    dxTracer.trace("Client::initialize");
    // Returns 0 at once when already initialized, so a second call changes nothing.
    if (host != nullptr) {
        return 0;
    }
    ENetAddress bindAddress;
    bindAddress.host = ENET_HOST_ANY;
    bindAddress.port = 0;
    // Binds to localAddress only when it parses as a numeric address. When it is empty or does not
    // parse, the socket binds to any address on a port the system picks.
    const bool bind = !localAddress.empty() && enet_address_set_host_ip(&bindAddress, localAddress.c_str()) == 0;
    // Cleared so that the traced errno belongs to this creation attempt.
    errno = 0;
    // The host has room for a single peer.
    ENetHost* created = enet_host_create(bind ? &bindAddress : nullptr, 1, transport::channelCount, 0, 0);
    if (created == nullptr) {
        dxTracer.trace("(!) Client : failed to create DirectPlay Client, errno = 0x%x", errno);
        return -1;
    }
    // The checksum, the intercept hook and the size limits are set before the service thread
    // exists. The thread is started last, after every field it reads has been reset.
    created->checksum = enet_crc32;
    created->intercept = &Client::intercept;
    created->maximumPacketSize = transport::maximumPacketBytes;
    created->maximumWaitingData = transport::maximumWaitingBytes;
    {
        std::lock_guard<std::mutex> guard(lock);
        host = created;
        socket = created->socket;
        stopping = false;
        serverPeer = nullptr;
        connection = Connection::None;
        searching = false;
    }
    {
        CriticalSectionGuard guard(criticalSection);
        // Addresses are cleared while count is kept, so entries from an earlier run can still be
        // listed but not joined.
        for (Entry& entry : sessionTable) {
            entry.host = 0;
            entry.port = 0;
        }
    }
    serviceThread = std::thread(&Client::serviceLoop, this);
    return 0;
}

int Client::finalize()
{
    dxTracer.trace("Client::finalize");
    shutDown();
    return 0;
}

void Client::shutDown()
{
    // Stops the thread before destroying the host. stopping is set under the mutex, the waker cuts
    // the thread's wait short, and only after the join does no other thread touch the host. A
    // second call finds no thread and no host and only resets the state.
    if (serviceThread.joinable()) {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        waker.wake();
        serviceThread.join();
    }
    std::lock_guard<std::mutex> guard(lock);
    if (host != nullptr) {
        if (serverPeer != nullptr) {
            enet_peer_disconnect_now(serverPeer, 0);
        }
        enet_host_destroy(host);
        host = nullptr;
        socket = -1;
    }
    serverPeer = nullptr;
    connection = Connection::None;
    searching = false;
}

int Client::sendPacket(const void* data, unsigned size, bool guaranteed, unsigned)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        // Returns -1 only when not initialized. With no connected server or null data, the block
        // is dropped and 0 is returned.
        if (host == nullptr) {
            dxTracer.trace("(!) Client::sendPacket : DirectPlay client not initialized");
            return -1;
        }
        if (serverPeer == nullptr || connection != Connection::Connected || data == nullptr) {
            return 0;
        }
        ENetPacket* packet = enet_packet_create(data, size, guaranteed ? ENET_PACKET_FLAG_RELIABLE : 0);
        const uint8_t channel = guaranteed ? transport::reliableChannel : transport::unreliableChannel;
        // A packet that ENet refuses is destroyed here, since ENet did not take it.
        if (packet != nullptr && enet_peer_send(serverPeer, channel, packet) < 0) {
            enet_packet_destroy(packet);
        }
    }
    // Woken after the mutex is released, so the service thread flushes the packet now rather than
    // at its next interval.
    waker.wake();
    return 0;
}

int Client::startSessionEnum(int port, const char* hostName)
{
    dxTracer.trace("Client::startSessionEnum");
    // Targets are gathered before any lock is taken, since name resolution and getifaddrs may
    // block.
    std::vector<std::pair<uint32_t, uint16_t>> targets;
    // Only the low 16 bits of port are kept.
    const uint16_t targetPort = static_cast<uint16_t>(port);
    if (hostName != nullptr && *hostName != '\0') {
        uint32_t address = 0;
        if (!resolveAddress(hostName, address)) {
            std::lock_guard<std::mutex> guard(lock);
            // A name that does not resolve gives -1 either way; the host check only chooses which
            // trace is written.
            if (host == nullptr) {
                dxTracer.trace("(!) Client::startSessionEnum : DirectPlay client not initialized");
                return -1;
            }
            dxTracer.trace("(!) Client::startSessionEnum : failed to add hostname component, errno = 0x%x",
                           EADDRNOTAVAIL);
            return -1;
        }
        targets.emplace_back(address, targetPort);
    } else {
        // The broadcast address of every network this machine is on, the
        // loopback excepted.
        ifaddrs* interfaces = nullptr;
        if (getifaddrs(&interfaces) < 0) {
            dxTracer.trace("(!) Client::startSessionEnum : failed to enum hosts, errno = 0x%x", errno);
            return -1;
        }
        for (ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
            const unsigned flags = entry->ifa_flags;
            if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (flags & IFF_UP) == 0 ||
                (flags & IFF_LOOPBACK) != 0 || (flags & IFF_BROADCAST) == 0 || entry->ifa_broadaddr == nullptr) {
                continue;
            }
            const auto* broadcast = reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr);
            // s_addr is already in network order, the form ENetAddress.host takes.
            targets.emplace_back(broadcast->sin_addr.s_addr, targetPort);
        }
        freeifaddrs(interfaces);
    }

    {
        std::lock_guard<std::mutex> guard(lock);
        if (host == nullptr) {
            dxTracer.trace("(!) Client::startSessionEnum : DirectPlay client not initialized");
            return -1;
        }
        // The old search stops before count is cleared, so intercept adds no answers to it between
        // the two steps.
        searching = false;
    }
    {
        CriticalSectionGuard guard(criticalSection);
        // Clearing count hides the previous results; their entries stay in the table until
        // overwritten.
        count = 0;
    }
    std::lock_guard<std::mutex> guard(lock);
    searchTargets = std::move(targets);
    // The first round goes out now, and on success the service thread repeats it from
    // nextQueryTime. When every send fails, the search is not started. With no broadcast-capable
    // interface the target list is empty, and the call still succeeds with nothing sent.
    if (sendQueries() < 0) {
        dxTracer.trace("(!) Client::startSessionEnum : failed to enum hosts, errno = 0x%x", errno);
        return -1;
    }
    searching = true;
    nextQueryTime = nowMilliseconds() + queryIntervalMilliseconds;
    return 0;
}

// Under the lock: one query to every target; -1 when there were targets and
// not one query went out.
int Client::sendQueries()
{
    // Sends straight on the host's socket, outside any ENet peer. Example: with three targets and
    // one failed send the result is 0, and only three failures give -1.
    uint8_t query[discoveryDatagramSize];
    writeDiscoveryQuery(applicationGuid, query);
    ENetBuffer buffer;
    buffer.data = query;
    buffer.dataLength = sizeof query;
    int sent = 0;
    for (const auto& [address, port] : searchTargets) {
        ENetAddress target;
        target.host = address;
        target.port = port;
        if (enet_socket_send(host->socket, &target, &buffer, 1) >= 0) {
            ++sent;
        }
    }
    return searchTargets.empty() || sent > 0 ? 0 : -1;
}

int Client::stopSessionEnum()
{
    dxTracer.trace("Client::stopSessionEnum");
    // Clears the flag only. The table and count stay readable, and intercept drops later answers
    // because searching is false.
    std::lock_guard<std::mutex> guard(lock);
    if (host == nullptr) {
        dxTracer.trace("(!) Client::stopSessionEnum : not initialized");
        return -1;
    }
    if (searching) {
        dxTracer.trace("Client::stopSessionEnum : cancelling async operations");
        searching = false;
    }
    return 0;
}

unsigned Client::nSessions()
{
    CriticalSectionGuard guard(criticalSection);
    return count;
}

int Client::getSessionInfo(unsigned index, SessionInfo* out)
{
    CriticalSectionGuard guard(criticalSection);
    if (index >= count || out == nullptr) {
        return -1;
    }
    out->description = sessionTable[index].description;
    // Copies the whole name buffer, which sessionEnumCallback's snprintf always terminates.
    std::memcpy(out->name, sessionTable[index].name, sizeof out->name);
    return 0;
}

int Client::joinSession(int index)
{
    dxTracer.trace("Client::joinSession %d", index);
    {
        std::lock_guard<std::mutex> guard(lock);
        if (host == nullptr) {
            dxTracer.trace("(!) Client::joinSession : directplay not initialized");
            return -1;
        }
    }
    uint32_t address = 0;
    uint16_t port = 0;
    {
        CriticalSectionGuard guard(criticalSection);
        // A negative or out-of-range index leaves address at 0, which then fails below just like
        // an already joined entry.
        if (index >= 0 && static_cast<unsigned>(index) < count) {
            Entry& entry = sessionTable[index];
            address = entry.host;
            port = entry.port;
            // An entry is joined once: it gives up its address either way.
            entry.host = 0;
            entry.port = 0;
        }
    }
    if (address == 0) {
        dxTracer.trace("(!) Client::joinSession : failed, errno = 0x%x", EINVAL);
        return -1;
    }
    return join(address, port, "joinSession");
}

int Client::joinSessionAt(int port, const char* address)
{
    dxTracer.trace("Client::joinSessionAt : port = %d, address = %s", port, address != nullptr ? address : "");
    {
        std::lock_guard<std::mutex> guard(lock);
        if (host == nullptr) {
            dxTracer.trace("(!) Client::joinSessionAt : directplay not initialized");
            return -1;
        }
    }
    uint32_t resolved = 0;
    // A null or empty address leaves resolved at 0, which joinable rejects as INADDR_ANY.
    if (address != nullptr && *address != '\0' && !resolveAddress(address, resolved)) {
        dxTracer.trace("(!) Client::joinSessionAt : failed to add hostname component, errno = 0x%x", EADDRNOTAVAIL);
        return -1;
    }
    return joinResolved(port, resolved, address);
}

int Client::joinResolved(int port, uint32_t resolved, const char* name)
{
    {
        // Checks initialization itself, since it is public and may be called without going through
        // joinSessionAt.
        std::lock_guard<std::mutex> guard(lock);
        if (host == nullptr) {
            dxTracer.trace("(!) Client::joinSessionAt : directplay not initialized");
            return -1;
        }
    }
    if (!joinable(resolved)) {
        dxTracer.trace("(!) Client::joinSessionAt : failed, errno = 0x%x (%s)", EADDRNOTAVAIL,
                       name != nullptr ? name : "");
        return -1;
    }
    return join(resolved, port, "joinSessionAt");
}

void Client::cancelJoin()
{
    std::lock_guard<std::mutex> guard(lock);
    // Only a join in progress is cancelled; a connected session is left alone. Failed wakes the
    // waiting join, which then returns -1 with ECONNREFUSED.
    if (connection == Connection::Connecting || connection == Connection::Verifying) {
        dxTracer.trace("Client::cancelJoin");
        if (serverPeer != nullptr) {
            enet_peer_disconnect_now(serverPeer, 0);
            serverPeer = nullptr;
        }
        connection = Connection::Failed;
        connectionChanged.notify_all();
    }
}

// Connects and waits until the service thread has seen the connection made
// or refused, or the time is up.
int Client::join(uint32_t hostAddress, int port, const char* operation)
{
    // The mutex is held throughout, except inside wait_until, which releases it so the service
    // thread can advance connection.
    std::unique_lock<std::mutex> guard(lock);
    if (host == nullptr) {
        return -1;
    }
    // The host has room for one peer, so any earlier server peer is dropped first.
    if (serverPeer != nullptr) {
        enet_peer_disconnect_now(serverPeer, 0);
        serverPeer = nullptr;
    }
    ENetAddress address;
    address.host = hostAddress;
    address.port = static_cast<enet_uint16>(port);
    int error = 0;
    serverPeer =
        enet_host_connect(host, &address, transport::channelCount, transport::connectTag(applicationGuid.bytes));
    // enet_host_connect gives null when no peer slot is free, which is reported as ENOBUFS.
    if (serverPeer == nullptr) {
        error = ENOBUFS;
    } else {
        enet_peer_timeout(serverPeer, transport::enetTimeoutLimit, transport::enetTimeoutMilliseconds,
                          transport::enetTimeoutMilliseconds);
        // intercept compares each datagram's sender with serverHost and serverPort. Both are set
        // before the mutex is released in the wait, so the handshake reply gets through.
        serverHost = hostAddress;
        serverPort = address.port;
        connection = Connection::Connecting;
        confirmed = false;
        // Sends the connect request now instead of at the service thread's next pass.
        enet_host_flush(host);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(transport::joinTimeoutMilliseconds);
        connectionChanged.wait_until(guard, deadline, [this] {
            return connection != Connection::Connecting && connection != Connection::Verifying;
        });
        // A server may speak and let go at once (a full game): the join
        // was made, and the loss is reported after what it said.
        if (connection == Connection::Connected || confirmed) {
            dxTracer.trace("Client::joinSession : connected to server");
            return 0;
        }
        // A join still pending at the deadline got no answer in time, so it fails with ETIMEDOUT.
        if (connection == Connection::Connecting || connection == Connection::Verifying) {
            dxTracer.trace("(!) Client::%s : server exited while joining", operation);
            error = ETIMEDOUT;
        } else {
            error = ECONNREFUSED;
        }
        if (serverPeer != nullptr) {
            enet_peer_disconnect_now(serverPeer, 0);
            serverPeer = nullptr;
        }
        connection = Connection::None;
    }
    dxTracer.trace("(!) Client::%s : failed, errno = 0x%x", operation, error);
    return -1;
}

bool Client::connected()
{
    std::lock_guard<std::mutex> guard(lock);
    return connection == Connection::Connected;
}

void Client::serviceLoop()
{
    interceptingClient = this;
    std::vector<Report> reports;
    reports.reserve(64);
    for (;;) {
        // Blocks in the waker between passes; shutDown and sendPacket cut the wait short. The stop
        // check follows right after, so a stop ends the loop within one pass.
        waker.wait(socket, transport::serviceIntervalMilliseconds);
        {
            std::lock_guard<std::mutex> guard(lock);
            if (stopping) {
                break;
            }
            serviceHost(reports);
        }
        // Dispatched without the mutex, so listener calls may send.
        dispatch(reports);
    }
    // dispatch empties the reports each pass; any packet still held at exit is destroyed here.
    for (Report& report : reports) {
        if (report.packet != nullptr) {
            enet_packet_destroy(report.packet);
        }
    }
    interceptingClient = nullptr;
}

// Under the lock: everything that arrived, the search, the silence limit and
// the queued sends.
void Client::serviceHost(std::vector<Report>& reports)
{
    ENetEvent event;
    // A zero timeout never blocks while the mutex is held. enet_host_check_events then drains
    // events already received without reading the socket again.
    int result = enet_host_service(host, &event, 0);
    while (result > 0) {
        handleEvent(event, reports);
        result = enet_host_check_events(host, &event);
    }
    // The server's last receive time moving past its value at the handshake means the server has
    // acknowledged or sent something since, so its side is done.
    if (connection == Connection::Verifying && serverPeer->lastReceiveTime != handshakeAckTime) {
        confirm();
    }
    const int64_t now = nowMilliseconds();
    // lastHeard is set by confirm and by intercept on each datagram from the server's address.
    // Silence past the limit ends the session with reason 0.
    if (connection == Connection::Connected && now - lastHeard > transport::silenceTimeoutMilliseconds) {
        enet_peer_disconnect_now(serverPeer, 0);
        loseSession(0, reports);
    } else if (connection == Connection::Connected) {
        transport::keepHeard(*serverPeer, lastPinged);
    }
    // Each repeat is timed from the pass that sent it. Example: queries sent at T repeat at the
    // first pass at or after T+1000, and the next repeat is 1000 ms after that pass.
    if (searching && now >= nextQueryTime) {
        sendQueries();
        nextQueryTime = now + queryIntervalMilliseconds;
    }
    // Sends everything queued this pass, including packets handed over by sendPacket.
    enet_host_flush(host);
}

void Client::handleEvent(const ENetEvent& event, std::vector<Report>& reports)
{
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
        // Only the peer this client connects to may move the join on. Its last receive time is
        // recorded for serviceHost's check.
        if (event.peer == serverPeer && connection == Connection::Connecting) {
            connection = Connection::Verifying;
            handshakeAckTime = serverPeer->lastReceiveTime;
        } else {
            enet_peer_disconnect_now(event.peer, 0); // nobody we asked for
        }
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        if (event.peer != serverPeer) {
            break;
        }
        // A disconnect during a join wakes join with Failed. Once connected, it becomes a session
        // loss carrying the server's reason.
        if (connection == Connection::Connecting || connection == Connection::Verifying) {
            connection = Connection::Failed;
            serverPeer = nullptr;
            connectionChanged.notify_all();
        } else if (connection == Connection::Connected) {
            loseSession(event.data, reports);
        }
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        // A packet from the server during Verifying confirms first, so that same packet is
        // delivered as the session's first.
        if (event.peer == serverPeer && connection == Connection::Verifying) {
            confirm();
        }
        if (event.peer == serverPeer && connection == Connection::Connected) {
            // The report owns the packet until dispatch destroys it.
            reports.push_back({event.packet, 0});
        } else {
            enet_packet_destroy(event.packet);
        }
        break;
    case ENET_EVENT_TYPE_NONE: break;
    }
}

// The server has its side of the connection: the join is complete, and from
// now on a silent server counts as gone.
void Client::confirm()
{
    // Sets the throttle's deceleration while keeping ENet's default interval and acceleration.
    enet_peer_throttle_configure(serverPeer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION,
                                 transport::throttleDeceleration);
    connection = Connection::Connected;
    confirmed = true;
    // Restarts the silence limit from the moment of confirmation.
    lastHeard = nowMilliseconds();
    connectionChanged.notify_all();
}

void Client::loseSession(uint32_t reason, std::vector<Report>& reports)
{
    // Clears the server without disconnecting it; serviceHost disconnects before calling. The
    // report with a null packet becomes onSessionLost in dispatch.
    serverPeer = nullptr;
    connection = Connection::None;
    reports.push_back({nullptr, reason});
}

// Without the lock, so that a listener may send from inside its calls.
void Client::dispatch(std::vector<Report>& reports)
{
    // Reports are delivered in the order gathered, so a server's last packets reach the listener
    // before the loss. Each packet is destroyed right after onPacket.
    for (Report& report : reports) {
        if (report.packet != nullptr) {
            if (listener != nullptr) {
                listener->onPacket(0, report.packet->data, report.packet->dataLength);
            }
            enet_packet_destroy(report.packet);
            continue;
        }
        if (report.reason != 0) {
            dxTracer.trace("Client::localMessageHandler : terminateSession received, reason = 0x%x", report.reason);
        }
        if (listener != nullptr) {
            listener->onSessionLost();
        }
    }
    reports.clear();
}

void Client::sessionEnumCallback(const DiscoveryAnswer& answer, uint32_t fromHost, uint16_t fromPort)
{
    dxTracer.trace("Client::sessionEnumCallback");
    // Runs inside intercept on the service thread, while serviceHost holds the mutex. Answers are
    // merged by instance identifier. An answer from a known session refreshes its address and
    // name, which gives a joined entry its address back; a new session is appended. Example: with
    // count 3 and a match at index 1, that entry is rewritten and count stays 3. With no match,
    // index ends at 3 and count becomes 4. Once count reaches maxSessions, every answer is
    // ignored.
    CriticalSectionGuard guard(criticalSection);
    if (count >= maxSessions) {
        return;
    }
    unsigned index = 0;
    while (index < count && !(sessionTable[index].description.guidInstance == answer.instance)) {
        ++index;
    }
    Entry& entry = sessionTable[index];
    entry.description.guidInstance = answer.instance;
    entry.description.guidApplication = answer.application;
    entry.host = fromHost;
    entry.port = fromPort;
    // An empty name is listed as Untitled; snprintf cuts and terminates a longer one.
    std::snprintf(entry.name, sizeof entry.name, "%s", answer.name[0] != '\0' ? answer.name : "Untitled");
    if (index == count) {
        ++count;
    }
}

// Every datagram passes here before ENet reads it. Answers to a running
// search are taken (exact ones only); anything else that looks like a search
// datagram is dropped, and so is everything that does not come from the
// server this client joined.
int Client::intercept(ENetHost* host, ENetEvent*)
{
    Client* client = interceptingClient;
    if (client == nullptr) {
        return 0;
    }
    const void* data = host->receivedData;
    const size_t size = host->receivedDataLength;
    const ENetAddress& from = host->receivedAddress;
    // Returning 1 takes the datagram away from ENet. Anything starting with a search magic is
    // taken, even a malformed one or one arriving while no search runs.
    if (looksLikeDiscovery(data, size)) {
        DiscoveryAnswer answer;
        if (client->searching && readDiscoveryAnswer(data, size, client->applicationGuid, answer)) {
            client->sessionEnumCallback(answer, from.host, from.port);
        }
        return 1;
    }
    // Only datagrams from the joined server's address and port reach ENet; with no server peer,
    // everything else is dropped.
    if (client->serverPeer == nullptr || from.host != client->serverHost || from.port != client->serverPort) {
        return 1;
    }
    // Every datagram from the server's address counts as hearing it, before ENet has checked it.
    client->lastHeard = nowMilliseconds();
    return 0;
}

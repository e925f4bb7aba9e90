#include "net/Server.h"

#include <enet/enet.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "base/Tracer.h"
#include "net/Discovery.h"
#include "net/KeepHeard.h"
#include "net/RaceProtocol.h"
#include "net/TransportSettings.h"

namespace {

// The server whose service thread is running ENet right now: the intercept
// callback gets only the host.
thread_local Server* interceptingServer = nullptr;

// Told to clients in the disconnect when the host closes the session.
constexpr uint32_t sessionClosedReason = 1;

int64_t nowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint32_t idOf(const ENetPeer* peer)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(peer->data));
}

Guid randomGuid()
{
    std::random_device device;
    Guid guid;
    for (uint8_t& byte : guid.bytes) {
        byte = static_cast<uint8_t>(device());
    }
    return guid;
}

} // namespace

Server::Server()
{
    dxTracer.trace("(+) Server");
}

Server::~Server()
{
    dxTracer.trace("(-) Server");
    stopSession();
}

int Server::startSession(const char* name, int requestedPort)
{
    if (hosting) {
        stopSession();
    }
    if (name == nullptr) {
        name = "";
    }
    dxTracer.trace("Server::startSession(%s, %d)", name, requestedPort);

    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = static_cast<enet_uint16>(requestedPort != 0 ? requestedPort : networkPort);
    errno = 0;
    ENetHost* created = enet_host_create(&address, transport::serverPeers, transport::channelCount, 0, 0);
    if (created == nullptr) {
        dxTracer.trace("(!) Server::startSession : Host call failed, errno = %x", errno);
        return -1;
    }
    created->checksum = enet_crc32;
    created->intercept = &Server::intercept;
    created->duplicatePeers = transport::connectionsPerAddress;
    created->maximumPacketSize = transport::maximumPacketBytes;
    created->maximumWaitingData = transport::maximumWaitingBytes;

    DiscoveryAnswer content;
    content.application = applicationGuid;
    content.instance = randomGuid();
    std::snprintf(content.name, sizeof content.name, "%s", name);
    writeDiscoveryAnswer(content, answer);
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        host = created;
        socket = created->socket;
        boundPort = address.port;
        stopping = false;
        peers.clear();
        lastHeard.assign(transport::serverPeers, 0);
        handshakeSince.assign(transport::serverPeers, 0);
        lastPinged.assign(transport::serverPeers, 0);
        nextConnectionId = 1;
    }
    serviceThread = std::thread(&Server::serviceLoop, this);
    hosting = true;
    return 0;
}

void Server::stopSession()
{
    if (serviceThread.joinable()) {
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            stopping = true;
        }
        waker.wake();
        serviceThread.join();
    }
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (host != nullptr) {
        // Tell every client once what is queued for it has gone out, then
        // give the farewells a moment to be acknowledged; whoever does not
        // answer is dropped.
        for (auto& [id, peer] : peers) {
            enet_peer_disconnect_later(peer, sessionClosedReason);
        }
        auto anyConnected = [this] {
            for (auto& [id, peer] : peers) {
                if (peer->state != ENET_PEER_STATE_DISCONNECTED) {
                    return true;
                }
            }
            return false;
        };
        ENetEvent event;
        const int64_t deadline = nowMilliseconds() + 200;
        while (anyConnected() && nowMilliseconds() < deadline) {
            if (enet_host_service(host, &event, 10) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(event.packet);
            }
        }
        enet_host_destroy(host);
        host = nullptr;
        socket = -1;
    }
    peers.clear();
    boundPort = 0;
    hosting = false;
}

int Server::sendPacket(uint32_t connectionId, const void* data, unsigned size, bool guaranteed, unsigned)
{
    return sendPacketToMany(&connectionId, 1, data, size, guaranteed) == 1 ? 0 : -1;
}

int Server::sendPacketToMany(const uint32_t* connectionIds, size_t count, const void* data, unsigned size,
                             bool guaranteed)
{
    int queued = 0;
    bool inBurst = false;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        inBurst = burstDepth > 0;
        if (host == nullptr || data == nullptr || count == 0) {
            return 0;
        }
        // ENet counts the peers that hold the packet and frees it after the last.
        ENetPacket* packet = enet_packet_create(data, size, guaranteed ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (packet == nullptr) {
            return 0;
        }
        const uint8_t channel = guaranteed ? transport::reliableChannel : transport::unreliableChannel;
        for (size_t i = 0; i < count; ++i) {
            auto found = peers.find(connectionIds[i]);
            if (found != peers.end() && roomFor(found->second, guaranteed) &&
                enet_peer_send(found->second, channel, packet) == 0) {
                ++queued;
            }
        }
        if (packet->referenceCount == 0) {
            enet_packet_destroy(packet);
        }
    }
    if (queued > 0 && !inBurst) {
        waker.wake();
    }
    return queued;
}

// Under the lock: whether one more packet may be queued for the peer. A peer
// that lets guaranteed packets pile up is not keeping up with a race: it is
// let go.
bool Server::roomFor(ENetPeer* peer, bool guaranteed)
{
    const size_t queued = enet_list_size(&peer->outgoingCommands);
    if (!guaranteed) {
        return queued < transport::unreliableQueueLimit;
    }
    if (queued < transport::reliableQueueLimit) {
        return true;
    }
    dxTracer.trace("(!) Server : connection %u does not take its packets, closed", idOf(peer));
    lastHeard[static_cast<size_t>(peer - host->peers)] = 0; // the next service drops it as silent
    return false;
}

void Server::closeConnection(uint32_t connectionId)
{
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        auto found = peers.find(connectionId);
        if (found == peers.end()) {
            return;
        }
        enet_peer_disconnect_later(found->second, 0);
    }
    waker.wake();
}

void Server::beginBurst()
{
    lock.lock();
    ++burstDepth;
}

void Server::endBurst()
{
    const bool last = --burstDepth == 0;
    lock.unlock();
    if (last) {
        waker.wake();
    }
}

size_t Server::connectionCount()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return peers.size();
}

void Server::traffic(uint64_t& sent, uint64_t& received)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    sent = host != nullptr ? host->totalSentData : 0;
    received = host != nullptr ? host->totalReceivedData : 0;
}

void Server::serviceLoop()
{
    interceptingServer = this;
    std::vector<Report> reports;
    reports.reserve(64);
    for (;;) {
        waker.wait(socket, transport::serviceIntervalMilliseconds);
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            if (stopping) {
                break;
            }
            serviceHost(reports);
        }
        dispatch(reports);
    }
    // Packets taken before the stop was seen are given back unread.
    for (Report& report : reports) {
        if (report.packet != nullptr) {
            enet_packet_destroy(report.packet);
        }
    }
    interceptingServer = nullptr;
}

// Under the lock: everything that arrived, the timeouts, and the queued sends.
void Server::serviceHost(std::vector<Report>& reports)
{
    ENetEvent event;
    int result = enet_host_service(host, &event, 0);
    while (result > 0) {
        handleEvent(event, reports);
        result = enet_host_check_events(host, &event);
    }
    dropSilentPeers(reports);
    enet_host_flush(host);
}

void Server::handleEvent(const ENetEvent& event, std::vector<Report>& reports)
{
    ENetPeer* peer = event.peer;
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
        if (event.data != transport::connectTag(applicationGuid.bytes)) {
            // Not this game: refused without a word to the listener.
            enet_peer_disconnect_now(peer, 0);
            return;
        }
        peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(nextConnectionId));
        peers[nextConnectionId] = peer;
        reports.push_back({Happening::Added, nextConnectionId, nullptr});
        ++nextConnectionId;
        lastHeard[peer - host->peers] = nowMilliseconds();
        enet_peer_timeout(peer, transport::enetTimeoutLimit, transport::enetTimeoutMilliseconds,
                          transport::enetTimeoutMilliseconds);
        enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION,
                                     transport::throttleDeceleration);
        break;
    case ENET_EVENT_TYPE_DISCONNECT: forgetPeer(peer, reports); break;
    case ENET_EVENT_TYPE_RECEIVE:
        if (idOf(peer) == 0) {
            enet_packet_destroy(event.packet);
        } else {
            reports.push_back({Happening::Packet, idOf(peer), event.packet});
        }
        break;
    case ENET_EVENT_TYPE_NONE: break;
    }
}

void Server::forgetPeer(ENetPeer* peer, std::vector<Report>& reports)
{
    const uint32_t id = idOf(peer);
    if (id == 0) {
        return; // never got an id: a refused or unfinished connection
    }
    peers.erase(id);
    peer->data = nullptr;
    reports.push_back({Happening::Removed, id, nullptr});
}

// Peers gone silent, and handshakes that were begun and never finished: a
// half-open connection holds a peer only briefly.
void Server::dropSilentPeers(std::vector<Report>& reports)
{
    const int64_t now = nowMilliseconds();
    for (size_t i = 0; i < host->peerCount; ++i) {
        ENetPeer* peer = &host->peers[i];
        if (idOf(peer) != 0) {
            handshakeSince[i] = 0;
            if (now - lastHeard[i] > transport::silenceTimeoutMilliseconds) {
                forgetPeer(peer, reports);
                enet_peer_disconnect_now(peer, 0);
            } else {
                transport::keepHeard(*peer, lastPinged[i]);
            }
            continue;
        }
        if (peer->state == ENET_PEER_STATE_DISCONNECTED) {
            handshakeSince[i] = 0;
        } else if (handshakeSince[i] == 0) {
            handshakeSince[i] = now;
        } else if (now - handshakeSince[i] > transport::handshakeMilliseconds) {
            handshakeSince[i] = 0;
            enet_peer_reset(peer);
        }
    }
}

// Without the lock, so that a listener may send from inside its calls.
void Server::dispatch(std::vector<Report>& reports)
{
    for (Report& report : reports) {
        switch (report.what) {
        case Happening::Added:
            dxTracer.trace("Server : received create_player");
            if (listener != nullptr) {
                listener->onAddConnection(report.connectionId);
            }
            break;
        case Happening::Removed:
            if (listener != nullptr) {
                listener->onRemoveConnection(report.connectionId);
            }
            break;
        case Happening::Packet:
            if (listener != nullptr) {
                listener->onPacket(report.connectionId, report.packet->data, report.packet->dataLength);
            }
            enet_packet_destroy(report.packet);
            break;
        }
    }
    reports.clear();
}

// Every datagram passes here before ENet reads it. Session queries are
// answered (only exact ones, and never with more bytes than they brought);
// anything else that looks like a search datagram is dropped. The time a
// connected client was last heard from is noted for the silence limit.
int Server::intercept(ENetHost* host, ENetEvent*)
{
    Server* server = interceptingServer;
    if (server == nullptr) {
        return 0;
    }
    const void* data = host->receivedData;
    const size_t size = host->receivedDataLength;
    if (looksLikeDiscovery(data, size)) {
        if (isDiscoveryQuery(data, size, server->applicationGuid)) {
            ENetBuffer buffer;
            buffer.data = server->answer;
            buffer.dataLength = discoveryDatagramSize;
            enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
        }
        return 1;
    }
    for (size_t i = 0; i < host->peerCount; ++i) {
        const ENetPeer& peer = host->peers[i];
        if (peer.data != nullptr && peer.address.host == host->receivedAddress.host &&
            peer.address.port == host->receivedAddress.port) {
            server->lastHeard[i] = nowMilliseconds();
            break;
        }
    }
    return 0;
}

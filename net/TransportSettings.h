#pragma once

#include <cstddef>
#include <cstdint>

// The limits the Server and the Client set on their ENet hosts.
namespace transport {

// Channel 0 carries guaranteed packets (reliable, in order), channel 1 the
// others (unreliable, newer ones replace older ones).
constexpr size_t channelCount = 2;
constexpr uint8_t reliableChannel = 0;
constexpr uint8_t unreliableChannel = 1;

// Eight players, connections being told NoRoom or closed, players rejoining
// while the server still closes their old connection, and room for
// handshakes that are never finished, which are dropped after
// handshakeMilliseconds.
constexpr size_t serverPeers = 16;
// Connections from one IP address: a whole party of eight behind one router
// still joins, but no single address can take every peer.
constexpr size_t connectionsPerAddress = 8;
// A connection that has not finished its handshake in this time is dropped.
constexpr int handshakeMilliseconds = 2000;
// What one peer may hold of packets waiting to be delivered in order (ENet's
// default is 32 MB): the race's packets are a few dozen bytes each.
constexpr size_t maximumWaitingBytes = 16 * 1024;
// Commands queued for one peer and not yet sent: beyond the first limit its
// unguaranteed packets are dropped, beyond the second the peer is not taking
// what a race sends and is disconnected.
constexpr size_t unreliableQueueLimit = 256;
constexpr size_t reliableQueueLimit = 1024;
// The largest race packet is 72 bytes; anything larger is refused by ENet.
constexpr size_t maximumPacketBytes = 96;

// Liveness is judged by silence: a peer from which no datagram arrived for
// this long is gone. ENet pings an idle peer every 500 ms, so a live peer
// is heard many times in that span even when a fifth of the datagrams get lost.
constexpr int silenceTimeoutMilliseconds = 5000;
// A join that has not completed in this time fails (a dead address).
constexpr int joinTimeoutMilliseconds = 5000;
// ENet's own give-up for one unacknowledged reliable packet is set far
// beyond the silence limit: on a lossy link its doubling resend interval
// would otherwise drop live connections; the silence limit ends dead ones.
constexpr uint32_t enetTimeoutLimit = 1024;
constexpr uint32_t enetTimeoutMilliseconds = 600000;

// ENet thins out unreliable packets when the round trip grows; the race's
// are a few dozen bytes, and they are what keeps a peer heard on a bad link,
// so the throttle is told never to slow down.
constexpr uint32_t throttleDeceleration = 0;

// How long a service thread sleeps when nothing arrives and nothing is sent.
constexpr int serviceIntervalMilliseconds = 10;

// Sent with a connection request; a server refuses a request without it, so
// a join reaches only a session of this game.
inline uint32_t connectTag(const uint8_t (&applicationGuid)[16])
{
    uint32_t tag = 0;
    for (int i = 0; i < 16; ++i) {
        tag = tag * 31 + applicationGuid[i];
    }
    return tag;
}

} // namespace transport

#pragma once

#include <enet/enet.h>
#include <enet/time.h>

namespace transport {

// ENet pings a peer it has not heard from only while none of its guaranteed
// packets to that peer waits for an acknowledgement. On a lossy link such a
// packet's resends back off to seconds apart; a peer that then has nothing of
// its own to send (a player who has finished, hearing the others' states) is
// not heard, and the silence limit ends a live connection. A ping of our own,
// once a ping interval while the peer is unheard, keeps its acknowledgements
// coming whatever waits in the resend queue.
inline void keepHeard(ENetPeer& peer, enet_uint32& lastPing)
{
    if (peer.state != ENET_PEER_STATE_CONNECTED) {
        return;
    }
    const enet_uint32 now = enet_time_get();
    if (ENET_TIME_DIFFERENCE(now, peer.lastReceiveTime) < peer.pingInterval ||
        ENET_TIME_DIFFERENCE(now, lastPing) < peer.pingInterval) {
        return;
    }
    enet_peer_ping(&peer);
    lastPing = now;
}

} // namespace transport

#pragma once

#include <cstddef>
#include <cstdint>

// Told by the Client what its server sends. Calls come on the client's
// service thread, never while the client's own lock is held.
class ClientListener {
public:
    virtual ~ClientListener() = default;
    // A packet from the server; the data is valid only during the call.
    virtual void onPacket(uint32_t senderId, const void* data, size_t size) = 0;
    // The session ended: the server closed it or the connection was lost.
    // Reported once.
    virtual void onSessionLost() = 0;
};

#pragma once

#include <cstddef>
#include <cstdint>

// Told by the Server what happens in its session. Calls come on the server's
// service thread, never while the server's own lock is held, so a listener
// may send from inside a call.
class ServerListener {
public:
    virtual ~ServerListener() = default;
    // A packet from that client; the data is valid only during the call.
    virtual void onPacket(uint32_t connectionId, const void* data, size_t size) = 0;
    virtual void onAddConnection(uint32_t connectionId) = 0;
    virtual void onRemoveConnection(uint32_t connectionId) = 0;
    virtual void onSessionLost() = 0;
};

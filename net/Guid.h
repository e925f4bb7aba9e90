#pragma once

#include <cstdint>
#include <cstring>

// A 16-byte identifier: the application identifier that names this game's
// network games, and the instance identifier of one hosted session.
struct Guid {
    uint8_t bytes[16] = {};

    bool operator==(const Guid& other) const { return std::memcmp(bytes, other.bytes, sizeof bytes) == 0; }
};

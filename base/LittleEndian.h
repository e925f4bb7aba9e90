#pragma once

#include <cstdint>

// The little-endian integers of file formats and packets, read and written
// byte by byte: right whatever the machine's own byte order, and at any
// alignment. Callers check that the bytes are there before they read.

inline uint16_t readLe16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

inline uint32_t readLe32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}

inline void writeLe16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

inline void writeLe32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Signed values travel as their two's complement bits.
inline int32_t readLeInt32(const uint8_t* at)
{
    return static_cast<int32_t>(readLe32(at));
}

inline void writeLeInt32(uint8_t* at, int32_t value)
{
    writeLe32(at, static_cast<uint32_t>(value));
}

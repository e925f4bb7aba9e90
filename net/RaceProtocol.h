#pragma once

#include <cstddef>
#include <cstdint>

#include "net/Guid.h"

// The race's network messages, in one place: every packet type, its size and
// its layout, and the functions that write and read each one field by field.
// Every packet starts with a 4-byte header: the marker 259 (bytes 03 01) and
// a signed 16-bit type. Integers are little-endian; there is no padding.

// The UDP port every game hosts and joins on.
constexpr int networkPort = 25989;

// The 16 bytes that name this game's network games; the same in every copy.
Guid applicationGuid();

constexpr uint16_t packetMarker = 259;

enum PacketType : int16_t {
    TrackSelected = 0,
    NoRoom = 1,
    PlayerNumber = 2,
    PlayerReadyToStart = 3,
    PlayerState = 4,
    StateChange = 5,
    StartRace = 6,
    StopRace = 7,
    CarUpdate = 8,
    PlayerFinished = 9,
    PlayerStarted = 10,
    PlayerCrashed = 11,
    PlayerBumped = 12,
    PlayerDisconnected = 13,
};
constexpr int packetTypeCount = 14;

enum PlayerStateCode : int32_t {
    PlayerAbsent = 0,
    PlayerIdle = 1,
    PlayerConnected = 2,
    PlayerOnGrid = 3,
    PlayerRacing = 5,
};

constexpr int maxPlayers = 8;
constexpr int trackNameBytes = 64; // 63 characters and the terminator
constexpr size_t packetHeaderSize = 4;
constexpr size_t largestPacketSize = 72;

// Bytes of a packet of this type; 0 for a type that does not exist.
size_t packetSize(int type);

// The type of a well-formed packet: at least a header, the marker, a known
// type and exactly that type's size. -1 for anything else.
int packetTypeOf(const void* data, size_t size);

// The state of one racer: 31 bytes on the wire, from offset 4 of a
// PlayerState or CarUpdate.
struct PlayerRecord {
    int32_t connectionId = 0;
    int32_t playerNumber = 0;
    int32_t carType = 0; // the car's vehicleIndex
    int32_t x = 0;       // sideways position
    int32_t y = 0;       // distance along the track, every lap counted
    int32_t speed = 0;
    int32_t state = PlayerAbsent;
    uint8_t engineOn = 0;
    uint8_t brakeOn = 0;
    uint8_t hornOn = 0;
};

// TrackSelected (72 bytes).
struct TrackSelectedPacket {
    int32_t laps = 0;
    char trackName[trackNameBytes] = {}; // always terminated after reading
};

// The packets whose body is one connection id and one player number (12
// bytes): PlayerNumber, PlayerReadyToStart, PlayerFinished, PlayerStarted,
// PlayerCrashed and PlayerDisconnected.
struct PlayerIdPacket {
    int32_t connectionId = 0;
    int32_t playerNumber = 0;
};

// StateChange (16 bytes).
struct StateChangePacket {
    int32_t connectionId = 0;
    int32_t playerNumber = 0;
    int32_t state = PlayerAbsent;
};

// StopRace (40 bytes). After reading, resultCount is at most 8.
struct StopRacePacket {
    uint32_t resultCount = 0;
    int32_t results[maxPlayers] = {};
};

// PlayerBumped (24 bytes): the recipient's values minus the other car's.
struct PlayerBumpedPacket {
    int32_t connectionId = 0;
    int32_t playerNumber = 0;
    int32_t bumpX = 0;
    int32_t bumpY = 0;
    int32_t speedDifference = 0;
};

// The bytes of one packet, ready to send.
struct PacketBytes {
    uint8_t bytes[largestPacketSize] = {};
    size_t size = 0;
};

// Writers: the header and body of one packet. The type must be one whose
// body has that shape; the header-only packets are NoRoom and StartRace.
PacketBytes writeHeaderOnly(PacketType type);
PacketBytes writeTrackSelected(const TrackSelectedPacket& packet);
PacketBytes writePlayerId(PacketType type, const PlayerIdPacket& packet);
PacketBytes writeRecord(PacketType type, const PlayerRecord& record);
PacketBytes writeStateChange(const StateChangePacket& packet);
PacketBytes writeStopRace(const StopRacePacket& packet);
PacketBytes writePlayerBumped(const PlayerBumpedPacket& packet);

// Readers: the body of a packet that packetTypeOf has accepted as the right
// type. Each returns false when the bytes are not a packet of that shape.
bool readTrackSelected(const void* data, size_t size, TrackSelectedPacket& packet);
bool readPlayerId(const void* data, size_t size, PlayerIdPacket& packet);
bool readRecord(const void* data, size_t size, PlayerRecord& record);
bool readStateChange(const void* data, size_t size, StateChangePacket& packet);
bool readStopRace(const void* data, size_t size, StopRacePacket& packet);
bool readPlayerBumped(const void* data, size_t size, PlayerBumpedPacket& packet);

// A player number that may index the tables of eight.
inline bool validPlayerNumber(int32_t number)
{
    return number >= 0 && number < maxPlayers;
}

#include "net/RaceProtocol.h"

#include <cstring>
#include <initializer_list>

namespace {

// Bytes of every packet type, indexed by type.
constexpr size_t packetSizes[packetTypeCount] = {72, 4, 12, 12, 35, 16, 4, 40, 35, 12, 12, 12, 24, 12};

void putUint16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void putInt32(uint8_t* at, int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    at[0] = static_cast<uint8_t>(bits);
    at[1] = static_cast<uint8_t>(bits >> 8);
    at[2] = static_cast<uint8_t>(bits >> 16);
    at[3] = static_cast<uint8_t>(bits >> 24);
}

uint16_t getUint16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

uint32_t getUint32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}

int32_t getInt32(const uint8_t* at)
{
    return static_cast<int32_t>(getUint32(at));
}

// A packet of the given type with its header written and its body zero.
PacketBytes startPacket(PacketType type)
{
    PacketBytes packet;
    packet.size = packetSize(type);
    putUint16(packet.bytes, packetMarker);
    putUint16(packet.bytes + 2, static_cast<uint16_t>(type));
    return packet;
}

// The bytes of a well-formed packet of one of the given types, or null.
const uint8_t* bodyOf(const void* data, size_t size, std::initializer_list<int> types)
{
    const int type = packetTypeOf(data, size);
    for (int accepted : types) {
        if (type == accepted) {
            return static_cast<const uint8_t*>(data);
        }
    }
    return nullptr;
}

} // namespace

Guid applicationGuid()
{
    return Guid{{0x0d, 0xc1, 0xf2, 0xa1, 0x3b, 0xcf, 0x4b, 0x2e, 0x93, 0x6d, 0xec, 0x3e, 0x5b, 0x88, 0x8b, 0xc4}};
}

size_t packetSize(int type)
{
    if (type < 0 || type >= packetTypeCount) {
        return 0;
    }
    return packetSizes[type];
}

int packetTypeOf(const void* data, size_t size)
{
    if (data == nullptr || size < packetHeaderSize) {
        return -1;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (getUint16(bytes) != packetMarker) {
        return -1;
    }
    const int type = static_cast<int16_t>(getUint16(bytes + 2));
    if (packetSize(type) == 0 || size != packetSize(type)) {
        return -1;
    }
    return type;
}

PacketBytes writeHeaderOnly(PacketType type)
{
    return startPacket(type);
}

PacketBytes writeTrackSelected(const TrackSelectedPacket& track)
{
    PacketBytes packet = startPacket(TrackSelected);
    putInt32(packet.bytes + 4, track.laps);
    // At most 63 characters; the rest of the field stays zero.
    const size_t length = strnlen(track.trackName, trackNameBytes - 1);
    std::memcpy(packet.bytes + 8, track.trackName, length);
    return packet;
}

PacketBytes writePlayerId(PacketType type, const PlayerIdPacket& player)
{
    PacketBytes packet = startPacket(type);
    putInt32(packet.bytes + 4, player.connectionId);
    putInt32(packet.bytes + 8, player.playerNumber);
    return packet;
}

PacketBytes writeRecord(PacketType type, const PlayerRecord& record)
{
    PacketBytes packet = startPacket(type);
    uint8_t* at = packet.bytes + 4;
    putInt32(at, record.connectionId);
    putInt32(at + 4, record.playerNumber);
    putInt32(at + 8, record.carType);
    putInt32(at + 12, record.x);
    putInt32(at + 16, record.y);
    putInt32(at + 20, record.speed);
    putInt32(at + 24, record.state);
    at[28] = record.engineOn;
    at[29] = record.brakeOn;
    at[30] = record.hornOn;
    return packet;
}

PacketBytes writeStateChange(const StateChangePacket& change)
{
    PacketBytes packet = startPacket(StateChange);
    putInt32(packet.bytes + 4, change.connectionId);
    putInt32(packet.bytes + 8, change.playerNumber);
    putInt32(packet.bytes + 12, change.state);
    return packet;
}

PacketBytes writeStopRace(const StopRacePacket& stop)
{
    PacketBytes packet = startPacket(StopRace);
    const uint32_t count = stop.resultCount > maxPlayers ? maxPlayers : stop.resultCount;
    putInt32(packet.bytes + 4, static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        putInt32(packet.bytes + 8 + 4 * i, stop.results[i]);
    }
    return packet;
}

PacketBytes writePlayerBumped(const PlayerBumpedPacket& bump)
{
    PacketBytes packet = startPacket(PlayerBumped);
    putInt32(packet.bytes + 4, bump.connectionId);
    putInt32(packet.bytes + 8, bump.playerNumber);
    putInt32(packet.bytes + 12, bump.bumpX);
    putInt32(packet.bytes + 16, bump.bumpY);
    putInt32(packet.bytes + 20, bump.speedDifference);
    return packet;
}

bool readTrackSelected(const void* data, size_t size, TrackSelectedPacket& track)
{
    const uint8_t* bytes = bodyOf(data, size, {TrackSelected});
    if (bytes == nullptr) {
        return false;
    }
    track.laps = getInt32(bytes + 4);
    std::memcpy(track.trackName, bytes + 8, trackNameBytes - 1);
    track.trackName[trackNameBytes - 1] = '\0';
    return true;
}

bool readPlayerId(const void* data, size_t size, PlayerIdPacket& player)
{
    const uint8_t* bytes =
        bodyOf(data, size,
               {PlayerNumber, PlayerReadyToStart, PlayerFinished, PlayerStarted, PlayerCrashed, PlayerDisconnected});
    if (bytes == nullptr) {
        return false;
    }
    player.connectionId = getInt32(bytes + 4);
    player.playerNumber = getInt32(bytes + 8);
    return true;
}

bool readRecord(const void* data, size_t size, PlayerRecord& record)
{
    const uint8_t* bytes = bodyOf(data, size, {PlayerState, CarUpdate});
    if (bytes == nullptr) {
        return false;
    }
    const uint8_t* at = bytes + 4;
    record.connectionId = getInt32(at);
    record.playerNumber = getInt32(at + 4);
    record.carType = getInt32(at + 8);
    record.x = getInt32(at + 12);
    record.y = getInt32(at + 16);
    record.speed = getInt32(at + 20);
    record.state = getInt32(at + 24);
    record.engineOn = at[28];
    record.brakeOn = at[29];
    record.hornOn = at[30];
    return true;
}

bool readStateChange(const void* data, size_t size, StateChangePacket& change)
{
    const uint8_t* bytes = bodyOf(data, size, {StateChange});
    if (bytes == nullptr) {
        return false;
    }
    change.connectionId = getInt32(bytes + 4);
    change.playerNumber = getInt32(bytes + 8);
    change.state = getInt32(bytes + 12);
    return true;
}

bool readStopRace(const void* data, size_t size, StopRacePacket& stop)
{
    const uint8_t* bytes = bodyOf(data, size, {StopRace});
    if (bytes == nullptr) {
        return false;
    }
    const uint32_t count = getUint32(bytes + 4);
    stop.resultCount = count > maxPlayers ? maxPlayers : count;
    for (int i = 0; i < maxPlayers; ++i) {
        stop.results[i] = static_cast<uint32_t>(i) < stop.resultCount ? getInt32(bytes + 8 + 4 * i) : 0;
    }
    return true;
}

bool readPlayerBumped(const void* data, size_t size, PlayerBumpedPacket& bump)
{
    const uint8_t* bytes = bodyOf(data, size, {PlayerBumped});
    if (bytes == nullptr) {
        return false;
    }
    bump.connectionId = getInt32(bytes + 4);
    bump.playerNumber = getInt32(bytes + 8);
    bump.bumpX = getInt32(bytes + 12);
    bump.bumpY = getInt32(bytes + 16);
    bump.speedDifference = getInt32(bytes + 20);
    return true;
}

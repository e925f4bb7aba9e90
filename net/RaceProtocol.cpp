/*
 * Turns the race's packets into bytes and back. Each writer starts from startPacket, which sets
 * the size from the table and writes the marker and type, then puts its fields at fixed offsets.
 * Each reader first passes the bytes through bodyOf, which relies on packetTypeOf to check the
 * marker, the type and the exact size, and only then reads at the same offsets. A packet's writer
 * and reader must agree on every offset, and every body begins at offset 4, right after the
 * header.
 */
#include "net/RaceProtocol.h"

#include <cstring>
#include <initializer_list>

#include "base/LittleEndian.h"

namespace {

// Bytes of every packet type, indexed by type.
constexpr size_t packetSizes[packetTypeCount] = {72, 4, 12, 12, 35, 16, 4, 40, 35, 12, 12, 12, 24, 12};

// A packet of the given type with its header written and its body zero.
PacketBytes startPacket(PacketType type)
{
    // The buffer comes zeroed, so any field a writer leaves alone goes out as zero; a header-only
    // packet such as NoRoom is just these 4 bytes.
    PacketBytes packet;
    // A type outside 0..13 gets size 0 here, though the header bytes below are still written into
    // the buffer.
    packet.size = packetSize(type);
    writeLe16(packet.bytes, packetMarker);
    writeLe16(packet.bytes + 2, static_cast<uint16_t>(type));
    return packet;
}

// The bytes of a well-formed packet of one of the given types, or null.
const uint8_t* bodyOf(const void* data, size_t size, std::initializer_list<int> types)
{
    // packetTypeOf returns -1 for anything malformed, which no accepted type equals. A match means
    // the size is exactly that type's, so callers may read any offset below it without further
    // checks.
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
    if (readLe16(bytes) != packetMarker) {
        return -1;
    }
    // Read as signed, as the header defines it: a type field of FFFF becomes -1, which packetSize
    // rejects.
    const int type = static_cast<int16_t>(readLe16(bytes + 2));
    // The size must match exactly: a 16-byte packet labelled PlayerNumber, whose size is 12, is
    // refused.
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
    writeLeInt32(packet.bytes + 4, track.laps);
    // At most 63 characters; the rest of the field stays zero.
    const size_t length = strnlen(track.trackName, trackNameBytes - 1);
    std::memcpy(packet.bytes + 8, track.trackName, length);
    return packet;
}

PacketBytes writePlayerId(PacketType type, const PlayerIdPacket& player)
{
    PacketBytes packet = startPacket(type);
    writeLeInt32(packet.bytes + 4, player.connectionId);
    writeLeInt32(packet.bytes + 8, player.playerNumber);
    return packet;
}

PacketBytes writeRecord(PacketType type, const PlayerRecord& record)
{
    PacketBytes packet = startPacket(type);
    uint8_t* at = packet.bytes + 4;
    writeLeInt32(at, record.connectionId);
    writeLeInt32(at + 4, record.playerNumber);
    writeLeInt32(at + 8, record.carType);
    writeLeInt32(at + 12, record.x);
    writeLeInt32(at + 16, record.y);
    writeLeInt32(at + 20, record.speed);
    writeLeInt32(at + 24, record.state);
    at[28] = record.engineOn;
    at[29] = record.brakeOn;
    at[30] = record.hornOn;
    return packet;
}

PacketBytes writeStateChange(const StateChangePacket& change)
{
    PacketBytes packet = startPacket(StateChange);
    writeLeInt32(packet.bytes + 4, change.connectionId);
    writeLeInt32(packet.bytes + 8, change.playerNumber);
    writeLeInt32(packet.bytes + 12, change.state);
    return packet;
}

PacketBytes writeStopRace(const StopRacePacket& stop)
{
    PacketBytes packet = startPacket(StopRace);
    // The clamp keeps the loop inside the body: eight results end at offset 8 + 4 * 8 = 40, the
    // packet's size.
    const uint32_t count = stop.resultCount > maxPlayers ? maxPlayers : stop.resultCount;
    writeLeInt32(packet.bytes + 4, static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        writeLeInt32(packet.bytes + 8 + 4 * i, stop.results[i]);
    }
    return packet;
}

PacketBytes writePlayerBumped(const PlayerBumpedPacket& bump)
{
    PacketBytes packet = startPacket(PlayerBumped);
    writeLeInt32(packet.bytes + 4, bump.connectionId);
    writeLeInt32(packet.bytes + 8, bump.playerNumber);
    writeLeInt32(packet.bytes + 12, bump.bumpX);
    writeLeInt32(packet.bytes + 16, bump.bumpY);
    writeLeInt32(packet.bytes + 20, bump.speedDifference);
    return packet;
}

bool readTrackSelected(const void* data, size_t size, TrackSelectedPacket& track)
{
    const uint8_t* bytes = bodyOf(data, size, {TrackSelected});
    if (bytes == nullptr) {
        return false;
    }
    track.laps = readLeInt32(bytes + 4);
    // The terminator is set here as well, so a sender that filled all 64 bytes still yields a
    // terminated string.
    std::memcpy(track.trackName, bytes + 8, trackNameBytes - 1);
    track.trackName[trackNameBytes - 1] = '\0';
    return true;
}

bool readPlayerId(const void* data, size_t size, PlayerIdPacket& player)
{
    // One reader serves six packet types that share this body. The caller learns which type
    // arrived only from packetTypeOf.
    const uint8_t* bytes =
        bodyOf(data, size,
               {PlayerNumber, PlayerReadyToStart, PlayerFinished, PlayerStarted, PlayerCrashed, PlayerDisconnected});
    if (bytes == nullptr) {
        return false;
    }
    player.connectionId = readLeInt32(bytes + 4);
    player.playerNumber = readLeInt32(bytes + 8);
    return true;
}

bool readRecord(const void* data, size_t size, PlayerRecord& record)
{
    // Both types carry the 31-byte record at offset 4, so it ends at byte 35, the size of each.
    const uint8_t* bytes = bodyOf(data, size, {PlayerState, CarUpdate});
    if (bytes == nullptr) {
        return false;
    }
    const uint8_t* at = bytes + 4;
    record.connectionId = readLeInt32(at);
    record.playerNumber = readLeInt32(at + 4);
    record.carType = readLeInt32(at + 8);
    record.x = readLeInt32(at + 12);
    record.y = readLeInt32(at + 16);
    record.speed = readLeInt32(at + 20);
    record.state = readLeInt32(at + 24);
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
    change.connectionId = readLeInt32(bytes + 4);
    change.playerNumber = readLeInt32(bytes + 8);
    change.state = readLeInt32(bytes + 12);
    return true;
}

bool readStopRace(const void* data, size_t size, StopRacePacket& stop)
{
    const uint8_t* bytes = bodyOf(data, size, {StopRace});
    if (bytes == nullptr) {
        return false;
    }
    // The count is read unsigned, so a negative value on the wire becomes huge and clamps to 8:
    // for example, -1 reads as FFFFFFFF and gives 8 results.
    const uint32_t count = readLe32(bytes + 4);
    stop.resultCount = count > maxPlayers ? maxPlayers : count;
    for (int i = 0; i < maxPlayers; ++i) {
        // Slots past the count are zeroed, so a reused StopRacePacket keeps no results from an
        // earlier race.
        stop.results[i] = static_cast<uint32_t>(i) < stop.resultCount ? readLeInt32(bytes + 8 + 4 * i) : 0;
    }
    return true;
}

bool readPlayerBumped(const void* data, size_t size, PlayerBumpedPacket& bump)
{
    const uint8_t* bytes = bodyOf(data, size, {PlayerBumped});
    if (bytes == nullptr) {
        return false;
    }
    bump.connectionId = readLeInt32(bytes + 4);
    bump.playerNumber = readLeInt32(bytes + 8);
    bump.bumpX = readLeInt32(bytes + 12);
    bump.bumpY = readLeInt32(bytes + 16);
    bump.speedDifference = readLeInt32(bytes + 20);
    return true;
}

/*
 * Checks the race protocol's wire format and the discovery datagrams. Every packet is
 * little-endian with no padding. It starts with the two bytes 0x03 0x01 and a 16-bit type, and
 * each type has exactly one size. packetTypeOf and the readers refuse anything with the wrong
 * size, marker or type. Track names and result counts are cut when read. Discovery queries and
 * answers are taken only at their exact size and with this game's application Guid.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "net/Discovery.h"
#include "net/RaceProtocol.h"

namespace {

// This copies only the bytes in use, so gtest compares and prints just the packet.
std::vector<uint8_t> bytesOf(const PacketBytes& packet)
{
    return std::vector<uint8_t>(packet.bytes, packet.bytes + packet.size);
}

TEST(RaceProtocolTest, ByteExamples)
{
    // This is the marker, type 2 as a 16-bit value, then connection 2 and number 1 as 32-bit
    // values.
    EXPECT_EQ(bytesOf(writePlayerId(PlayerNumber, {2, 1})),
              (std::vector<uint8_t>{0x03, 0x01, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}));
    // StateChange is type 5, and the state PlayerRacing is written as 5.
    EXPECT_EQ(bytesOf(writeStateChange({2, 1, PlayerRacing})),
              (std::vector<uint8_t>{0x03, 0x01, 0x05, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00,
                                    0x00, 0x00}));
}

TEST(RaceProtocolTest, EveryTypeHasItsSizeAndReadsBackFieldByField)
{
    PlayerRecord record{7, 3, 4, -3000, 123456, 17000, PlayerRacing, 1, 0, 1};
    StopRacePacket stop;
    stop.resultCount = 3;
    stop.results[0] = 4;
    stop.results[1] = 0;
    stop.results[2] = 7;
    TrackSelectedPacket track;
    track.laps = 5;
    std::snprintf(track.trackName, sizeof track.trackName, "germany");
    const struct {
        int type;
        size_t size;
        PacketBytes packet;
    } cases[] = {
        {TrackSelected, 72, writeTrackSelected(track)},
        {NoRoom, 4, writeHeaderOnly(NoRoom)},
        {PlayerNumber, 12, writePlayerId(PlayerNumber, {1, 2})},
        {PlayerReadyToStart, 12, writePlayerId(PlayerReadyToStart, {1, 2})},
        {PlayerState, 35, writeRecord(PlayerState, record)},
        {StateChange, 16, writeStateChange({1, 2, PlayerOnGrid})},
        {StartRace, 4, writeHeaderOnly(StartRace)},
        {StopRace, 40, writeStopRace(stop)},
        {CarUpdate, 35, writeRecord(CarUpdate, record)},
        {PlayerFinished, 12, writePlayerId(PlayerFinished, {1, 2})},
        {PlayerStarted, 12, writePlayerId(PlayerStarted, {1, 2})},
        {PlayerCrashed, 12, writePlayerId(PlayerCrashed, {1, 2})},
        {PlayerBumped, 24, writePlayerBumped({1, 2, -999, 499, -40})},
        {PlayerDisconnected, 12, writePlayerId(PlayerDisconnected, {1, 2})},
    };
    // The sizes follow from a 4-byte header and 32-bit fields. An id packet is 4 + 2·4 = 12, and a
    // bump is 4 + 5·4 = 24. A record is 4 + 7·4 + 3 one-byte flags = 35. StopRace is 4 + 4 + 8·4 =
    // 40, and TrackSelected is 4 + 4 + 64 = 72.
    for (const auto& c : cases) {
        EXPECT_EQ(packetSize(c.type), c.size) << c.type;
        EXPECT_EQ(c.packet.size, c.size) << c.type;
        EXPECT_EQ(packetTypeOf(c.packet.bytes, c.packet.size), c.type);
    }
    EXPECT_LE(packetSize(TrackSelected), largestPacketSize);

    PlayerRecord read;
    const PacketBytes state = writeRecord(PlayerState, record);
    ASSERT_TRUE(readRecord(state.bytes, state.size, read));
    EXPECT_EQ(std::vector<int>({read.connectionId, read.playerNumber, read.carType, read.x, read.y, read.speed,
                                read.state, read.engineOn, read.brakeOn, read.hornOn}),
              std::vector<int>({7, 3, 4, -3000, 123456, 17000, PlayerRacing, 1, 0, 1}));
    // Little-endian, no padding: x at offset 16, the flags at 32 to 34.
    EXPECT_EQ(state.bytes[16], 0x48);
    // x is at bytes 16 to 19. -3000 is 0xFFFFF448, so it is stored as 48 F4 FF FF. The flags
    // engine, brake and horn follow at 32, 33 and 34.
    EXPECT_EQ(state.bytes[19], 0xff);
    EXPECT_EQ(state.bytes[32], 1);
    EXPECT_EQ(state.bytes[34], 1);

    StopRacePacket stopRead;
    const PacketBytes stopBytes = writeStopRace(stop);
    ASSERT_TRUE(readStopRace(stopBytes.bytes, stopBytes.size, stopRead));
    EXPECT_EQ(stopRead.resultCount, 3u);
    // Result slots past the count read back as 0.
    EXPECT_EQ(std::vector<int>(stopRead.results, stopRead.results + 8), std::vector<int>({4, 0, 7, 0, 0, 0, 0, 0}));
    PlayerBumpedPacket bump;
    const PacketBytes bumpBytes = writePlayerBumped({1, 2, -999, 499, -40});
    ASSERT_TRUE(readPlayerBumped(bumpBytes.bytes, bumpBytes.size, bump));
    EXPECT_EQ(bump.bumpX, -999);
    EXPECT_EQ(bump.bumpY, 499);
    EXPECT_EQ(bump.speedDifference, -40);
    // A reader takes only the shapes it reads.
    StateChangePacket change;
    // A 24-byte bump is neither the size nor the type of a StateChange.
    EXPECT_FALSE(readStateChange(bumpBytes.bytes, bumpBytes.size, change));
}

TEST(RaceProtocolTest, MalformedPacketsAreRefused)
{
    const PacketBytes good = writePlayerId(PlayerStarted, {1, 2});
    std::vector<uint8_t> base(good.bytes, good.bytes + good.size);
    // Each case starts from an unchanged copy of the 12-byte PlayerStarted packet with one byte
    // replaced.
    auto with = [&](size_t offset, uint8_t value) {
        std::vector<uint8_t> changed = base;
        changed[offset] = value;
        return changed;
    };
    std::vector<uint8_t> longer = base;
    longer.push_back(0);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"shorter than a header", {0x03, 0x01, 0x0a}},
        {"shorter than its type", std::vector<uint8_t>(base.begin(), base.end() - 1)},
        {"longer than its type", longer},
        {"bad marker", with(0, 0x04)},
        {"bad marker high byte", with(1, 0x00)},
        {"negative type", with(3, 0xff)},
        {"type 14", with(2, 14)},
        {"header only, type 0", {0x03, 0x01, 0x00, 0x00}},
    };
    // Every case must be refused both by packetTypeOf and by a reader.
    for (const auto& c : cases) {
        EXPECT_EQ(packetTypeOf(c.bytes.data(), c.bytes.size()), -1) << c.what;
        PlayerIdPacket player;
        EXPECT_FALSE(readPlayerId(c.bytes.data(), c.bytes.size(), player)) << c.what;
    }
    EXPECT_EQ(packetTypeOf(nullptr, 12), -1);
}

TEST(RaceProtocolTest, TrackNamesAndResultCountsAreCut)
{
    TrackSelectedPacket track;
    TrackSelectedPacket read;
    const std::string name63(63, 'a');
    std::snprintf(track.trackName, sizeof track.trackName, "%s", name63.c_str());
    PacketBytes packet = writeTrackSelected(track);
    ASSERT_TRUE(readTrackSelected(packet.bytes, packet.size, read));
    EXPECT_EQ(std::string(read.trackName), name63);

    // A sender that fills all 64 bytes: the name still ends after 63.
    for (int i = 8; i < 72; ++i) {
        // Bytes 8 to 71 are the whole 64-byte name field. Here none of them is a terminator.
        packet.bytes[i] = 'b';
    }
    ASSERT_TRUE(readTrackSelected(packet.bytes, packet.size, read));
    EXPECT_EQ(std::string(read.trackName), std::string(63, 'b'));

    StopRacePacket stop;
    PacketBytes stopBytes = writeStopRace(stop);
    // A default StopRacePacket writes a zero count and zero results.
    EXPECT_EQ(std::vector<uint8_t>(stopBytes.bytes + 4, stopBytes.bytes + 40), std::vector<uint8_t>(36, 0));
    stopBytes.bytes[4] = 9;
    ASSERT_TRUE(readStopRace(stopBytes.bytes, stopBytes.size, stop));
    EXPECT_EQ(stop.resultCount, 8u);
    stopBytes.bytes[7] = 0x80; // a count that would be negative as int32
    // Byte 7 is the high byte of the little-endian count, so the count becomes 0x80000009. The
    // reader still gives 8.
    ASSERT_TRUE(readStopRace(stopBytes.bytes, stopBytes.size, stop));
    EXPECT_EQ(stop.resultCount, 8u);
}

TEST(DiscoveryTest, OnlyExactDatagramsOfThisGameAreTaken)
{
    const Guid game = applicationGuid();
    Guid other = game;
    // This Guid differs from the game's only in the last bit.
    other.bytes[15] ^= 1;

    uint8_t query[discoveryDatagramSize];
    writeDiscoveryQuery(game, query);
    EXPECT_TRUE(isDiscoveryQuery(query, sizeof query, game));
    EXPECT_FALSE(isDiscoveryQuery(query, sizeof query, other));
    // A datagram one byte short or one byte long is refused as well.
    EXPECT_FALSE(isDiscoveryQuery(query, sizeof query - 1, game));
    std::vector<uint8_t> longer(query, query + sizeof query);
    longer.push_back(0);
    EXPECT_FALSE(isDiscoveryQuery(longer.data(), longer.size(), game));
    query[100] = 1; // the padding is part of the question
    EXPECT_FALSE(isDiscoveryQuery(query, sizeof query, game));

    DiscoveryAnswer answer;
    answer.application = game;
    answer.instance.bytes[0] = 42;
    std::snprintf(answer.name, sizeof answer.name, "4711");
    uint8_t answerBytes[discoveryDatagramSize];
    writeDiscoveryAnswer(answer, answerBytes);
    EXPECT_TRUE(looksLikeDiscovery(answerBytes, sizeof answerBytes));
    // An answer looks like discovery traffic but is not a query.
    EXPECT_FALSE(isDiscoveryQuery(answerBytes, sizeof answerBytes, game));

    DiscoveryAnswer read;
    ASSERT_TRUE(readDiscoveryAnswer(answerBytes, sizeof answerBytes, game, read));
    EXPECT_STREQ(read.name, "4711");
    EXPECT_EQ(read.instance.bytes[0], 42);
    // An answer for another application is refused.
    EXPECT_FALSE(readDiscoveryAnswer(answerBytes, sizeof answerBytes, other, read));
    EXPECT_FALSE(readDiscoveryAnswer(answerBytes, sizeof answerBytes - 1, game, read));
    // A name without its terminator is cut to 259 characters.
    for (size_t i = 36; i < discoveryDatagramSize; ++i) {
        // Bytes from 36 to the end hold the name. Here they contain no terminator.
        answerBytes[i] = 'n';
    }
    ASSERT_TRUE(readDiscoveryAnswer(answerBytes, sizeof answerBytes, game, read));
    EXPECT_EQ(std::string(read.name), std::string(sessionNameBytes - 1, 'n'));
}

} // namespace

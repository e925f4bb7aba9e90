// Arbitrary bytes as a stream of network datagrams, each handed to the race
// server (as coming from one of ten connections, one of them told NoRoom),
// to the race client, and to the session search's readers. Nothing may
// crash, and what the two keep must stay inside its tables: player numbers
// 0..7 and unique, at most eight results, only the game's own tracks.
//
// Input: records of [length, 2 bytes little-endian][sender, 1 byte][bytes].
#include <cstdint>
#include <cstdlib>
#include <set>

#include "net/Discovery.h"
#include "net/RaceClient.h"
#include "net/RaceServer.h"

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Neither is started: nothing goes out on the network.
    RaceServer server;
    RaceClient client;
    constexpr uint32_t connections = 10;
    for (uint32_t id = 1; id <= connections; ++id) {
        server.onAddConnection(id);
    }
    const Guid game = applicationGuid();

    size_t at = 0;
    while (at + 3 <= size) {
        size_t length = data[at] | (size_t(data[at + 1]) << 8);
        const uint8_t sender = data[at + 2];
        at += 3;
        if (length > size - at) {
            length = size - at;
        }
        const uint8_t* datagram = data + at;
        at += length;

        server.onPacket(sender % (connections + 2), datagram, length);
        client.onPacket(0, datagram, length);
        if (sender & 0x80) {
            server.update(0.1f);
        }
        if ((sender & 0x30) == 0x30) {
            server.startRace();
        } else if ((sender & 0x30) == 0x20) {
            server.stopRunningRace();
        }
        if (sender & 0x40) {
            server.onRemoveConnection(sender % (connections + 2));
            server.onAddConnection(sender % (connections + 2));
        }
        DiscoveryAnswer answer;
        if (readDiscoveryAnswer(datagram, length, game, answer)) {
            check(answer.name[sessionNameBytes - 1] == '\0');
        }
        isDiscoveryQuery(datagram, length, game);
    }

    std::set<int> numbers;
    for (uint32_t id = 0; id <= connections + 1; ++id) {
        PlayerRecord record;
        if (server.record(id, record)) {
            check(validPlayerNumber(record.playerNumber));
            check(numbers.insert(record.playerNumber).second);
            check(record.connectionId == int32_t(id));
        }
    }
    check(server.finishedCount() <= maxPlayers);
    check(client.results().count <= maxPlayers);
    check(validPlayerNumber(client.playerNumber()));
    if (client.trackInfoReceived()) {
        check(RaceClient::isNetworkTrack(client.trackName().c_str()));
    }
    int x = 0;
    int y = 0;
    int speed = 0;
    client.takeBump(x, y, speed);
    for (int number = -1; number <= maxPlayers; ++number) {
        client.playerStarted(number);
        client.playerCrashed(number);
        client.player(number);
    }
    return 0;
}

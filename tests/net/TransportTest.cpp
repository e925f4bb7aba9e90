/*
 * Integration tests for the networking layer over loopback. Each test starts from a fixture that
 * hosts a Server on a free UDP port, then builds Clients that join it, search for it or probe it.
 * Arrivals are checked by polling the recording listeners with waitUntil, so every wait has a time
 * limit. The tests cover ordered delivery, fresh connection ids, which discovery queries get
 * answers, join timeouts, dropping silent peers, evicting half-open handshakes and calls made
 * without a connection.
 */
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "net/Client.h"
#include "net/Discovery.h"
#include "net/RaceProtocol.h"
#include "net/Server.h"
#include "net/TransportSettings.h"

namespace {

// A server on a free port and the means to make clients for it.
class TransportTest : public ::testing::Test {
protected:
    // Server and clients share applicationGuid. The session name "4321" is what the search test
    // expects to find, and a failed startSession stops the test here.
    void SetUp() override
    {
        port = freeUdpPort();
        server.applicationGuid = applicationGuid();
        server.listener = &serverEvents;
        ASSERT_EQ(server.startSession("4321", port), 0);
    }

    // The listener is kept as a pointer, so it must outlive the client. A non-empty localAddress
    // makes the client send from that loopback address. EXPECT is used because gtest's ASSERT
    // cannot be used in a function that returns a value.
    std::unique_ptr<Client> makeClient(RecordingClientListener& listener, const char* localAddress = "")
    {
        auto client = std::make_unique<Client>();
        client->applicationGuid = applicationGuid();
        client->listener = &listener;
        client->localAddress = localAddress;
        EXPECT_EQ(client->initialize(), 0);
        return client;
    }

    int port = 0;
    RecordingServerListener serverEvents;
    // Declared after serverEvents, so the server is destroyed before the listener it points to.
    Server server;
};

TEST_F(TransportTest, ConnectionsCarryPacketsBothWaysInOrderAndIdsAreNeverReused)
{
    RecordingClientListener first;
    auto client = makeClient(first);
    ASSERT_EQ(client->joinSessionAt(port, "127.0.0.1"), 0);
    ASSERT_TRUE(waitUntil([&] { return serverEvents.addedIds().size() == 1; }));
    const uint32_t firstId = serverEvents.addedIds()[0];

    // Guaranteed sends arrive whole and in order, each way.
    for (int i = 0; i < 50; ++i) {
        // Each packet carries its loop index as connectionId, so the order can be checked at both
        // ends.
        const PacketBytes packet = writePlayerId(PlayerStarted, {i, 0});
        ASSERT_EQ(server.sendPacket(firstId, packet.bytes, unsigned(packet.size), true, 0), 0);
        ASSERT_EQ(client->sendPacket(packet.bytes, unsigned(packet.size), true, 0), 0);
    }
    // Both directions are awaited in one condition, and the copies are taken afterwards so both
    // lists are complete.
    ASSERT_TRUE(waitUntil([&] { return first.received().size() == 50 && serverEvents.received().size() == 50; }));
    const auto atClientAll = first.received();
    const auto atServerAll = serverEvents.received();
    for (int i = 0; i < 50; ++i) {
        PlayerIdPacket toClient;
        PlayerIdPacket toServer;
        const auto& atClient = atClientAll[i];
        const auto& atServer = atServerAll[i];
        ASSERT_TRUE(readPlayerId(atClient.data(), atClient.size(), toClient));
        ASSERT_TRUE(readPlayerId(atServer.second.data(), atServer.second.size(), toServer));
        EXPECT_EQ(toClient.connectionId, i);
        EXPECT_EQ(toServer.connectionId, i);
        // Every server-side arrival must name the first client as its sender.
        EXPECT_EQ(atServer.first, firstId);
    }
    // An unguaranteed send arrives too (nothing is lost on loopback).
    const PacketBytes update = writeRecord(CarUpdate, PlayerRecord{});
    // The return value is ignored for the unguaranteed send; only its arrival is checked, as the
    // 51st packet.
    client->sendPacket(update.bytes, unsigned(update.size), false, 0);
    ASSERT_TRUE(waitUntil([&] { return serverEvents.received().size() == 51; }));
    // Nothing larger than a race packet gets through.
    std::vector<uint8_t> huge(4096, 0);
    // Nothing is checked here. After the disconnect, the check that the count is still 51 shows
    // that this 4096-byte packet never arrived.
    client->sendPacket(huge.data(), unsigned(huge.size()), true, 0);

    // Leaving is reported with the id; the next client gets a new one.
    client->finalize();
    ASSERT_TRUE(waitUntil([&] { return serverEvents.removedIds().size() == 1; }));
    EXPECT_EQ(serverEvents.removedIds()[0], firstId);
    EXPECT_EQ(serverEvents.received().size(), 51u);
    RecordingClientListener second;
    auto again = makeClient(second);
    ASSERT_EQ(again->joinSessionAt(port, "127.0.0.1"), 0);
    ASSERT_TRUE(waitUntil([&] { return serverEvents.addedIds().size() == 2; }));
    EXPECT_NE(serverEvents.addedIds()[1], firstId);
    // Sending to a removed id fails with -1.
    EXPECT_EQ(server.sendPacket(firstId, update.bytes, unsigned(update.size), true, 0), -1);

    // Closing the session tells the client at once.
    server.stopSession();
    // The client must notice the closed session within 2 s, not after a peer timeout.
    ASSERT_TRUE(waitUntil([&] { return second.sessionLosses() == 1; }, 2.0));
    EXPECT_FALSE(again->connected());
}

TEST_F(TransportTest, SearchByHostListsEachSessionOnceAndJoinsIt)
{
    // This second server has no listener and an empty name; it is searched later to check the
    // "Untitled" name.
    Server unnamed;
    const int otherPort = freeUdpPort();
    unnamed.applicationGuid = applicationGuid();
    ASSERT_EQ(unnamed.startSession("", otherPort), 0);

    RecordingClientListener events;
    auto client = makeClient(events);
    ASSERT_EQ(client->startSessionEnum(port, "127.0.0.1"), 0);
    ASSERT_TRUE(waitUntil([&] { return client->nSessions() == 1; }));
    // Answers to the queries of later seconds update the same entry.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    EXPECT_EQ(client->nSessions(), 1u);
    SessionInfo info;
    ASSERT_EQ(client->getSessionInfo(0, &info), 0);
    EXPECT_STREQ(info.name, "4321");
    EXPECT_EQ(info.description.guidApplication, applicationGuid());
    // The name is overwritten so the next step can show that a failed lookup leaves the output
    // untouched.
    std::snprintf(info.name, sizeof info.name, "untouched");
    EXPECT_EQ(client->getSessionInfo(1, &info), -1);
    EXPECT_STREQ(info.name, "untouched");

    // A new search empties the list; a session without a name is "Untitled".
    ASSERT_EQ(client->startSessionEnum(otherPort, "127.0.0.1"), 0);
    ASSERT_TRUE(waitUntil([&] { return client->nSessions() == 1; }));
    ASSERT_EQ(client->getSessionInfo(0, &info), 0);
    EXPECT_STREQ(info.name, "Untitled");
    EXPECT_EQ(client->stopSessionEnum(), 0);

    // An entry is joined once.
    EXPECT_EQ(client->joinSession(0), 0);
    EXPECT_TRUE(client->connected());
    // The entry already joined can't be joined again, and index 5 is beyond the one-entry list.
    EXPECT_EQ(client->joinSession(0), -1);
    EXPECT_EQ(client->joinSession(5), -1);
}

TEST_F(TransportTest, OnlyExactQueriesAreAnsweredAndNoLargerThanAsked)
{
    // A raw UDP socket sends hand-made datagrams that Client would never build. The 300 ms receive
    // timeout makes recv return -1 when no answer comes.
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    timeval wait{0, 300000};
    setsockopt(probe, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    // Returns the answer's byte count, or -1 if nothing came back before the timeout.
    auto answerSize = [&](const std::vector<uint8_t>& question) {
        sendto(probe, question.data(), question.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        uint8_t answer[2048];
        return recv(probe, answer, sizeof answer, 0);
    };
    std::vector<uint8_t> query(discoveryDatagramSize);
    writeDiscoveryQuery(applicationGuid(), query.data());
    // A query built with a default-constructed Guid instead of the application's.
    Guid stranger;
    std::vector<uint8_t> strangers(discoveryDatagramSize);
    writeDiscoveryQuery(stranger, strangers.data());
    // Variants of the valid query: one byte shorter, padded to 1000 bytes, and with byte 3
    // altered.
    std::vector<uint8_t> shorter(query.begin(), query.end() - 1);
    std::vector<uint8_t> longer = query;
    longer.resize(1000, 0);
    std::vector<uint8_t> badMagic = query;
    badMagic[3] = 'X';

    // Only the exact query gets an answer, and that answer is exactly discoveryDatagramSize bytes.
    EXPECT_EQ(answerSize(query), static_cast<ssize_t>(discoveryDatagramSize));
    EXPECT_EQ(answerSize(strangers), -1);
    EXPECT_EQ(answerSize(shorter), -1);
    EXPECT_EQ(answerSize(longer), -1);
    EXPECT_EQ(answerSize(badMagic), -1);
    EXPECT_EQ(answerSize(std::vector<uint8_t>{'D', 'R', 'V', 'Q'}), -1);
    close(probe);
    // Probing creates no connections.
    EXPECT_EQ(server.connectionCount(), 0u);
}

TEST_F(TransportTest, DeadAddressesFailWithinSeconds)
{
    RecordingClientListener events;
    auto client = makeClient(events);
    const auto start = std::chrono::steady_clock::now();
    // Nothing listens on a fresh free port, so the join must give up within 7 s.
    EXPECT_EQ(client->joinSessionAt(freeUdpPort(), "127.0.0.1"), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(7));
    // Addresses no server can be at fail at once.
    for (const char* address : {"0.0.0.0", "", "255.255.255.255", "224.0.0.1"}) {
        EXPECT_EQ(client->joinSessionAt(port, address), -1) << address;
    }
    EXPECT_FALSE(client->connected());
    // The client still joins afterwards.
    EXPECT_EQ(client->joinSessionAt(port, "127.0.0.1"), 0);
}

TEST_F(TransportTest, ASilentPeerIsDroppedOnBothSides)
{
    // The client connects through the relay so that traffic can be cut off later without closing
    // either side.
    UdpRelay relay(port, 0.0, 0);
    RecordingClientListener events;
    auto client = makeClient(events);
    ASSERT_EQ(client->joinSessionAt(relay.port, "127.0.0.1"), 0);
    ASSERT_TRUE(waitUntil([&] { return serverEvents.addedIds().size() == 1; }));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(events.sessionLosses(), 0);

    // From here the relay forwards nothing. The client must report the loss between 4 and 7 s
    // later, and the server must remove the id within 3 s after that.
    relay.silent = true;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return events.sessionLosses() == 1; }, 8.0));
    const auto noticed = std::chrono::steady_clock::now() - start;
    EXPECT_GT(noticed, std::chrono::seconds(4));
    EXPECT_LT(noticed, std::chrono::seconds(7));
    ASSERT_TRUE(waitUntil([&] { return serverEvents.removedIds().size() == 1; }, 3.0));
    EXPECT_FALSE(client->connected());
}

// Connection requests that never finish their handshake fill every place
// one address may hold; the server lets them go after about 2 s, so a real
// player behind that address still joins within its own join limit (5 s)
// instead of waiting for the library's half-minute timeout.
TEST_F(TransportTest, HalfOpenHandshakesFromOneAddressAreDroppedWithinSeconds)
{
    // This test drives ENet directly, so it brings up the library itself and shuts it down at the
    // end.
    ASSERT_EQ(enet_initialize(), 0);
    const char* const address = "127.0.0.30";
    std::vector<ENetHost*> halfOpen;
    for (size_t i = 0; i < transport::connectionsPerAddress; ++i) {
        ENetAddress local;
        enet_address_set_host_ip(&local, address);
        local.port = 0;
        // Port 0 lets the system pick a port; each host holds a single outgoing peer.
        ENetHost* host = enet_host_create(&local, 1, transport::channelCount, 0, 0);
        ASSERT_NE(host, nullptr);
        host->checksum = enet_crc32;
        ENetAddress target;
        enet_address_set_host_ip(&target, "127.0.0.1");
        target.port = uint16_t(port);
        ASSERT_NE(
            enet_host_connect(host, &target, transport::channelCount, transport::connectTag(applicationGuid().bytes)),
            nullptr);
        enet_host_flush(host); // the request goes out; nothing ever answers the server again
        halfOpen.push_back(host);
    }

    RecordingClientListener events;
    // The real client sends from the same address as the half-open hosts. Its join succeeds only
    // if the server has let the half-open ones go.
    auto client = makeClient(events, address);
    EXPECT_EQ(client->joinSessionAt(port, "127.0.0.1"), 0);
    EXPECT_TRUE(waitUntil([&] { return serverEvents.addedIds().size() == 1; }));
    // The hosts are destroyed only after the join, so they can't free their places early by
    // disconnecting.
    for (ENetHost* host : halfOpen) {
        enet_host_destroy(host);
    }
    enet_deinitialize();
}

TEST_F(TransportTest, SendsWithoutAConnectionFailQuietly)
{
    // This client was never initialized, so every call must fail with -1.
    Client idle;
    const PacketBytes packet = writeHeaderOnly(StartRace);
    EXPECT_EQ(idle.sendPacket(packet.bytes, unsigned(packet.size), true, 0), -1);
    EXPECT_EQ(idle.startSessionEnum(port, "127.0.0.1"), -1);
    EXPECT_EQ(idle.stopSessionEnum(), -1);
    EXPECT_EQ(idle.joinSessionAt(port, "127.0.0.1"), -1);
    // An id that was never handed out also fails.
    EXPECT_EQ(server.sendPacket(12345, packet.bytes, unsigned(packet.size), true, 0), -1);

    // A second session on the same port is refused while the first runs;
    // hosting again on the same object closes the old session first.
    Server second;
    EXPECT_EQ(second.startSession("other", port), -1);
    EXPECT_FALSE(second.hosting);
    // The running server can start again on its own port, because it closes its old session first.
    EXPECT_EQ(server.startSession("again", port), 0);
    EXPECT_TRUE(server.hosting);
}

} // namespace

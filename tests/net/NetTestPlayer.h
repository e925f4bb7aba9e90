#pragma once

#include <vector>

#include "NetTestSupport.h"
#include "net/Client.h"

// A client as the server's tests need it: it keeps what it receives and
// sends raw packets, honest or not.
struct ProtocolPlayer {
    // joined records whether joinSessionAt returned 0; the constructor does not wait for the
    // server to assign a number.
    ProtocolPlayer(int port, const char* localAddress = "")
    {
        client.applicationGuid = applicationGuid();
        client.listener = &inbox;
        client.localAddress = localAddress;
        client.initialize();
        joined = client.joinSessionAt(port, "127.0.0.1") == 0;
    }

    bool waitForNumber()
    {
        if (!waitUntil([&] { return inbox.has(PlayerNumber); })) {
            return false;
        }
        // Only the first PlayerNumber packet sets id and number; later ones are ignored.
        const auto packet = inbox.ofType(PlayerNumber)[0];
        PlayerIdPacket assigned;
        readPlayerId(packet.data(), packet.size(), assigned);
        id = assigned.connectionId;
        number = assigned.playerNumber;
        return true;
    }

    void send(const PacketBytes& packet) { client.sendPacket(packet.bytes, unsigned(packet.size), true, 0); }
    void setState(int32_t state) { send(writeStateChange({id, number, state})); }
    // Only position, speed and identity are set; every other field keeps PlayerRecord's defaults.
    void moveTo(int x, int y, int speed = 0)
    {
        PlayerRecord record;
        record.connectionId = id;
        record.playerNumber = number;
        record.x = x;
        record.y = y;
        record.speed = speed;
        send(writeRecord(CarUpdate, record));
    }
    // The state goes to Idle before PlayerFinished is sent, in the same order the race tests use.
    void finish()
    {
        setState(PlayerIdle);
        send(writePlayerId(PlayerFinished, {id, number}));
    }

    // Decodes every received packet of the given type that carries a PlayerIdPacket body, oldest
    // first.
    std::vector<PlayerIdPacket> idPackets(int type)
    {
        std::vector<PlayerIdPacket> found;
        for (const auto& packet : inbox.ofType(type)) {
            PlayerIdPacket read;
            readPlayerId(packet.data(), packet.size(), read);
            found.push_back(read);
        }
        return found;
    }
    std::vector<PlayerBumpedPacket> bumps()
    {
        std::vector<PlayerBumpedPacket> found;
        for (const auto& packet : inbox.ofType(PlayerBumped)) {
            PlayerBumpedPacket read;
            readPlayerBumped(packet.data(), packet.size(), read);
            found.push_back(read);
        }
        return found;
    }
    std::vector<PlayerRecord> states()
    {
        std::vector<PlayerRecord> found;
        for (const auto& packet : inbox.ofType(PlayerState)) {
            PlayerRecord read;
            readRecord(packet.data(), packet.size(), read);
            found.push_back(read);
        }
        return found;
    }
    std::vector<StopRacePacket> stops()
    {
        std::vector<StopRacePacket> found;
        for (const auto& packet : inbox.ofType(StopRace)) {
            StopRacePacket read;
            readStopRace(packet.data(), packet.size(), read);
            found.push_back(read);
        }
        return found;
    }

    RecordingClientListener inbox;
    Client client;
    bool joined = false;
    int32_t id = -1;
    int32_t number = -1;
};

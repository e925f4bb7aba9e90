// Scripted players for the whole-game network runs, on loopback only.
//   net_peers racers <count> <port> <seconds to finish after the start>
//     joins <count> players (from 127.0.0.10 on), puts them on the grid when
//     the track is chosen, races, finishes each after the given seconds and
//     prints the results of the StopRace; exits 0 when all heard them.
//   net_peers halfopen <count> <port> <seconds>
//     keeps <count> connection requests (from 127.0.0.20 on) coming that
//     never finish their handshake, for that long.
#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/Client.h"
#include "net/RaceProtocol.h"
#include "net/TransportSettings.h"

namespace {

using Clock = std::chrono::steady_clock;

// One scripted player: the client's callbacks record what the server sent, and run() polls those
// records every 80 ms to step from the grid to the race, the finish and the printed results.
class Racer : public ClientListener {
public:
    Racer(int index, int port, double finishSeconds) : index(index), port(port), finishSeconds(finishSeconds) {}

    // The lock guards every field this switch writes, because run() reads the same fields under
    // the same lock from its loop. The PlayerNumber packet gives both the connection id and the
    // 0-based player number that every later packet carries.
    void onPacket(uint32_t, const void* data, size_t size) override
    {
        std::lock_guard<std::mutex> guard(lock);
        switch (packetTypeOf(data, size)) {
        case PlayerNumber: {
            PlayerIdPacket assigned;
            readPlayerId(data, size, assigned);
            id = assigned.connectionId;
            number = assigned.playerNumber;
            break;
        }
        case TrackSelected: trackChosen = true; break;
        case StartRace: started = true; break;
        // The results are stored before stopped is set, both under the lock, so run() never sees
        // stopped without the results beside it.
        case StopRace:
            readStopRace(data, size, results);
            stopped = true;
            break;
        default: break;
        }
    }
    // lost is atomic because run() tests it in its loop condition without taking the lock.
    void onSessionLost() override { lost = true; }

    bool run()
    {
        client.applicationGuid = applicationGuid();
        client.listener = this;
        client.localAddress = "127.0.0." + std::to_string(10 + index);
        client.initialize();
        if (client.joinSessionAt(port, "127.0.0.1") != 0) {
            std::printf("racer %d: no join\n", index);
            return false;
        }
        // This ten-minute ceiling ends the loop even when the server never sends a StopRace.
        const auto deadline = Clock::now() + std::chrono::minutes(10);
        bool onGrid = false;
        bool racing = false;
        bool finished = false;
        Clock::time_point startTime;
        int y = 0;
        while (Clock::now() < deadline && !lost) {
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
            std::lock_guard<std::mutex> guard(lock);
            // Results count only after this racer has seen the start, so a StopRace that comes
            // earlier keeps it waiting. Player and result numbers are printed 1-based: player
            // number 0 prints as player 1.
            if (stopped && racing) {
                std::printf("racer %d (player %d): results", index, number + 1);
                for (unsigned i = 0; i < results.resultCount; ++i) {
                    std::printf(" %d", results.results[i] + 1);
                }
                std::printf("\n");
                std::fflush(stdout);
                return true;
            }
            // number stays -1 until the PlayerNumber packet arrives, so nothing is sent before
            // this racer knows its id and number.
            if (number < 0) {
                continue;
            }
            // Entering the grid goes through idle first. It sends one guaranteed car update at the
            // grid spot, then announces the on-grid state.
            if (trackChosen && !onGrid) {
                onGrid = true;
                state(PlayerIdle);
                car(true);
                state(PlayerOnGrid);
                std::printf("racer %d (player %d): on the grid\n", index, number + 1);
                std::fflush(stdout);
            }
            if (started && !racing) {
                racing = true;
                startTime = Clock::now();
                state(PlayerRacing);
            }
            // The finish time counts from the pass that first saw the start, not from the server's
            // start packet. The finish sends a guaranteed idle state, a guaranteed car update and
            // a guaranteed PlayerFinished.
            if (racing && !finished &&
                std::chrono::duration<double>(Clock::now() - startTime).count() > finishSeconds) {
                finished = true;
                state(PlayerIdle);
                car(true);
                send(writePlayerId(PlayerFinished, {id, number}), true);
            }
            // Each pass sends an unguaranteed car update. y grows by 1000 per pass only between
            // the start and the finish, so after 10 racing passes the car is 10000 past its grid
            // spot and then stays there.
            if (onGrid) {
                y += racing && !finished ? 1000 : 0;
                position = y;
                car(false);
            }
        }
        std::printf("racer %d: %s\n", index, lost ? "lost the server" : "no results in time");
        return false;
    }

private:
    void send(const PacketBytes& packet, bool guaranteed)
    {
        client.sendPacket(packet.bytes, unsigned(packet.size), guaranteed, 0);
    }
    // ownState is remembered so that every later car update carries the latest announced state.
    void state(int32_t code)
    {
        ownState = code;
        send(writeStateChange({id, number, code}), true);
    }
    void car(bool guaranteed)
    {
        // Odd player numbers stand at x 3000 and even ones at -3000. The distance is (7 - number)
        // * 2000 plus the distance driven, so player 0 starts at 14000 and player 7 starts at 0.
        const int x = number % 2 == 1 ? 3000 : -3000;
        send(writeRecord(CarUpdate,
                         PlayerRecord{id, number, 0, x, (7 - number) * 2000 + position, 0, ownState, 1, 0, 0}),
             guaranteed);
    }

    int index;
    int port;
    double finishSeconds;
    Client client;
    std::mutex lock;
    int32_t id = 0;
    int32_t number = -1;
    int32_t ownState = PlayerConnected;
    int position = 0;
    bool trackChosen = false;
    bool started = false;
    bool stopped = false;
    std::atomic<bool> lost{false};
    StopRacePacket results;
};

// One thread runs each Racer. The process exits 0 only when every run() returned true, so a single
// racer that missed the results makes the whole run fail.
int racers(int count, int port, double finishSeconds)
{
    // players is filled completely before any thread starts, because the threads index it by
    // reference and it must not grow under them.
    std::vector<std::unique_ptr<Racer>> players;
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < count; ++i) {
        players.push_back(std::make_unique<Racer>(i, port, finishSeconds));
    }
    for (int i = 0; i < count; ++i) {
        // good is atomic because every thread adds to it concurrently.
        threads.emplace_back([&, i] { good += players[i]->run() ? 1 : 0; });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return good == count ? 0 : 1;
}

// ENet hosts that ask for a connection and never answer the server again.
int halfOpen(int count, int port, double seconds)
{
    if (enet_initialize() != 0) {
        return 1;
    }
    // The time is checked only at the top of the loop, so any positive duration makes at least one
    // round, and a run can overshoot by up to one 2.5 s sleep.
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    std::vector<ENetHost*> hosts(size_t(count), nullptr);
    int requests = 0;
    while (Clock::now() < end) {
        for (int i = 0; i < count; ++i) {
            if (hosts[i] != nullptr) {
                enet_host_destroy(hosts[i]);
            }
            ENetAddress local;
            enet_address_set_host_ip(&local, ("127.0.0." + std::to_string(20 + i)).c_str());
            local.port = 0;
            hosts[i] = enet_host_create(&local, 1, transport::channelCount, 0, 0);
            ENetAddress server;
            enet_address_set_host_ip(&server, "127.0.0.1");
            server.port = uint16_t(port);
            if (hosts[i] != nullptr) {
                // The request uses the same application guid as the racers' clients, sent through
                // transport::connectTag, and the CRC32 checksum.
                hosts[i]->checksum = enet_crc32;
                enet_host_connect(hosts[i], &server, transport::channelCount,
                                  transport::connectTag(applicationGuid().bytes));
                // The flush sends the request at once. enet_host_service is never called on these
                // hosts, so the server's reply is never processed and the handshake stays open.
                enet_host_flush(hosts[i]);
                // Only hosts that were actually created are counted as requests.
                ++requests;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    }
    for (ENetHost* host : hosts) {
        if (host != nullptr) {
            enet_host_destroy(host);
        }
    }
    std::printf("halfopen: %d requests\n", requests);
    enet_deinitialize();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Line buffering writes each finished line at once, so the lines of concurrent racers are not
    // held back in the buffer.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc != 5) {
        std::fprintf(stderr, "usage: net_peers racers|halfopen <count> <port> <seconds>\n");
        return 2;
    }
    const std::string mode = argv[1];
    // atoi and atof give 0 for text that is not a number. A count of 0 racers therefore exits 0 at
    // once, because good equals count.
    const int count = std::atoi(argv[2]);
    const int port = std::atoi(argv[3]);
    const double seconds = std::atof(argv[4]);
    if (mode == "racers") {
        return racers(count, port, seconds);
    }
    if (mode == "halfopen") {
        return halfOpen(count, port, seconds);
    }
    return 2;
}

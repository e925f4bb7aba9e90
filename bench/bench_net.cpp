// The race server's tick with eight racing players, and the time a car's
// position takes from one player to the others on loopback.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "net/Client.h"
#include "net/RaceProtocol.h"
#include "net/RaceServer.h"

namespace {

using Clock = std::chrono::steady_clock;

int freePort()
{
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

bool waitFor(const std::function<bool()>& condition)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// A player: notes when each PlayerState of another player arrives, keyed by
// the distance it reports (the benchmarks send a fresh distance every time).
class Player : public ClientListener {
public:
    explicit Player(int port)
    {
        client.applicationGuid = applicationGuid();
        client.listener = this;
        client.initialize();
        client.joinSessionAt(port, "127.0.0.1");
    }

    void onPacket(uint32_t, const void* data, size_t size) override
    {
        const auto now = Clock::now();
        PlayerRecord record;
        std::lock_guard<std::mutex> guard(lock);
        if (packetTypeOf(data, size) == PlayerNumber) {
            PlayerIdPacket assigned;
            readPlayerId(data, size, assigned);
            id = assigned.connectionId;
            number = assigned.playerNumber;
        } else if (readRecord(data, size, record) && packetTypeOf(data, size) == PlayerState) {
            arrivals.emplace(record.y, now);
        }
    }
    void onSessionLost() override {}

    void send(const PacketBytes& packet, bool guaranteed)
    {
        client.sendPacket(packet.bytes, unsigned(packet.size), guaranteed, 0);
    }
    void setState(int32_t state) { send(writeStateChange({id, number, state}), true); }
    void moveTo(int x, int y)
    {
        PlayerRecord record;
        record.connectionId = id;
        record.playerNumber = number;
        record.x = x;
        record.y = y;
        record.speed = 10000;
        record.engineOn = 1;
        send(writeRecord(CarUpdate, record), false);
    }
    bool arrived(int32_t y, Clock::time_point& when)
    {
        std::lock_guard<std::mutex> guard(lock);
        auto found = arrivals.find(y);
        if (found == arrivals.end()) {
            return false;
        }
        when = found->second;
        return true;
    }

    Client client;
    std::mutex lock;
    int32_t id = -1;
    int32_t number = -1;
    std::map<int32_t, Clock::time_point> arrivals;
};

// A hosted race with eight racing players spread along the track.
struct Race {
    Race()
    {
        server.port = freePort();
        server.initialize();
        for (int i = 0; i < 8; ++i) {
            players.push_back(std::make_unique<Player>(server.port));
        }
        waitFor([&] { return server.recordCount() == 8; });
        for (int i = 0; i < 8; ++i) {
            Player& player = *players[i];
            waitFor([&] {
                std::lock_guard<std::mutex> guard(player.lock);
                return player.number >= 0;
            });
            player.setState(PlayerOnGrid);
            player.moveTo((i % 2) ? 3000 : -3000, 100000 + i * 5000);
        }
        waitFor([&] {
            for (auto& player : players) {
                PlayerRecord record;
                if (!server.record(uint32_t(player->id), record) || record.state != PlayerOnGrid) {
                    return false;
                }
            }
            return true;
        });
        server.startRace();
        for (auto& player : players) {
            player->setState(PlayerRacing);
        }
    }

    RaceServer server;
    std::vector<std::unique_ptr<Player>> players;
};

// One tick of eight racers whose states went out as they arrived: the
// contact test of every pair and nothing to send again. Ticks are spaced by
// 1 ms (not timed).
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void BM_ServerTick(benchmark::State& state)
{
    Race race;
    double cpu = 0.0;
    for (auto _ : state) {
        const double cpuStart = threadCpuSeconds();
        const auto start = Clock::now();
        race.server.update(RaceServer::tickSeconds + 0.01f);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        cpu += threadCpuSeconds() - cpuStart;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The processor time of the tick alone, without waits for other threads.
    state.counters["cpu_us"] = benchmark::Counter(cpu * 1e6 / double(state.iterations()));
}
BENCHMARK(BM_ServerTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One car's state passed on to the seven others as it arrives, as the
// server's network thread does for every CarUpdate.
void BM_ForwardCarUpdate(benchmark::State& state)
{
    Race race;
    const uint32_t sender = uint32_t(race.players[0]->id);
    PlayerRecord record;
    race.server.record(sender, record);
    int32_t y = 4000000;
    double cpu = 0.0;
    for (auto _ : state) {
        record.y = ++y;
        const PacketBytes packet = writeRecord(CarUpdate, record);
        const double cpuStart = threadCpuSeconds();
        const auto start = Clock::now();
        race.server.onPacket(sender, packet.bytes, packet.size);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        cpu += threadCpuSeconds() - cpuStart;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.counters["cpu_us"] = benchmark::Counter(cpu * 1e6 / double(state.iterations()));
}
BENCHMARK(BM_ForwardCarUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Median and 99th percentile, in milliseconds, as counters.
void reportLatencies(benchmark::State& state, std::vector<double>& milliseconds)
{
    if (milliseconds.empty()) {
        state.SkipWithError("no PlayerState arrived");
        return;
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p99_ms"] = milliseconds[std::min(milliseconds.size() - 1, milliseconds.size() * 99 / 100)];
    state.counters["samples"] = double(milliseconds.size());
}

// From a player's CarUpdate to the other players' PlayerState, the host
// running frames of 10 ms as a game does: the server passes each car's state
// on as it arrives.
void BM_CarUpdateToPlayerState(benchmark::State& state)
{
    Race race;
    std::atomic<bool> hosting{true};
    std::thread host([&] {
        auto last = Clock::now();
        while (hosting) {
            const auto now = Clock::now();
            race.server.update(std::chrono::duration<float>(now - last).count());
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    std::vector<double> latencies;
    int32_t y = 1000000;
    std::mt19937 random(1);
    std::uniform_int_distribution<int> phase(0, 80);
    for (auto _ : state) {
        // Players send on their own clocks: any moment of the host's frame.
        std::this_thread::sleep_for(std::chrono::milliseconds(phase(random)));
        ++y;
        const auto sent = Clock::now();
        race.players[0]->moveTo(-3000, y);
        for (size_t i = 1; i < race.players.size(); ++i) {
            Clock::time_point arrived;
            if (waitFor([&] { return race.players[i]->arrived(y, arrived); })) {
                latencies.push_back(std::chrono::duration<double, std::milli>(arrived - sent).count());
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - sent).count());
    }
    hosting = false;
    host.join();
    reportLatencies(state, latencies);
}
BENCHMARK(BM_CarUpdateToPlayerState)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// What a race costs on the wire: eight players each sending their car every
// 0.08 s, the host running frames of 10 ms, for 5 s. Bytes per second per
// player of UDP payload (ENet's headers and acknowledgements included; each
// datagram also carries 28 bytes of IP and UDP headers).
void BM_RaceTraffic(benchmark::State& state)
{
    for (auto _ : state) {
        Race race;
        uint64_t sentBefore = 0;
        uint64_t receivedBefore = 0;
        race.server.traffic(sentBefore, receivedBefore);
        const auto start = Clock::now();
        auto last = start;
        auto nextCar = start;
        int32_t y = 3000000;
        while (Clock::now() - start < std::chrono::seconds(5)) {
            const auto now = Clock::now();
            race.server.update(std::chrono::duration<float>(now - last).count());
            last = now;
            if (now >= nextCar) {
                nextCar += std::chrono::milliseconds(80);
                ++y;
                for (auto& player : race.players) {
                    player->moveTo(player->number % 2 ? 3000 : -3000, y + player->number * 5000);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        uint64_t sent = 0;
        uint64_t received = 0;
        race.server.traffic(sent, received);
        state.counters["down_bytes_per_s"] = double(sent - sentBefore) / seconds / double(race.players.size());
        state.counters["up_bytes_per_s"] = double(received - receivedBefore) / seconds / double(race.players.size());
    }
}
BENCHMARK(BM_RaceTraffic)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

/*
 * Network test helpers that work on loopback: a free-port finder, a polling wait, listeners that
 * record what a client or server reports, and UdpRelay, a UDP forwarder that drops and delays
 * datagrams. The listeners guard their data with a mutex, because network threads write to them
 * while the test thread reads. Their read methods return copies, so callers can iterate without
 * holding the lock. UdpRelay runs its own thread from construction to destruction and owns every
 * socket it opens.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <queue>
#include <random>
#include <thread>
#include <vector>

#include "net/ClientListener.h"
#include "net/RaceProtocol.h"
#include "net/ServerListener.h"

// Everything here talks to loopback addresses only.

// A UDP port on 127.0.0.1 that nothing uses at the moment.
inline int freeUdpPort()
{
    // Binding with port 0 (address is zero-initialised) lets the system pick a free port;
    // getsockname reads the chosen port back before the socket is closed.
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

// Polls a condition until it holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, double seconds = 10.0)
{
    // The condition is tested before the deadline, so one that already holds returns true at once.
    // Otherwise it is polled every 5 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Keeps every packet a client receives, in order.
class RecordingClientListener : public ClientListener {
public:
    void onPacket(uint32_t, const void* data, size_t size) override
    {
        std::lock_guard<std::mutex> guard(lock);
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        packets.emplace_back(bytes, bytes + size);
    }
    void onSessionLost() override
    {
        std::lock_guard<std::mutex> guard(lock);
        ++losses;
    }

    std::vector<std::vector<uint8_t>> received()
    {
        std::lock_guard<std::mutex> guard(lock);
        return packets;
    }
    // The received packets of one type.
    std::vector<std::vector<uint8_t>> ofType(int type)
    {
        // Filters a copy taken from received(), so packetTypeOf runs without the lock held.
        std::vector<std::vector<uint8_t>> found;
        for (auto& packet : received()) {
            if (packetTypeOf(packet.data(), packet.size()) == type) {
                found.push_back(packet);
            }
        }
        return found;
    }
    bool has(int type) { return !ofType(type).empty(); }
    int sessionLosses()
    {
        std::lock_guard<std::mutex> guard(lock);
        return losses;
    }
    // Clears the packets only; the count of session losses is kept.
    void clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        packets.clear();
    }

private:
    std::mutex lock;
    std::vector<std::vector<uint8_t>> packets;
    int losses = 0;
};

// Keeps what a server reports.
class RecordingServerListener : public ServerListener {
public:
    void onPacket(uint32_t id, const void* data, size_t size) override
    {
        std::lock_guard<std::mutex> guard(lock);
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        packets.emplace_back(id, std::vector<uint8_t>(bytes, bytes + size));
    }
    void onAddConnection(uint32_t id) override
    {
        std::lock_guard<std::mutex> guard(lock);
        added.push_back(id);
    }
    void onRemoveConnection(uint32_t id) override
    {
        std::lock_guard<std::mutex> guard(lock);
        removed.push_back(id);
    }
    void onSessionLost() override {}

    std::vector<uint32_t> addedIds()
    {
        std::lock_guard<std::mutex> guard(lock);
        return added;
    }
    std::vector<uint32_t> removedIds()
    {
        std::lock_guard<std::mutex> guard(lock);
        return removed;
    }
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> received()
    {
        std::lock_guard<std::mutex> guard(lock);
        return packets;
    }

private:
    std::mutex lock;
    std::vector<uint32_t> added;
    std::vector<uint32_t> removed;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> packets;
};

// A UDP relay on 127.0.0.1 between clients and a server on the same
// machine: it drops a share of the datagrams and delays the rest by a random
// time, each way. Every client gets its own socket towards the server, so the
// server sees one connection per client. It can also go silent (a server
// that vanished without a word).
class UdpRelay {
public:
    // The listening socket gets a free loopback port, published in port for clients to use. The
    // thread starts last, after every member it reads has been set.
    UdpRelay(int serverPort, double dropShare, int maxDelayMilliseconds, unsigned seed = 1)
        : serverPort(serverPort), dropShare(dropShare), maxDelay(maxDelayMilliseconds), random(seed)
    {
        listening = boundSocket();
        sockaddr_in address{};
        socklen_t length = sizeof address;
        getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        thread = std::thread([this] { run(); });
    }
    ~UdpRelay()
    {
        // The thread is stopped and joined before the sockets close, because run keeps using them
        // until it returns.
        stop = true;
        thread.join();
        close(listening);
        for (auto& [key, upstream] : upstreams) {
            close(upstream.socket);
        }
    }

    int port = 0;
    std::atomic<bool> silent{false};

private:
    // One per client: a socket of its own towards the server, and the client's address for sending
    // replies back.
    struct Upstream {
        int socket;
        sockaddr_in client;
    };
    struct Delivery {
        std::chrono::steady_clock::time_point due;
        int socket;
        sockaddr_in to;
        std::vector<uint8_t> bytes;
        // With std::greater this ordering makes pending a min-heap, so top() is always the
        // earliest due delivery.
        bool operator>(const Delivery& other) const { return due > other.due; }
    };

    static int boundSocket()
    {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        return s;
    }

    void pass(int from, const sockaddr_in& to, const uint8_t* bytes, size_t size)
    {
        std::uniform_real_distribution<double> share(0.0, 1.0);
        std::uniform_int_distribution<int> delay(0, maxDelay);
        // A dropShare of 0.2 drops about one datagram in five; a silent relay drops all of them.
        // The delay is uniform from 0 to maxDelay milliseconds inclusive.
        if (silent || share(random) < dropShare) {
            return;
        }
        pending.push({std::chrono::steady_clock::now() + std::chrono::milliseconds(delay(random)), from, to,
                      std::vector<uint8_t>(bytes, bytes + size)});
    }

    void run()
    {
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server.sin_port = htons(static_cast<uint16_t>(serverPort));
        uint8_t buffer[2048];
        while (!stop) {
            std::vector<pollfd> sources{{listening, POLLIN, 0}};
            std::vector<uint64_t> keys;
            for (auto& [key, upstream] : upstreams) {
                sources.push_back({upstream.socket, POLLIN, 0});
                keys.push_back(key);
            }
            // The 2 ms timeout keeps due deliveries and the stop flag checked even when no
            // datagram arrives.
            poll(sources.data(), sources.size(), 2);
            if (sources[0].revents & POLLIN) {
                sockaddr_in from{};
                socklen_t length = sizeof from;
                const ssize_t got =
                    recvfrom(listening, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
                if (got > 0) {
                    // The key joins the client's address and port. Each new pair gets its own
                    // upstream socket, so the server sees one connection per client.
                    const uint64_t key = (uint64_t(from.sin_addr.s_addr) << 16) | from.sin_port;
                    auto found = upstreams.find(key);
                    if (found == upstreams.end()) {
                        found = upstreams.emplace(key, Upstream{boundSocket(), from}).first;
                    }
                    // The datagram goes to the server from this client's upstream socket, so the
                    // server's reply comes back on that socket.
                    pass(found->second.socket, server, buffer, size_t(got));
                }
            }
            for (size_t i = 1; i < sources.size(); ++i) {
                if (sources[i].revents & POLLIN) {
                    const ssize_t got = recv(sources[i].fd, buffer, sizeof buffer, 0);
                    if (got > 0) {
                        // keys[i - 1] because sources[0] is the listening socket; the reply goes
                        // out from the listening socket to the client that owns this upstream.
                        pass(listening, upstreams[keys[i - 1]].client, buffer, size_t(got));
                    }
                }
            }
            const auto now = std::chrono::steady_clock::now();
            // Every delivery whose time has come is sent in due order; later ones wait for a
            // following pass.
            while (!pending.empty() && pending.top().due <= now) {
                const Delivery& delivery = pending.top();
                sendto(delivery.socket, delivery.bytes.data(), delivery.bytes.size(), 0,
                       reinterpret_cast<const sockaddr*>(&delivery.to), sizeof delivery.to);
                pending.pop();
            }
        }
    }

    int serverPort;
    double dropShare;
    int maxDelay;
    // Seeded, so a given seed always makes the same sequence of drop and delay draws, though real
    // timing still varies.
    std::mt19937 random;
    int listening = -1;
    // Touched only by the relay thread once it runs, and by the destructor after the join.
    std::map<uint64_t, Upstream> upstreams;
    std::priority_queue<Delivery, std::vector<Delivery>, std::greater<Delivery>> pending;
    std::atomic<bool> stop{false};
    std::thread thread;
};

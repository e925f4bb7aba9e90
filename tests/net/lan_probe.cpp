// One machine of the network-namespace LAN test.
//   lan_probe server <port> <server number> <seconds>   hosts a race session
//   lan_probe client <port> <seconds>                   searches by broadcast,
//       prints "found <name>" for every session, joins the first and prints
//       "joined as player <n>", and stays 3 s; exits 1 when nothing was
//       found or joined.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "net/RaceClient.h"
#include "net/RaceServer.h"

namespace {

using Clock = std::chrono::steady_clock;

int host(int port, int number, int seconds)
{
    RaceServer server;
    server.port = port;
    server.initialize(number);
    if (!server.isHosting()) {
        std::printf("could not host\n");
        return 1;
    }
    std::printf("hosting\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    std::printf("players %zu\n", server.recordCount());
    return 0;
}

int search(int port, int seconds)
{
    RaceClient client;
    client.port = port;
    client.initialize();
    client.startEnumSessions(nullptr);
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (client.nSessions() == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Answers to the next query come from the same sessions.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    client.stopEnumSessions();
    const unsigned found = client.nSessions();
    for (unsigned i = 0; i < found; ++i) {
        SessionInfo info;
        if (client.getSessionInfo(i, &info) == 0) {
            std::printf("found %s\n", info.name);
        }
    }
    if (found == 0 || client.joinSession(0) != 0) {
        std::printf("nothing joined\n");
        return 1;
    }
    while (!client.hasPlayerNumber() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("joined as player %d\n", client.hasPlayerNumber() ? client.playerNumber() : -1);
    // Stay a while, so that players searching at the same time meet.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    return client.hasPlayerNumber() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 5 && std::strcmp(argv[1], "server") == 0) {
        return host(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    }
    if (argc == 4 && std::strcmp(argv[1], "client") == 0) {
        return search(std::atoi(argv[2]), std::atoi(argv[3]));
    }
    std::fprintf(stderr, "usage: lan_probe server <port> <number> <seconds> | client <port> <seconds>\n");
    return 2;
}

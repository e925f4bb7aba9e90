#pragma once

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "net/RaceServer.h"
#include "server/ServerOptions.h"

// The race session on its own: hosts, runs it from a loop, chooses the
// tracks in turn and logs what happens, one line each.
class DedicatedServer {
public:
    explicit DedicatedServer(const ServerOptions& options, std::FILE* log = stdout);

    bool start();
    // One turn of the loop: the session's frame and the log.
    void run();
    // Ends a running race with the results so far and closes the session.
    void stop();

    RaceServer& session() { return server; }

private:
    void chooseNextTrack();
    void logChanges();
    void logResults();
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    ServerOptions options;
    std::FILE* output;
    RaceServer server;
    size_t nextTrack = 0;
    std::chrono::steady_clock::time_point lastRun;
    std::vector<std::pair<int, RaceServer::Phase>> lastRoster;
    bool raceRunning = false;
    unsigned racesLogged = 0;
};

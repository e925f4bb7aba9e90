/*
 * Runs a RaceServer session unattended. start() hosts and sets the start rule and race limit, then
 * each run() advances the session by the real time elapsed and compares its roster, race state and
 * finished-race count with those last seen, writing one timestamped line per change. Tracks rotate
 * through the options, the next chosen as soon as a race's results are logged.
 */
#include "server/DedicatedServer.h"

#include <cstdarg>
#include <ctime>
#include <map>
#include <string>

namespace {

const char* phaseWords(RaceServer::Phase phase)
{
    switch (phase) {
    case RaceServer::Phase::Menus: return "is in the menus";
    case RaceServer::Phase::Grid: return "is on the grid";
    case RaceServer::Phase::Racing: return "is racing";
    case RaceServer::Phase::Finished: return "has finished";
    }
    return "";
}

} // namespace

DedicatedServer::DedicatedServer(const ServerOptions& chosen, std::FILE* log) : options(chosen), output(log)
{
    server.port = options.port;
}

bool DedicatedServer::start()
{
    server.initialize(options.serverNumber);
    if (!server.isHosting()) {
        log("cannot host on UDP port %d", options.port);
        return false;
    }
    server.setStartRule({options.allOnGridSeconds, options.anyOnGridSeconds});
    // The limit covers the whole race: 300 s a lap over 3 laps gives 900 s, and 0 s a lap gives 0.
    server.setRaceLimit(options.lapLimitSeconds * float(options.laps));
    std::string tracks;
    for (const std::string& track : options.tracks) {
        tracks += (tracks.empty() ? "" : ",") + track;
    }
    log("hosting on UDP port %d as server %d: %d laps, tracks %s, start after %g s with everybody on the grid or "
        "%g s after the first",
        options.port, options.serverNumber, options.laps, tracks.c_str(), double(options.allOnGridSeconds),
        double(options.anyOnGridSeconds));
    lastRun = std::chrono::steady_clock::now();
    chooseNextTrack();
    return true;
}

void DedicatedServer::run()
{
    const auto now = std::chrono::steady_clock::now();
    const float dt = std::chrono::duration<float>(now - lastRun).count();
    lastRun = now;
    server.update(dt);
    logChanges();
}

void DedicatedServer::stop()
{
    log("stopping");
    server.stopRunningRace();
    if (server.racesFinished() != racesLogged) {
        logResults();
    }
    server.finalize();
    log("stopped");
}

void DedicatedServer::chooseNextTrack()
{
    // Cycles through the list, so with three tracks successive calls pick 0, 1, 2, 0.
    // parseServerOptions never leaves the list empty, which keeps the modulo from dividing by
    // zero.
    const std::string& track = options.tracks[nextTrack % options.tracks.size()];
    ++nextTrack;
    server.chooseTrack(track.c_str(), options.laps);
    log("next race: %s, %d laps", track.c_str(), options.laps);
}

void DedicatedServer::logChanges()
{
    const auto roster = server.roster();
    // Copied into maps so both rosters can be looked up by player number; players are logged
    // one-based.
    std::map<int, RaceServer::Phase> before(lastRoster.begin(), lastRoster.end());
    std::map<int, RaceServer::Phase> after(roster.begin(), roster.end());
    for (const auto& [number, phase] : before) {
        if (after.count(number) == 0) {
            log("player %d has left", number + 1);
        }
    }
    for (const auto& [number, phase] : after) {
        auto found = before.find(number);
        if (found == before.end()) {
            log("player %d has joined", number + 1);
        }
        // Racing and Finished are not logged per player: the race start is summed up below and
        // finishes appear in the results.
        if ((found == before.end() || found->second != phase) && phase != RaceServer::Phase::Racing &&
            phase != RaceServer::Phase::Finished) {
            log("player %d %s", number + 1, phaseWords(phase));
        }
    }
    lastRoster = roster;

    const bool running = server.isRaceRunning();
    // Logs only on the change into a running race, counting the players whose phase is Racing at
    // that moment.
    if (running && !raceRunning) {
        int racers = 0;
        for (const auto& [number, phase] : roster) {
            racers += phase == RaceServer::Phase::Racing ? 1 : 0;
        }
        log("race started with %d players", racers);
    }
    raceRunning = running;
    // Comparing counts logs each finished race once, and the next track is chosen right after.
    if (server.racesFinished() != racesLogged) {
        logResults();
        chooseNextTrack();
    }
}

void DedicatedServer::logResults()
{
    // Recorded first so that neither stop() nor logChanges() logs these results again.
    racesLogged = server.racesFinished();
    std::string places;
    int place = 1;
    for (int number : server.results()) {
        places += " " + std::to_string(place++) + ". player " + std::to_string(number + 1);
    }
    log("race over, results:%s", places.empty() ? " nobody finished" : places.c_str());
}

void DedicatedServer::log(const char* format, ...)
{
    // A null stream silences the log.
    if (output == nullptr) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    // Text beyond the 511 characters the buffer holds is cut off by vsnprintf.
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    std::fprintf(output, "%s %s\n", stamp, line);
    // Flushed per line so the log is current even if the process is killed.
    std::fflush(output);
}

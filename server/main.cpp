// drivane-server: hosts network races without window, sound or input, for
// players who cannot host at home. It logs to stdout and ends on SIGTERM.
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/Tracer.h"
#include "net/RaceServer.h"
#include "server/DedicatedServer.h"
#include "server/ServerOptions.h"

namespace {

// Written by the signal handler and polled by the main loop; volatile sig_atomic_t lets the
// handler's single write be seen by the loop.
volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

void installSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // With SIGPIPE ignored, a write to a closed pipe gives an error return instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace

int main(int argc, char** argv)
{
    // Line buffering keeps the log current when stdout is a file or pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ServerOptions options;
    std::string error;
    if (!parseServerOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "drivane-server: %s\n\n%s", error.c_str(), serverUsage);
        // Exit code 2 means a command-line error; 1 means hosting failed.
        return 2;
    }
    if (options.help) {
        std::fputs(serverUsage, stdout);
        return 0;
    }
    if (options.trace) {
        enableTracingToFile("tracing.txt");
    }
    installSignalHandlers();

    DedicatedServer server(options);
    if (!server.start()) {
        return 1;
    }
    // The flag is checked every 10 ms, so a signal ends the loop and stop() still runs.
    while (stopRequested == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        server.run();
    }
    server.stop();
    return 0;
}

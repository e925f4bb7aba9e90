#pragma once

#include <string>
#include <vector>

// What the dedicated server is told on its command line.
struct ServerOptions {
    int port = 25989;
    int serverNumber = 1;            // the session's name, which players hear
    std::vector<std::string> tracks; // raced in turn; every network track when none is given
    int laps = 3;
    float allOnGridSeconds = 10.0f; // start once every player has been on the grid this long
    float anyOnGridSeconds = 60.0f; // or this long after the first came onto the grid
    float lapLimitSeconds = 300.0f; // a race ends with the results so far after this long a lap; 0: never
    bool trace = false;             // also write tracing.txt
    bool help = false;
};

// Reads the arguments after the program name. False, with the reason in
// error, for anything it does not understand.
bool parseServerOptions(const std::vector<std::string>& arguments, ServerOptions& options, std::string& error);

extern const char* const serverUsage;

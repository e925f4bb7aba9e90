/*
 * Turns the dedicated server's command-line arguments into ServerOptions: flags stand alone, every
 * other option takes the next argument as its value, numbers are checked against a range and
 * tracks against the network track list. Anything unknown or out of range stops parsing with a
 * message in error, while options already read stay set. An empty track list then becomes the
 * eight default tracks, and a start rule that could never fire is refused.
 */
#include "server/ServerOptions.h"

#include <cerrno>
#include <cstdlib>

#include "net/RaceClient.h"

// Printed after a parse error and for --help; its defaults match those of ServerOptions.
const char* const serverUsage =
    "Usage: drivane-server [options]\n"
    "Hosts network races for up to eight players on UDP port 25989.\n"
    "\n"
    "  --port N             the UDP port (default 25989)\n"
    "  --number N           the server number players hear when they search (default 1)\n"
    "  --tracks A,B,...     the tracks, raced in turn (default: all eight tracks)\n"
    "  --laps N             laps of each race, 1 to 99 (default 3; adventures are one lap)\n"
    "  --start-all S        start once every player has been on the grid S seconds (default 10; 0: never)\n"
    "  --start-any S        or S seconds after the first player came onto the grid (default 60; 0: never)\n"
    "  --lap-limit S        a race ends with the results so far after S seconds a lap (default 300; 0: never)\n"
    "  --trace              also write tracing.txt in the working folder\n"
    "  --help               this text\n"
    "\n"
    "Tracks: belgium netherlands austria germany england america italy spain\n"
    "        advHills advCoast advCountry advAirport\n";

namespace {

constexpr const char* defaultTracks[] = {"belgium", "netherlands", "austria", "germany",
                                         "england", "america",     "italy",   "spain"};

// Accepts only text that strtod consumes completely and whose value lies in [low, high]. The
// negated comparison also rejects NaN, and results strtod reports through errno as out of range
// are refused.
bool readNumber(const std::string& text, double low, double high, double& out)
{
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == nullptr || *end != '\0' || !(value >= low && value <= high)) {
        return false;
    }
    out = value;
    return true;
}

bool readInteger(const std::string& text, int low, int high, int& out)
{
    double value = 0.0;
    // Integers are read as doubles and must be whole: '3' and '3.0' give 3, while '2.5' is
    // refused.
    if (!readNumber(text, low, high, value) || value != static_cast<int>(value)) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// Splits on commas, and the list is replaced rather than extended. Each piece, including an empty
// one from 'a,,b' or a trailing comma, must pass RaceClient::isNetworkTrack.
bool readTracks(const std::string& text, std::vector<std::string>& tracks, std::string& error)
{
    tracks.clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!RaceClient::isNetworkTrack(name.c_str())) {
            error = "unknown track '" + name + "'";
            return false;
        }
        tracks.push_back(name);
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

} // namespace

bool parseServerOptions(const std::vector<std::string>& arguments, ServerOptions& options, std::string& error)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help" || option == "-h") {
            options.help = true;
            continue;
        }
        if (option == "--trace") {
            options.trace = true;
            continue;
        }
        // A value-taking option at the end has nothing to read. A last word that is not an option
        // is reported as an unknown argument instead.
        if (i + 1 >= arguments.size()) {
            error = option.rfind("--", 0) == 0 ? option + " needs a value" : "unknown argument '" + option + "'";
            return false;
        }
        // Advances i past the value so the loop resumes at the next option.
        const std::string& value = arguments[++i];
        double seconds = 0.0;
        bool good = true;
        if (option == "--port") {
            good = readInteger(value, 1, 65535, options.port);
        } else if (option == "--number") {
            good = readInteger(value, 0, 999999999, options.serverNumber);
        } else if (option == "--laps") {
            good = readInteger(value, 1, 99, options.laps);
        } else if (option == "--tracks") {
            if (!readTracks(value, options.tracks, error)) {
                return false;
            }
        } else if (option == "--lap-limit") {
            good = readNumber(value, 0.0, 86400.0, seconds);
            options.lapLimitSeconds = float(seconds);
        } else if (option == "--start-all" || option == "--start-any") {
            good = readNumber(value, 0.0, 86400.0, seconds);
            (option == "--start-all" ? options.allOnGridSeconds : options.anyOnGridSeconds) = float(seconds);
        } else {
            error = "unknown option '" + option + "'";
            return false;
        }
        if (!good) {
            error = "bad value '" + value + "' for " + option;
            return false;
        }
    }
    if (options.tracks.empty()) {
        // Applied after every argument, so --tracks anywhere on the line replaces the defaults.
        options.tracks.assign(std::begin(defaultTracks), std::end(defaultTracks));
    }
    // Each rule is off at 0; with both off, nothing could ever start a race.
    if (options.allOnGridSeconds <= 0.0f && options.anyOnGridSeconds <= 0.0f) {
        error = "with --start-all 0 and --start-any 0 no race would ever start";
        return false;
    }
    return true;
}

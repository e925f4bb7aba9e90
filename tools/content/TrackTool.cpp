/*
 * The command-line track tool. runTrackTool reads a request through readContentRequest, which is
 * handed describe and may end the run with its own exit code. Otherwise the tool parses the
 * description and writes the game's track file under a temporary name. It loads that file with the
 * game's own Track in a SimulatedRace and compares the segments, then reports the layout and the
 * opponents' times. It makes the spoken name, and only then moves the track file to its final
 * name. A failed read-back or spoken name removes the temporary file.
 */
#include "tools/content/TrackTool.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "race/Track.h"
#include "tools/content/ContentTool.h"
#include "tools/content/SimulatedRace.h"
#include "tools/content/SpokenName.h"
#include "tools/content/TrackDescription.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* program = "drivane-track";
// Each opponent is raced over this many laps.
constexpr int checkLaps = 3;
// The middle of the range the opponents' skill is drawn from (0..99).
constexpr int checkSkill = 50;

bool isBuiltIn(const std::string& name)
{
    // An exact comparison against each of the game's built-in track names.
    for (int i = 0; i < Track::builtInCount(); ++i) {
        if (name == Track::builtInName(i)) {
            return true;
        }
    }
    return false;
}

int describe(const std::string& name)
{
    // No sound: describing needs only the segments.
    SimulatedRace race(false);
    Track track(name.c_str(), race);
    if (!track.valid()) {
        std::fprintf(stderr, "%s: %s is no track the game can race\n", program, name.c_str());
        return exitProblem;
    }
    // A built-in track keeps its name; a file path is reduced to its base name, so
    // "Tracks/lake.trk" becomes "lake".
    const std::string spoken = isBuiltIn(name) ? name : baseName(name);
    std::fputs(describeTrack(spoken, track.segments, track.segmentCount, track.wetWeather).c_str(), stdout);
    return exitMade;
}

std::string seconds(float value)
{
    char text[32];
    // Example: 125.3 gives "2:05.3", with %04.1f padding the seconds to two digits; 59.9 gives
    // "59.9 s".
    const int minutes = int(value) / 60;
    if (minutes > 0) {
        std::snprintf(text, sizeof text, "%d:%04.1f", minutes, value - 60.0f * minutes);
    } else {
        std::snprintf(text, sizeof text, "%.1f s", value);
    }
    return text;
}

std::string layout(const Track& track)
{
    std::string report;
    char line[160];
    // The lap length is shown both ways: 152500 appears as "152.5 thousand units (152500)".
    std::snprintf(line, sizeof line, "lap: %s thousand units (%d), %u segments, %s\n",
                  formatThousands(track.lapLength).c_str(), track.lapLength, track.segmentCount,
                  track.wetWeather == 1 ? "wet" : "dry");
    report += line;
    std::map<int, int> kinds;
    // Lengths are summed per surface and shown as a share of the lap.
    std::map<int, int64_t> surfaces;
    for (uint32_t i = 0; i < track.segmentCount; ++i) {
        ++kinds[track.segments[i].type];
        surfaces[track.segments[i].surface] += track.segments[i].length;
    }
    int curves = 0;
    std::string curveKinds;
    // The curves are the types EasyLeft to HairpinRight, counted together and listed per kind, as
    // in " (2 left, 1 hairpin right)".
    for (int type = EasyLeft; type <= HairpinRight; ++type) {
        if (kinds.count(type)) {
            curves += kinds[type];
            curveKinds += std::string(curveKinds.empty() ? " (" : ", ") + std::to_string(kinds[type]) + " " +
                          segmentKindWords(type);
        }
    }
    report += "curves: " + std::to_string(curves) + (curveKinds.empty() ? "" : curveKinds + ")");
    report += ", straights: " + std::to_string(kinds.count(Straight) ? kinds[Straight] : 0);
    int ambience = 0;
    // The ambience types AmbientLoop to AmbientOnce, counted together.
    for (int type = AmbientLoop; type <= AmbientOnce; ++type) {
        ambience += kinds.count(type) ? kinds[type] : 0;
    }
    report += ", ambience stretches: " + std::to_string(ambience);
    report += "\nsurfaces:";
    for (const auto& [surface, length] : surfaces) {
        const char* word = surfaceWord(surface);
        // Example: 30000 units of gravel on a 120000 lap give " gravel 25.0%".
        std::snprintf(line, sizeof line, " %s %.1f%%", word != nullptr ? word : std::to_string(surface).c_str(),
                      100.0 * double(length) / track.lapLength);
        report += line;
    }
    return report + "\n";
}

} // namespace

// Races each of the four vehicles at each of the three difficulties, one after another on the same
// race and track, so the race clock runs on between runs. Appends one row per difficulty and
// returns true when at least one run finished.
bool reportOpponents(SimulatedRace& race, Track& track, int laps, std::string& report)
{
    static constexpr const char* vehicles[] = {"car1", "car2", "car3", "car4"};
    static constexpr const char* difficulties[] = {"easy", "normal", "hard"};
    char line[200];
    std::snprintf(line, sizeof line,
                  "opponents over %d laps at skill %d, a standing player behind them: total (best lap, crashes)\n",
                  laps, checkSkill);
    report += line;
    bool anyFinished = false;
    for (int difficulty = 0; difficulty < 3; ++difficulty) {
        std::snprintf(line, sizeof line, "  %-7s", difficulties[difficulty]);
        report += line;
        for (const char* vehicle : vehicles) {
            // OpponentStart{} puts opponent and player at 0, the player standing there throughout;
            // each vehicle gets its own time limit.
            const OpponentRun run = raceOpponent(race, track, vehicle, checkSkill, difficulty, laps, OpponentStart{},
                                                 opponentTimeLimit(track, vehicle, laps));
            std::string cell;
            if (run.finished) {
                anyFinished = true;
                // A finished run holds one time for each of its laps, so front() exists whenever
                // laps is at least 1.
                float best = run.lapSeconds.front();
                for (float lap : run.lapSeconds) {
                    best = std::min(best, lap);
                }
                cell = seconds(run.totalSeconds) + " (" + seconds(best) + ", " + std::to_string(run.crashes) + ")";
            } else {
                // An unfinished run shows the laps completed before the limit.
                cell = "does not finish (" + std::to_string(run.lapSeconds.size()) + " of " + std::to_string(laps) +
                       " laps, " + std::to_string(run.crashes) + " crashes)";
            }
            std::snprintf(line, sizeof line, "  %s %-24s", vehicle, cell.c_str());
            report += line;
        }
        report += "\n";
    }
    if (!anyFinished) {
        report += "no opponent can finish this track\n";
    }
    return anyFinished;
}

int runTrackTool(int argc, char** argv)
{
    ContentArguments arguments;
    std::string text;
    // A non-negative code ends the tool with it; a negative one leaves a description in text to
    // build.
    if (const int exitCode = readContentRequest(argc, argv, program, "Tracks", describe, arguments, text);
        exitCode >= 0) {
        return exitCode;
    }
    TrackDescription description;
    DescriptionProblem problem;
    if (!parseTrackDescription(text, description, problem)) {
        reportProblem(arguments.description, problem);
        return exitProblem;
    }
    // Warnings are printed and the build goes on.
    reportProblems(arguments.description, description.warnings);
    std::string base;
    if (!usableBaseName(arguments.description, ".trk", true, base)) {
        return exitProblem;
    }
    std::error_code error;
    // The error is checked together with the write below.
    fs::create_directories(arguments.out, error);
    const std::string trackPath = (fs::path(arguments.out) / (base + ".trk")).string();
    const std::string wavePath = (fs::path(arguments.out) / (base + ".wav")).string();
    // Written next to the final path, so the move at the end stays within one folder.
    const std::string temporary = temporaryName(trackPath);
    if (error || !writeTemporary(temporary, trackFileText(description))) {
        std::fprintf(stderr, "%s: cannot write in %s\n", program, arguments.out.c_str());
        return exitProblem;
    }

    // Read back by the game's own track, and raced by its opponents.
    SimulatedRace race;
    // Loaded with the race that has sound, so the opponents load their vehicle sounds as in the
    // game.
    Track track(temporary.c_str(), race);
    // Every segment must read back unchanged and in order, and the track must initialize. The
    // counts are compared first, so std::equal never reads past the track's segments.
    const bool same = track.valid() && track.segmentCount == description.segments.size() &&
                      std::equal(description.segments.begin(), description.segments.end(), track.segments,
                                 [](const Segment& a, const Segment& b) {
                                     return a.type == b.type && a.surface == b.surface && a.length == b.length;
                                 }) &&
                      track.initialize() == 0;
    if (!same) {
        std::fprintf(stderr, "%s: the game does not read %s as described\n", program, trackPath.c_str());
        fs::remove(temporary, error);
        return exitProblem;
    }
    std::string report = trackPath + "\n" + layout(track);
    // The result is not used: a track no opponent finishes is still made, and the report says so.
    reportOpponents(race, track, checkLaps, report);
    track.finalize();

    const std::string spoken = description.name.empty() ? base : description.name;
    std::string reason;
    if (!makeSpokenName(spoken, arguments.language, wavePath, reason)) {
        std::fprintf(stderr, "%s: the spoken name could not be made (%s); the game lists a track only with it\n",
                     program, reason.c_str());
        fs::remove(temporary, error);
        return exitProblem;
    }
    // The track file reaches its final name only once its spoken name exists.
    if (!moveIntoPlace(temporary, trackPath)) {
        return exitProblem;
    }
    report += "spoken name: \"" + spoken + "\" in " + wavePath + "\n";
    // The report is printed only when everything was made.
    std::fputs(report.c_str(), stdout);
    return exitMade;
}

/*
 * Reads and writes the readable track form. parseTrackDescription splits the text with
 * splitDescription. It then takes each line either as a lone "wet" or "dry", or as a segment kind
 * of one or two words, a length in thousands and an optional surface. It checks these in turn and
 * stops at the first problem; warnings are collected without stopping. describeTrack writes
 * segments back in that form. trackFileText writes the numeric lines of the game's track file,
 * ended by -1 and the wet flag.
 */
#include "tools/content/TrackDescription.h"

#include <algorithm>
#include <limits>

#include "race/Track.h"

namespace {

// Indexed by SegmentType.
constexpr const char* kindWords[] = {
    "straight", "easy left",  "left",          "hard left", "hairpin left",  "easy right",
    "right",    "hard right", "hairpin right", "ambience",  "ambience left", "ambience once",
};
// The 12 words; a type outside 0 to 11 has no readable word.
constexpr int kindCount = int(std::size(kindWords));

// Indexed directly by surface value, so Asphalt to Water must be the values 0 to 2.
constexpr const char* surfaceWords[] = {"asphalt", "gravel", "water"};

// The kind the line begins with, taking the longest match; the words it
// took in used.
int kindAt(const std::vector<std::string>& words, size_t& used)
{
    int best = -1;
    size_t bestWords = 0;
    for (int type = 0; type < kindCount; ++type) {
        const std::string phrase = kindWords[type];
        const size_t space = phrase.find(' ');
        const size_t count = space == std::string::npos ? 1 : 2;
        // A phrase is skipped when the line has too few words or the phrase is no longer than the
        // best match so far. For "ambience once 6", "ambience" matches first with one word, then
        // "ambience once" replaces it with two.
        if (count > words.size() || count <= bestWords) {
            continue;
        }
        const std::string said = count == 1 ? words[0] : words[0] + " " + words[1];
        if (said == phrase) {
            best = type;
            bestWords = count;
        }
    }
    // Nothing matched: used is 0 and -1 is returned.
    used = bestWords;
    return best;
}

} // namespace

const char* segmentKindWords(int32_t type)
{
    // An out-of-range type is written as "straight".
    return type >= 0 && type < kindCount ? kindWords[type] : "straight";
}

const char* surfaceWord(int32_t surface)
{
    // Null outside Asphalt to Water; the callers print the number instead.
    return surface >= Asphalt && surface <= Water ? surfaceWords[surface] : nullptr;
}

bool parseTrackDescription(const std::string& text, TrackDescription& track, DescriptionProblem& problem)
{
    std::vector<DescriptionLine> lines;
    int nameLine = 0;
    // splitDescription has already filled problem, for a second name line.
    if (!splitDescription(text, lines, track.name, nameLine, problem)) {
        return false;
    }
    int64_t lap = 0;
    // Starts at the name line, so that an empty description's problem can point at or after it.
    int lastLine = nameLine;
    for (const DescriptionLine& line : lines) {
        lastLine = line.number;
        const std::vector<std::string>& words = line.words;
        // A weather line can stand anywhere, and the last one wins.
        if (words.size() == 1 && (words[0] == "wet" || words[0] == "dry")) {
            track.wetWeather = words[0] == "wet" ? 1 : 0;
            continue;
        }
        size_t used = 0;
        const int type = kindAt(words, used);
        if (type < 0) {
            problem = {
                line.number,
                "'" + line.original[0] +
                    "' is no segment kind (straight, easy left, left, hard left, hairpin left, the same to the right, "
                    "ambience, ambience left, ambience once), and no 'wet' or 'dry'"};
            return false;
        }
        // The kind stands alone, with no length after it.
        if (used >= words.size()) {
            problem = {line.number, std::string("the ") + kindWords[type] +
                                        " has no length (in thousands of distance units, like 40 or 12.5)"};
            return false;
        }
        long long length = 0;
        // "12.5" gives 12500; zero and values beyond int32 range are refused.
        if (!parseThousands(words[used], std::numeric_limits<int32_t>::max(), length) || length <= 0) {
            problem = {line.number,
                       "'" + line.original[used] +
                           "' is no length: a positive number of thousands of distance units, like 40 or 12.5, "
                           "with at most three decimals"};
            return false;
        }
        // The surface stays asphalt when the line ends after the length.
        Segment segment{type, Asphalt, int32_t(length)};
        if (used + 1 < words.size()) {
            const std::string& word = words[used + 1];
            long long number = 0;
            bool known = false;
            for (int s = Asphalt; s <= Water; ++s) {
                if (word == surfaceWords[s]) {
                    segment.surface = s;
                    known = true;
                }
            }
            // A bare number is taken as a surface, with a warning rather than a problem.
            if (!known &&
                parseInteger(word, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), number)) {
                // A surface number the game has no sound for: kept as it is.
                segment.surface = int32_t(number);
                known = true;
                track.warnings.push_back(
                    {line.number, "the surface " + word + " has no sound in the game (asphalt, gravel or water)"});
            }
            if (!known) {
                problem = {line.number, "'" + line.original[used + 1] + "' is no surface (asphalt, gravel or water)"};
                return false;
            }
        }
        // Anything after kind, length and surface is refused.
        if (used + 2 < words.size()) {
            problem = {line.number, "'" + line.original[used + 2] + "' is more than a segment says"};
            return false;
        }
        lap += segment.length;
        // lap is 64-bit, so the int32 limit is checked before it can be exceeded: two segments of
        // 1500000.000 make 3000000000, over 2147483647.
        if (lap > std::numeric_limits<int32_t>::max()) {
            problem = {line.number, "the lap grows longer than the game can count (2147483.647 thousand units)"};
            return false;
        }
        // Checked before the push, so exactly maxSegments segments are accepted.
        if (track.segments.size() >= Track::maxSegments) {
            problem = {line.number, "more than " + std::to_string(Track::maxSegments) + " segments"};
            return false;
        }
        // 3000 raw units is "3" in the description; this only warns.
        if (segment.length <= 3000) {
            track.warnings.push_back({line.number, "a segment of 3 thousand units or less is too short for the "
                                                   "co-pilot to announce the segment after it in time"});
        }
        track.segments.push_back(segment);
        // Kept parallel to segments, one line number for each.
        track.segmentLines.push_back(line.number);
    }
    if (track.segments.empty()) {
        // Named at the description's last line, where a segment was still awaited.
        const int lines =
            int(std::count(text.begin(), text.end(), '\n')) + (text.empty() || text.back() == '\n' ? 0 : 1);
        problem = {std::max(lines, std::max(lastLine, 1)), "the description has no segments"};
        return false;
    }
    return true;
}

std::string describeTrack(const std::string& name, const Segment* segments, uint32_t count, int32_t wetWeather)
{
    // The name line comes first; splitDescription takes it back into name.
    std::string text = "name: " + name + "\n";
    for (uint32_t i = 0; i < count; ++i) {
        const Segment& segment = segments[i];
        text += segmentKindWords(segment.type);
        text += " " + formatThousands(segment.length);
        // Asphalt is left unwritten, since the parser defaults to it. A surface with no word is
        // written as its number, which the parser accepts with a warning.
        if (segment.surface != Asphalt) {
            const char* word = surfaceWord(segment.surface);
            text += " " + (word != nullptr ? std::string(word) : std::to_string(segment.surface));
        }
        text += "\n";
    }
    // Only 1 is written as "wet"; any other value writes no weather line, which parses back as 0.
    if (wetWeather == 1) {
        text += "wet\n";
    }
    return text;
}

std::string trackFileText(const TrackDescription& track)
{
    std::string text;
    for (const Segment& segment : track.segments) {
        // Each line holds type, surface and length, in that order.
        text += std::to_string(segment.type) + " " + std::to_string(segment.surface) + " " +
                std::to_string(segment.length) + "\n";
    }
    // -1 ends the segment list, and the wet flag follows.
    text += "-1\n" + std::to_string(track.wetWeather) + "\n";
    return text;
}

/*
 * Builds a lap from segments, taken either from a compiled-in table matched by exact name or from
 * a track file of integer triples, and tells where the road lies at any distance. The constructor
 * checks the segments and creates the ambient sounds. initialize must run next, because it
 * computes lapLength and the lap's sideways drift; until then lookUp treats the road as an endless
 * straight. roadAt records the current segment and position, which run uses for ambient loops and
 * which the fixed-distance mode of nextAnnouncement uses to time curve calls; peekRoadAt looks up
 * without touching that state.
 */
#include "race/Track.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "base/GameFolders.h"
#include "base/Tracer.h"
#include "race/RaceContext.h"

namespace {

// Built-in tracks, lengths in distance units (the tables read in thousands).
constexpr Segment quickstart[] = {
    {0, 0, 70000}, {2, 0, 50000}, {0, 0, 50000}, {1, 0, 30000}, {0, 0, 20000}, {7, 0, 40000},
    {1, 0, 20000}, {0, 0, 20000}, {6, 0, 50000}, {2, 0, 30000}, {0, 0, 10000},
};
constexpr Segment belgium[] = {
    {0, 0, 30000}, {1, 0, 30000}, {7, 0, 30000}, {0, 0, 7000}, {2, 0, 30000}, {0, 0, 40000},
    {8, 0, 30000}, {0, 0, 40000}, {5, 0, 20000}, {0, 0, 20000}, {6, 0, 25000}, {0, 0, 10000},
};
constexpr Segment netherlands[] = {
    {0, 0, 40000}, {2, 0, 20000}, {0, 0, 6000}, {1, 0, 20000}, {6, 0, 30000}, {1, 0, 25000},
    {0, 0, 20000}, {2, 0, 50000}, {0, 0, 30000}, {5, 0, 18000}, {3, 0, 20000}, {0, 0, 18000},
};
constexpr Segment austria[] = {
    {0, 0, 30000}, {3, 0, 30000}, {4, 0, 40000}, {0, 0, 20000}, {1, 0, 40000}, {0, 0, 50000},
    {7, 0, 30000}, {0, 0, 40000}, {4, 0, 30000}, {0, 0, 60000}, {5, 0, 20000}, {0, 0, 20000},
};
constexpr Segment germany[] = {
    {0, 0, 40000}, {6, 0, 40000}, {0, 0, 20000}, {1, 0, 40000}, {0, 0, 30000}, {6, 0, 30000},
    {2, 0, 30000}, {0, 0, 50000}, {1, 0, 20000}, {3, 0, 30000}, {0, 0, 40000},
};
constexpr Segment england[] = {
    {0, 0, 40000}, {2, 0, 30000}, {1, 0, 40000}, {0, 0, 40000}, {8, 0, 28000}, {0, 0, 40000},
    {6, 0, 40000}, {0, 0, 50000}, {5, 0, 40000}, {0, 0, 30000}, {2, 0, 50000}, {0, 0, 30000},
};
constexpr Segment america[] = {
    {0, 0, 40000}, {1, 0, 30000}, {2, 0, 50000}, {1, 0, 30000}, {0, 0, 80000},
    {1, 0, 30000}, {2, 0, 50000}, {1, 0, 30000}, {0, 0, 40000},
};
constexpr Segment italy[] = {
    {0, 0, 40000}, {1, 0, 25000}, {5, 0, 25000}, {0, 0, 50000}, {3, 0, 30000}, {0, 0, 20000},
    {7, 0, 30000}, {2, 0, 30000}, {0, 0, 40000}, {6, 0, 30000}, {0, 0, 40000}, {6, 0, 70000},
    {0, 0, 30000},
};
constexpr Segment spain[] = {
    {0, 0, 40000}, {3, 0, 30000}, {0, 0, 40000}, {1, 0, 30000}, {0, 0, 30000}, {6, 0, 40000},
    {0, 0, 70000}, {2, 0, 40000}, {0, 0, 50000}, {1, 0, 40000}, {0, 0, 40000}, {2, 0, 30000},
    {0, 0, 20000},
};
constexpr Segment advHills[] = {
    {0, 0, 40000}, {2, 1, 15000}, {0, 1, 25000}, {1, 1, 15000}, {0, 1, 28000}, {6, 1, 22000},
    {1, 1, 15000}, {0, 0, 15000}, {2, 0, 25000}, {0, 0, 19000}, {5, 1, 17000}, {6, 1, 17000},
    {0, 1, 15000}, {1, 1, 15000}, {2, 1, 10000}, {3, 1, 10000}, {9, 1, 40000}, {5, 1, 10000},
    {0, 0, 15000}, {5, 0, 15000}, {0, 0, 7000}, {1, 1, 9000}, {6, 1, 15000}, {0, 1, 10000},
    {1, 1, 15000}, {0, 1, 6000}, {5, 1, 15000}, {2, 1, 15000}, {0, 1, 11000}, {1, 1, 30000},
    {0, 0, 20000}, {9, 0, 40000}, {5, 0, 20000}, {6, 1, 20000}, {0, 1, 15000}, {1, 1, 20000},
    {0, 1, 20000}, {2, 1, 15000}, {5, 1, 15000}, {0, 1, 10000}, {0, 0, 30000}, {6, 0, 15000},
    {9, 0, 40000},
};
constexpr Segment advCoast[] = {
    {0, 0, 40000}, {5, 0, 25000}, {2, 0, 30000}, {0, 1, 19000}, {2, 1, 25000}, {5, 1, 38000},
    {0, 1, 19000}, {2, 1, 19000}, {0, 1, 22000}, {0, 0, 21000}, {2, 0, 19000}, {1, 0, 20000},
    {10, 0, 57000}, {5, 1, 19000}, {6, 1, 16000}, {2, 1, 22000}, {0, 1, 35000}, {6, 1, 15000},
    {1, 0, 22000}, {2, 0, 21000}, {5, 0, 13000}, {3, 0, 15000}, {0, 0, 19000}, {0, 1, 13000},
    {1, 1, 19000}, {0, 1, 12000}, {5, 1, 19000}, {0, 1, 19000}, {1, 1, 14000}, {5, 1, 30000},
    {10, 0, 60000}, {6, 0, 30000}, {0, 0, 20000}, {1, 0, 30000}, {0, 0, 15000}, {6, 0, 20000},
    {0, 1, 20000}, {6, 1, 15000}, {5, 1, 15000}, {10, 1, 52000}, {1, 1, 30000}, {0, 0, 40000},
};
constexpr Segment advCountry[] = {
    {0, 0, 25000}, {3, 0, 25000}, {0, 1, 35000}, {6, 1, 25000}, {0, 1, 35000}, {5, 1, 30000},
    {0, 1, 19000}, {3, 1, 17000}, {0, 1, 25000}, {2, 1, 20000}, {0, 2, 31000}, {0, 1, 28000},
    {6, 1, 21000}, {0, 0, 35000}, {1, 0, 16000}, {0, 0, 12000}, {0, 2, 25000}, {0, 0, 15000},
    {6, 0, 22000}, {0, 1, 28000}, {5, 1, 13000}, {8, 1, 21000}, {0, 2, 19000}, {0, 1, 13000},
    {2, 1, 15000}, {6, 1, 12000}, {0, 1, 12000}, {0, 0, 32000}, {2, 0, 15000}, {5, 0, 18000},
    {0, 0, 24000}, {5, 2, 30000}, {0, 0, 20000}, {7, 0, 14000}, {0, 0, 15000}, {1, 0, 15000},
    {0, 0, 12000}, {4, 0, 15000}, {0, 1, 35000}, {6, 1, 21000}, {0, 1, 30000}, {0, 0, 40000},
};
constexpr Segment advAirport[] = {
    {0, 0, 22000}, {7, 0, 26000}, {0, 1, 16000}, {1, 1, 23000}, {0, 1, 26000}, {2, 1, 28000},
    {5, 1, 17000}, {11, 0, 6000}, {0, 0, 46000}, {6, 0, 21000}, {2, 0, 18000}, {1, 0, 16000},
    {0, 0, 27000}, {1, 0, 16000}, {7, 0, 12000}, {0, 0, 28000}, {6, 0, 27000}, {11, 0, 6000},
    {0, 0, 36000}, {2, 0, 19000}, {1, 0, 11000}, {0, 0, 7000}, {7, 0, 13000}, {0, 0, 18000},
    {5, 0, 17000}, {0, 0, 6000}, {2, 0, 12000}, {8, 0, 11000}, {0, 0, 17000}, {1, 0, 21000},
    {11, 0, 6000}, {0, 0, 40000}, {5, 0, 17000}, {0, 1, 24000}, {1, 1, 17000}, {0, 1, 17000},
    {2, 1, 17000}, {0, 0, 21000}, {6, 0, 16000}, {1, 0, 12000}, {0, 0, 30000}, {5, 0, 16000},
    {0, 0, 40000},
};

// One compiled-in track: its segment table with its count, and the value given to wetWeather.
struct BuiltInTrack {
    const char* name;
    const Segment* segments;
    uint32_t count;
    int32_t wetWeather;
};

// N is deduced from the array, so count always matches the table's size.
template <size_t N>
constexpr BuiltInTrack builtIn(const char* name, const Segment (&segments)[N], int32_t wet = 0)
{
    return {name, segments, static_cast<uint32_t>(N), wet};
}

// The index into this array is what builtInName takes. Only advCountry passes a wetWeather of 1,
// which makes initialize start the weather loop.
constexpr BuiltInTrack builtInTracks[] = {
    builtIn("quickstart", quickstart), builtIn("belgium", belgium),
    builtIn("netherlands", netherlands), builtIn("austria", austria),
    builtIn("germany", germany), builtIn("england", england),
    builtIn("america", america), builtIn("italy", italy),
    builtIn("spain", spain), builtIn("advHills", advHills),
    builtIn("advCoast", advCoast), builtIn("advCountry", advCountry, 1),
    builtIn("advAirport", advAirport),
};

// Reads the integers of a track file one at a time, as the C library's "%i"
// conversion does: white space skipped, an optional sign, then hexadecimal
// after 0x, octal after a leading 0, decimal otherwise. A value beyond the
// 32-bit range is held at the nearest limit.
class NumberReader {
public:
    explicit NumberReader(std::FILE* stream) : stream(stream) {}

    // False at the end of the file or where the text is not a number.
    bool next(int32_t& value)
    {
        // As with %i, "0x1F" gives 31 and "-017" gives -15. "08" reads the 0, switches to octal,
        // stops at the 8 and returns 0, leaving the 8 for the next call. A sign with no digits
        // after it returns false after consuming the sign.
        int c = std::getc(stream);
        while (c != EOF && std::isspace(c)) {
            c = std::getc(stream);
        }
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            c = std::getc(stream);
        }
        int base = 10;
        bool digits = false;
        // A lone 0 already counts as a digit, so both "0" and "0x" yield 0.
        if (c == '0') {
            digits = true;
            c = std::getc(stream);
            if (c == 'x' || c == 'X') {
                base = 16;
                c = std::getc(stream);
            } else {
                base = 8;
            }
        }
        // Magnitudes are held below 2^33 so that the sum never overflows.
        constexpr int64_t ceiling = int64_t{1} << 33;
        int64_t magnitude = 0;
        for (;; c = std::getc(stream)) {
            const int digit = digitValue(c);
            if (digit < 0 || digit >= base) {
                break;
            }
            digits = true;
            magnitude = magnitude * base + digit;
            // Clamping at a value already beyond either 32-bit limit still gives the right limit
            // once the sign is applied.
            if (magnitude > ceiling) {
                magnitude = ceiling;
            }
        }
        if (c != EOF) {
            // Pushes back the first character that is not a digit, so the next call starts there.
            std::ungetc(c, stream);
        }
        if (!digits) {
            return false;
        }
        const int64_t signedValue = negative ? -magnitude : magnitude;
        // "99999999999" is held at 2147483647 and "-99999999999" at -2147483648.
        if (signedValue > std::numeric_limits<int32_t>::max()) {
            value = std::numeric_limits<int32_t>::max();
        } else if (signedValue < std::numeric_limits<int32_t>::min()) {
            value = std::numeric_limits<int32_t>::min();
        } else {
            value = static_cast<int32_t>(signedValue);
        }
        return true;
    }

private:
    static int digitValue(int c)
    {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    std::FILE* stream;
};

struct FileCloser {
    // Deleter for the unique_ptr in readFile, so the stream is closed on every return.
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};

// Opens a file for reading only when it is a regular file: a named pipe or a
// device would block the game or never end.
std::FILE* openRegularFile(const char* path)
{
    // O_NONBLOCK stops open from waiting on a pipe with no writer.
    const int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    // On success the FILE owns the descriptor and fclose releases it; on failure the descriptor is
    // closed here.
    std::FILE* stream = ::fdopen(descriptor, "r");
    if (stream == nullptr) {
        ::close(descriptor);
    }
    return stream;
}

} // namespace

int Track::builtInCount()
{
    return static_cast<int>(std::size(builtInTracks));
}

const char* Track::builtInName(int index)
{
    // An index out of range gives null rather than reading past the table.
    return index >= 0 && index < builtInCount() ? builtInTracks[index].name : nullptr;
}

Track::Track(const char* trackName, RaceContext& context) : context(&context)
{
    if (trackName == nullptr) {
        trackName = "";
    }
    raceTracer.trace("(+) Track : filename = %s", trackName);
    // A name too long for name is not copied; the lookups below still use the full trackName.
    if (std::strlen(trackName) < sizeof name) {
        std::strcpy(name, trackName);
    }
    const BuiltInTrack* table = nullptr;
    // Built-in names are matched exactly and first, so a file with the same name as a built-in
    // track is never read.
    for (const BuiltInTrack& candidate : builtInTracks) {
        if (std::strcmp(candidate.name, trackName) == 0) {
            table = &candidate;
            break;
        }
    }
    if (table != nullptr) {
        segments = table->segments;
        segmentCount = table->count;
        wetWeather = table->wetWeather;
        usable = checkSegments(trackName);
    } else {
        fromFile = true;
        // readFile runs first; a missing or unreadable file leaves usable false without
        // checkSegments running.
        usable = readFile(gameFolders.contentFile(trackName).c_str()) && checkSegments(trackName);
    }
    // Without a sound manager all four ambient sounds stay null, and each use below checks for
    // that.
    if (SoundManager* sounds = context.sounds()) {
        ambienceA.reset(sounds->Create(146, false, 1));
        ambienceB.reset(sounds->Create(147, false, 1));
        weatherLoop.reset(sounds->Create(156, false, 1));
        ambienceC.reset(sounds->Create(158, false, 1));
    }
}

Track::~Track()
{
    raceTracer.trace("(-) Track");
}

bool Track::readFile(const char* path)
{
    std::unique_ptr<std::FILE, FileCloser> stream(openRegularFile(path));
    if (!stream) {
        commonTracer.trace("(!) Error opening file %s", path);
        return false;
    }
    NumberReader reader(stream.get());
    std::vector<Segment> read;
    // A negative type ends the list; so does the end of the file or text,
    // which also drops a triple cut short.
    bool endMarker = false;
    for (;;) {
        Segment segment{};
        // Each segment needs three numbers. A failure at the type ends the list; a failure at
        // surface or length drops that partial triple.
        if (!reader.next(segment.type)) {
            break;
        }
        if (segment.type < 0) {
            endMarker = true;
            break;
        }
        if (!reader.next(segment.surface) || !reader.next(segment.length)) {
            break;
        }
        // The limit is checked before pushing, so up to maxSegments are kept and one more fails
        // the whole file.
        if (read.size() >= maxSegments) {
            raceTracer.trace("(!) Track : %s holds more than %u segments", path, static_cast<unsigned>(maxSegments));
            return false;
        }
        // Types above AmbientOnce become straights. Negative types were taken as the end marker
        // above, so every kept type lies from 0 to 11.
        if (segment.type > AmbientOnce) {
            raceTracer.trace("Track : segment %u has the unknown type %d, taken as a straight",
                static_cast<unsigned>(read.size()), segment.type);
            segment.type = Straight;
        }
        read.push_back(segment);
    }
    raceTracer.trace("Track : reading trackfile, length of track = %d", static_cast<int>(read.size()));
    int32_t wet = 0;
    // The number after a negative type is read as wetWeather; without the end marker, wetWeather
    // keeps its previous value.
    if (endMarker && reader.next(wet)) {
        wetWeather = wet;
    }
    raceTracer.trace("Track : done reading trackfile");
    segmentCount = static_cast<uint32_t>(read.size());
    // With no segments, ownedSegments stays empty, segments is null, and checkSegments rejects the
    // track before anything indexes it.
    if (segmentCount > 0) {
        ownedSegments = std::make_unique<Segment[]>(segmentCount);
        std::memcpy(ownedSegments.get(), read.data(), segmentCount * sizeof(Segment));
    }
    segments = ownedSegments.get();
    return true;
}

bool Track::checkSegments(const char* what)
{
    if (segmentCount == 0) {
        raceTracer.trace("(!) Track : no segments in %s", what);
        return false;
    }
    // Summed in 64 bits so that the check itself cannot overflow.
    int64_t total = 0;
    for (uint32_t i = 0; i < segmentCount; ++i) {
        if (segments[i].length <= 0) {
            raceTracer.trace("(!) Track : segment %u of %s has the length %d", i, what, segments[i].length);
            return false;
        }
        total += segments[i].length;
    }
    // Keeping the lap within int32 makes the cast in initialize exact and keeps the uint32 running
    // sums in lookUp and segmentAt from wrapping.
    if (total > std::numeric_limits<int32_t>::max()) {
        raceTracer.trace("(!) Track : the lap of %s is longer than 32 bits hold", what);
        return false;
    }
    return true;
}

int64_t Track::driftOver(int32_t type, uint32_t covered)
{
    // Returns how far the centre line moves sideways over the covered units of a segment. A Left
    // over 30000 moves it -20000, and a HairpinRight over 30000 moves it 45000. 64 bits keep 3 *
    // covered from overflowing.
    const int64_t e = covered;
    switch (type) {
    case EasyLeft: return -(e / 2);
    case Left: return -((2 * e) / 3);
    case HardLeft: return -e;
    case HairpinLeft: return -((3 * e) / 2);
    case EasyRight: return e / 2;
    case Right: return (2 * e) / 3;
    case HardRight: return e;
    case HairpinRight: return (3 * e) / 2;
    default: return 0;
    }
}

int Track::initialize()
{
    raceTracer.trace("Track::initialize");
    int64_t length = 0;
    int64_t drift = 0;
    // For an unusable track both sums stay 0, and lapLength 0 sends lookUp, segmentAt and
    // nextAnnouncement to their no-track results.
    if (usable) {
        for (uint32_t i = 0; i < segmentCount; ++i) {
            length += segments[i].length;
            drift += driftOver(segments[i].type, static_cast<uint32_t>(segments[i].length));
        }
    }
    lapLength = static_cast<int32_t>(length);
    lapDrift = static_cast<int32_t>(drift); // wraps like the 32-bit field it is
    // Playback state restarts at segment 0 for each race.
    currentSegment = 0;
    positionInSegment = 0;
    lastAnnounced = 0;
    if (!usable) {
        raceTracer.trace("(!) Track::initialize : %s cannot be raced", name);
        // -1 tells the caller that the track cannot be raced; no sound is started.
        return -1;
    }
    if (ambienceA) {
        ambienceA->setVolume(90);
    }
    // Only a wetWeather of exactly 1 starts the loop; finalize stops it.
    if (wetWeather == 1 && weatherLoop) {
        weatherLoop->Play(0, true);
    }
    return 0;
}

void Track::finalize()
{
    raceTracer.trace("Track::finalize");
    if (weatherLoop) {
        weatherLoop->stop();
    }
}

RoadInfo Track::roadAt(uint32_t distance)
{
    uint32_t segment = 0;
    uint32_t position = 0;
    const RoadInfo road = lookUp(distance, segment, position);
    // A lookup that found no segment leaves the current segment and position as they were.
    if (segment != UINT32_MAX) {
        // The previous position is kept so that the fixed-distance announcement can see which
        // point was crossed between two frames.
        previousPositionInSegment = positionInSegment;
        currentSegment = segment;
        positionInSegment = position;
    }
    return road;
}

RoadInfo Track::peekRoadAt(uint32_t distance) const
{
    uint32_t segment = 0;
    uint32_t position = 0;
    return lookUp(distance, segment, position);
}

RoadInfo Track::lookUp(uint32_t distance, uint32_t& segmentIndex, uint32_t& position) const
{
    segmentIndex = UINT32_MAX;
    RoadInfo road;
    road.left = -halfWidth;
    road.right = halfWidth;
    if (lapLength <= 0) {
        return road; // not initialized, or not raceable: an endless straight
    }
    // Quickstart has a lap of 390000 and a lapDrift of -5000. Distance 800000 is lap 2 at 20000
    // into it, inside the opening straight, so its centre is 2 × -5000 = -10000.
    const uint32_t lap = distance / static_cast<uint32_t>(lapLength);
    const uint32_t within = distance % static_cast<uint32_t>(lapLength);
    // The road keeps the sideways offset it reached at the end of the
    // previous lap, so it is continuous across the finish line.
    int64_t centre = static_cast<int64_t>(lap) * lapDrift;
    uint32_t start = 0;
    // Adds the full drift of each segment passed and the partial drift of the one that holds the
    // distance.
    for (uint32_t i = 0; i < segmentCount; ++i) {
        const Segment& segment = segments[i];
        const uint32_t length = static_cast<uint32_t>(segment.length);
        if (within < start + length) {
            segmentIndex = i;
            position = within - start;
            // Only the part of the segment already covered adds drift, so the road bends gradually
            // through a curve.
            centre += driftOver(segment.type, position);
            road.left = static_cast<int32_t>(centre - halfWidth);
            road.right = static_cast<int32_t>(centre + halfWidth);
            road.surface = segment.surface;
            road.type = segment.type;
            road.length = segment.length;
            return road;
        }
        centre += driftOver(segment.type, length);
        start += length;
    }
    return road;
}

void Track::run(float /*dt*/)
{
    // Guards against an unusable track and a segment index outside the lap.
    if (!usable || currentSegment >= segmentCount) {
        return;
    }
    const Segment& segment = segments[currentSegment];
    // Swells from 80 at the ends of the segment to 100 in its middle.
    auto swellVolume = [&]() {
        // At position 0 the volume is 80, at a quarter of the segment 90, and at the middle 100.
        const float f = static_cast<float>(positionInSegment) / static_cast<float>(segment.length);
        const float nearerEnd = f < 0.5f ? f : 1.0f - f;
        return static_cast<int>(80.0f + 40.0f * nearerEnd);
    };
    switch (segment.type) {
    case AmbientLoop:
        if (ambienceA) {
            ambienceA->setVolume(swellVolume());
            if (!ambienceA->isPlaying()) {
                ambienceA->Play(0, true);
            }
        }
        break;
    case AmbientLoopLeft:
        if (ambienceB) {
            ambienceB->setVolume(swellVolume());
            if (!ambienceB->isPlaying()) {
                // The pan is set only when the loop starts; while it plays, it is left as it is.
                ambienceB->setPan(-25);
                ambienceB->Play(0, true);
            }
        }
        break;
    case AmbientOnce:
        // Played once, not looped, and not restarted while it is still playing; on this segment
        // type the loops are left as they are.
        if (ambienceC && !ambienceC->isPlaying()) {
            ambienceC->Play(0, false);
        }
        break;
    // Any other segment silences both loops, while ambienceC is left to finish.
    default:
        if (ambienceA) {
            ambienceA->stop();
        }
        if (ambienceB) {
            ambienceB->stop();
        }
        break;
    }
}

bool Track::nextAnnouncement(uint32_t distance, int speed, RoadInfo& announcement)
{
    if (segmentCount == 0 || lapLength <= 0) {
        return false;
    }
    uint32_t index;
    if (context->curveAnnouncement() == 0) {
        // The segment after the current one, when the car passes the point
        // 3000 units before the end of the current segment.
        const uint32_t length = static_cast<uint32_t>(segments[currentSegment].length);
        // Fires on the one frame in which the car passes the point 3000 before the segment's end:
        // for a 30000 segment, the previous position is at most 27000 and the current one is above
        // it. Segments of 3000 or less are never announced this way. This relies on roadAt having
        // been called each frame.
        if (length <= 3000 || positionInSegment + 3000 <= length ||
            previousPositionInSegment + 3000 > length) {
            return false;
        }
        // After the last segment the first one is announced, as the lap wraps.
        index = currentSegment + 1 < segmentCount ? currentSegment + 1 : 0;
    } else {
        // Half a second of driving plus 3000 units ahead; each segment once,
        // and nothing that lies behind the last announcement.
        const uint32_t ahead = distance + static_cast<uint32_t>(speed / 2) + 3000;
        index = segmentAt(ahead);
        if (index >= segmentCount) {
            return false;
        }
        // k counts how many segments forward index lies from lastAnnounced. With 12 segments and
        // lastAnnounced 10, index 1 gives k 3 and is announced. Index 9 gives k 11, half a lap or
        // more, so it is taken as behind and skipped; the same index again gives 0. Because
        // lastAnnounced starts at 0, segment 0 is not announced at the start.
        const uint32_t k = (segmentCount - lastAnnounced + index) % segmentCount;
        if (k == 0 || k >= segmentCount / 2) {
            return false;
        }
        lastAnnounced = index;
    }
    announcement.surface = segments[index].surface;
    announcement.type = segments[index].type;
    announcement.length = segments[index].length;
    return true;
}

uint32_t Track::segmentAt(uint32_t distance) const
{
    // UINT32_MAX marks no segment; nextAnnouncement then announces nothing.
    if (lapLength <= 0) {
        return UINT32_MAX;
    }
    // The distance is first taken within the lap, so every lap maps to the same segments.
    const uint32_t within = distance % static_cast<uint32_t>(lapLength);
    uint32_t start = 0;
    for (uint32_t i = 0; i < segmentCount; ++i) {
        start += static_cast<uint32_t>(segments[i].length);
        if (within < start) {
            return i;
        }
    }
    return UINT32_MAX;
}

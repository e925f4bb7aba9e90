/*
 * Stores a time trial's path as timed samples, tells where it was at any race time, and turns it
 * into the checked little-endian file described in the header and back. record thins samples as
 * they arrive, and at interpolates between neighbours for playback. serialize and parse are the
 * byte form, load and save move those bytes between disk and memory, and fileFor chooses the path.
 * parse leaves samples empty on every failure.
 */
#include "race/GhostRun.h"

#include "base/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr char magic[8] = {'D', 'R', 'V', 'G', 'H', 'S', 'T', '1'};
// Five 32-bit fields per sample: time, distance, x, speed, gear.
constexpr size_t sampleBytes = 5 * 4;
// Magic, record time, laps, name length, sample count, checksum.
constexpr size_t fixedBytes = sizeof magic + 4 * 4 + 4;
constexpr int32_t maxGear = 64;

uint32_t fnv1a(const uint8_t* bytes, size_t size)
{
    // The 32-bit FNV-1a offset basis and prime, so the checksum is the FNV-1a the header names.
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 16777619u;
    }
    return hash;
}

void put(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(uint8_t(value >> shift));
    }
}

// Reads the file's fields in order, each after checking it is there.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : bytes(bytes), size(size) {}

    bool take(uint32_t& value)
    {
        // at never passes size, so size - at cannot wrap, and comparing this way avoids at + 4
        // overflowing.
        if (size - at < 4) {
            return false;
        }
        value = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                uint32_t(bytes[at + 3]) << 24;
        at += 4;
        return true;
    }
    bool take(int32_t& value)
    {
        uint32_t raw = 0;
        if (!take(raw)) {
            return false;
        }
        value = int32_t(raw);
        return true;
    }
    bool takeBytes(void* out, size_t count)
    {
        if (size - at < count) {
            return false;
        }
        std::memcpy(out, bytes + at, count);
        at += count;
        return true;
    }
    size_t left() const { return size - at; }
    size_t position() const { return at; }

private:
    const uint8_t* bytes;
    size_t size;
    size_t at = 0;
};

} // namespace

bool GhostRun::record(const GhostSample& sample)
{
    // A sample closer than sampleMilliseconds to the last kept one is dropped yet reported as
    // success. With a sample kept at 100, one at 140 is skipped and one at 150 is kept.
    if (!samples.empty() && sample.milliseconds - samples.back().milliseconds < sampleMilliseconds) {
        return true;
    }
    // At maxSamples (288000) further samples are refused, so a run keeps its first four hours.
    if (samples.size() >= maxSamples) {
        return false;
    }
    samples.push_back(sample);
    return true;
}

bool GhostRun::at(int32_t milliseconds, GhostSample& where) const
{
    if (samples.empty() || milliseconds > samples.back().milliseconds) {
        return false;
    }
    // A time at or before the first sample takes the first sample whole, its own time included.
    if (milliseconds <= samples.front().milliseconds) {
        where = samples.front();
        return true;
    }
    // The last sample at or before the time; the one after it follows.
    size_t low = 0;
    size_t high = samples.size() - 1;
    // Keeps samples[low] at or before the time and samples[high] after it, or the last sample; the
    // loop ends when the two are neighbours.
    while (high - low > 1) {
        const size_t middle = (low + high) / 2;
        (samples[middle].milliseconds <= milliseconds ? low : high) = middle;
    }
    const GhostSample& from = samples[low];
    const GhostSample& to = samples[high];
    // Reached only when the time equals the last sample's time.
    if (milliseconds >= to.milliseconds) {
        where = to;
        return true;
    }
    // From 100 ms at distance 1000 to 150 ms at 1500, time 120 gives share 0.4 and distance 1200;
    // the cast truncates toward zero. Gear is not blended: the earlier sample's gear holds until
    // the next sample.
    const double share = double(milliseconds - from.milliseconds) / double(to.milliseconds - from.milliseconds);
    auto between = [share](int32_t a, int32_t b) { return int32_t(a + (double(b) - a) * share); };
    where.milliseconds = milliseconds;
    where.distance = between(from.distance, to.distance);
    where.x = between(from.x, to.x);
    where.speed = between(from.speed, to.speed);
    where.gear = from.gear;
    return true;
}

std::vector<uint8_t> GhostRun::serialize() const
{
    std::vector<uint8_t> out(magic, magic + sizeof magic);
    put(out, uint32_t(finalTime));
    put(out, uint32_t(laps));
    // These caps match the limits parse enforces, so whatever is written can be read back.
    const size_t nameLength = std::min(trackName.size(), maxNameLength);
    put(out, uint32_t(nameLength));
    out.insert(out.end(), trackName.begin(), trackName.begin() + long(nameLength));
    const size_t count = std::min(samples.size(), maxSamples);
    put(out, uint32_t(count));
    for (size_t i = 0; i < count; ++i) {
        const GhostSample& sample = samples[i];
        for (int32_t value : {sample.milliseconds, sample.distance, sample.x, sample.speed, sample.gear}) {
            put(out, uint32_t(value));
        }
    }
    // The checksum covers every byte so far and is appended last, which is what parse recomputes
    // over size - 4.
    put(out, fnv1a(out.data(), out.size()));
    return out;
}

bool GhostRun::parse(const uint8_t* bytes, size_t size, const std::string& expectedTrack, std::string& reason)
{
    samples.clear();
    // samples is cleared first so that each failure below leaves it empty; trackName, finalTime
    // and laps can already hold values from the bytes.
    if (bytes == nullptr || size < fixedBytes) {
        reason = "too short";
        return false;
    }
    Reader in(bytes, size);
    char start[sizeof magic];
    // size is at least fixedBytes here, so the eight magic bytes are present.
    in.takeBytes(start, sizeof start);
    if (std::memcmp(start, magic, sizeof magic) != 0) {
        reason = "not a ghost";
        return false;
    }
    uint32_t nameLength = 0;
    if (!in.take(finalTime) || !in.take(laps) || !in.take(nameLength) || nameLength > maxNameLength ||
        nameLength > in.left()) {
        reason = "a damaged header";
        return false;
    }
    trackName.assign(nameLength, '\0');
    in.takeBytes(trackName.data(), nameLength);
    uint32_t count = 0;
    // After this check exactly count samples and the checksum remain, so every later take
    // succeeds; trailing or missing bytes are rejected. count times 20 stays below 5.8 million,
    // well inside size_t.
    if (!in.take(count) || count > maxSamples || count == 0 || in.left() != size_t(count) * sampleBytes + 4) {
        reason = "a damaged length";
        return false;
    }
    // The checksum covers every byte before it; the sizes are known to fit.
    const size_t checked = size - 4;
    // The sum is taken before the samples are read, but it is compared only after they pass their
    // range checks.
    const uint32_t sum = fnv1a(bytes, checked);
    if (finalTime <= 0 || laps <= 0) {
        reason = "a damaged header";
        return false;
    }
    samples.resize(count);
    // Starting at -1 lets the first sample sit at time 0; every later time must rise strictly,
    // which the binary search in at relies on.
    int32_t previous = -1;
    for (GhostSample& sample : samples) {
        in.take(sample.milliseconds);
        in.take(sample.distance);
        in.take(sample.x);
        in.take(sample.speed);
        in.take(sample.gear);
        if (sample.milliseconds <= previous || sample.speed < 0 || sample.gear < 0 || sample.gear > maxGear) {
            samples.clear();
            reason = "a damaged sample";
            return false;
        }
        previous = sample.milliseconds;
    }
    uint32_t stored = 0;
    in.take(stored);
    if (stored != sum) {
        samples.clear();
        reason = "a wrong checksum";
        return false;
    }
    // The track is compared last, so a damaged file reports the damage rather than the wrong
    // track.
    if (trackName != expectedTrack) {
        samples.clear();
        reason = "the ghost of another track";
        return false;
    }
    return true;
}

std::string GhostRun::fileFor(const std::string& trackName)
{
    // Letters, digits, '-', '_' and '.' stay; anything else, and a name
    // that had to change, gets the hash of the whole name, so that two
    // tracks never share a file.
    std::string safe;
    // Names are cut to 100 characters, so a longer name differs from safe and gets the hash too.
    for (char c : trackName.substr(0, 100)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        safe += plain ? c : '_';
    }
    if (!safe.empty() && safe[0] == '.') {
        safe[0] = '_'; // no hidden file
    }
    // "advHills" is kept as it is, giving ghosts/advHills.ghost; "my track" becomes my_track
    // followed by a dash and eight hex digits of the hash of the full name.
    if (safe != trackName || safe.empty()) {
        char hash[16];
        std::snprintf(hash, sizeof hash, "-%08x",
                      fnv1a(reinterpret_cast<const uint8_t*>(trackName.data()), trackName.size()));
        safe += hash;
    }
    return "ghosts/" + safe + ".ghost";
}

bool GhostRun::load(const std::string& path, const std::string& expectedTrack, std::string& reason)
{
    samples.clear();
    // A regular file only: a pipe or a device would block the game.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        reason = "none";
        return false;
    }
    struct stat status {};
    // 28 + 4096 + 288000 × 20 = 5764124 bytes, the largest file parse could accept, so bigger
    // files are never read into memory.
    const size_t largest = fixedBytes + maxNameLength + maxSamples * sampleBytes;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        size_t(status.st_size) > largest) {
        ::close(descriptor);
        reason = "not a file of a ghost's size";
        return false;
    }
    std::vector<uint8_t> bytes(size_t(status.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(descriptor, bytes.data() + got, bytes.size() - got);
        // A read interrupted by a signal is retried; an error or an early end stops the loop and
        // is reported as unreadable.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += size_t(n);
    }
    ::close(descriptor);
    if (got != bytes.size()) {
        reason = "unreadable";
        return false;
    }
    return parse(bytes.data(), bytes.size(), expectedTrack, reason);
}

bool GhostRun::save(const std::string& path, std::string& reason) const
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path file(path);
    if (file.has_parent_path()) {
        // Errors from creating the folder are collected in error; only the result of the write
        // decides what save returns.
        fs::create_directories(file.parent_path(), error);
    }
    // Written safely: a failure at any point leaves the old ghost as it was.
    const std::vector<uint8_t> bytes = serialize();
    if (!writeFileSafely(path, std::string(bytes.begin(), bytes.end()))) {
        // The reason names the temporary file that writeFileSafely writes first.
        reason = "cannot write " + safeWriteTemporaryPath(path);
        return false;
    }
    return true;
}

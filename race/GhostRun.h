#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One moment of a recorded time trial: where the car was and how its engine
// ran, at a race time counted from the start signal.
struct GhostSample {
    int32_t milliseconds = 0;
    int32_t distance = 0;
    int32_t x = 0;
    int32_t speed = 0;
    int32_t gear = 0; // 0 with automatic transmission
};

// The path of a track's record run, kept in a file of its own in the
// player's "ghosts" folder, beside highscore.cfg, so that the next time trial
// on that track can hear it as a ghost car.
//
// The file (little-endian): "DRVGHST1"; the record time in milliseconds;
// the laps; the track's name (its length, then its bytes); the number of
// samples, then each sample as five 32-bit integers (time, distance, x,
// speed, gear); an FNV-1a checksum of everything before it. A file is taken
// only whole: exactly its size, its checksum, the track asked for, times
// rising from 0 or later, nothing out of range.
class GhostRun {
public:
    // A sample every so many milliseconds of race time: smooth enough for
    // the engine's pitch and place.
    static constexpr int32_t sampleMilliseconds = 50;
    // Four hours of samples; a longer run keeps its first four hours.
    static constexpr size_t maxSamples = 4 * 3600 * 1000 / sampleMilliseconds;
    static constexpr size_t maxNameLength = 4096;

    std::string trackName;
    int32_t finalTime = 0; // milliseconds, the record
    int32_t laps = 0;
    std::vector<GhostSample> samples;

    // Adds a sample when at least sampleMilliseconds have passed since the
    // last one (the first always); false when the run is full.
    bool record(const GhostSample& sample);

    // Where the run was at a race time: between two samples, the way from one
    // to the next; before the first, the first; false after the last.
    bool at(int32_t milliseconds, GhostSample& where) const;

    // The file's bytes, and reading them back; parse is false (with the
    // reason) for bytes that are not a whole run of the track.
    std::vector<uint8_t> serialize() const;
    bool parse(const uint8_t* bytes, size_t size, const std::string& expectedTrack, std::string& reason);

    // The file of a track's ghost under the player's folder: "ghosts/" and a
    // name made of the track's name, safe as a file name.
    static std::string fileFor(const std::string& trackName);
    // Reads a track's ghost; false with the reason when there is none or it
    // is damaged or another track's.
    bool load(const std::string& path, const std::string& expectedTrack, std::string& reason);
    // Writes it in place of the old one, whole or not at all.
    bool save(const std::string& path, std::string& reason) const;
};

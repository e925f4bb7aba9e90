#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "audio/SoundBuffer.h"
#include "audio/SoundData.h"

// The decoded data of every sound file a manager has loaded, keyed by its
// path (or built-in sound's name), and the OpenAL buffers made from it, shared
// by every Sound of that file. A file is decoded once: later sounds of it
// share its buffers while any Sound holds them, or get new ones made from the
// kept data. A file whose size, time or identity on disk has changed since it
// was read is read afresh. Data no Sound uses is kept up to unusedBudgetBytes,
// the least recently used going first.
class SoundCache {
public:
    enum class Format {
        Wave,
        Ogg
    };

    struct Statistics {
        std::size_t files = 0;   // files whose data is kept
        std::size_t buffers = 0; // buffer sets that Sounds hold
        uint64_t dataBytes = 0;  // decoded sample data kept
        uint64_t loads = 0;      // files read and decoded so far
    };

    SoundCache() = default;
    virtual ~SoundCache() = default;

    SoundCache(const SoundCache&) = delete;
    SoundCache& operator=(const SoundCache&) = delete;

    // The shared buffers of the file; null when it cannot be played (traced).
    // splitChannels asks for a stereo sound's channels in a buffer each.
    std::shared_ptr<SoundBuffer> buffer(Format format, const char* name, bool splitChannels);
    // Forgets the data of every file no Sound plays.
    void releaseUnused();
    Statistics statistics() const;

    static constexpr uint64_t unusedBudgetBytes = 64u << 20;

private:
    // What identifies the version of a file on disk; a built-in sound has
    // only onDisk false.
    struct Stamp {
        bool onDisk = false;
        uint64_t device = 0;
        uint64_t inode = 0;
        uint64_t size = 0;
        int64_t modifiedNs = 0;
        int64_t changedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp;
        std::shared_ptr<const SoundData> data;
        std::weak_ptr<SoundBuffer> buffers[2]; // interleaved, split
        uint64_t lastUse = 0;
        bool inUse() const { return !buffers[0].expired() || !buffers[1].expired(); }
    };

    static Stamp stampOf(const char* name);
    void trim();

    std::unordered_map<std::string, Entry> entries;
    uint64_t useCount = 0;
    uint64_t loads = 0;
};

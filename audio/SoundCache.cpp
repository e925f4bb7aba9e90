/*
 * Keeps each decoded file under a key of its format and name, with a stamp of its version on disk.
 * buffer reuses a live buffer set through its weak pointer, remakes one from the kept data, or
 * reads and decodes the file when no entry matches the current stamp. lastUse comes from a counter
 * raised on every hit and load. After each new load, trim evicts the least recently used entries
 * that no Sound holds until the unused data fits the budget.
 */
#include "audio/SoundCache.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "audio/SoundLoader.h"

SoundCache::Stamp SoundCache::stampOf(const char* name)
{
    Stamp stamp;
    struct stat status;
    // A failed stat or a file that is not regular leaves the default stamp. All such stamps are
    // equal, so a cached built-in sound is always reused.
    if (stat(name, &status) != 0 || !S_ISREG(status.st_mode)) {
        return stamp;
    }
    stamp.onDisk = true;
    stamp.device = uint64_t(status.st_dev);
    stamp.inode = uint64_t(status.st_ino);
    stamp.size = uint64_t(status.st_size);
    // In nanoseconds: 2 s and 500 ns give 2000000500.
    stamp.modifiedNs = int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    stamp.changedNs = int64_t(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
    return stamp;
}

std::shared_ptr<SoundBuffer> SoundCache::buffer(Format format, const char* name, bool splitChannels)
{
    // WAVE and Ogg names are apart: the same file read both ways differs.
    const std::string key = (format == Format::Wave ? "w:" : "o:") + std::string(name);
    // A mono file has one buffer however it is asked for.
    auto layoutOf = [splitChannels](const SoundData& data) {
        return splitChannels && data.format.channels == 2 ? 1 : 0;
    };
    // Taken before the file is read: a change made while it is read shows
    // as a different stamp the next time.
    const Stamp stamp = stampOf(name);

    auto found = entries.find(key);
    if (found != entries.end() && found->second.stamp == stamp) {
        Entry& entry = found->second;
        entry.lastUse = ++useCount;
        const int layout = layoutOf(*entry.data);
        if (std::shared_ptr<SoundBuffer> shared = entry.buffers[layout].lock()) {
            return shared;
        }
        // Every buffer of this layout has gone, so new ones are made from the kept data without
        // reading the file; this is not counted in loads.
        std::shared_ptr<SoundBuffer> made = SoundBuffer::create(*entry.data, splitChannels);
        entry.buffers[layout] = made;
        return made;
    }

    ++loads;
    std::shared_ptr<const SoundData> data =
        format == Format::Wave ? SoundLoader::loadWave(name) : SoundLoader::loadOgg(name);
    std::shared_ptr<SoundBuffer> made = data ? SoundBuffer::create(*data, splitChannels) : nullptr;
    if (!made) {
        // A file changed into one that cannot be played: the old data goes;
        // sounds made from it keep their buffers.
        if (found != entries.end()) {
            entries.erase(found);
        }
        return nullptr;
    }
    // This inserts the key or finds the old entry, and resetting it drops the old entry's weak
    // pointers.
    Entry& entry = entries[key];
    entry = Entry{};
    entry.stamp = stamp;
    entry.data = std::move(data);
    entry.buffers[layoutOf(*entry.data)] = made;
    entry.lastUse = ++useCount;
    // The new entry is in use while the caller holds made, so trim never evicts it.
    trim();
    return made;
}

void SoundCache::trim()
{
    // The key pointers stay valid because erasing one map element leaves the others in place.
    std::vector<std::pair<uint64_t, const std::string*>> unused;
    uint64_t unusedBytes = 0;
    for (const auto& [key, entry] : entries) {
        if (entry.inUse()) {
            continue;
        }
        unused.emplace_back(entry.lastUse, &key);
        unusedBytes += entry.data->byteLength();
    }
    if (unusedBytes <= unusedBudgetBytes) {
        return;
    }
    // Oldest first. With 70 MiB unused against the 64 MiB budget, erasing a 10 MiB oldest entry
    // leaves 60 MiB and ends the loop.
    std::sort(unused.begin(), unused.end());
    for (const auto& [lastUse, key] : unused) {
        if (unusedBytes <= unusedBudgetBytes) {
            break;
        }
        auto entry = entries.find(*key);
        unusedBytes -= entry->second.data->byteLength();
        entries.erase(entry);
    }
}

void SoundCache::releaseUnused()
{
    // Unlike trim, this ignores the budget.
    std::erase_if(entries, [](const auto& item) { return !item.second.inUse(); });
}

SoundCache::Statistics SoundCache::statistics() const
{
    Statistics statistics;
    statistics.files = entries.size();
    statistics.loads = loads;
    for (const auto& [key, entry] : entries) {
        statistics.dataBytes += entry.data->byteLength();
        for (const auto& buffer : entry.buffers) {
            // An entry whose interleaved and split sets are both held counts twice.
            if (!buffer.expired()) {
                ++statistics.buffers;
            }
        }
    }
    return statistics;
}

#include "audio/SoundLoader.h"

#include <AL/al.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

#include "audio/Sound.h"
#include "base/Tracer.h"

namespace {

bool isRegularFile(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// Room for count bytes; false (traced as the old buffer lock was) when there
// is no memory for them.
bool makeRoom(std::vector<uint8_t>& bytes, uint64_t count)
{
    try {
        bytes.resize(std::size_t(count));
    } catch (const std::bad_alloc&) {
        dxTracer.trace("(!) Sound::fillBufferWithSound : failed to lock buffer.");
        return false;
    }
    return true;
}

// An Ogg file held in memory, read through vorbisfile's callbacks.
struct MemoryStream {
    const uint8_t* bytes;
    std::size_t size;
    std::size_t position;
};

std::size_t readMemory(void* destination, std::size_t size, std::size_t count, void* source)
{
    auto* stream = static_cast<MemoryStream*>(source);
    if (size == 0) {
        return 0;
    }
    const std::size_t items = std::min(count, (stream->size - stream->position) / size);
    if (items == 0) {
        return 0;
    }
    std::memcpy(destination, stream->bytes + stream->position, items * size);
    stream->position += items * size;
    return items;
}

int seekMemory(void* source, ogg_int64_t offset, int whence)
{
    auto* stream = static_cast<MemoryStream*>(source);
    const ogg_int64_t size = ogg_int64_t(stream->size);
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(stream->position) : size;
    // Compared before adding, so that no offset can overflow.
    if (offset < -base || offset > size - base) {
        return -1;
    }
    stream->position = std::size_t(base + offset);
    return 0;
}

long tellMemory(void* source)
{
    return long(static_cast<MemoryStream*>(source)->position);
}

// Ogg page layout: "OggS", version, flags, granule position (8 bytes),
// serial number, page number, CRC (4 bytes each), the segment count at 26,
// then that many lacing values; a packet ends at every lacing value below 255.
constexpr std::size_t pageHeaderSize = 27;
// A Vorbis packet decodes to at most half its block, and blocks are at most
// 8192 samples long.
constexpr uint64_t maximumFramesPerPacket = 4096;

// An upper bound on the packets in an Ogg file: the packets ending on every
// page found at any capture pattern whose lacing values and body lie within
// the bytes. The decoder takes only whole pages with a valid checksum, so it
// can never find more.
uint64_t packetsAtMost(const uint8_t* bytes, std::size_t size)
{
    uint64_t packets = 0;
    const uint8_t* end = bytes + size;
    const uint8_t* page = bytes;
    while (std::size_t(end - page) >= pageHeaderSize) {
        page = static_cast<const uint8_t*>(memmem(page, std::size_t(end - page), "OggS", 4));
        if (page == nullptr || std::size_t(end - page) < pageHeaderSize) {
            break;
        }
        const std::size_t segments = page[26];
        if (std::size_t(end - page) >= pageHeaderSize + segments) {
            std::size_t body = 0;
            uint64_t ending = 0;
            for (std::size_t i = 0; i < segments; ++i) {
                const uint8_t lacing = page[pageHeaderSize + i];
                body += lacing;
                if (lacing < 255) {
                    ++ending;
                }
            }
            if (std::size_t(end - page) - pageHeaderSize - segments >= body) {
                packets += ending;
            }
        }
        ++page;
    }
    return packets;
}

// Closes a vorbisfile stream.
struct OggStreamCloser {
    OggVorbis_File* stream;
    ~OggStreamCloser() { ov_clear(stream); }
};

} // namespace

int SoundLoader::openAlFormat(const WaveFormat& format)
{
    if (format.formatTag != WaveFormat::pcmTag || format.samplesPerSecond < unsigned(Sound::minimumFrequency) ||
        format.samplesPerSecond > unsigned(Sound::maximumFrequency) ||
        uint32_t(format.blockAlign) != uint32_t(format.channels) * format.bitsPerSample / 8) {
        return 0;
    }
    if (format.channels == 1 && format.bitsPerSample == 8) {
        return AL_FORMAT_MONO8;
    }
    if (format.channels == 1 && format.bitsPerSample == 16) {
        return AL_FORMAT_MONO16;
    }
    if (format.channels == 2 && format.bitsPerSample == 8) {
        return AL_FORMAT_STEREO8;
    }
    if (format.channels == 2 && format.bitsPerSample == 16) {
        return AL_FORMAT_STEREO16;
    }
    return 0;
}

void SoundLoader::traceBufferError(unsigned code, const char* reason)
{
    const char* name = alGetString(ALenum(code));
    dxTracer.trace("(!) SoundManager::Create : Error 0x%x creating soundbuffer. (%s%s%s)", code,
                   name ? name : "OpenAL error", reason ? ": " : "", reason ? reason : "");
}

std::shared_ptr<const SoundData> SoundLoader::loadWave(const char* name)
{
    return decodeWave(name, nullptr, 0);
}

std::shared_ptr<const SoundData> SoundLoader::loadWave(const char* name, const uint8_t* bytes, std::size_t size)
{
    // An empty image is an empty file: it is there, and holds no sound.
    static const uint8_t nothing = 0;
    return decodeWave(name, bytes != nullptr ? bytes : &nothing, size);
}

std::shared_ptr<const SoundData> SoundLoader::decodeWave(const char* name, const uint8_t* image, std::size_t imageSize)
{
    std::unique_ptr<WaveFile> waveFile(new (std::nothrow) WaveFile);
    std::shared_ptr<SoundData> data(new (std::nothrow) SoundData);
    if (!waveFile || !data) {
        dxTracer.trace("(!) SoundManager::Create : Out of memory.");
        return nullptr;
    }
    const int opened = image != nullptr ? waveFile->openImage(name, image, imageSize)
                                        : waveFile->open(name, nullptr, WaveFile::readMode);
    if (opened != 0 || waveFile->getDataSize() == 0) {
        dxTracer.trace("(!) SoundManager::Create : Size of Wavefile == 0.");
        return nullptr;
    }
    data->format = *waveFile->getFormat();
    if (openAlFormat(data->format) == 0) {
        traceBufferError(AL_INVALID_ENUM, "unsupported sample format");
        return nullptr;
    }

    // A data chunk may claim more than the file holds: the sound is what is
    // there, and nothing is set aside for the rest.
    const uint32_t claimed = waveFile->getDataSize();
    const uint32_t present = waveFile->getDataPresent();
    if (present < claimed) {
        dxTracer.trace("(!) Sound::fillBufferWithSound : failed to read the Wavefile.");
        dxTracer.trace("(!) SoundLoader::loadWave : %s holds %u of the %u bytes its data chunk claims.", name, present,
                       claimed);
    }
    if (present == 0) {
        dxTracer.trace("(!) SoundManager::Create : Size of Wavefile == 0.");
        return nullptr;
    }
    if (present < minimumBytes || present > maximumBytes) {
        traceBufferError(AL_INVALID_VALUE, "unsupported buffer size");
        return nullptr;
    }
    if (!makeRoom(data->samples, present)) {
        return nullptr;
    }

    // Silence first (8-bit samples are unsigned): a read that fails part-way
    // leaves silence behind what it brought, and the sound is made all the same.
    std::memset(data->samples.data(), data->format.bitsPerSample == 8 ? 128 : 0, present);
    uint32_t bytesRead = 0;
    if (waveFile->resetFile() != 0 || waveFile->read(data->samples.data(), present, &bytesRead) != 0) {
        dxTracer.trace("(!) Sound::fillBufferWithSound : failed to read the Wavefile.");
    }
    return data;
}

std::shared_ptr<const SoundData> SoundLoader::loadOgg(const char* path)
{
    std::FILE* file = isRegularFile(path) ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        dxTracer.trace("(!) SoundManager::Create : could not locate %s", path);
        return nullptr;
    }
    // The whole file is read and closed at once; decoding works on the copy.
    struct stat status;
    const uint64_t fileSize = fstat(fileno(file), &status) == 0 ? uint64_t(status.st_size) : 0;
    if (fileSize > maximumBytes) {
        std::fclose(file);
        traceBufferError(AL_INVALID_VALUE, "unsupported buffer size");
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    if (!makeRoom(bytes, fileSize)) {
        std::fclose(file);
        return nullptr;
    }
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    return decodeOgg(path, bytes.data(), bytes.size());
}

std::shared_ptr<const SoundData> SoundLoader::loadOgg(const char* name, const uint8_t* bytes, std::size_t size)
{
    if (size > maximumBytes) {
        traceBufferError(AL_INVALID_VALUE, "unsupported buffer size");
        return nullptr;
    }
    static const uint8_t nothing = 0;
    return decodeOgg(name, bytes != nullptr ? bytes : &nothing, size);
}

std::shared_ptr<const SoundData> SoundLoader::decodeOgg(const char* path, const uint8_t* bytes, std::size_t length)
{
    MemoryStream memory{bytes, length, 0};
    const ov_callbacks callbacks = {readMemory, seekMemory, nullptr, tellMemory};
    OggVorbis_File stream;
    if (ov_open_callbacks(&memory, &stream, nullptr, 0, callbacks) != 0) {
        dxTracer.trace("(!) SoundManager::Create : %s is not an Ogg Vorbis stream.", path);
        return nullptr;
    }
    OggStreamCloser closer{&stream};

    const vorbis_info* info = ov_info(&stream, -1);
    const ogg_int64_t frames = ov_pcm_total(&stream, -1);
    if (info == nullptr || frames < 0 || info->channels <= 0 || info->rate <= 0) {
        dxTracer.trace("(!) SoundManager::Create : %s is not an Ogg Vorbis stream.", path);
        return nullptr;
    }
    std::shared_ptr<SoundData> data(new (std::nothrow) SoundData);
    if (!data) {
        dxTracer.trace("(!) SoundManager::Create : Out of memory.");
        return nullptr;
    }
    // Decoded to 16-bit PCM: 2 bytes a sample, channels samples a frame.
    WaveFormat& format = data->format;
    format.formatTag = WaveFormat::pcmTag;
    format.channels = uint16_t(std::min(info->channels, 0xFFFF));
    format.samplesPerSecond = uint32_t(std::min<long>(info->rate, 0x7FFFFFFF));
    format.bitsPerSample = 16;
    format.blockAlign = uint16_t(format.channels * 2);
    format.averageBytesPerSecond =
        uint32_t(std::min<uint64_t>(uint64_t(format.samplesPerSecond) * format.blockAlign, UINT32_MAX));
    if (openAlFormat(format) == 0) {
        traceBufferError(AL_INVALID_ENUM, "unsupported sample format");
        return nullptr;
    }
    // The length is a claim of the last page. A stream whose packets cannot
    // decode to that many frames is refused before anything is set aside.
    if (uint64_t(frames) > packetsAtMost(bytes, length) * maximumFramesPerPacket) {
        traceBufferError(AL_INVALID_VALUE, "the stream is too short for the length it claims");
        return nullptr;
    }
    const uint64_t size = uint64_t(frames) * format.blockAlign;
    if (size < minimumBytes || size > maximumBytes) {
        traceBufferError(AL_INVALID_VALUE, "unsupported buffer size");
        return nullptr;
    }
    if (!makeRoom(data->samples, size)) {
        return nullptr;
    }

    // 16-bit signed little-endian samples until the buffer is full, the
    // stream ends, or a gap or error in the stream ends the decoding; the
    // rest is silence (the vector starts out as zeros).
    uint64_t position = 0;
    int bitstream = 0;
    while (position < size) {
        const int wanted = int(std::min<uint64_t>(size - position, 1u << 20));
        const long got =
            ov_read(&stream, reinterpret_cast<char*>(data->samples.data() + position), wanted, 0, 2, 1, &bitstream);
        if (got <= 0) {
            break;
        }
        position += uint64_t(std::min<long>(got, wanted));
    }
    return data;
}

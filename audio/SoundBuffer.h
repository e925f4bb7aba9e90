#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/SoundData.h"

// The OpenAL buffers holding one file's samples, shared by every Sound made
// from that file: one buffer, or, for an ordinary stereo sound, one buffer a
// channel (left first) so that its pan can turn down one channel. The
// buffers are deleted with the last Sound that holds them.
class SoundBuffer {
public:
    // Uploads whole sample frames of data; null when OpenAL refuses them
    // (traced).
    static std::shared_ptr<SoundBuffer> create(const SoundData& data, bool splitChannels);
    virtual ~SoundBuffer();

    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    const std::vector<unsigned>& names() const { return buffers; }
    const WaveFormat& getFormat() const { return format; }
    // The bytes of sample data the sound was made from, and its length.
    uint32_t getByteLength() const { return byteLength; }
    float getSeconds() const { return seconds; }

private:
    SoundBuffer() = default;
    int upload(const SoundData& data);

    std::vector<unsigned> buffers;
    WaveFormat format;
    uint32_t byteLength = 0;
    float seconds = 0.0f;
};

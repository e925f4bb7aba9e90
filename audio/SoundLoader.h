#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "audio/SoundData.h"

// Turns a sound file into decoded samples with their format: a WAVE file or
// a sound built into the program (read by WaveFile), or an Ogg Vorbis file
// (decoded completely into 16-bit samples). Every size comes from the bytes
// that are there: a WAVE data chunk that claims more gives what it holds, an
// Ogg stream that claims more than its packets can decode to is refused, and
// nothing is allocated before the bytes to fill it are known to exist. The
// file is closed before the data is handed back.
class SoundLoader {
public:
    // Null when the sound cannot be played; the trace says why.
    static std::shared_ptr<const SoundData> loadWave(const char* name);
    static std::shared_ptr<const SoundData> loadOgg(const char* path);
    // The same from a file's bytes already in memory; the name is only for
    // the trace. The bytes are not kept.
    static std::shared_ptr<const SoundData> loadWave(const char* name, const uint8_t* bytes, std::size_t size);
    static std::shared_ptr<const SoundData> loadOgg(const char* name, const uint8_t* bytes, std::size_t size);

    // The OpenAL sample format for a wave format, or 0 when OpenAL cannot
    // play it (only PCM, mono or stereo, 8 or 16 bits, 100..200000 Hz).
    // Any values of the header's fields are safe to ask about.
    static int openAlFormat(const WaveFormat& format);
    // The line of a sound that cannot be made: an OpenAL error code and why.
    static void traceBufferError(unsigned code, const char* reason);

    // The sizes a sound's sample data may have, in bytes (DirectSound's
    // limits on a buffer, which the game's sounds were made for).
    static constexpr uint64_t minimumBytes = 4;
    static constexpr uint64_t maximumBytes = 0x0FFFFFFF;

private:
    // A WAVE from the file or built-in sound of that name, or from the image
    // when there is one; an Ogg stream from bytes in memory.
    static std::shared_ptr<const SoundData> decodeWave(const char* name, const uint8_t* image, std::size_t imageSize);
    static std::shared_ptr<const SoundData> decodeOgg(const char* path, const uint8_t* bytes, std::size_t length);
};

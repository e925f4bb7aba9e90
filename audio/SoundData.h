#pragma once

#include <cstdint>
#include <vector>

#include "audio/WaveFile.h"

// The decoded samples of one sound file with their format: PCM as OpenAL
// plays it (mono or stereo, 8 or 16 bits). Only the bytes the file really
// holds (a WAVE) or decoded from its stream (Ogg Vorbis) are here.
struct SoundData {
    WaveFormat format;
    std::vector<uint8_t> samples;

    uint32_t byteLength() const { return uint32_t(samples.size()); }
    // Whole sample frames: a trailing part of a frame is not played.
    uint32_t frames() const { return format.blockAlign > 0 ? byteLength() / format.blockAlign : 0; }
    // The length from the sample rate and the frame size; the header's average
    // bytes per second is a claim nothing checks, and is not used.
    float seconds() const
    {
        return format.samplesPerSecond > 0 ? float(double(frames()) / format.samplesPerSecond) : 0.0f;
    }
};

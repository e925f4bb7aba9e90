#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/WaveFile.h"

struct OggVorbis_File;

// One playable sound held entirely in memory: one OpenAL buffer with the
// samples and bufferCount sources playing it (the copies), so that the sound
// can be heard several times at once. An ordinary sound takes volume, pan and
// frequency; a 3D sound is placed in space and takes frequency only.
// An ordinary stereo sound keeps its two channels in two mono buffers, and
// each copy is a pair of sources, one hard left and one hard right, so that
// its pan can turn down one channel as DirectSound's did.
class Sound {
public:
    // The position of the copy placed in 3D, in DirectSound's left-handed
    // axes: +x right, +y up, +z in front of the listener.
    struct Parameters3D {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        float minDistance = 1.0f;
        float maxDistance = 1.0e9f;
    };

    // Takes over the OpenAL buffers (voicesFor of them) and sources (that
    // many for each copy). The samples come from the wave file (kept, owned)
    // or are decoded from the Ogg Vorbis stream.
    Sound(std::vector<unsigned> buffers, std::vector<unsigned> sources, uint32_t byteLength, const WaveFormat& format,
          std::unique_ptr<WaveFile> waveFile, OggVorbis_File* oggStream, bool is3D, int resampler);
    virtual ~Sound();

    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    int Play(int priority, bool loop);
    int stop();
    int rewind();
    bool isPlaying() const;

    void setVolume(int percent);
    void setPan(int position);
    void setFrequency(int hertz);
    unsigned getFrequency() const { return frequency; }
    float length() const { return seconds; }

    int InitializeBuffer3D(unsigned index);
    void setPosition(float x, float y, float z);

    void setSoftwareOnly(bool on) { softwareOnly = on; }
    void setPanSign(int sign) { panSign = sign < 0 ? -1 : 1; }

    uint32_t getByteLength() const { return byteLength; }
    unsigned getBufferCount() const { return bufferCount; }
    bool is3DSound() const { return is3D; }

    // The OpenAL sample format for a wave format, or 0 when OpenAL cannot
    // play it (only PCM, mono or stereo, 8 or 16 bits, 100..200000 Hz).
    static int openAlFormat(const WaveFormat& format);
    // Buffers of a sound, and sources of each copy: 2 for an ordinary stereo
    // sound (one per channel), else 1.
    static unsigned voicesFor(const WaveFormat& format, bool is3D);

    static constexpr int minimumFrequency = 100;
    static constexpr int maximumFrequency = 200000;

private:
    int fillBufferWithSound();
    int fillBufferWithOgg(OggVorbis_File& stream);
    int uploadSamples(const unsigned char* samples);
    void applyGain();
    const unsigned* copySources(unsigned copy) const { return &sources[copy * voices]; }

    std::vector<unsigned> buffers;
    std::vector<unsigned> sources; // voices to a copy, left before right
    unsigned voices = 1;
    uint32_t byteLength = 0;
    unsigned bufferCount = 0;
    std::unique_ptr<WaveFile> waveFile;
    bool softwareOnly = false;
    int panSign = 1;
    bool is3D = false;
    int buffer3DIndex = -1; // the copy placed in 3D; -1 until InitializeBuffer3D
    Parameters3D parameters3D;
    float seconds = 0.0f;

    WaveFormat format;
    int alFormat = 0;
    unsigned frequency = 0;    // hertz, as last set; the sample rate at first
    float volumeGain = 1.0f;   // from setVolume, as an amplitude factor
    float panGain = 1.0f;      // keeps the nearer channel at volumeGain
    float leftGain = 1.0f;     // a stereo sound's channels under its pan
    float rightGain = 1.0f;
};

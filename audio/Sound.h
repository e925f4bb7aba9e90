#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <string>

#include "audio/Mix.h"
#include "audio/SoundBuffer.h"
#include "audio/SoundKind.h"

// One playable sound held entirely in memory: the OpenAL buffer with the
// samples, shared with every other Sound of the same file, and bufferCount
// sources of its own playing it (the copies), so that the sound can be heard
// several times at once. An ordinary sound takes volume, pan and frequency; a
// 3D sound is placed in space and takes frequency only. Either is also turned
// down by the volume of its kind (effects, speech or music).
// An ordinary stereo sound keeps its two channels in two mono buffers, and
// each copy is a pair of sources, one hard left and one hard right, so that
// its pan can turn down one channel as DirectSound's did; the two change
// together.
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

    // Shares the buffer (voicesFor of them) and takes over the sources (that
    // many for each copy); joins the mix as an effect.
    Sound(std::shared_ptr<SoundBuffer> buffer, std::vector<unsigned> sources, bool is3D, int resampler,
          std::shared_ptr<Mix> mix);
    virtual ~Sound();

    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    int Play(int priority, bool loop);
    // Stops every copy, keeping its position; a copy that is heard fades out
    // first, and isPlaying is false from the call on.
    int stop();
    int rewind();
    bool isPlaying() const;

    void setVolume(int percent);
    void setPan(int position);
    void setFrequency(int hertz);
    unsigned getFrequency() const { return frequency; }
    float length() const { return seconds; }

    int InitializeBuffer3D(unsigned index);
    // A quieter, duller voice for a 3D sound, which has no volume otherwise:
    // attenuation in hundredths of a dB (0 .. -10000), and what is left of
    // the highs above about 5 kHz (1 all of them .. 0 none). -1 when the
    // device cannot filter; the attenuation applies all the same.
    int setMuffled(int attenuation, float highFrequencyGain);
    void setPosition(float x, float y, float z);

    void setSoftwareOnly(bool on) { softwareOnly = on; }
    void setPanSign(int sign) { panSign = sign < 0 ? -1 : 1; }
    // Effects until set otherwise; the kind's volume applies at once.
    void setKind(SoundKind kind);
    SoundKind getKind() const { return kind; }

    // The file or built-in sound it was made from, for logs and traces.
    void setName(std::string text) { name = std::move(text); }
    const std::string& getName() const { return name; }

    uint32_t getByteLength() const { return byteLength; }
    unsigned getBufferCount() const { return bufferCount; }
    bool is3DSound() const { return is3D; }

    // Buffers of a sound, and sources of each copy: 2 for an ordinary stereo
    // sound (one per channel), else 1.
    static unsigned voicesFor(const WaveFormat& format, bool is3D);

    static constexpr int minimumFrequency = 100;
    static constexpr int maximumFrequency = 200000;

private:
    friend class Mix;
    void applyGain();
    // The end of a fade started by stop: the copies pause.
    void finishStop();
    bool audible() const;
    const unsigned* copySources(unsigned copy) const { return &sources[copy * voices]; }

    std::shared_ptr<SoundBuffer> buffer;
    std::vector<unsigned> sources; // voices to a copy, left before right
    unsigned voices = 1;
    uint32_t byteLength = 0;
    unsigned bufferCount = 0;
    std::shared_ptr<Mix> mix;
    std::string name;
    bool stopping = false; // fading out after stop
    SoundKind kind = SoundKind::Effects;
    bool softwareOnly = false;
    int panSign = 1;
    bool is3D = false;
    int buffer3DIndex = -1; // the copy placed in 3D; -1 until InitializeBuffer3D
    Parameters3D parameters3D;
    float seconds = 0.0f;

    WaveFormat format;
    unsigned frequency = 0;  // hertz, as last set; the sample rate at first
    float volumeGain = 1.0f; // from setVolume, as an amplitude factor
    float muffledGain = 1.0f; // from setMuffled, the same for a 3D sound
    unsigned filter = 0;      // the low-pass of setMuffled; 0 for none
    float panGain = 1.0f;    // keeps the nearer channel at volumeGain
    float leftGain = 1.0f;   // a stereo sound's channels under its pan
    float rightGain = 1.0f;
};

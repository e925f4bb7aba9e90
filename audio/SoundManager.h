#pragma once

#include <AL/alc.h>

#include <cstdint>
#include <memory>

#include "audio/WaveFile.h"

class Sound;
struct OggVorbis_File;

// Owns the sound device (OpenAL Soft) and creates sounds. The output is
// stereo whatever format is asked for, so that pan and 3D placement stay
// audible. Without a device every Create returns null and the game is silent.
class SoundManager {
public:
    // Opens the default output device. window is not needed on this platform;
    // headphones starts in headphone mode (see setHeadphones).
    SoundManager(void* window, int channels, int samplesPerSecond, int bitsPerSample, bool headphones = false);
    virtual ~SoundManager();

    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // A manager on an offline (loopback) device rendering stereo float
    // samples at samplesPerSecond; null when the library cannot make one.
    static std::unique_ptr<SoundManager> createLoopback(int samplesPerSecond = 44100, bool headphones = false);
    // Mixes the next frameCount stereo frames (left, right interleaved) of a
    // loopback manager; -1 for a manager on a real device.
    int render(float* frames, int frameCount);

    int SetPrimaryBufferFormat(int channels, int samplesPerSecond, int bitsPerSample);
    void setSoftwareOnly(bool on) { softwareOnly = on; }
    void setReverseStereo(bool on) { reverseStereo = on; }
    // Headphone mode: HRTF rendering, which sets sounds in front of the
    // listener clearly apart from those behind. Off by default; 0 when the
    // device now renders as asked, else -1 (the trace says why).
    int setHeadphones(bool on);
    bool hrtfEnabled() const;
    bool hasDevice() const { return context != nullptr; }

    Sound* Create(const char* name, bool is3D, unsigned bufferCount);
    Sound* Create(int resourceId, bool is3D, unsigned bufferCount);
    Sound* CreateOgg(const char* path, bool is3D, unsigned bufferCount);

    // Sources asked for when the context is made: every copy of every loaded
    // sound holds one for its whole life.
    static constexpr int monoSources = 1024;
    static constexpr int stereoSources = 64;
    static constexpr int outputRate = 44100;

private:
    SoundManager(ALCdevice* loopbackDevice, int samplesPerSecond, bool headphones);
    bool createContext();
    int attributes(int* list, int capacity) const;
    void reportHrtf();
    Sound* createSound(const WaveFormat& format, uint64_t dataSize, bool is3D, unsigned bufferCount,
                       std::unique_ptr<WaveFile> waveFile, OggVorbis_File* oggStream);

    ALCdevice* device = nullptr;   // owned
    ALCcontext* context = nullptr; // owned
    bool softwareOnly = false;
    bool reverseStereo = false;
    bool headphones = false;
    bool loopback = false;
    int loopbackRate = outputRate;
    int resampler = -1; // the band-limited sinc resampler's index, -1 when absent
};

#pragma once

#include <AL/alc.h>

#include <cstdint>
#include <memory>

#include "audio/Mix.h"
#include "audio/SoundCache.h"
#include "audio/SoundKind.h"

class Sound;

// Owns the sound device (OpenAL Soft) and creates sounds. The output is
// stereo whatever format is asked for, so that pan and 3D placement stay
// audible. Without a device every Create returns null and the game is silent.
// Each file is read and decoded once; its sounds share its samples (see
// SoundCache).
class SoundManager {
public:
    // Opens the default output device. window is not needed on this platform;
    // headphones starts in headphone mode (see setHeadphones).
    // latencyMilliseconds is the output buffering asked of the device (about
    // 30 ms suits a racing game; OpenAL's own default is about 70 ms); 0 or
    // less leaves the device's default.
    SoundManager(void* window, int channels, int samplesPerSecond, int bitsPerSample, bool headphones = false,
                 int latencyMilliseconds = 30);
    virtual ~SoundManager();

    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // A manager on an offline (loopback) device rendering stereo float
    // samples at samplesPerSecond; null when the library cannot make one.
    // limiter: OpenAL Soft's output limiter, off by default so that tests
    // see the samples exactly as mixed.
    static std::unique_ptr<SoundManager> createLoopback(int samplesPerSecond = 44100, bool headphones = false,
                                                        bool limiter = false);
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
    // The output latency the device reports, in milliseconds; -1 when it
    // reports none.
    double outputLatencyMilliseconds() const;
    // The frames the device mixes in one update; 0 without a device.
    int updateFrames() const;

    // The player's volume for a kind of sound, 0..100 percent (100 at first):
    // every sound of that kind, made before or after, is turned down by
    // percent / 100 in amplitude on top of its own volume and pan.
    void setKindVolume(SoundKind kind, int percent);
    // The level of the whole mix: masterGain on a device, 1 on a loopback
    // device until set, so that tests read levels as mixed.
    void setMasterGain(float gain);

    // Decibels music and effects go down while speech plays; 0 is off.
    void setDucking(float decibels) { mix->setDuckingDecibels(decibels); }
    float ducking() const { return mix->duckingDecibels(); }
    // Once a frame (and while the game waits): fades that are over end, and
    // ducking recovers after speech. A loopback manager does it as it renders.
    void update();
    // Seconds of output the device has mixed so far (its clock); frames
    // rendered for a loopback manager.
    double mixerSeconds() const;

    // Logs every play and stop, and each note, to the file at path with the
    // mixer's clock: what the listening harness lines up with the output.
    bool openLog(const char* path)
    {
        return mix->openLog(path, [this]() { return mixerSeconds(); });
    }
    void note(const char* event, const char* text) { mix->log(event, text); }

    // What the shared sound data holds, and forgetting the data no sound
    // uses (it is read again when asked for).
    SoundCache::Statistics cacheStatistics() const { return cache.statistics(); }
    void releaseUnusedData() { cache.releaseUnused(); }

    Sound* Create(const char* name, bool is3D, unsigned bufferCount);
    Sound* Create(int resourceId, bool is3D, unsigned bufferCount);
    Sound* CreateOgg(const char* path, bool is3D, unsigned bufferCount);

    // Sources asked for when the context is made: every copy of every loaded
    // sound holds one for its whole life.
    static constexpr int monoSources = 1024;
    static constexpr int stereoSources = 64;
    static constexpr int outputRate = 44100;
    // The level of the whole mix (the listener's gain), leaving room for
    // speech over seven engines before the limiter has anything to do.
    static constexpr float masterGain = 0.5f;
    static constexpr double minimumFadeSeconds = 0.005;

private:
    SoundManager(ALCdevice* loopbackDevice, int samplesPerSecond, bool headphones, bool limiter);
    bool createContext();
    int attributes(int* list, int capacity) const;
    void reportHrtf();
    void reportLatency();
    Sound* createSound(SoundCache::Format format, const char* name, bool is3D, unsigned bufferCount);

    ALCdevice* device = nullptr;   // owned
    ALCcontext* context = nullptr; // owned
    bool softwareOnly = false;
    bool reverseStereo = false;
    bool headphones = false;
    bool loopback = false;
    bool limiter = true;
    uint64_t renderedFrames = 0; // a loopback manager's clock
    int loopbackRate = outputRate;
    int latencyMilliseconds = 0; // asked for; 0 leaves the device's default
    int resampler = -1;          // the band-limited sinc resampler's index, -1 when absent
    SoundCache cache;
    std::shared_ptr<Mix> mix = std::make_shared<Mix>();
};

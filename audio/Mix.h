#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "audio/SoundKind.h"

class Sound;
class SoundBuffer;

// What a manager and its sounds share about the mix as a whole, on the
// manager's clock (seconds of mixed output):
// - the player's volume for each kind of sound, an amplitude factor on top of
//   each sound's own volume and pan, reaching sounds already playing;
// - ducking: while speech plays, music and effects are turned down by the
//   ducking depth, at once when a word starts (the mixer smooths the step
//   over one update) and back again gradually once speech has ended;
// - fades: a sound stopped or deleted while audible is turned to silence
//   first and paused (or its sources deleted) only when the fade is over, so
//   that no stop cuts a waveform mid-way;
// - an optional log of every play and stop, for measuring the mix.
// Each sound enters when it is made and leaves when it is deleted.
class Mix {
public:
    Mix() = default;
    virtual ~Mix();

    Mix(const Mix&) = delete;
    Mix& operator=(const Mix&) = delete;

    // percent is clamped to 0..100; every sound of the kind follows at once.
    void setPercent(SoundKind kind, int percent);
    // The factor on every sound of the kind now: the player's volume and,
    // for music and effects, the ducking.
    float gain(SoundKind kind) const;

    // Decibels music and effects go down under speech; 0 switches ducking off.
    void setDuckingDecibels(float decibels);
    float duckingDecibels() const { return duckDepthDecibels; }
    // The ducking applied now, in decibels (0 when none).
    float duckingNow() const { return duckNowDecibels; }

    // The time the mixer needs to bring a changed gain to its new value:
    // the silence at the end of a fade is reached within it.
    void setFadeSeconds(double seconds) { fadeSeconds = seconds; }
    double fadeTime() const { return fadeSeconds; }

    void attach(Sound* sound) { sounds.insert(sound); }
    void detach(Sound* sound);

    // A speech sound has started: music and effects duck now.
    void speechStarted(Sound* speech);
    // The sound is fading to silence; it is paused when the fade is over.
    void fadeOut(Sound* sound);
    void cancelFade(Sound* sound);
    // Sources of a deleted sound that still sounds, deleted (with the buffer
    // they play) when their fade is over.
    void release(std::vector<unsigned> sources, std::shared_ptr<SoundBuffer> buffer);

    // Moves the mix on to the clock's new reading: finishes the fades that
    // are over and lets the ducking recover once speech has ended.
    void update(double now);
    double now() const { return clock; }
    // Ends every fade at once; the manager calls it before its device goes.
    void finishAll();

    // Writes a line "<seconds> <event> <name>" for every play and stop (and
    // for notes) to the file at path, on the clock given with it.
    bool openLog(const char* path, std::function<double()> logClock);
    void log(const char* event, const std::string& name);

    // Seconds that the ducking holds after the last word before it lets go,
    // and how fast it comes back (decibels per second).
    static constexpr double duckHoldSeconds = 0.15;
    static constexpr double duckReleaseDecibelsPerSecond = 40.0;

private:
    void applyAll(bool ducked);
    void setDuckNow(float decibels);

    float gains[soundKindCount] = {1.0f, 1.0f, 1.0f};
    float duckDepthDecibels = 0.0f;
    float duckNowDecibels = 0.0f;
    double clock = 0.0;
    double lastSpeech = -1.0e9;
    double fadeSeconds = 0.005;
    std::unordered_set<Sound*> sounds; // not owned
    std::vector<Sound*> speaking;      // speech sounds played and not yet seen ended
    struct Fading {
        Sound* sound;
        double due;
    };
    std::vector<Fading> fading;
    struct Orphan {
        std::vector<unsigned> sources;
        std::shared_ptr<SoundBuffer> buffer;
        double due;
    };
    std::vector<Orphan> orphans;
    std::FILE* logFile = nullptr; // owned
    std::function<double()> logTime;
};

/*
 * Keeps the player's per-kind gains, the ducking, the fades and the orphaned sources on a clock
 * that the manager advances with update. Sounds read gain() when they apply their gain, and each
 * change of a volume or of the ducking reapplies the affected sounds in one batched mixing step.
 * An audible stop or deletion is queued to fall due one fadeSeconds later, and update pauses the
 * faded sounds and deletes orphaned sources once they are due. Speech sets the ducking to its full
 * depth; once speech has ended and the hold has passed, update lowers it steadily.
 */
#include "audio/Mix.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "audio/Sound.h"
#include "audio/SoundBuffer.h"
#include "audio/SoundUpdates.h"

Mix::~Mix()
{
    // Orphans whose fade has not ended are stopped and deleted at once; their buffers are released
    // with the vector.
    for (Orphan& orphan : orphans) {
        alSourceStopv(ALsizei(orphan.sources.size()), orphan.sources.data());
        alDeleteSources(ALsizei(orphan.sources.size()), orphan.sources.data());
    }
    if (logFile != nullptr) {
        std::fclose(logFile);
    }
}

float Mix::gain(SoundKind kind) const
{
    const float player = gains[int(kind)];
    if (kind == SoundKind::Speech || duckNowDecibels <= 0.0f) {
        return player;
    }
    // With 16 dB of ducking and a player gain of 1, music and effects get 10^(-0.8), about 0.158.
    return player * std::pow(10.0f, -duckNowDecibels / 20.0f);
}

void Mix::setPercent(SoundKind kind, int percent)
{
    gains[int(kind)] = float(std::clamp(percent, 0, 100)) / 100.0f;
    // Every sound of the kind changes in the same mixing step.
    SoundUpdates together(true);
    for (Sound* sound : sounds) {
        if (sound->getKind() == kind) {
            sound->applyGain();
        }
    }
}

void Mix::setDuckingDecibels(float decibels)
{
    // A negative depth means off. A smaller depth pulls the current ducking down at once, while a
    // larger one waits for the next word.
    duckDepthDecibels = std::max(0.0f, decibels);
    if (duckNowDecibels > duckDepthDecibels) {
        setDuckNow(duckDepthDecibels);
    }
}

void Mix::applyAll(bool ducked)
{
    SoundUpdates together(true);
    for (Sound* sound : sounds) {
        // applyAll(true) reapplies only music and effects: the gain of speech never depends on the
        // ducking.
        if ((sound->getKind() != SoundKind::Speech) == ducked) {
            sound->applyGain();
        }
    }
}

void Mix::setDuckNow(float decibels)
{
    // An unchanged value skips the pass over every sound, which would otherwise run on each update
    // while speech plays.
    if (decibels == duckNowDecibels) {
        return;
    }
    duckNowDecibels = decibels;
    applyAll(true);
}

void Mix::detach(Sound* sound)
{
    sounds.erase(sound);
    // The sound leaves every list, so no later update reaches a deleted sound.
    std::erase(speaking, sound);
    std::erase_if(fading, [sound](const Fading& entry) { return entry.sound == sound; });
}

void Mix::speechStarted(Sound* speech)
{
    // A speech played again stays listed once.
    if (std::find(speaking.begin(), speaking.end(), speech) == speaking.end()) {
        speaking.push_back(speech);
    }
    lastSpeech = clock;
    setDuckNow(duckDepthDecibels);
}

void Mix::fadeOut(Sound* sound)
{
    // A new fade replaces the old entry, so a sound has at most one fade.
    cancelFade(sound);
    fading.push_back({sound, clock + fadeSeconds});
}

void Mix::cancelFade(Sound* sound)
{
    std::erase_if(fading, [sound](const Fading& entry) { return entry.sound == sound; });
}

void Mix::release(std::vector<unsigned> sources, std::shared_ptr<SoundBuffer> buffer)
{
    // The orphan holds the buffer so that it outlives the sources still playing it.
    orphans.push_back({std::move(sources), std::move(buffer), clock + fadeSeconds});
}

void Mix::update(double now)
{
    // A reading earlier than the clock gives no elapsed time, yet it still becomes the clock.
    const double elapsed = std::max(0.0, now - clock);
    clock = now;

    // Fades that are over: the sound is silent, so it can be paused.
    std::vector<Sound*> done;
    // Entries that are due leave the list before finishStop runs on their sounds.
    std::erase_if(fading, [&](const Fading& entry) {
        if (entry.due > clock) {
            return false;
        }
        done.push_back(entry.sound);
        return true;
    });
    for (Sound* sound : done) {
        sound->finishStop();
    }
    std::erase_if(orphans, [this](Orphan& orphan) {
        if (orphan.due > clock) {
            return false;
        }
        alSourceStopv(ALsizei(orphan.sources.size()), orphan.sources.data());
        alDeleteSources(ALsizei(orphan.sources.size()), orphan.sources.data());
        return true;
    });

    // Ducking holds while any word plays, and a moment after, so that words
    // said back to back do not make the mix pump between them.
    std::erase_if(speaking, [](Sound* speech) { return !speech->isPlaying(); });
    // While speech plays, lastSpeech keeps moving forward, so the hold starts only after the last
    // word.
    if (!speaking.empty()) {
        lastSpeech = clock;
        setDuckNow(duckDepthDecibels);
    } else if (duckNowDecibels > 0.0f && clock - lastSpeech > duckHoldSeconds) {
        // At 16 dB with updates 1/60 s apart, each step takes about 0.67 dB off, so the mix is
        // back to full about 0.4 s after the 0.15 s hold.
        setDuckNow(float(std::max(0.0, duckNowDecibels - duckReleaseDecibelsPerSecond * elapsed)));
    }
}

void Mix::finishAll()
{
    for (Fading& entry : fading) {
        // Due times set to the clock make the update below end everything; with no elapsed time,
        // the ducking stays where it is.
        entry.due = clock;
    }
    for (Orphan& orphan : orphans) {
        orphan.due = clock;
    }
    update(clock);
}

bool Mix::openLog(const char* path, std::function<double()> clockFunction)
{
    if (logFile != nullptr) {
        std::fclose(logFile);
    }
    // A null path closes any open log and leaves logging off.
    logFile = path != nullptr ? std::fopen(path, "w") : nullptr;
    logTime = std::move(clockFunction);
    return logFile != nullptr;
}

void Mix::log(const char* event, const std::string& name)
{
    if (logFile == nullptr) {
        return;
    }
    // Without a log clock, the mix's own clock is written.
    std::fprintf(logFile, "%.6f %s %s\n", logTime ? logTime() : clock, event, name.c_str());
    std::fflush(logFile);
}

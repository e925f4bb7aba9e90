#pragma once

// What the sound fuzz targets that play share: a sound manager on an offline
// device, trace lines dropped, and a scratch file for the fuzzer's bytes.
#include <memory>

#include "DroppedTrace.h"
#include "ScratchFile.h"
#include "audio/Sound.h"
#include "audio/SoundManager.h"

struct OfflineSound {
    explicit OfflineSound(const char* scratchName) : scratch(scratchName)
    {
        manager = SoundManager::createLoopback(44100);
    }

    // Plays the sound from its start and mixes a few frames of it.
    void playBriefly(Sound& sound)
    {
        sound.Play(0, false);
        float frames[2 * 64];
        manager->render(frames, 64);
    }

    // The scratch file is rewritten in place for every input, often within
    // one tick of the file clock and at the same size: its decoded data is
    // dropped so that the next input is read afresh.
    void forget() { manager->releaseUnusedData(); }

    DroppedTrace trace;
    std::unique_ptr<SoundManager> manager;
    ScratchFile scratch;
};

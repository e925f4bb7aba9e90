#pragma once

#include <unordered_set>

#include "audio/SoundKind.h"

class Sound;

// The player's volume for each kind of sound, as an amplitude factor on top
// of each sound's own volume and pan, and the sounds it applies to, so that a
// change reaches the sounds already playing. Shared by a manager and its
// sounds; each sound enters when it is made and leaves when it is deleted.
class KindVolumes {
public:
    KindVolumes() = default;
    virtual ~KindVolumes() = default;

    KindVolumes(const KindVolumes&) = delete;
    KindVolumes& operator=(const KindVolumes&) = delete;

    // percent is clamped to 0..100; every sound of the kind follows at once.
    void setPercent(SoundKind kind, int percent);
    float gain(SoundKind kind) const { return gains[int(kind)]; }

    void attach(Sound* sound) { sounds.insert(sound); }
    void detach(Sound* sound) { sounds.erase(sound); }

private:
    float gains[soundKindCount] = {1.0f, 1.0f, 1.0f};
    std::unordered_set<Sound*> sounds; // not owned
};

#include "audio/KindVolumes.h"

#include <algorithm>

#include "audio/Sound.h"
#include "audio/SoundUpdates.h"

void KindVolumes::setPercent(SoundKind kind, int percent)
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

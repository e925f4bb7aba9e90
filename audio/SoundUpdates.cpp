/*
 * Batches OpenAL changes: while any holding SoundUpdates lives, updates are deferred, and they are
 * applied together when the last hold ends. The extension functions are looked up once; without
 * them nothing is deferred.
 */
#include "audio/SoundUpdates.h"

#include <AL/al.h>
#include <AL/alext.h>

namespace {

// Sounds live on the game's one thread, so one count of holds is enough.
int holds = 0;

LPALDEFERUPDATESSOFT deferFunction()
{
    static const auto function = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
    return function;
}

LPALPROCESSUPDATESSOFT processFunction()
{
    static const auto function = reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
    return function;
}

} // namespace

SoundUpdates::SoundUpdates(bool hold) : holding(hold)
{
    if (!holding) {
        return;
    }
    // Only the outermost hold defers; nested holds just count.
    if (holds++ == 0 && deferFunction() != nullptr) {
        deferFunction()();
    }
}

SoundUpdates::~SoundUpdates()
{
    if (!holding) {
        return;
    }
    // Only the last hold to end applies the deferred changes.
    if (--holds == 0 && processFunction() != nullptr) {
        processFunction()();
    }
}

/*
 * Loads racing.cfg into the switch fields and passes them to a game. read gives each key the same
 * default as its field's initializer, then clamps the ducking, the three volumes and the latency
 * into their ranges, so applyTo copies values that are already in range. read comes first, then
 * applyTo, both before the game is initialized.
 */
#include "app/StartupSwitches.h"

#include <algorithm>

#include "base/ConfigFile.h"
#include "game/Game.h"

bool StartupSwitches::read(const char* path)
{
    ConfigFile file(path, ConfigFile::ReadMode);
    file.readInt("EnableTracing", enableTracing, 0);
    file.readInt("UseHardwareAcceleration", useHardwareAcceleration, 1);
    file.readInt("ReverseStereo", reverseStereo, 0);
    file.readString("Language", language, maxLanguageLength, "en");
    file.readInt("Headphones", headphones, 0);
    file.readInt("MusicVolume", musicVolume, 100);
    file.readInt("SpeechVolume", speechVolume, 100);
    file.readInt("EffectsVolume", effectsVolume, 100);
    file.readInt("AudioLatency", audioLatency, 30);
    file.readInt("Ducking", ducking, defaultDucking);
    // Ducking=55 becomes 40, and -3 becomes 0.
    ducking = std::clamp(ducking, 0, maxDucking);
    file.readInt("InterruptPrompts", interruptPrompts, 1);
    for (int* volume : {&musicVolume, &speechVolume, &effectsVolume}) {
        *volume = std::clamp(*volume, 0, 100);
    }
    // AudioLatency=2 becomes 5, and 500 becomes 200.
    audioLatency = std::clamp(audioLatency, minAudioLatency, maxAudioLatency);
    // Reports only whether the file opened; the fields are filled either way.
    return file.isOpen();
}

void StartupSwitches::applyTo(Game& game) const
{
    // A value of 64 characters fills the field with no room for its end, so
    // the game keeps its default; a longer one was already cut to 64 above.
    game.setLanguage(language);
    // Any value other than 0 counts as on.
    game.hardwareAcceleration = useHardwareAcceleration != 0;
    game.reverseStereo = reverseStereo != 0;
    game.headphones = headphones != 0;
    game.musicVolume = musicVolume;
    game.speechVolume = speechVolume;
    game.effectsVolume = effectsVolume;
    game.audioLatency = audioLatency;
    game.ducking = ducking;
    game.interruptMenuPrompts = interruptPrompts != 0;
}

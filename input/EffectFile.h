#pragma once

#include <SDL_haptic.h>

#include <vector>

// Reader of the game's force-feedback effect files (".ffe"): keyed text files
// read with ConfigFile, holding one or more effects. The format is described
// in the game folder's effects/README.txt.
struct FileEffect {
    bool valid = false;      // false: the effect's type is missing or unknown
    SDL_HapticEffect effect; // ready for SDL's haptic API, at full strength
};

// Errors of readEffectFile, traced as "error 0x%x".
enum EffectFileError {
    EffectFileMissing = 0x1, // the file cannot be opened
    EffectFileInvalid = 0x2, // no "effects" count from 1 to maxFileEffects
};

constexpr int maxFileEffects = 16;

// Fills effects with the file's effects in their order: 0, or an error.
int readEffectFile(const char* path, std::vector<FileEffect>& effects);

#pragma once

#include <string>

// The spoken name of a user track or vehicle: a WAVE file with the name
// said by the speech engine of the game's prompts in that language (English:
// flite's awb voice; German: espeak-ng's klatt2 variant), treated and levelled
// as every prompt is (see SpeechLevel.h).
//
// The engine is started with an argument vector, never through a shell, and
// reads the text from a file: no text a user typed can become an option or
// a command. Its work files lie in the folder of the output and are removed.

// The languages a name can be spoken in.
bool knownSpeechLanguage(const std::string& language);

// Writes the name to wavePath; false with the reason in error.
bool makeSpokenName(const std::string& text, const std::string& language, const std::string& wavePath,
                    std::string& error);

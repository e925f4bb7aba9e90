#pragma once

#include <cstddef>

// A WAVE file built into the program. The table is generated at build time
// from resources/sounds/*.wav: "133.wav" becomes the resource "#133".
struct EmbeddedResource {
    const char* name;
    const unsigned char* bytes;
    std::size_t size;
};

extern const EmbeddedResource embeddedResources[];
extern const std::size_t embeddedResourceCount;

// The built-in sound of that name (letters compared without case), or null.
const EmbeddedResource* findEmbeddedResource(const char* name);

#pragma once

#include "audio/EmbeddedResource.h"

// The window's pictures and icon built into the program. The table is
// generated at build time from resources/pictures/*.bmp: "175.bmp" becomes
// the picture "#175".
extern const EmbeddedResource embeddedPictures[];
extern const std::size_t embeddedPictureCount;

#pragma once

// Reading a WAVE file's data chunk as the sound fuzz targets do.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "audio/WaveFile.h"

// Reads the whole data chunk in pieces, as far as the bytes go.
inline void readInPieces(WaveFile& wave)
{
    std::vector<unsigned char> piece(4096);
    uint32_t left = wave.getDataSize();
    while (left > 0) {
        uint32_t got = 0;
        if (wave.read(piece.data(), uint32_t(piece.size()), &got) != 0 || got == 0) {
            break;
        }
        left -= std::min(left, got);
    }
}

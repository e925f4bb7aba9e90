// Arbitrary bytes as a WAVE file: read from a file, and turned into a sound
// on an offline device. The parsing from memory, without the file and the
// device, runs many times faster in fuzz_wavefile_parse.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OfflineSound.h"
#include "audio/WaveFile.h"

namespace {

// Reads the whole data chunk in pieces, as far as the bytes go.
void readInPieces(WaveFile& wave)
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OfflineSound setup("wavefile.wav");

    const char* path = setup.scratch.write(data, size);
    {
        WaveFile wave;
        if (wave.open(path, nullptr, WaveFile::readMode) == 0) {
            readInPieces(wave);
            wave.resetFile();
            readInPieces(wave);
        }
    }
    // Whatever the data chunk claims, the sound holds only the bytes there
    // are: scripts/fuzz.sh runs this under a memory limit that a claim
    // honoured would break. Ordinary sounds split a stereo file's channels,
    // 3D ones do not.
    if (setup.manager) {
        for (bool is3D : {false, true}) {
            std::unique_ptr<Sound> sound(setup.manager->Create(path, is3D, 2));
            if (sound) {
                setup.playBriefly(*sound);
            }
        }
        setup.forget();
    }
    return 0;
}

// Arbitrary bytes as a WAVE file: read from a file, and turned into a sound
// on an offline device. The parsing from memory, without the file and the
// device, runs many times faster in fuzz_wavefile_parse.
#include <cstdint>
#include <memory>
#include <string>

#include "OfflineSound.h"
#include "WaveReading.h"
#include "audio/WaveFile.h"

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

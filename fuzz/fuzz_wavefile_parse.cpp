// Arbitrary bytes as a WAVE file in memory (as a built-in sound is read):
// the chunks walked, the data read in pieces, and the sound's samples
// decoded. Nothing is written or played, so that the parsing gets the runs.
// A decoded sound must be one OpenAL plays and hold no more than the bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "DroppedTrace.h"
#include "WaveReading.h"
#include "audio/SoundLoader.h"
#include "audio/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DroppedTrace trace;
    {
        WaveFile wave;
        if (wave.openImage("#1", data, size) == 0) {
            readInPieces(wave);
            wave.resetFile();
            readInPieces(wave);
        }
    }
    std::shared_ptr<const SoundData> sound = SoundLoader::loadWave("#1", data, size);
    if (sound) {
        if (SoundLoader::openAlFormat(sound->format) == 0 || sound->samples.size() > size ||
            sound->samples.size() < SoundLoader::minimumBytes) {
            std::abort();
        }
    }
    return 0;
}

// Arbitrary bytes as an Ogg Vorbis file in memory, decoded completely.
// Nothing is written or played, so that the decoding gets the runs. A
// decoded sound must be one OpenAL plays, within the size limits, and in
// whole 16-bit frames.
#include <cstdint>
#include <cstdlib>

#include "DroppedTrace.h"
#include "audio/SoundLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DroppedTrace trace;
    std::shared_ptr<const SoundData> sound = SoundLoader::loadOgg("ogg.ogg", data, size);
    if (sound) {
        const SoundData& decoded = *sound;
        if (SoundLoader::openAlFormat(decoded.format) == 0 || decoded.format.bitsPerSample != 16 ||
            decoded.samples.size() < SoundLoader::minimumBytes || decoded.samples.size() > SoundLoader::maximumBytes ||
            decoded.samples.size() % decoded.format.blockAlign != 0) {
            std::abort();
        }
    }
    return 0;
}

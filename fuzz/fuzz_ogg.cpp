// Arbitrary bytes as an Ogg Vorbis file, decoded into a sound on an offline
// device. The decoding alone, from memory, runs many times faster in
// fuzz_ogg_parse.
#include <cstdint>
#include <memory>
#include <string>

#include "OfflineSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OfflineSound setup("ogg.ogg");
    if (!setup.manager) {
        return 0;
    }

    const char* path = setup.scratch.write(data, size);

    std::unique_ptr<Sound> sound(setup.manager->CreateOgg(path, false, 1));
    if (sound) {
        setup.playBriefly(*sound);
    }
    sound.reset();
    setup.forget();
    return 0;
}

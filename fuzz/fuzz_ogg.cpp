// Arbitrary bytes as an Ogg Vorbis file, decoded into a sound on an offline
// device.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "ScratchFile.h"
#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "base/ConfigFile.h"
#include "base/Tracer.h"

namespace {

struct Setup {
    Setup() : traceFile("/dev/null", ConfigFile::WriteMode) {
        dxTracer.setOutput(&traceFile);
        dxTracer.setEnabled(true);
        manager = SoundManager::createLoopback(44100);
    }
    ConfigFile traceFile;
    std::unique_ptr<SoundManager> manager;
    ScratchFile scratch{"ogg.ogg"};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (!setup.manager) return 0;

    const char* path = setup.scratch.write(data, size);

    std::unique_ptr<Sound> sound(setup.manager->CreateOgg(path, false, 1));
    if (sound) {
        sound->Play(0, false);
        float frames[2 * 64];
        setup.manager->render(frames, 64);
    }
    return 0;
}

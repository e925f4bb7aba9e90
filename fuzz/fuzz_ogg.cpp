// Arbitrary bytes as an Ogg Vorbis file, decoded into a sound on an offline
// device.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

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
        path = "/tmp/fuzz_ogg_" + std::to_string(getpid()) + ".ogg";
    }
    ConfigFile traceFile;
    std::unique_ptr<SoundManager> manager;
    std::string path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (!setup.manager) return 0;

    std::FILE* file = std::fopen(setup.path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    std::unique_ptr<Sound> sound(setup.manager->CreateOgg(setup.path.c_str(), false, 1));
    if (sound) {
        sound->Play(0, false);
        float frames[2 * 64];
        setup.manager->render(frames, 64);
    }
    return 0;
}

// Arbitrary bytes as a WAVE file: read from memory (as a built-in sound is),
// from a file, and turned into a sound on an offline device.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ScratchFile.h"
#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "audio/WaveFile.h"
#include "base/ConfigFile.h"
#include "base/Tracer.h"

namespace {

// Reads the whole data chunk in pieces, as far as the bytes go.
void readInPieces(WaveFile& wave) {
    std::vector<unsigned char> piece(4096);
    uint32_t left = wave.getDataSize();
    while (left > 0) {
        uint32_t got = 0;
        if (wave.read(piece.data(), uint32_t(piece.size()), &got) != 0 || got == 0) break;
        left -= std::min(left, got);
    }
}

struct Setup {
    Setup() : traceFile("/dev/null", ConfigFile::WriteMode) {
        // Trace lines are formatted (their arguments checked), then dropped.
        dxTracer.setOutput(&traceFile);
        dxTracer.setEnabled(true);
        manager = SoundManager::createLoopback(44100);
    }
    ConfigFile traceFile;
    std::unique_ptr<SoundManager> manager;
    ScratchFile scratch{"wavefile.wav"};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;

    {
        WaveFile wave;
        if (wave.openImage("#1", data, size) == 0) readInPieces(wave);
    }

    const char* path = setup.scratch.write(data, size);
    {
        WaveFile wave;
        if (wave.open(path, nullptr, WaveFile::readMode) == 0) {
            readInPieces(wave);
            wave.resetFile();
            readInPieces(wave);
        }
    }
    // A sound is filled to the size its data chunk claims; large claims
    // only cost time here.
    if (setup.manager) {
        WaveFile probe;
        if (probe.open(path, nullptr, WaveFile::readMode) == 0 && probe.getDataSize() <= (1u << 20)) {
            std::unique_ptr<Sound> sound(setup.manager->Create(path, false, 2));
            if (sound) {
                sound->Play(0, false);
                float frames[2 * 64];
                setup.manager->render(frames, 64);
            }
        }
    }
    return 0;
}

// Arbitrary bytes as settings.bin: reading must end, take every value as the
// file gives it (key codes cut to 8 bits), never rewrite a file that exists,
// and a write must store exactly what was read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "settings/RaceSettings.h"

namespace {

std::string readAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool sameSettings(const RaceSettings& a, const RaceSettings& b) {
    for (int i = 0; i < 8; ++i) {
        if (a.joystickBinding[i] != b.joystickBinding[i] || a.keyBinding[i] != b.keyBinding[i] ||
            a.joystickCenter.axes[i] != b.joystickCenter.axes[i])
            return false;
    }
    return a.forceFeedback == b.forceFeedback && a.useJoystick == b.useJoystick &&
           a.automaticInformation == b.automaticInformation && a.copilot == b.copilot &&
           a.curveAnnouncement == b.curveAnnouncement && a.nrOfLaps == b.nrOfLaps &&
           a.serverNumber == b.serverNumber && a.difficulty == b.difficulty;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // settings.bin lives in the working directory: work in a folder of our own.
    static const bool inFolder = [] {
        std::string folder = "/tmp/drivane-fuzz-settings-" + std::to_string(getpid());
        mkdir(folder.c_str(), 0700);
        return chdir(folder.c_str()) == 0;
    }();
    if (!inFolder) std::abort();

    std::string original(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream("settings.bin", std::ios::binary) << original;
    }
    RaceSettings settings;
    if (readAll("settings.bin") != original) std::abort();
    for (uint8_t button : settings.joystickCenter.buttons)
        if (button != 0) std::abort();

    settings.write();
    RaceSettings reread;
    if (!sameSettings(settings, reread)) std::abort();
    return 0;
}

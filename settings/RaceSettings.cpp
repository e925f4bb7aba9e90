#include "settings/RaceSettings.h"

#include <cstdio>
#include <string>

#include "base/ConfigFile.h"
#include "base/GameFolders.h"
#include "base/RandomNumber.h"
#include "base/Tracer.h"

namespace {

// The player's file, in the user folder.
std::string settingsPath() { return gameFolders.userFile("settings.bin"); }
// The file is written under this name first and then renamed over the old
// one, so that a write cut short (full disk, power loss) never leaves a
// truncated settings file behind: the player keeps the previous settings.
std::string settingsTemporaryPath() { return gameFolders.userFile("settings.bin.new"); }

const int defaultJoystickBinding[8] = {1, 2, 4, 3, 18, 17, 19, 20};
// DIK_LEFT, DIK_RIGHT, DIK_UP, DIK_DOWN, DIK_A, DIK_Z, DIK_SPACE, DIK_TAB
const uint8_t defaultKeyBinding[8] = {203, 205, 200, 208, 30, 44, 57, 15};

// The stored integers in file order: the 32 of every settings file, then
// the ghost car's switch. A reader that knows only the 32 stops before it;
// a file that ends before it leaves the ghost car on.
constexpr int valueCount = 33;
constexpr int classicCount = 32;

void toValues(const RaceSettings& settings, int* values) {
    int* out = values;
    for (int binding : settings.joystickBinding) *out++ = binding;
    for (int i = 0; i < 8; ++i) *out++ = settings.joystickCenter.axes[i];
    *out++ = settings.forceFeedback ? 1 : 0;
    *out++ = settings.useJoystick ? 1 : 0;
    *out++ = settings.automaticInformation ? 1 : 0;
    for (uint8_t key : settings.keyBinding) *out++ = key;
    *out++ = settings.copilot;
    *out++ = settings.curveAnnouncement;
    *out++ = settings.nrOfLaps;
    *out++ = settings.serverNumber;
    *out++ = settings.difficulty;
    *out++ = settings.ghostCar ? 1 : 0;
}

void fromValues(RaceSettings& settings, const int* values) {
    const int* in = values;
    for (int& binding : settings.joystickBinding) binding = *in++;
    // Only the axes of the centre are stored; buttons and keys stay zero.
    settings.joystickCenter = InputState{};
    for (int i = 0; i < 8; ++i) settings.joystickCenter.axes[i] = *in++;
    settings.forceFeedback = *in++ != 0;
    settings.useJoystick = *in++ != 0;
    settings.automaticInformation = *in++ != 0;
    // A key code keeps its low 8 bits: 456 becomes 200.
    for (uint8_t& key : settings.keyBinding) key = static_cast<uint8_t>(*in++ & 0xff);
    settings.copilot = *in++;
    settings.curveAnnouncement = *in++;
    settings.nrOfLaps = *in++;
    settings.serverNumber = *in++;
    settings.difficulty = *in++;
    settings.ghostCar = *in++ != 0;
}

} // namespace

RaceSettings::RaceSettings() {
    raceTracer.trace("(+) RaceSettings");
    setDefaults();
    read();
}

RaceSettings::~RaceSettings() {
    raceTracer.trace("(-) RaceSettings");
}

void RaceSettings::setDefaults() {
    for (int i = 0; i < 8; ++i) {
        joystickBinding[i] = defaultJoystickBinding[i];
        keyBinding[i] = defaultKeyBinding[i];
    }
    joystickCenter = InputState{};
    forceFeedback = true;
    useJoystick = false;
    automaticInformation = true;
    copilot = 2;
    curveAnnouncement = 0;
    nrOfLaps = 3;
    // 1000..9998: always four digits, spoken as such to the joining players.
    serverNumber = randomNumber(8999) + 1000;
    difficulty = 1;
    ghostCar = true;
}

void RaceSettings::restoreDefaults() {
    raceTracer.trace("RaceSettings : restoring default settings...");
    int previousServerNumber = serverNumber;
    setDefaults();
    // A restore gives a new number: a draw that repeats the old one (one
    // chance in 8999) is drawn again.
    for (int attempt = 0; attempt < 8 && serverNumber == previousServerNumber; ++attempt)
        serverNumber = randomNumber(8999) + 1000;
}

void RaceSettings::read() {
    raceTracer.trace("RaceSettings : reading settings...");
    int values[valueCount];
    {
        ConfigFile file(settingsPath().c_str(), ConfigFile::ReadMode);
        if (!file.isOpen()) {
            raceTracer.trace("RaceSettings : failed to open 'settings.bin', creating new...");
            write();
            return;
        }
        // Every value is read with "%i"; one that cannot be converted (end of
        // file, text) reads as 0. No range is checked.
        for (int i = 0; i < classicCount; ++i) values[i] = file.readNumber();
        values[classicCount] = 1;
        file.readNumber(values[classicCount]);
    }
    fromValues(*this, values);
}

void RaceSettings::write() {
    raceTracer.trace("RaceSettings : writing settings...");
    int values[valueCount];
    toValues(*this, values);
    {
        ConfigFile file(settingsTemporaryPath().c_str(), ConfigFile::WriteMode | ConfigFile::CreateMode);
        if (!file.isOpen()) return;
        for (int value : values) file.writeNumber(value);
        // The stream reports no write error, so the new file is read back
        // before it may replace the old one.
        file.rewind();
        for (int value : values) {
            if (file.readNumber() != value) {
                raceTracer.trace("(!) RaceSettings::write : failed to write 'settings.bin'");
                std::remove(settingsTemporaryPath().c_str());
                return;
            }
        }
    }
    if (std::rename(settingsTemporaryPath().c_str(), settingsPath().c_str()) != 0) {
        raceTracer.trace("(!) RaceSettings::write : failed to replace 'settings.bin'");
        std::remove(settingsTemporaryPath().c_str());
    }
}

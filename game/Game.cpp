#include "game/Game.h"

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <thread>

#include "base/Tracer.h"

#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "input/InputManager.h"
#include "input/RaceInput.h"

namespace {

// Copies text into a fixed field, cutting it so that the terminator fits.
void copyName(char* field, size_t fieldSize, const char* text)
{
    if (text == nullptr) {
        text = "";
    }
    if (text == field) {
        return; // already there; copying onto itself would overlap
    }
    std::snprintf(field, fieldSize, "%s", text);
}

} // namespace

Game::Game()
{
    raceTracer.trace("(+) Game");
}

Game::~Game()
{
    raceTracer.trace("(-) Game");
    if (raceInput) {
        raceInput->finalize();
    }
    raceInput.reset();
    // Every sound belongs to an object of a mode, so the modes go before the
    // sound manager; the race controls read the input manager, so they went first.
    soundManager.reset();
    inputManager.reset();
}

void Game::initialize(void* window)
{
    raceTracer.trace("Game::initialize : handle = %d", static_cast<int>(reinterpret_cast<intptr_t>(window)));
    // One channel at 22050 Hz is asked for; the manager keeps stereo output
    // so that pan and 3D placement stay audible. Headphones (HRTF) are chosen
    // when the device opens.
    soundManager = std::make_unique<SoundManager>(window, 1, 22050, 16, headphones);
    if (!hardwareAcceleration) {
        soundManager->setSoftwareOnly(true);
    }
    soundManager->setReverseStereo(reverseStereo);
    inputManager = std::make_unique<InputManager>();
    inputManager->initialize(window);
    raceInput = std::make_unique<RaceInput>(*this);
    raceInput->initialize();
    frameTimer.elapsedMicroseconds();
    raceClock = 0.0f;
    setMode(ModeMenu);
    initialized = true;
}

void Game::run()
{
    if (!initialized) {
        return;
    }
    const float dt = static_cast<float>(frameTimer.elapsedMicroseconds()) * 0.000001f;
    raceClock += dt;
    if (inputManager) {
        inputManager->poll();
        inputState = inputManager->state();
    }
    if (raceInput) {
        raceInput->setState(inputState);
    }
    // The menu and the race levels run here once they exist; a mode's run may
    // switch the mode and destroy itself, so nothing below touches it.
    if (dt < 10.0f) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Game::setMode(int newMode)
{
    if (newMode == ModeMenu) {
        raceClock = 0.0f;
    }
    mode = newMode;
    frameTimer.elapsedMicroseconds();
}

void Game::setTrack(const char* name)
{
    copyName(trackName, sizeof trackName, name);
}

void Game::setVehicle(const char* name)
{
    copyName(vehicleName, sizeof vehicleName, name);
}

void Game::setAutomaticTransmission(bool automatic)
{
    automaticTransmission = automatic;
}

void Game::setLanguage(const char* code)
{
    if (code != nullptr && std::strlen(code) < sizeof language) {
        std::strcpy(language, code);
    }
}

Sound* Game::loadLanguageSound(const char* fileName, bool is3D)
{
    if (!soundManager || fileName == nullptr) {
        return nullptr;
    }
    char path[128];
    std::snprintf(path, sizeof path, "Sounds/%s/%s", language, fileName);
    Sound* sound = soundManager->CreateOgg(path, is3D, 1);
    if (sound == nullptr) {
        std::snprintf(path, sizeof path, "Sounds/en/%s", fileName);
        sound = soundManager->CreateOgg(path, is3D, 1);
    }
    if (sound == nullptr) {
        raceTracer.trace("(!) Game::loadLanguageSound : failed to load %s", fileName);
    }
    return sound;
}

bool Game::raceStarted() const
{
    return raceStartedOverride;
}

void Game::wait(int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (pumpEvents) {
            pumpEvents();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Game::playAndWait(Sound* sound)
{
    if (sound == nullptr) {
        return;
    }
    sound->Play(0, false);
    while (sound->isPlaying()) {
        wait(10);
    }
}

void Game::resetFrameTimer()
{
    frameTimer.elapsedMicroseconds();
}

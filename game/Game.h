#pragma once

#include <memory>

#include "base/Timer.h"
#include "input/InputState.h"
#include "menu/RaceSettings.h"

class SoundManager;
class Sound;
class InputManager;
class RaceInput;
class Menu;
class LevelTimeTrial;
class LevelSingleRace;
class LevelMultiplayer;
class RaceServer;
class RaceClient;

enum GameMode {
    ModeMenu = 0,
    ModeQuickStart = 2,
    ModeTimeTrial = 3,
    ModeSingleRace = 4,
    ModeAdventure = 5,
    ModeMultiplayerRace = 6,
    ModeMultiplayerLobby = 7,
};

// The controller: owns every long-lived object and exactly one mode at a time.
// The members other parts of the game read are public, under the names those
// parts use (game.soundManager, game.settings, game.raceClock, ...).
class Game {
public:
    Game();
    virtual ~Game();

    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void initialize(void* window);
    void run();
    void setMode(int newMode);

    void setTrack(const char* name);
    void setVehicle(const char* name);
    void setAutomaticTransmission(bool automatic);
    void setLanguage(const char* code);

    // A spoken prompt from "Sounds/<language>/<file>", falling back to
    // "Sounds/en/<file>"; null when neither loads. The caller owns it.
    Sound* loadLanguageSound(const char* fileName, bool is3D);

    bool raceStarted() const;
    void resetFrameTimer();

    bool initialized = false;
    int mode = ModeMenu;
    Timer frameTimer;
    std::unique_ptr<SoundManager> soundManager;
    std::unique_ptr<InputManager> inputManager;
    std::unique_ptr<RaceInput> raceInput;
    InputState inputState;
    float raceClock = 0.0f; // seconds; reset when the menu is entered
    char trackName[256] = "quickstart";
    char vehicleName[256] = "car1";
    bool automaticTransmission = true;
    RaceSettings settings;
    bool hardwareAcceleration = true;
    bool reverseStereo = false;
    bool headphones = false; // HRTF for 3D sounds, from racing.cfg
    char language[64] = "en";
    bool hosting = false;

    // Lets the cars drive without a race level: raceStarted() reports it in
    // every mode until the levels report their own countdown. Tests and tools
    // that drive the race classes directly set it.
    bool raceStartedOverride = false;
};

#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/Timer.h"
#include "input/InputState.h"
#include "menu/MenuContext.h"
#include "net/SessionPeers.h"
#include "race/RaceContext.h"
#include "settings/RaceSettings.h"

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
class NetworkSession;

// The controller: owns every long-lived object and exactly one mode at a time.
// The members other parts of the game read are public, under the names those
// parts use (game.soundManager, game.settings, game.raceClock, ...); the race
// classes see it through the narrower RaceContext, the menu through MenuContext.
class Game : public RaceContext, public MenuContext, private SessionPeers {
public:
    Game();
    virtual ~Game();

    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void initialize(void* window);
    // One frame: measures its time, runs step, then yields 10 ms.
    void run();
    // One frame of the given length in seconds: the race clock, the input
    // poll, the running mode, and a mode switch it asked for.
    void step(float dt);
    // Records the switch; when called from inside the running mode's frame it
    // takes effect right after that frame returns, so a mode is never freed
    // while it still runs.
    void setMode(int newMode) override;

    void setTrack(const char* name) override;
    void setVehicle(const char* name) override;
    void setAutomaticTransmission(bool automatic) override;
    void setLanguage(const char* code);

    // A spoken prompt from "Sounds/<language>/<file>", falling back to
    // "Sounds/en/<file>"; null when neither loads. The caller owns it.
    Sound* loadLanguageSound(const char* fileName, bool is3D) override;

    bool raceStarted() const override;
    void resetFrameTimer() override;

    // Network games: the race client joins, the race server hosts. A join
    // blocks until joined (0) or failed (-1).
    int joinSessionAt(const char* address);
    bool startClient() override;
    void stopClient() override;
    void startServer() override;
    void stopServer() override;

    // Blocks the game for about the given time while the window's events
    // keep being handled, in slices of 10 ms. Waits that play a phrase to its
    // end go through here so the desktop never sees a frozen window.
    virtual void wait(int milliseconds);
    // Plays a sound once and waits until it has ended; nothing for null.
    void playAndWait(Sound* sound);

    // RaceContext
    SoundManager* sounds() override { return soundManager.get(); }
    RaceInput* controls() override { return raceInput.get(); }
    InputManager* devices() override { return inputManager.get(); }
    float clock() const override { return raceClock; }
    int difficulty() const override { return settings.difficulty; }
    int curveAnnouncement() const override { return settings.curveAnnouncement; }
    bool forceFeedbackWanted() const override { return settings.forceFeedback && settings.useJoystick; }

    // MenuContext (sounds, loadLanguageSound and controls as above)
    RaceSettings& playerSettings() override { return settings; }
    const InputState& frameInput() const override { return inputState; }
    bool interruptPrompts() const override { return interruptMenuPrompts; }
    MenuNetwork& network() override;

    // Handed in by the shell: handles the window's pending events. May be empty.
    std::function<void()> pumpEvents;

    bool initialized = false;
    int mode = ModeMenu;
    std::unique_ptr<SoundManager> soundManager;
    std::unique_ptr<InputManager> inputManager;
    std::unique_ptr<RaceInput> raceInput;
    InputState inputState;
    float raceClock = 0.0f; // seconds; reset when the menu is entered
    char trackName[256] = "quickstart";
    char vehicleName[256] = "car1";
    RaceSettings settings;
    std::unique_ptr<Menu> menu;
    std::unique_ptr<LevelTimeTrial> timeTrial;
    std::unique_ptr<LevelSingleRace> singleRace;
    std::unique_ptr<LevelMultiplayer> multiplayerRace;
    std::unique_ptr<RaceServer> raceServer;
    std::unique_ptr<RaceClient> raceClient;
    bool hardwareAcceleration = true;
    bool reverseStereo = false;
    char language[64] = "en";
    bool hosting = false;

    // Start-up switches beyond the classic ones, set by the shell from
    // racing.cfg before initialize().
    bool headphones = false;          // HRTF for 3D sounds
    int audioLatency = 30;            // milliseconds of buffered sound output
    int musicVolume = 100;            // percent, the menu theme
    int speechVolume = 100;           // percent, every spoken prompt and name
    int effectsVolume = 100;          // percent, everything else
    int ducking = 16;                 // decibels music and effects go down under speech; 0 off
    bool interruptMenuPrompts = true; // a new menu entry stops the prompt still speaking

private:
    // SessionPeers, for the menu's network session
    RaceClient* sessionClient() override { return raceClient.get(); }

    void switchMode(int newMode);
    // Each key that went down this frame, in the sound log.
    void noteKeyPresses(const InputState& previous);
    void runLobby();
    void takeDownRace();

    Timer frameTimer;
    bool automaticTransmission = true;
    std::unique_ptr<NetworkSession> networkSession; // the menu's network games
    int pendingMode = -1;                           // a switch asked for inside the running frame
    bool inFrame = false;
};

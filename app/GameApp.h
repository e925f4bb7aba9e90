#pragma once

#include <cstdint>
#include <memory>

#include "app/StartupSwitches.h"

class Game;
class MainDialog;

// The game's application: opens the window, reads the start-up switches,
// switches tracing on when asked, builds and initializes the one Game and
// runs the frame loop until the window is closed or the process is asked to
// end (SIGTERM, SIGINT). Destroying it takes the game down in order.
class GameApp {
public:
    GameApp();
    virtual ~GameApp();

    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // The start-up sequence; false only when the window cannot be opened,
    // which ends the program before any game object exists.
    bool InitInstance();
    // One idle pass: runs one game frame while the game is ready. Always true:
    // the loop keeps calling it while no event waits.
    bool OnIdle(long count);
    // The frame loop: handles every pending event, then runs one idle pass,
    // until a close is requested. Returns the exit code (0).
    int Run();

    // Handles the window's pending events without running a frame; the game
    // calls it during its blocking waits. A close request made here ends the
    // loop once the wait is over.
    void pumpEvents();
    bool closeRequested() const;

    // SIGTERM and SIGINT ask for the same shutdown as the close box; a second
    // one of the same kind ends the process at once.
    static void installSignalHandlers();

    Game* game() const { return gamePointer.get(); }
    MainDialog* mainDialog() const { return dialog.get(); }
    bool gameReady() const { return ready; }
    const StartupSwitches& switches() const { return startupSwitches; }

    // DRIVANE_TRACE_KEYS=1 traces every change of the game's key states
    // (GUI tests prove with it that the window's keyboard reaches the game).
    static constexpr const char* traceKeysVariable = "DRIVANE_TRACE_KEYS";

private:
    void handleEvent(const union SDL_Event& event);
    void traceKeyChanges();

    std::unique_ptr<MainDialog> dialog;
    std::unique_ptr<Game> gamePointer;
    bool ready = false;
    bool closeAsked = false;
    bool traceKeys = false;
    uint8_t previousKeys[256] = {};
    StartupSwitches startupSwitches;
};

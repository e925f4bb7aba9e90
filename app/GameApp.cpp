#include "app/GameApp.h"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/MainDialog.h"
#include "base/GameFolders.h"
#include "base/Tracer.h"
#include "game/Game.h"
#include "input/KeyCodes.h"

namespace {

// The signal that asked the program to end, 0 while none has; written only
// by the handler.
volatile std::sig_atomic_t endSignal = 0;

void onEndSignal(int number)
{
    endSignal = number;
}

} // namespace

GameApp::GameApp() = default;

GameApp::~GameApp()
{
    ready = false;
    // The game reads the keyboard through the window, so it goes first.
    gamePointer.reset();
    dialog.reset();
    SDL_Quit();
}

void GameApp::installSignalHandlers()
{
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // The first signal asks for the orderly shutdown; the handler then
    // returns to the default, so a second one ends a program that hangs.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool GameApp::InitInstance()
{
    // The program handles SIGTERM and SIGINT itself (installSignalHandlers);
    // SDL must not take them over.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    dialog = std::make_unique<MainDialog>();
    if (!dialog->OnInitDialog()) {
        dialog.reset();
        return false;
    }

    // A first start of an installed game makes the player's folder, with a
    // racing.cfg of the shipped defaults to edit.
    std::string folderProblem;
    const bool userFolderReady = prepareUserFolder(gameFolders, folderProblem);
    startupSwitches.read(gameFolders.userFile("racing.cfg").c_str());
    // Nothing traced before this point is written anywhere.
    if (startupSwitches.enableTracing != 0) {
        enableTracingToFile(gameFolders.userFile("tracing.txt").c_str());
    }
    raceTracer.trace("GameApp::InitInstance : data folder %s, user folder %s", GameFolders::shown(gameFolders.data),
                     GameFolders::shown(gameFolders.user));
    if (!userFolderReady) {
        raceTracer.trace("(!) GameApp::InitInstance : %s", folderProblem.c_str());
    }

    gamePointer = std::make_unique<Game>();
    // The switches reach the game before initialize, which hands them to
    // the sound manager as it creates it.
    startupSwitches.applyTo(*gamePointer);
    gamePointer->pumpEvents = [this] { pumpEvents(); };
    const char* traceKeysValue = std::getenv(traceKeysVariable);
    traceKeys = traceKeysValue != nullptr && std::atoi(traceKeysValue) != 0;
    gamePointer->initialize(dialog->window());

    ready = true;
    return true;
}

bool GameApp::OnIdle(long count)
{
    if (ready) {
        gamePointer->run();
        if (count == 0) {
            raceTracer.trace("GameApp::OnIdle : first frame");
        }
        if (traceKeys) {
            traceKeyChanges();
        }
    }
    return true;
}

void GameApp::traceKeyChanges()
{
    const uint8_t* keys = gamePointer->inputState.keys;
    for (int code = 1; code < 256; ++code) {
        const bool down = (keys[code] & 0x80) != 0;
        if (down != ((previousKeys[code] & 0x80) != 0)) {
            const char* name = dikName(static_cast<uint8_t>(code));
            raceTracer.trace("GameApp : key %s (%d) %s", name != nullptr ? name : "?", code, down ? "down" : "up");
        }
    }
    std::memcpy(previousKeys, keys, sizeof previousKeys);
}

void GameApp::handleEvent(const SDL_Event& event)
{
    if (event.type == SDL_QUIT) {
        closeAsked = true;
    } else if (dialog && dialog->WindowProc(event)) {
        closeAsked = true;
    }
}

void GameApp::pumpEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        handleEvent(event);
    }
}

bool GameApp::closeRequested() const
{
    return closeAsked || endSignal != 0;
}

int GameApp::Run()
{
    long idleCount = 0;
    for (;;) {
        pumpEvents();
        if (closeRequested()) {
            break;
        }
        OnIdle(idleCount++);
    }
    if (endSignal != 0) {
        raceTracer.trace("GameApp::Run : ending on signal %d", static_cast<int>(endSignal));
    } else {
        raceTracer.trace("GameApp::Run : window closed");
    }
    return 0;
}

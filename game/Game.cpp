#include "game/Game.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "base/GameFolders.h"
#include "base/RandomNumber.h"
#include "base/Tracer.h"
#include "game/LevelSingleRace.h"
#include "game/LevelTimeTrial.h"
#include "input/InputManager.h"
#include "input/KeyCodes.h"
#include "input/RaceInput.h"
#include "menu/Menu.h"
#include "net/LevelMultiplayer.h"
#include "net/NetworkSession.h"
#include "net/RaceClient.h"
#include "net/RaceProtocol.h"
#include "net/RaceServer.h"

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

bool isRace(int mode)
{
    return mode >= ModeQuickStart && mode <= ModeMultiplayerRace;
}

} // namespace

Game::Game() : networkSession(std::make_unique<NetworkSession>(static_cast<SessionPeers&>(*this)))
{
    raceTracer.trace("(+) Game");
    raceTracer.trace("Game : initializing COM");
}

Game::~Game()
{
    raceTracer.trace("(-) Game");
    if (raceInput) {
        raceInput->finalize();
    }
    raceInput.reset();
    // The modes hold sounds and force-feedback effects, so they go while the
    // sound manager and the input devices still exist.
    menu.reset();
    timeTrial.reset();
    singleRace.reset();
    multiplayerRace.reset();
    // A networked race reads the race client, so the network objects go
    // after the modes.
    raceServer.reset();
    raceClient.reset();
    soundManager.reset();
    inputManager.reset();
    raceTracer.trace("~Game : uninitializing COM");
    raceTracer.trace("~Game : uninitialized COM");
}

void Game::initialize(void* window)
{
    raceTracer.trace("Game::initialize : handle = %d", static_cast<int>(reinterpret_cast<intptr_t>(window)));
    // One channel at 22050 Hz is asked for; the manager keeps stereo output
    // so that pan and 3D placement stay audible. Headphones (HRTF) are chosen
    // when the device opens.
    soundManager = std::make_unique<SoundManager>(window, 1, 22050, 16, headphones, audioLatency);
    soundManager->setKindVolume(SoundKind::Music, musicVolume);
    soundManager->setKindVolume(SoundKind::Speech, speechVolume);
    soundManager->setKindVolume(SoundKind::Effects, effectsVolume);
    soundManager->setDucking(float(ducking));
    // For measuring the mix: every play and stop, and every key pressed, on
    // the mixer's clock.
    if (const char* logPath = std::getenv("DRIVANE_SOUND_LOG")) {
        soundManager->openLog(logPath);
    }
    if (!hardwareAcceleration) {
        soundManager->setSoftwareOnly(true);
    }
    soundManager->setReverseStereo(reverseStereo);
    inputManager = std::make_unique<InputManager>();
    inputManager->initialize(window);
    raceInput = std::make_unique<RaceInput>(settings, inputManager.get());
    raceInput->initialize();
    raceServer = std::make_unique<RaceServer>();
    raceClient = std::make_unique<RaceClient>();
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
    step(dt);
    if (dt < 10.0f) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Game::step(float dt)
{
    raceClock += dt;
    if (soundManager) {
        soundManager->update();
    }
    if (inputManager) {
        inputManager->poll();
        const InputState previous = inputState;
        inputState = inputManager->state();
        noteKeyPresses(previous);
    }
    if (raceInput) {
        raceInput->setState(inputState);
    }

    // The race session runs whatever this game shows: the host may be in the
    // menus while the others race.
    if (hosting && raceServer) {
        raceServer->update(dt);
    }

    inFrame = true;
    switch (mode) {
    case ModeMenu:
        if (menu) {
            menu->run(dt);
        }
        break;
    case ModeQuickStart:
    case ModeSingleRace:
        if (singleRace) {
            singleRace->run(dt);
        }
        break;
    case ModeTimeTrial:
    case ModeAdventure:
        if (timeTrial) {
            timeTrial->run(dt);
        }
        break;
    case ModeMultiplayerRace:
        if (multiplayerRace) {
            multiplayerRace->run(dt);
        }
        break;
    case ModeMultiplayerLobby: runLobby(); break;
    default: break;
    }
    inFrame = false;
    // A mode that ended itself is taken down only now that its frame is over.
    if (pendingMode >= 0) {
        const int next = pendingMode;
        pendingMode = -1;
        switchMode(next);
    }
}

void Game::noteKeyPresses(const InputState& previous)
{
    if (!soundManager) {
        return;
    }
    for (int key = 0; key < int(sizeof inputState.keys); ++key) {
        if (inputState.keys[key] && !previous.keys[key]) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", key);
            soundManager->note("key", text);
        }
    }
}

void Game::runLobby()
{
    // A lost server, or Escape, leads back to the multiplayer menu: without
    // them a guest whose host went away would wait here for ever.
    if (raceClient && raceClient->sessionLost()) {
        // Said here too: the multiplayer menu alone would not tell why.
        raceTracer.trace("Game::runLobby : Server lost!");
        std::unique_ptr<Sound> lost(loadLanguageSound("serverlost.ogg", false));
        playAndWait(lost.get());
        setMode(ModeMenu);
        return;
    }
    if (!raceClient || inputState.keys[DIK_ESCAPE]) {
        setMode(ModeMenu);
        return;
    }
    if (raceClient->hasPlayerNumber() && raceClient->trackInfoReceived()) {
        const std::string track = raceClient->trackName();
        raceTracer.trace("Track selected! Track = '%s'", track.c_str());
        setTrack(track.c_str());
        setMode(ModeMultiplayerRace);
    }
}

void Game::setMode(int newMode)
{
    if (inFrame) {
        pendingMode = newMode;
        return;
    }
    switchMode(newMode);
}

void Game::takeDownRace()
{
    if (timeTrial) {
        timeTrial->finalize();
        timeTrial.reset();
        frameTimer.elapsedMicroseconds();
    }
    if (singleRace) {
        singleRace->finalize();
        singleRace.reset();
        frameTimer.elapsedMicroseconds();
    }
    if (multiplayerRace) {
        multiplayerRace->finalize();
        multiplayerRace.reset();
        frameTimer.elapsedMicroseconds();
    }
}

void Game::switchMode(int newMode)
{
    const int leaving = mode;
    auto leaveMenu = [this]() {
        if (menu) {
            menu->finalize();
            menu.reset();
        }
    };
    switch (newMode) {
    case ModeMenu:
        if (isRace(leaving)) {
            takeDownRace();
        }
        // The host leaving its race ends it for everybody, with the results so far.
        if (leaving == ModeMultiplayerRace && hosting && raceServer) {
            raceServer->stopRunningRace();
        }
        menu = std::make_unique<Menu>(*this);
        menu->initialize();
        if (leaving == ModeTimeTrial) {
            menu->gotoTimeTrialTrackMenu();
        } else if (leaving == ModeSingleRace) {
            menu->gotoSingleRaceTrackMenu();
        } else if ((leaving == ModeMultiplayerRace || leaving == ModeMultiplayerLobby) && raceClient) {
            raceClient->clearTrackInfo();
            if (leaving == ModeMultiplayerLobby || raceClient->sessionLost()) {
                menu->gotoMultiplayerMenu();
            } else if (hosting) {
                menu->gotoServerTrackMenu();
            } else {
                menu->gotoClientVehicleMenu();
            }
        } else {
            menu->playLogo();
        }
        mode = ModeMenu;
        raceClock = 0.0f;
        break;
    case ModeQuickStart:
        leaveMenu();
        singleRace = std::make_unique<LevelSingleRace>(*this, 3, nullptr, nullptr, true);
        singleRace->initialize(randomNumber(4));
        mode = ModeQuickStart;
        break;
    case ModeTimeTrial:
    case ModeAdventure:
        leaveMenu();
        timeTrial = std::make_unique<LevelTimeTrial>(*this, static_cast<unsigned>(settings.nrOfLaps), trackName,
                                                     vehicleName, automaticTransmission);
        timeTrial->initialize();
        mode = newMode;
        break;
    case ModeSingleRace:
        leaveMenu();
        singleRace = std::make_unique<LevelSingleRace>(*this, static_cast<unsigned>(settings.nrOfLaps), trackName,
                                                       vehicleName, automaticTransmission);
        singleRace->initialize(randomNumber(4));
        mode = ModeSingleRace;
        break;
    case ModeMultiplayerRace: {
        leaveMenu();
        // The host races its own number of laps; a guest those the host sent.
        int laps = hosting || !raceClient ? settings.nrOfLaps : raceClient->laps();
        if (laps < 1) {
            laps = 1; // a race of no laps, or of a negative number, would never end
        }
        multiplayerRace = std::make_unique<LevelMultiplayer>(*this, static_cast<unsigned>(laps), trackName, vehicleName,
                                                             automaticTransmission);
        multiplayerRace->initialize(hosting);
        mode = ModeMultiplayerRace;
        break;
    }
    case ModeMultiplayerLobby:
        leaveMenu();
        // The host's choice goes to everybody, and again every second until
        // the race starts.
        if (hosting && raceServer) {
            raceServer->chooseTrack(trackName, settings.nrOfLaps);
        }
        mode = ModeMultiplayerLobby;
        break;
    default: break;
    }
    frameTimer.elapsedMicroseconds();
}

int Game::joinSessionAt(const char* address)
{
    raceTracer.trace("Game::joinSessionAt %s", address != nullptr ? address : "");
    return raceClient ? raceClient->joinSessionAt(address) : -1;
}

bool Game::startClient()
{
    if (raceClient) {
        raceClient->initialize();
    }
    return true;
}

void Game::stopClient()
{
    if (raceClient) {
        raceClient->finalize();
    }
}

void Game::startServer()
{
    if (raceServer) {
        raceServer->initialize(settings.serverNumber);
    }
    hosting = true;
}

void Game::stopServer()
{
    if (raceServer) {
        raceServer->finalize();
    }
    hosting = false;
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
    std::string path = gameFolders.dataFile(std::string("Sounds/") + language + "/" + fileName);
    Sound* sound = soundManager->CreateOgg(path.c_str(), is3D, 1);
    if (sound == nullptr) {
        path = gameFolders.dataFile(std::string("Sounds/en/") + fileName);
        sound = soundManager->CreateOgg(path.c_str(), is3D, 1);
    }
    if (sound == nullptr) {
        raceTracer.trace("(!) Game::loadLanguageSound : failed to load %s", fileName);
        return nullptr;
    }
    sound->setKind(SoundKind::Speech);
    return sound;
}

bool Game::raceStarted() const
{
    switch (mode) {
    case ModeQuickStart:
    case ModeSingleRace: return singleRace && singleRace->raceStarted;
    case ModeTimeTrial:
    case ModeAdventure: return timeTrial && timeTrial->raceStarted;
    case ModeMultiplayerRace: return multiplayerRace && multiplayerRace->raceStarted;
    default: return false;
    }
}

void Game::wait(int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (pumpEvents) {
            pumpEvents();
        }
        if (soundManager) {
            soundManager->update();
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
    // A device that stops mixing must not hold the game for ever: the wait
    // ends a second after the sound should have.
    const int limit = static_cast<int>(sound->length() * 1000.0f) + 1000;
    for (int waited = 0; sound->isPlaying() && waited < limit; waited += 10) {
        wait(10);
    }
}

MenuNetwork& Game::network()
{
    return *networkSession;
}

void Game::resetFrameTimer()
{
    frameTimer.elapsedMicroseconds();
}

#include "net/LevelMultiplayer.h"

#include <cstdio>

#include "audio/Sound.h"
#include "base/Tracer.h"
#include "game/Game.h"
#include "input/KeyCodes.h"
#include "input/RaceInput.h"
#include "net/RaceClient.h"
#include "net/RaceServer.h"
#include "race/Car.h"
#include "race/Track.h"

namespace {

bool playing(const std::unique_ptr<Sound>& sound)
{
    return sound && sound->isPlaying();
}

float lengthOf(const Sound* sound)
{
    return sound != nullptr ? sound->length() : 0.0f;
}

} // namespace

LevelMultiplayer::LevelMultiplayer(Game& game, unsigned laps, const char* trackName, const char* vehicleName,
                                   bool automaticTransmission)
    : Level(game, trackName, vehicleName, automaticTransmission, laps), raceClient(game.raceClient.get()),
      raceServer(game.raceServer.get())
{
    raceTracer.trace("(+) LevelMultiplayer");
    if (raceClient != nullptr) {
        raceClient->setState(PlayerIdle);
    }
    sendTime = 0.0f;
    commentTime = 0.0f;
    lastAnnouncedPosition = 1;

    char fileName[32];
    const int number = ownNumber();
    if (validPlayerNumber(number)) {
        std::snprintf(fileName, sizeof fileName, "youare%d.ogg", number + 1);
        youAreSound.reset(game.loadLanguageSound(fileName, false));
        raceTracer.trace("LevelMultiplayer : saying my name");
        speak(youAreSound.get());
    }
    for (int k = 1; k <= maxPlayers; ++k) {
        std::snprintf(fileName, sizeof fileName, "youarepos%d.ogg", k);
        positionSounds[k - 1].reset(game.loadLanguageSound(fileName, false));
        std::snprintf(fileName, sizeof fileName, "player%d.ogg", k);
        playerSounds[k - 1].reset(game.loadLanguageSound(fileName, false));
        std::snprintf(fileName, sizeof fileName, "finished%d.ogg", k);
        finishedSounds[k - 1].reset(game.loadLanguageSound(fileName, false));
    }
    joinedSound.reset(game.loadLanguageSound("hasjoinedthegame.ogg", false));
    leftSound.reset(game.loadLanguageSound("haslefttherace.ogg", false));
    pressEnterSound.reset(game.loadLanguageSound("pressentertostart.ogg", false));
}

LevelMultiplayer::~LevelMultiplayer()
{
    raceTracer.trace("(-) LevelMultiplayer");
    // Queued speech refers to the sounds about to go.
    events.clear();
    for (NetworkPlayer& player : networkPlayers) {
        if (player.isActive()) {
            player.finalize();
        }
    }
}

int LevelMultiplayer::ownNumber() const
{
    return raceClient != nullptr ? raceClient->playerNumber() : -1;
}

void LevelMultiplayer::initialize(bool host)
{
    raceTracer.trace("LevelMultiplayer::initialize");
    initializeLevel();
    const int number = ownNumber();
    if (validPlayerNumber(number)) {
        car->x = gridX(number);
        car->distance = gridDistance(number);
    }
    car->listener = this;
    lastTrackInfoTime = 0.0f;
    lastAnnouncedPosition = 1;
    isHost = host;
    if (isHost && raceServer != nullptr) {
        raceServer->sendTrackInfo(recordName().c_str(), static_cast<int>(numberOfLaps));
        waitingSound.reset(game->loadLanguageSound("waitingforplayers.ogg", false));
        raceTracer.trace("LevelMultiplayer : waiting for players");
        speak(waitingSound.get());
        speak(pressEnterSound.get());
    }
    raceTracer.trace("LevelMultiplayer::initialize : sending first time data, cartype = %d", car->vehicleIndex);
    if (raceClient != nullptr) {
        raceClient->sendCarUpdate(car->vehicleIndex, car->x, car->distance, 0, false, false, false, true);
        raceClient->setState(PlayerOnGrid);
    }
    infoKeyReleased = false;
    startSent = false;
}

void LevelMultiplayer::finalize()
{
    raceTracer.trace("LevelMultiplayer::finalize");
    car->listener = nullptr;
    finalizeLevel();
}

void LevelMultiplayer::run(float dt)
{
    if (leaveIfUnraceable("LevelMultiplayer") || raceClient == nullptr) {
        return;
    }
    if (isHost) {
        runHost(dt);
    }
    if (serverLost()) {
        return;
    }
    if (raceClient->hasPlayerNumber()) {
        runNetwork(dt);
    }
    if (game->inputState.keys[DIK_ESCAPE]) {
        game->setMode(ModeMenu);
        return;
    }
    if (fireDueEvents()) {
        game->setMode(ModeMenu);
        return;
    }

    car->run(dt);
    track->run(dt);
    car->evaluate(track->roadAt(static_cast<uint32_t>(car->distance)));
    RoadInfo announcement;
    if (track->nextAnnouncement(static_cast<uint32_t>(car->distance), car->speed, announcement)) {
        announce(announcement);
    }
    if (countLaps()) {
        finishPlayer();
        handleFinish();
    }
    raceTime += dt;
}

void LevelMultiplayer::runHost(float dt)
{
    if (raceServer == nullptr) {
        return;
    }
    if (raceTime - lastTrackInfoTime > trackInfoIntervalSeconds) {
        raceServer->sendTrackInfo(recordName().c_str(), static_cast<int>(numberOfLaps));
        lastTrackInfoTime = raceTime;
    }
    raceServer->update(dt);
    if (!raceStarted && raceTime > earliestStartSeconds && game->inputState.buttons[0] != 0 && !startSent) {
        raceServer->startRace();
        startSent = true;
    }
}

bool LevelMultiplayer::serverLost()
{
    if (!raceClient->sessionLost()) {
        return false;
    }
    raceTracer.trace("Multiplayer::run : Server lost!");
    std::unique_ptr<Sound> lost(game->loadLanguageSound("serverlost.ogg", false));
    game->playAndWait(lost.get());
    game->setMode(ModeMenu);
    return true;
}

void LevelMultiplayer::runNetwork(float dt)
{
    if (car->state == Idle) {
        car->start();
    }
    sendTime += dt;
    if (sendTime > sendIntervalSeconds) {
        sendTime = 0.0f;
        int bumpX = 0;
        int bumpY = 0;
        int bumpSpeed = 0;
        if (raceClient->takeBump(bumpX, bumpY, bumpSpeed)) {
            car->bump(bumpX, bumpY, bumpSpeed);
        }
        sendCarUpdate(false);
        updateResults();
    }
    for (int i = 0; i < maxPlayers; ++i) {
        followPlayer(i, dt);
    }

    commentTime += dt;
    if (game->settings.automaticInformation && commentTime > commentIntervalSeconds) {
        comment(true);
        commentTime = 0.0f;
    }
    const bool requested = game->raceInput && game->raceInput->requestInformation();
    if (requested && infoKeyReleased) {
        if (commentTime > requestIntervalSeconds) {
            infoKeyReleased = false;
            comment(false);
            commentTime = 0.0f;
        }
    } else {
        infoKeyReleased = true;
    }

    if (raceClient->takeRaceStart()) {
        raceClient->setState(PlayerRacing);
        pushEvent(Go, goDelaySeconds);
        if (countdownSound) {
            countdownSound->Play(0, false);
        }
    }
}

// Keeps the sound of racer i in step with what the server last said of it.
void LevelMultiplayer::followPlayer(int i, float dt)
{
    const PlayerRecord record = raceClient->player(i);
    NetworkPlayer& player = networkPlayers[i];
    if (record.state == PlayerAbsent) {
        if (player.isActive()) {
            raceTracer.trace("LevelMultiplayer : Player %d has left the game!", i);
            player.finalize();
            speak(playerSounds[i].get());
            speak(leftSound.get());
        }
        return;
    }
    if (i == ownNumber() || record.state == PlayerIdle || record.state == PlayerConnected) {
        if (record.state == PlayerIdle && player.isActive() && player.engineOn()) {
            player.silence();
        }
        return;
    }
    const bool joined = !player.isActive();
    if (joined) {
        player.initialize(game, i, record.carType, track->lapLength);
    }
    player.speed = record.speed;
    player.x = record.x;
    player.y = record.y;
    player.setEngine(record.engineOn != 0);
    player.brakeOn = record.brakeOn != 0;
    player.hornOn = record.hornOn != 0;
    if (joined) {
        raceTracer.trace("LevelMultiplayer : player %d has joined the game!", i + 1);
        speak(playerSounds[i].get());
        speak(joinedSound.get());
    }
    if (raceClient->playerStarted(i)) {
        player.playStart();
    }
    if (raceClient->playerCrashed(i)) {
        player.playCrash();
    }
    player.update(dt, car->x, car->distance);
}

void LevelMultiplayer::sendCarUpdate(bool guaranteed)
{
    raceClient->sendCarUpdate(car->vehicleIndex, car->x, car->distance, car->speed, playing(car->engineSound),
                              playing(car->brakeSound), playing(car->hornSound), guaranteed);
}

// The finish in the order the server counts on: idle first, then the last
// position, then the finish itself.
void LevelMultiplayer::handleFinish()
{
    raceTracer.trace("LevelMultiplayer::handleFinish");
    car->quiet();
    raceClient->setState(PlayerIdle);
    sendCarUpdate(true);
    raceClient->playerFinished();
}

void LevelMultiplayer::comment(bool automatic)
{
    if (!raceStarted || lapsDone > numberOfLaps) {
        return;
    }
    int position = 1;
    int racers = 1;
    int ahead = -1;
    int behind = -1;
    int64_t gapAhead = commentRange;
    int64_t gapBehind = commentRange;
    for (int i = 0; i < maxPlayers; ++i) {
        const NetworkPlayer& player = networkPlayers[i];
        if (!player.isActive()) {
            continue;
        }
        ++racers;
        const int64_t gap = static_cast<int64_t>(player.y) - car->distance;
        if (gap > 0) {
            ++position;
            if (gap < gapAhead) {
                gapAhead = gap;
                ahead = i;
            }
        } else if (gap < 0 && -gap < gapBehind) {
            gapBehind = -gap;
            behind = i;
        }
    }
    if (game->settings.automaticInformation && position != lastAnnouncedPosition) {
        announcePosition(position, racers);
    } else if (ahead >= 0 && (behind < 0 || gapAhead < gapBehind)) {
        networkPlayers[ahead].sayInFront();
    } else if (behind >= 0) {
        networkPlayers[behind].sayOnTail();
    } else if (!automatic) {
        announcePosition(position, racers);
    }
}

void LevelMultiplayer::announcePosition(int position, int racers)
{
    if (position == racers) {
        raceTracer.trace("LevelMultiplayer : 'you're in last position'");
        speak(positionSounds[maxPlayers - 1].get());
    } else {
        raceTracer.trace("LevelMultiplayer : 'you're in %d position'", position);
        speak(positionSounds[position - 1].get());
    }
    lastAnnouncedPosition = position;
}

// From 4 s after the results arrive: each finisher's number and place, one
// after the other; a second after the last the level ends.
void LevelMultiplayer::updateResults()
{
    const RaceResults results = raceClient->results();
    if (results.count == 0) {
        return;
    }
    raceTracer.trace("LevelMultiplayer::updateResults : race is finished, reading results...");
    float t = 4.0f;
    for (unsigned place = 0; place < results.count; ++place) {
        const int number = results.players[place];
        if (!validPlayerNumber(number)) {
            continue;
        }
        raceTracer.trace("LevelMultiplayer::updateResults : place %u, player %d", place + 1, number + 1);
        Sound* name = playerSounds[number].get();
        pushEvent(Speak, t, name);
        t += lengthOf(name);
        const bool last = place + 1 == results.count;
        Sound* finished = finishedSounds[last ? maxPlayers - 1 : place].get();
        pushEvent(Speak, t, finished);
        t += lengthOf(finished);
    }
    raceClient->resetResults();
    pushEvent(EndRace, t + 1.0f);
}

void LevelMultiplayer::onStart()
{
    raceTracer.trace("LevelMultiplayer::onStart");
    raceClient->playerStarted();
}

void LevelMultiplayer::onCrash()
{
    raceTracer.trace("LevelMultiplayer::onCrash");
    raceClient->playerCrashed();
}

/*
 * Runs one networked race level on top of Level. The constructor loads the spoken announcements,
 * initialize places the car on its grid slot and sends its first state, and run drives each frame.
 * Each frame checks for a lost session, trades car state through the race client, mirrors every
 * other player as a NetworkPlayer and schedules the spoken results once they arrive. The reported
 * player state goes from idle at construction to on-grid, racing at the start signal, idle again
 * at the finish and connected on leaving.
 */
#include "net/LevelMultiplayer.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "audio/Sound.h"
#include "base/Tracer.h"
#include "game/Game.h"
#include "input/KeyCodes.h"
#include "input/RaceInput.h"
#include "net/RaceClient.h"
#include "net/RaceProtocol.h"
#include "net/RaceServer.h"
#include "race/Car.h"
#include "race/Track.h"

namespace {

bool playing(const std::unique_ptr<Sound>& sound)
{
    return sound && sound->isPlaying();
}

} // namespace

LevelMultiplayer::LevelMultiplayer(Game& game, unsigned laps, const char* trackName, const char* vehicleName,
                                   bool automaticTransmission)
    : Level(game, trackName, vehicleName, automaticTransmission, laps)
{
    raceTracer.trace("(+) LevelMultiplayer");
    RaceClient* client = game.raceClient.get();
    if (client != nullptr) {
        client->resetResults(); // whatever came before this race is not its result
        client->setState(PlayerIdle);
    }
    sendTime = 0.0f;
    char fileName[40];
    // The line is loaded only for a valid player number. File numbers count from 1, so player 0
    // hears youare1.ogg.
    const int number = client != nullptr ? client->playerNumber() : -1;
    if (number >= 0 && number < players) {
        std::snprintf(fileName, sizeof fileName, "youare%d.ogg", number + 1);
        youAreSound.reset(game.loadLanguageSound(fileName, false));
        raceTracer.trace("LevelMultiplayer : saying my name");
        speak(youAreSound.get());
    }
    loadPositionWords();
    for (int k = 1; k <= players; ++k) {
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
    // Only players that joined this race have anything to release.
    for (NetworkPlayer& player : networkPlayers) {
        if (player.isActive()) {
            player.finalize();
        }
    }
}

void LevelMultiplayer::initialize(bool host)
{
    raceTracer.trace("LevelMultiplayer::initialize");
    initializeLevel();
    RaceClient* client = game->raceClient.get();
    // Without a client, the car takes the first grid slot.
    const int number = client != nullptr ? client->playerNumber() : 0;
    if (number >= 0 && number < players) {
        car->x = gridX(number);
        car->distance = gridDistance(number);
    }
    car->listener = this;
    lastSaidPosition = 1;
    isHost = host;
    if (isHost) {
        waitingSound.reset(game->loadLanguageSound("waitingforplayers.ogg", false));
        raceTracer.trace("LevelMultiplayer : waiting for players");
        speak(waitingSound.get());
        speak(pressEnterSound.get());
    }
    raceTracer.trace("LevelMultiplayer::initialize : sending first time data, cartype = %d", car->vehicleIndex);
    if (client != nullptr) {
        // The first state is sent guaranteed, carrying the car type and grid place; the state
        // changes to on-grid after it.
        client->sendCarUpdate(car->vehicleIndex, car->x, car->distance, 0, false, false, false, true);
        client->setState(PlayerOnGrid);
    }
    // The info key must be seen released once before its first request counts.
    infoKeyReleased = false;
    startSent = false;
}

void LevelMultiplayer::finalize()
{
    raceTracer.trace("LevelMultiplayer::finalize");
    // Out of the race level, whichever way: the server hears it at once.
    RaceClient* client = game->raceClient.get();
    if (client != nullptr && client->hasPlayerNumber()) {
        client->setState(PlayerConnected);
    }
    car->listener = nullptr;
    speech.stopAll();
    finalizeLevel();
}

void LevelMultiplayer::run(float dt)
{
    if (isHost) {
        runHost();
    }
    RaceClient* client = game->raceClient.get();
    // A lost session is checked before any network use, and it ends the level only after the
    // notice has finished playing.
    if (client != nullptr && client->sessionLost()) {
        raceTracer.trace("Multiplayer::run : Server lost!");
        std::unique_ptr<Sound> lost(game->loadLanguageSound("serverlost.ogg", false));
        speech.stopAll();
        game->playAndWait(lost.get());
        game->setMode(ModeMenu);
        return;
    }
    if (client != nullptr && client->hasPlayerNumber()) {
        runNetwork(dt);
    }
    if (game->inputState.keys[DIK_ESCAPE]) {
        game->setMode(ModeMenu);
        return;
    }
    // fireDueEvents returning true also sends the game back to the menu.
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

// The race session runs on its own (the game ticks it every frame); the
// host's race level only lets the host start the race.
void LevelMultiplayer::runHost()
{
    RaceServer* server = game->raceServer.get();
    if (server == nullptr) {
        return;
    }
    // The host may start the race once, only before it has begun and only after more than 5
    // seconds in the level.
    if (!raceStarted && raceTime > 5.0f && game->inputState.buttons[0] != 0 && !startSent) {
        server->startRace();
        startSent = true;
    }
}

void LevelMultiplayer::runNetwork(float dt)
{
    RaceClient& client = *game->raceClient;
    // A car still idle when the network runs is started.
    if (car->state == Idle) {
        car->start();
    }
    sendTime += dt;
    // Every sendIntervalSeconds, at most one pending bump is applied, the car is sent without
    // guarantee and the results are polled.
    if (sendTime > sendIntervalSeconds) {
        sendTime = 0.0f;
        int bumpX = 0;
        int bumpY = 0;
        int bumpSpeed = 0;
        if (client.takeBump(bumpX, bumpY, bumpSpeed)) {
            car->bump(bumpX, bumpY, bumpSpeed);
        }
        sendCar(false);
        updateResults();
    }
    followPlayers(dt);

    commentTimer += dt;
    // The timer is shared with requested comments, so a request also delays the next automatic
    // one.
    if (game->settings.automaticInformation && commentTimer > commentIntervalSeconds) {
        comment(true);
        commentTimer = 0.0f;
    }
    const bool requested = game->raceInput && game->raceInput->requestInformation();
    // A request counts only if the key was released since the previous one and more than
    // requestIntervalSeconds have passed since the last comment. Holding the key gives at most one
    // comment.
    if (requested && infoKeyReleased) {
        if (commentTimer > requestIntervalSeconds) {
            infoKeyReleased = false;
            comment(false);
            commentTimer = 0.0f;
        }
    } else {
        infoKeyReleased = true;
    }

    // The start signal schedules the Go event 6.8 seconds ahead and plays the countdown at once as
    // urgent speech.
    if (client.takeRaceStart()) {
        client.setState(PlayerRacing);
        pushEvent(Go, 6.8f);
        speak(countdownSound.get(), SpeechKind::Urgent);
    }
}

void LevelMultiplayer::followPlayers(float dt)
{
    RaceClient& client = *game->raceClient;
    const int own = client.playerNumber();
    // Slot i's record drives the NetworkPlayer with the same index.
    for (int i = 0; i < players; ++i) {
        const PlayerRecord record = client.player(i);
        NetworkPlayer& player = networkPlayers[i];
        // Gone, or back in the menus: either way out of this race.
        if (record.state == PlayerAbsent || record.state == PlayerConnected) {
            if (player.isActive()) {
                raceTracer.trace("LevelMultiplayer : Player %d has left the game!", i);
                player.finalize();
                speak(playerSounds[i].get());
                speak(leftSound.get());
            }
            continue;
        }
        // Our own slot is never mirrored. An idle rival keeps its object but has its engine
        // silenced.
        if (record.playerNumber == own || record.state == PlayerIdle) {
            if (record.state == PlayerIdle && player.isActive() && player.engineOn()) {
                player.silence();
            }
            continue;
        }
        // A rival seen for the first time is built with its car type before its state is copied,
        // and it is announced after that.
        const bool joining = !player.isActive();
        if (joining) {
            player.initialize(game, i, record.carType, track->lapLength);
        }
        player.speed = record.speed;
        player.x = record.x;
        player.y = record.y;
        player.setEngine(record.engineOn != 0);
        player.brakeOn = record.brakeOn != 0;
        player.hornOn = record.hornOn != 0;
        if (joining) {
            raceTracer.trace("LevelMultiplayer : player %d has joined the game!", i + 1);
            speak(playerSounds[i].get());
            speak(joinedSound.get());
        }
        if (client.playerStarted(i)) {
            player.playStart();
        }
        if (client.playerCrashed(i)) {
            player.playCrash();
        }
        player.update(dt, car->x, car->distance);
    }
}

void LevelMultiplayer::sendCar(bool guaranteed)
{
    game->raceClient->sendCarUpdate(car->vehicleIndex, car->x, car->distance, car->speed, playing(car->engineSound),
                                    playing(car->brakeSound), playing(car->hornSound), guaranteed);
}

float LevelMultiplayer::lengthOf(const std::unique_ptr<Sound>& sound) const
{
    return sound ? sound->length() : 0.0f;
}

void LevelMultiplayer::updateResults()
{
    RaceClient& client = *game->raceClient;
    // Results are taken once: resetResults after scheduling keeps the next poll from scheduling
    // them again.
    const RaceResults results = client.results();
    if (!results.received) {
        return;
    }
    raceTracer.trace("LevelMultiplayer::updateResults : race is finished, reading results...");
    // At most players places are read, and player numbers outside the slots are skipped.
    const unsigned count = results.count < static_cast<unsigned>(players) ? results.count : players;
    // Announcements are chained from 4 seconds, each starting when the previous one ends. Example:
    // a 0.8 s name and a 1.2 s place line put the second place's name at 6.0 s. The race ends 1
    // second after the last line.
    float t = 4.0f;
    for (unsigned place = 0; place < count; ++place) {
        const int number = results.players[place];
        if (number < 0 || number >= players) {
            continue;
        }
        raceTracer.trace("LevelMultiplayer::updateResults : place %u, player %d", place + 1, number + 1);
        pushEvent(Speak, t, playerSounds[number].get());
        t += lengthOf(playerSounds[number]);
        // The last finisher of the list hears the words for the last place.
        const std::unique_ptr<Sound>& finished =
            place + 1 == count ? finishedSounds[players - 1] : finishedSounds[place];
        pushEvent(Speak, t, finished.get());
        t += lengthOf(finished);
    }
    client.resetResults();
    pushEvent(EndRace, t + 1.0f);
}

void LevelMultiplayer::handleFinish()
{
    raceTracer.trace("LevelMultiplayer::handleFinish");
    car->quiet();
    RaceClient* client = game->raceClient.get();
    if (client == nullptr || !client->hasPlayerNumber()) {
        return;
    }
    client->setState(PlayerIdle);
    // The final state is sent guaranteed before the finish is reported.
    sendCar(true);
    client->playerFinished();
}

void LevelMultiplayer::comment(bool automatic)
{
    // Silent before the start and after the last lap.
    if (!raceStarted || lapsDone > numberOfLaps) {
        return;
    }
    // Inactive slots stay empty, so standings weigh only rivals in this race, by their y.
    std::vector<std::optional<int64_t>> rivals(players);
    for (int i = 0; i < players; ++i) {
        if (networkPlayers[i].isActive()) {
            rivals[i] = networkPlayers[i].y;
        }
    }
    const Standings standing = standings(rivals);
    switch (remarkFor(standing, automatic)) {
    case Remark::PlaceChanged:
    case Remark::Place:
        if (standing.place == standing.racers) {
            raceTracer.trace("LevelMultiplayer : 'you're in last position'");
        } else {
            raceTracer.trace("LevelMultiplayer : 'you're in %d position'", standing.place);
        }
        sayPosition(standing.place, standing.racers);
        break;
    case Remark::Ahead: speak(networkPlayers[standing.ahead].sayInFront(), SpeechKind::Comment); break;
    case Remark::Behind: speak(networkPlayers[standing.behind].sayOnTail(), SpeechKind::Comment); break;
    case Remark::Nothing: break;
    }
}

// Called by the car as its listener, which initialize sets; the start is passed on through the
// race client.
void LevelMultiplayer::onStart()
{
    raceTracer.trace("LevelMultiplayer::onStart");
    if (game->raceClient) {
        game->raceClient->playerStarted();
    }
}

// Called by the car as its listener; the crash is passed on through the race client.
void LevelMultiplayer::onCrash()
{
    raceTracer.trace("LevelMultiplayer::onCrash");
    if (game->raceClient) {
        game->raceClient->playerCrashed();
    }
}

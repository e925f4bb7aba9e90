#include "net/LevelMultiplayer.h"

#include <cstdio>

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

// Racers further than this along the track are not worth a comment.
constexpr int64_t commentRange = 50000;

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
    commentTime = 0.0f;
    lastAnnouncedPosition = 1;
    char fileName[40];
    const int number = client != nullptr ? client->playerNumber() : -1;
    if (number >= 0 && number < players) {
        std::snprintf(fileName, sizeof fileName, "youare%d.ogg", number + 1);
        youAreSound.reset(game.loadLanguageSound(fileName, false));
        raceTracer.trace("LevelMultiplayer : saying my name");
        speak(youAreSound.get());
    }
    for (int k = 1; k <= players; ++k) {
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
    const int number = client != nullptr ? client->playerNumber() : 0;
    if (number >= 0 && number < players) {
        car->x = gridX(number);
        car->distance = gridDistance(number);
    }
    car->listener = this;
    lastAnnouncedPosition = 1;
    isHost = host;
    if (isHost) {
        waitingSound.reset(game->loadLanguageSound("waitingforplayers.ogg", false));
        raceTracer.trace("LevelMultiplayer : waiting for players");
        speak(waitingSound.get());
        speak(pressEnterSound.get());
    }
    raceTracer.trace("LevelMultiplayer::initialize : sending first time data, cartype = %d", car->vehicleIndex);
    if (client != nullptr) {
        client->sendCarUpdate(car->vehicleIndex, car->x, car->distance, 0, false, false, false, true);
        client->setState(PlayerOnGrid);
    }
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
    finalizeLevel();
}

void LevelMultiplayer::run(float dt)
{
    if (isHost) {
        runHost();
    }
    RaceClient* client = game->raceClient.get();
    if (client != nullptr && client->sessionLost()) {
        raceTracer.trace("Multiplayer::run : Server lost!");
        std::unique_ptr<Sound> lost(game->loadLanguageSound("serverlost.ogg", false));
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
    if (!raceStarted && raceTime > 5.0f && game->inputState.buttons[0] != 0 && !startSent) {
        server->startRace();
        startSent = true;
    }
}

void LevelMultiplayer::runNetwork(float dt)
{
    RaceClient& client = *game->raceClient;
    if (car->state == Idle) {
        car->start();
    }
    sendTime += dt;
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

    if (client.takeRaceStart()) {
        client.setState(PlayerRacing);
        pushEvent(Go, 6.8f);
        if (countdownSound) {
            countdownSound->Play(0, false);
        }
    }
}

void LevelMultiplayer::followPlayers(float dt)
{
    RaceClient& client = *game->raceClient;
    const int own = client.playerNumber();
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
        if (record.playerNumber == own || record.state == PlayerIdle) {
            if (record.state == PlayerIdle && player.isActive() && player.engineOn()) {
                player.silence();
            }
            continue;
        }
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
    const RaceResults results = client.results();
    if (!results.received) {
        return;
    }
    raceTracer.trace("LevelMultiplayer::updateResults : race is finished, reading results...");
    const unsigned count = results.count < static_cast<unsigned>(players) ? results.count : players;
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
    sendCar(true);
    client->playerFinished();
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
    for (int i = 0; i < players; ++i) {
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
        sayPosition(position, racers);
        return;
    }
    if (ahead >= 0 && (behind < 0 || gapAhead < gapBehind)) {
        networkPlayers[ahead].sayInFront();
        return;
    }
    if (behind >= 0) {
        networkPlayers[behind].sayOnTail();
        return;
    }
    if (!automatic) {
        sayPosition(position, racers);
    }
}

void LevelMultiplayer::sayPosition(int position, int racers)
{
    if (position == racers) {
        raceTracer.trace("LevelMultiplayer : 'you're in last position'");
        speak(positionSounds[players - 1].get());
    } else {
        raceTracer.trace("LevelMultiplayer : 'you're in %d position'", position);
        speak(positionSounds[position - 1].get());
    }
    lastAnnouncedPosition = position;
}

void LevelMultiplayer::onStart()
{
    raceTracer.trace("LevelMultiplayer::onStart");
    if (game->raceClient) {
        game->raceClient->playerStarted();
    }
}

void LevelMultiplayer::onCrash()
{
    raceTracer.trace("LevelMultiplayer::onCrash");
    if (game->raceClient) {
        game->raceClient->playerCrashed();
    }
}

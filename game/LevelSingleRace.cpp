/*
 * Runs a race of the player against computer players who share one starting grid. initialize
 * places the player and the opponents and loads the spoken words, and finalize releases them;
 * initialize must come before the first run. Each run is one frame, in a fixed order: events,
 * place, movement, road, laps, finishes, contacts and comments. The opponents array, finishCount
 * and commentTimer are shared by these steps. Every finish, the player's or an opponent's, takes
 * the next finished word and checks whether the race can end.
 */
#include "game/LevelSingleRace.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "audio/Sound.h"
#include "base/RandomNumber.h"
#include "base/Tracer.h"
#include "game/Game.h"
#include "input/KeyCodes.h"
#include "input/RaceInput.h"
#include "race/Car.h"
#include "race/ComputerPlayer.h"
#include "race/Track.h"

namespace {

// Cars closer than this sideways and along the track touch.
constexpr int contactWidth = 1000;
constexpr int contactLength = 500;

// Picks other than 1, 2 and 3 all give "car1".
const char* opponentVehicle(int pick)
{
    switch (pick) {
    case 1: return "car2";
    case 2: return "car3";
    case 3: return "car4";
    default: return "car1";
    }
}

} // namespace

LevelSingleRace::LevelSingleRace(Game& game, unsigned laps, const char* trackName, const char* vehicleName,
                                 bool automaticTransmission)
    : Level(game, trackName, vehicleName, automaticTransmission, laps)
{
    raceTracer.trace("(+) LevelSingleRace");
}

LevelSingleRace::~LevelSingleRace()
{
    raceTracer.trace("(-) LevelSingleRace");
}

void LevelSingleRace::initialize(int slot)
{
    raceTracer.trace("LevelSingleRace::initialize");
    initializeLevel();
    playerNumber = slot;
    // The starting place follows the grid: slot 0 stands furthest forward, so it starts first.
    position = slot + 1;
    lastSaidPosition = slot + 1;
    commentTimer = 0.0f;
    requestLatch = false;
    finishCount = 0;

    char fileName[32];
    std::snprintf(fileName, sizeof fileName, "youare%d.ogg", slot + 1);
    youAreSound.reset(game->loadLanguageSound(fileName, false));
    speak(youAreSound.get(), SpeechKind::Announcement);

    // Example: slot 1 starts at x 3000 and distance 12000, and slot 2 starts at x -3000 and
    // distance 10000.
    car->x = gridX(slot);
    car->distance = gridDistance(slot);

    const int difficulty = game->settings.difficulty;
    // Difficulty 0 gives 2 opponents, 1 gives 4 and any other value gives 7. The racers then fill
    // slots 0 to opponentCount.
    opponentCount = difficulty == 0 ? 2 : difficulty == 1 ? 4 : 7;
    for (int i = 0; i < opponentCount; ++i) {
        // The player's slot is skipped: with the player in slot 1, opponents 0, 1 and 2 take slots
        // 0, 2 and 3.
        const int opponentSlot = i < playerNumber ? i : i + 1;
        opponents[i] =
            std::make_unique<ComputerPlayer>(*game, opponentVehicle(randomNumber(5)), track.get(), opponentSlot);
        opponents[i]->initialize(gridX(opponentSlot), gridDistance(opponentSlot), track->lapLength);
    }

    // The last place always uses the words numbered 8, whatever the field.
    loadPositionWords();
    const int racers = opponentCount + 1;
    for (int k = 1; k <= racers; ++k) {
        // Index k-1 of finishedSounds holds the word for the k-th finisher. With three racers the
        // files are finished1, finished2 and finished8.
        const int placeFile = k == racers ? 8 : k;
        std::snprintf(fileName, sizeof fileName, "player%d.ogg", k);
        playerSounds[k - 1].reset(game->loadLanguageSound(fileName, false));
        std::snprintf(fileName, sizeof fileName, "finished%d.ogg", placeFile);
        finishedSounds[k - 1].reset(game->loadLanguageSound(fileName, false));
    }
}

void LevelSingleRace::finalize()
{
    raceTracer.trace("LevelSingleRace::finalize");
    for (auto& opponent : opponents) {
        if (opponent) {
            opponent->finalize();
            opponent.reset();
        }
    }
    // The voice keeps pointers to the sound it is saying and to those waiting, so it is stopped
    // before those sounds are released.
    speech.stopAll();
    // All eight entries are reset, whether loaded or not; resetting an empty pointer does nothing.
    for (int k = 0; k < 8; ++k) {
        positionSounds[k].reset();
        playerSounds[k].reset();
        finishedSounds[k].reset();
    }
    youAreSound.reset();
    finalizeLevel();
}

// True only once every opponent is marked finished and the player's lap count has passed the
// race's laps. Each finish calls this, so whoever finishes last schedules the end.
bool LevelSingleRace::everybodyFinished() const
{
    for (int i = 0; i < opponentCount; ++i) {
        if (!opponents[i]->finished) {
            return false;
        }
    }
    return lapsDone > numberOfLaps;
}

void LevelSingleRace::run(float dt)
{
    if (leaveIfUnraceable("LevelSingleRace")) {
        return;
    }
    // raceTime grows by dt at the end of every frame, so this block runs only in the first frame.
    // The countdown is said at 1.5 s, the car starts at 3 s and the go signal falls at 8.3 s.
    if (raceTime == 0.0f) {
        for (int i = 0; i < opponentCount; ++i) {
            opponents[i]->pendingStart();
        }
        pushEvent(StartCar, 3.0f);
        pushEvent(Go, 8.3f);
        pushEvent(SpeakNow, 1.5f, countdownSound.get());
    }
    if (game->inputState.keys[DIK_ESCAPE]) {
        game->setMode(ModeMenu);
        return;
    }
    // True when the EndRace event fell due; the engine is then silenced and the game returns to
    // the menu.
    if (fireDueEvents()) {
        car->quiet();
        game->setMode(ModeMenu);
        return;
    }

    // The place comes from the distances before this frame's moves: one plus each opponent
    // strictly further along. A rival level with the player does not push the player back.
    position = 1;
    for (int i = 0; i < opponentCount; ++i) {
        if (opponents[i]->distance > car->distance) {
            ++position;
        }
    }

    car->run(dt);
    // Opponents move after the player's car and are given its new position.
    runOpponents(dt);

    track->run(dt);
    const RoadInfo road = track->roadAt(static_cast<uint32_t>(car->distance));
    car->evaluate(road);
    RoadInfo announcement;
    if (track->nextAnnouncement(static_cast<uint32_t>(car->distance), car->speed, announcement)) {
        announce(announcement);
    }

    const unsigned lapsBefore = lapsDone;
    const bool finished = countLaps();
    if (lapsDone > lapsBefore && lapsDone > 1 && lapsDone <= numberOfLaps) {
        raceTracer.trace("LevelSingleRace : next lap, %d laps to go", static_cast<int>(numberOfLaps - lapsDone + 1));
    }
    if (finished) {
        raceTracer.trace("LevelSingleRace : finish reached");
        finishPlayer();
        raceTracer.trace("LevelSingleRace : player %d finished %d!", playerNumber + 1, finishCount + 1);
        // The racer's word is said, then the word for the next finishing place. Both go out as
        // announcements, which the voice never skips as repeats.
        speak(playerSounds[playerNumber].get(), SpeechKind::Announcement);
        speak(finishedSounds[finishCount].get(), SpeechKind::Announcement);
        ++finishCount;
        if (everybodyFinished()) {
            raceTracer.trace("LevelSingleRace : pushing the finish event");
            // The end falls four seconds after all speech said and queued so far. At raceTime 120
            // with speechEnd 123.5, the delay is 7.5 s.
            pushEvent(EndRace, speechEnd + 4.0f - raceTime);
        }
    }

    collide();
    runComments(dt);
    raceTime += dt;
}

void LevelSingleRace::runOpponents(float dt)
{
    for (int i = 0; i < opponentCount; ++i) {
        ComputerPlayer& opponent = *opponents[i];
        opponent.run(dt, car->x, car->distance);
        // A finished opponent is not counted twice. A track with no length is skipped, because the
        // lap test below divides by it.
        if (opponent.finished || track->lapLength <= 0) {
            continue;
        }
        // An opponent finishes once its distance covers more laps than the race has. With a lap of
        // 100000 and 3 laps, a distance of 300000 gives 3 + 1 > 3.
        if (opponent.distance / track->lapLength + 1 > static_cast<int64_t>(numberOfLaps)) {
            raceTracer.trace("LevelSingleRace : computerplayer %d finished %d!", opponent.number, finishCount + 1);
            opponent.finished = true;
            speak(playerSounds[opponent.number].get(), SpeechKind::Announcement);
            speak(finishedSounds[finishCount].get(), SpeechKind::Announcement);
            ++finishCount;
            if (everybodyFinished()) {
                raceTracer.trace("LevelSingleRace : pushing finish event");
                pushEvent(EndRace, speechEnd + 4.0f - raceTime);
            }
        }
    }
}

void LevelSingleRace::collide()
{
    // Contacts are only checked while the player's car is running, and finished opponents are left
    // out.
    if (car->state != Running) {
        return;
    }
    for (int i = 0; i < opponentCount; ++i) {
        ComputerPlayer& opponent = *opponents[i];
        if (opponent.finished) {
            continue;
        }
        // The offsets point from the opponent to the car, and the opponent gets them mirrored.
        // Example: car x 500 and opponent x 1200, with the car 300 behind, give dx -700 and dy
        // -300. Both lie inside 1000 and 500, so both cars are bumped.
        const int dx = car->x - opponent.x;
        const int dy = car->distance - opponent.distance;
        const int dv = car->speed - opponent.speed;
        if (std::abs(dx) < contactWidth && std::abs(dy) < contactLength) {
            car->bump(dx, dy, dv);
            opponent.bump(-dx, -dy, -dv);
        }
    }
}

void LevelSingleRace::runComments(float dt)
{
    commentTimer += dt;
    // Automatic comments come every commentIntervalSeconds after the start signal, until the
    // player's last lap is done. commentTimer is shared with requests, so answering a request also
    // delays the next automatic comment.
    if (game->settings.automaticInformation && raceStarted && commentTimer > commentIntervalSeconds &&
        lapsDone <= numberOfLaps) {
        comment(true);
        commentTimer = 0.0f;
    }
    const bool requested = game->raceInput && game->raceInput->requestInformation();
    // A request is answered only after requestIntervalSeconds since the last comment of either
    // kind. The latch is cleared by an answer and set again only in a later frame, so a held key
    // gets at most one answer per interval.
    if (requested && requestLatch) {
        if (commentTimer > requestIntervalSeconds) {
            requestLatch = false;
            comment(false);
            commentTimer = 0.0f;
        }
    } else {
        requestLatch = true;
    }
}

void LevelSingleRace::comment(bool automatic)
{
    // Nothing is said once the player has finished, whichever path calls this.
    if (lapsDone > numberOfLaps) {
        return;
    }
    raceTracer.trace("LevelSingleRace::comment : starting comment, automatic = %d", automatic ? 1 : 0);
    // Every opponent, finished or not, is listed in the order of opponents. The ahead and behind
    // indexes of the standings can then index opponents directly.
    std::vector<std::optional<int64_t>> rivals;
    for (int i = 0; i < opponentCount; ++i) {
        rivals.emplace_back(opponents[i]->distance);
    }
    const Standings standing = standings(rivals);
    // An opponent is named by its number, as its own words say it.
    const Remark remark = remarkFor(standing, automatic);
    switch (remark) {
    case Remark::PlaceChanged:
    case Remark::Place:
        tracePosition(standing.place, remark == Remark::PlaceChanged);
        sayPosition(standing.place, standing.racers);
        break;
    case Remark::Ahead: {
        const ComputerPlayer& rival = *opponents[standing.ahead];
        raceTracer.trace("Comment : player %d is in front of you", rival.number + 1);
        // As a comment, this is dropped if it waits too long, or if the same sound is already
        // being said or waiting.
        speak(rival.frontSound.get(), SpeechKind::Comment);
        break;
    }
    case Remark::Behind: {
        const ComputerPlayer& rival = *opponents[standing.behind];
        raceTracer.trace("Comment : player %d is on your tail", rival.number + 1);
        speak(rival.tailSound.get(), SpeechKind::Comment);
        break;
    }
    case Remark::Nothing: break;
    }
}

void LevelSingleRace::tracePosition(int place, bool changed) const
{
    // Last place is the size of the field, opponentCount + 1. A requested place is traced with
    // "!", an automatic change without it.
    if (place == opponentCount + 1) {
        raceTracer.trace(changed ? "Comment : you're in last position" : "Comment : you're in last position!");
    } else if (changed) {
        raceTracer.trace("Comment :  you're in position %d", place);
    } else {
        raceTracer.trace("Comment : you're in position %d!", place);
    }
}

/*
 * Shared machinery of a race level. The constructor builds the track and the car on it and loads
 * the spoken prompts through the game's language fallback; initializeLevel and finalizeLevel then
 * set up and take down both. During a race, fireDueEvents runs the speech queue and handles the
 * timed events pushEvent queued against raceTime. countLaps turns the car's distance into laps and
 * "laps to go" words, while announce, standings, remarkFor and sayPosition choose what the
 * co-pilot and commentator say. Every phrase goes through speak, which keeps speechEnd current;
 * sayTime speaks a finishing time word by word, blocking through the game's wait.
 */
#include "game/Level.h"

#include <cstdio>
#include <cstring>

#include "audio/Sound.h"
#include "base/Tracer.h"
#include "game/Game.h"
#include "race/Car.h"
#include "race/Track.h"

namespace {

// announce indexes this by info.type - EasyLeft, so the entries must follow the road types from
// EasyLeft to HairpinRight.
constexpr const char* curveFiles[8] = {
    "easyleft.ogg",  "left.ogg",  "hardleft.ogg",  "hairpinleft.ogg",
    "easyright.ogg", "right.ogg", "hardright.ogg", "hairpinright.ogg",
};
// Indexed by the surface value itself, which announce first checks lies from Asphalt to Water.
constexpr const char* surfaceFiles[3] = {"asphalt.ogg", "gravel.ogg", "water.ogg"};

// Adventure roads are narrower than the 30000 units of a race track.
constexpr int32_t adventureHalfWidth = 8000;

} // namespace

Level::Level(Game& game, const char* trackName, const char* vehicleName, bool automaticTransmission, unsigned laps)
    : game(&game), soundManager(game.soundManager.get()), manualTransmission(!automaticTransmission), numberOfLaps(laps)
{
    raceTracer.trace("(+) Level");
    // The Track is given trackKey's text, and leaveIfUnraceable reports the same name.
    trackKey = trackName != nullptr ? trackName : "quickstart";
    track = std::make_unique<Track>(trackKey.c_str(), game);
    car = std::make_unique<Car>(game, vehicleName != nullptr ? vehicleName : "car1", track.get());
    // Any track name containing "adv" makes an adventure, with a narrower road and one lap
    // whatever laps was passed in.
    if (trackName != nullptr && std::strstr(trackName, "adv") != nullptr) {
        track->halfWidth = adventureHalfWidth;
        numberOfLaps = 1;
        adventure = true;
    }
    countdownSound.reset(game.loadLanguageSound("start321.ogg", false));
    finishSound.reset(game.loadLanguageSound("finish.ogg", false));
    for (int i = 0; i < 8; ++i) {
        curveSounds[i].reset(game.loadLanguageSound(curveFiles[i], false));
    }
    for (int i = 0; i < 3; ++i) {
        surfaceSounds[i].reset(game.loadLanguageSound(surfaceFiles[i], false));
    }
    // laps2go1.ogg lands at index 0, the word countLaps says on entering the final lap; with 3
    // laps, lap 2 says laps2go2 and lap 3 says laps2go1.
    for (int i = 0; i < lapsToGoWords; ++i) {
        char fileName[32];
        std::snprintf(fileName, sizeof fileName, "laps2go%d.ogg", i + 1);
        lapsToGo[i].reset(game.loadLanguageSound(fileName, false));
    }
}

Level::~Level()
{
    raceTracer.trace("(-) Level");
    speech.stopAll();
    // The car drives on the track, so it goes first.
    car.reset();
    track.reset();
    events.clear();
}

void Level::initializeLevel()
{
    raceTracer.trace("Level::initializeLevel");
    car->initialize(0, 0);
    // Only a track whose initialize returns 0 is raceable; leaveIfUnraceable goes back to the menu
    // otherwise.
    raceable = track->initialize() == 0;
    raceTime = 0.0f;
    raceStarted = false;
    lastAnnounced.surface = Asphalt;
    lapsDone = 0;
    commentTimer = 0.0f;
    car->manualTransmission = manualTransmission;
}

void Level::finalizeLevel()
{
    raceTracer.trace("Level::finalizeLevel");
    car->finalize();
    track->finalize();
}

void Level::pushEvent(int type, float delay, Sound* sound)
{
    events.push(raceTime + delay, type, sound);
}

void Level::speak(Sound* sound, SpeechKind kind)
{
    speech.say(sound, kind, raceTime);
    // speechEnd is the race time at which the queue falls silent, refreshed after every phrase.
    speechEnd = speech.silenceAt(raceTime);
}

void Level::loadPositionWords()
{
    for (int k = 1; k <= positionWords; ++k) {
        char fileName[32];
        std::snprintf(fileName, sizeof fileName, "youarepos%d.ogg", k);
        positionSounds[k - 1].reset(game->loadLanguageSound(fileName, false));
    }
}

// Only rivals with a known distance count. Gaps start at commentRange, so a rival farther away
// still raises the place count but is never named ahead or behind. A rival at exactly the car's
// distance is neither. Example: car at 1000, rivals at 1500, 800 and unknown give racers 2, one
// more place, ahead 0 at 500 and behind 1 at 200 (if commentRange exceeds both).
Level::Standings Level::standings(const std::vector<std::optional<int64_t>>& rivals) const
{
    Standings result;
    result.gapAhead = commentRange;
    result.gapBehind = commentRange;
    for (size_t i = 0; i < rivals.size(); ++i) {
        if (!rivals[i]) {
            continue;
        }
        ++result.racers;
        const int64_t gap = *rivals[i] - car->distance;
        if (gap > 0) {
            ++result.place;
            if (gap < result.gapAhead) {
                result.gapAhead = gap;
                result.ahead = int(i);
            }
        } else if (gap < 0 && -gap < result.gapBehind) {
            result.gapBehind = -gap;
            result.behind = int(i);
        }
    }
    return result;
}

// A changed place wins when automatic information is on; otherwise the nearer of the rivals ahead
// and behind, an equal gap going to the one behind.
Level::Remark Level::remarkFor(const Standings& standing, bool automatic) const
{
    if (game->settings.automaticInformation && standing.place != lastSaidPosition) {
        return Remark::PlaceChanged;
    }
    if (standing.ahead >= 0 && (standing.behind < 0 || standing.gapAhead < standing.gapBehind)) {
        return Remark::Ahead;
    }
    if (standing.behind >= 0) {
        return Remark::Behind;
    }
    return automatic ? Remark::Nothing : Remark::Place;
}

void Level::sayPosition(int place, int racers)
{
    // Any place at or beyond the number of racers uses the last position word. A place of 0 gives
    // word -1, so nothing is said, yet lastSaidPosition is still updated.
    const int word = place >= racers ? positionWords - 1 : place - 1;
    if (word >= 0 && word < positionWords) {
        speak(positionSounds[word].get(), SpeechKind::Comment);
    }
    lastSaidPosition = place;
}

void Level::announce(const RoadInfo& info)
{
    const int copilot = game->settings.copilot;
    // Copilot 1 speaks curves at once; 2 or more also queues a surface change as a comment one
    // second later, only when that surface's sound loaded.
    if (copilot > 0 && info.type >= EasyLeft && info.type <= HairpinRight) {
        speak(curveSounds[info.type - EasyLeft].get(), SpeechKind::Urgent);
    }
    if (copilot > 1 && info.surface != lastAnnounced.surface && info.surface >= Asphalt && info.surface <= Water &&
        surfaceSounds[info.surface]) {
        pushEvent(SpeakLater, 1.0f, surfaceSounds[info.surface].get());
    }
    lastAnnounced = info;
}

bool Level::fireDueEvents()
{
    speech.run(raceTime);
    TimedEvent event;
    // EndRace returns true at once, before any further event still due is taken.
    while (events.takeDue(raceTime, event)) {
        switch (event.type) {
        case StartCar: car->start(); break;
        case Go:
            finalTime = 0;
            // Restarts the race timer that finishPlayer reads for finalTime.
            raceTimer.elapsedMilliseconds();
            lapsDone = 0;
            raceStarted = true;
            // Comments count from the start word, so none is said over it.
            commentTimer = 0.0f;
            break;
        case EndRace: return true;
        case Speak: speak(event.sound, SpeechKind::Announcement); break;
        case SpeakNow: speak(event.sound, SpeechKind::Urgent); break;
        case SpeakLater: speak(event.sound, SpeechKind::Comment); break;
        default: break;
        }
    }
    return false;
}

bool Level::countLaps()
{
    if (track->lapLength <= 0) {
        return false;
    }
    // Signed: a car pushed back behind the start line is still on its first lap.
    const int64_t lapNumber = static_cast<int64_t>(car->distance) / track->lapLength + 1;
    const unsigned lap = lapNumber < 1 ? 1u : static_cast<unsigned>(lapNumber);
    if (lap <= lapsDone) {
        return false;
    }
    // True only on the first lap number beyond numberOfLaps, so the finish is reported once: with
    // 3 laps, lap 4 returns true and lap 5 returns false.
    const bool wasRacing = lapsDone <= numberOfLaps;
    lapsDone = lap;
    if (lap > numberOfLaps) {
        return wasRacing;
    }
    if (lap > 1) {
        const unsigned index = numberOfLaps - lap; // laps still to drive, counting this one, minus 1
        if (index < static_cast<unsigned>(lapsToGoWords)) {
            speak(lapsToGo[index].get(), SpeechKind::Urgent);
        }
    }
    return false;
}

void Level::finishPlayer()
{
    speak(finishSound.get(), SpeechKind::Urgent);
    car->manualTransmission = false;
    car->stop();
    finalTime = static_cast<int>(raceTimer.elapsedMilliseconds());
}

bool Level::leaveIfUnraceable(const char* levelName)
{
    if (raceable) {
        return false;
    }
    raceTracer.trace("(!) %s : the track %s cannot be raced", levelName, trackKey.c_str());
    game->setMode(ModeMenu);
    return true;
}

std::vector<std::string> Level::timePhrase(int milliseconds)
{
    // Example: 83456 ms gives 1.ogg, minute.ogg, 23.ogg, point.ogg, 4.ogg, seconds.ogg.
    const int minutes = milliseconds / 60000;
    const int seconds = (milliseconds % 60000) / 1000;
    const int tenths = ((milliseconds % 60000) / 100) % 10;
    auto number = [](int value) { return std::to_string(value) + ".ogg"; };
    return {number(minutes), minutes == 1 ? "minute.ogg" : "minutes.ogg", number(seconds), "point.ogg", number(tenths),
            "seconds.ogg"};
}

void Level::sayTime(int milliseconds)
{
    raceTracer.trace("Level::sayTime : racetime = %d", finalTime);
    // A second's pause comes first; all words are then loaded before any plays, so no loading
    // falls between them.
    game->wait(1000);
    std::vector<std::unique_ptr<Sound>> words;
    for (const std::string& file : timePhrase(milliseconds)) {
        words.emplace_back(game->loadLanguageSound(file.c_str(), false));
    }
    for (const auto& word : words) {
        game->playAndWait(word.get());
    }
}

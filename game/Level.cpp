#include "game/Level.h"

#include <cstdio>
#include <cstring>

#include "audio/Sound.h"
#include "base/Tracer.h"
#include "game/Game.h"
#include "race/Car.h"
#include "race/Track.h"

namespace {

constexpr const char* curveFiles[8] = {
    "easyleft.ogg",  "left.ogg",  "hardleft.ogg",  "hairpinleft.ogg",
    "easyright.ogg", "right.ogg", "hardright.ogg", "hairpinright.ogg",
};
constexpr const char* surfaceFiles[3] = {"asphalt.ogg", "gravel.ogg", "water.ogg"};

// Adventure roads are narrower than the 30000 units of a race track.
constexpr int32_t adventureHalfWidth = 8000;

} // namespace

Level::Level(Game& game, const char* trackName, const char* vehicleName, bool automaticTransmission, unsigned laps)
    : game(&game), soundManager(game.soundManager.get()), manualTransmission(!automaticTransmission), numberOfLaps(laps)
{
    raceTracer.trace("(+) Level");
    trackKey = trackName != nullptr ? trackName : "quickstart";
    track = std::make_unique<Track>(trackKey.c_str(), game);
    car = std::make_unique<Car>(game, vehicleName != nullptr ? vehicleName : "car1", track.get());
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
    for (int i = 0; i < lapsToGoWords; ++i) {
        char fileName[32];
        std::snprintf(fileName, sizeof fileName, "laps2go%d.ogg", i + 1);
        lapsToGo[i].reset(game.loadLanguageSound(fileName, false));
    }
}

Level::~Level()
{
    raceTracer.trace("(-) Level");
    // The car drives on the track, so it goes first.
    car.reset();
    track.reset();
    events.clear();
}

void Level::initializeLevel()
{
    raceTracer.trace("Level::initializeLevel");
    car->initialize(0, 0);
    raceable = track->initialize() == 0;
    raceTime = 0.0f;
    raceStarted = false;
    lastAnnounced.surface = Asphalt;
    lapsDone = 0;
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

void Level::speak(Sound* sound)
{
    if (sound == nullptr) {
        return; // a missing speech file has no length to queue behind
    }
    if (speechEnd > raceTime) {
        pushEvent(Speak, speechEnd - raceTime, sound);
        speechEnd += sound->length();
    } else {
        sound->Play(0, false);
        speechEnd = raceTime + sound->length();
    }
}

void Level::announce(const RoadInfo& info)
{
    const int copilot = game->settings.copilot;
    if (copilot > 0 && info.type >= EasyLeft && info.type <= HairpinRight) {
        if (Sound* word = curveSounds[info.type - EasyLeft].get()) {
            word->Play(0, false);
        }
    }
    if (copilot > 1 && info.surface != lastAnnounced.surface && info.surface >= Asphalt && info.surface <= Water &&
        surfaceSounds[info.surface]) {
        pushEvent(Speak, 1.0f, surfaceSounds[info.surface].get());
    }
    lastAnnounced = info;
}

bool Level::fireDueEvents()
{
    TimedEvent event;
    while (events.takeDue(raceTime, event)) {
        switch (event.type) {
        case StartCar: car->start(); break;
        case Go:
            finalTime = 0;
            raceTimer.elapsedMilliseconds();
            lapsDone = 0;
            raceStarted = true;
            break;
        case EndRace: return true;
        case Speak:
            if (event.sound != nullptr) {
                event.sound->Play(0, false);
            }
            break;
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
    const bool wasRacing = lapsDone <= numberOfLaps;
    lapsDone = lap;
    if (lap > numberOfLaps) {
        return wasRacing;
    }
    if (lap > 1) {
        const unsigned index = numberOfLaps - lap; // laps still to drive, counting this one, minus 1
        if (index < static_cast<unsigned>(lapsToGoWords) && lapsToGo[index]) {
            lapsToGo[index]->Play(0, false);
        }
    }
    return false;
}

void Level::finishPlayer()
{
    if (finishSound) {
        finishSound->Play(0, false);
    }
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
    game->wait(1000);
    std::vector<std::unique_ptr<Sound>> words;
    for (const std::string& file : timePhrase(milliseconds)) {
        words.emplace_back(game->loadLanguageSound(file.c_str(), false));
    }
    for (const auto& word : words) {
        game->playAndWait(word.get());
    }
}

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Schedule.h"
#include "base/Timer.h"
#include "race/RoadInfo.h"

class Car;
class Game;
class Sound;
class SoundManager;
class Track;

// The common part of every race: the track and the player's car, the spoken
// race words, the race time, the timed events (countdown, start of the car,
// delayed speech, end of race), the speech queue that keeps announcements
// from talking over each other, the co-pilot, the lap count and the spoken
// race time. Each kind of race has its own frame built from these pieces.
class Level {
public:
    enum EventType {
        StartCar = 0,
        Go = 3,
        EndRace = 4,
        Speak = 5,
    };

    static constexpr int lapsToGoWords = 7;

    // trackName, vehicleName: null for the quick start's track and car.
    Level(Game& game, const char* trackName, const char* vehicleName, bool automaticTransmission,
          unsigned numberOfLaps);
    virtual ~Level();

    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    void initializeLevel();
    void finalizeLevel();

    void pushEvent(int type, float delay, Sound* sound = nullptr);
    // Plays speech after whatever is still being said; a missing sound is skipped.
    void speak(Sound* sound);
    // The co-pilot's words for a segment the track announces.
    void announce(const RoadInfo& info);
    // Speaks a time in minutes, seconds and tenths; blocks until it has been said.
    void sayTime(int milliseconds);
    // The prompt files of a spoken time, in the order they are said.
    static std::vector<std::string> timePhrase(int milliseconds);

    // The track's name as the records know it: the whole name passed in.
    const std::string& recordName() const { return trackKey; }

    Game* game;
    SoundManager* soundManager;
    std::unique_ptr<Car> car;
    std::unique_ptr<Track> track;
    bool manualTransmission;
    unsigned numberOfLaps;
    std::unique_ptr<Sound> countdownSound;
    std::unique_ptr<Sound> lapsToGo[lapsToGoWords];
    std::unique_ptr<Sound> finishSound;
    std::unique_ptr<Sound> curveSounds[8];
    std::unique_ptr<Sound> surfaceSounds[3];
    Timer raceTimer;
    float raceTime = 0.0f; // seconds since the level's first frame
    int finalTime = 0;     // milliseconds, set at the finish
    unsigned lapsDone = 0;
    RoadInfo lastAnnounced;
    Schedule events; // on raceTime
    bool raceStarted = false;
    float speechEnd = 0.0f;
    bool adventure = false;
    // False when the track cannot be raced; the level then returns to the menu.
    bool raceable = true;

protected:
    // One frame's due events; the derived level handles EndRace itself and
    // gets true back when one fell due, having been told nothing else.
    bool fireDueEvents();
    // Counts the laps of the player's car and speaks the laps to go; true
    // in the frame the car crosses the line after its last lap.
    bool countLaps();
    // The player's finish shared by every race.
    void finishPlayer();
    // Leaves a race whose track cannot be raced; true when it did.
    bool leaveIfUnraceable(const char* levelName);

private:
    std::string trackKey;
};

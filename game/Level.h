#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Schedule.h"
#include "base/Timer.h"
#include "game/RaceSpeech.h"
#include "race/RoadInfo.h"

class Car;
class Game;
class Sound;
class SoundManager;
class Track;

// The common part of every race: the track and the player's car, the spoken
// race words, the race time, the timed events (countdown, start of the car,
// delayed speech, end of race), the one voice every race word goes through
// (RaceSpeech), the co-pilot, the lap count, the standings behind the
// comments and the spoken race time. Each kind of race has its own frame
// built from these pieces.
class Level {
public:
    enum EventType {
        StartCar = 0,
        Go = 3,
        EndRace = 4,
        Speak = 5,     // an announcement
        SpeakNow = 6,  // a word that cannot wait
        SpeakLater = 7 // a comment, dropped when too late
    };

    // Where the player stands among the rivals along the track: the place
    // (1 = leading), the racers, and the nearest rival ahead and behind
    // within commentRange (their index, -1 for none). A rival level with
    // the player counts as neither.
    struct Standings {
        int place = 1;
        int racers = 1;
        int ahead = -1;
        int behind = -1;
        int64_t gapAhead = 0;
        int64_t gapBehind = 0;
    };
    // What a comment says, by the standings.
    enum class Remark {
        Nothing,
        PlaceChanged, // with automatic information, the place since it was last said
        Ahead,
        Behind,
        Place // on request, with nobody near
    };

    static constexpr int lapsToGoWords = 7;
    static constexpr int positionWords = 8;
    // Rivals further than this along the track are not worth a comment.
    static constexpr int64_t commentRange = 50000;

    // trackName, vehicleName: null for the quick start's track and car.
    Level(Game& game, const char* trackName, const char* vehicleName, bool automaticTransmission,
          unsigned numberOfLaps);
    virtual ~Level();

    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    void initializeLevel();
    void finalizeLevel();

    void pushEvent(int type, float delay, Sound* sound = nullptr);
    // Says a race word through the level's one voice (see RaceSpeech); a
    // missing sound is skipped.
    void speak(Sound* sound, SpeechKind kind = SpeechKind::Announcement);

    // The standings among rivals at these distances (none: not racing).
    Standings standings(const std::vector<std::optional<int64_t>>& rivals) const;
    // What an automatic comment or one on request says now.
    Remark remarkFor(const Standings& standings, bool automatic) const;
    // Says the place as a comment: the last place's word for the last of
    // the racers, else the place's own; remembers it as said.
    void sayPosition(int place, int racers);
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
    RaceSpeech speech;
    float speechEnd = 0.0f; // when what has been said and queued so far ends
    // "youarepos%d.ogg" for 1..8, loaded by the races with rivals; the one
    // numbered 8 is the last place whatever the field.
    std::unique_ptr<Sound> positionSounds[positionWords];
    int lastSaidPosition = 1;
    float commentTimer = 0.0f; // seconds since the last comment, from the start signal on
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
    void loadPositionWords();
    // Leaves a race whose track cannot be raced; true when it did.
    bool leaveIfUnraceable(const char* levelName);

private:
    std::string trackKey;
};

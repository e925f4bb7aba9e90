#pragma once

#include <memory>

#include "game/Level.h"
#include "race/GhostRun.h"

class GhostCar;

// A race alone against the clock, also used for the adventure roads. At the
// end the time is spoken and held against the track's record in
// "highscore.cfg": the record is spoken, or a new one is announced and stored.
// The run's path is recorded; a new record keeps it in the player's "ghosts"
// folder, and the next time trial on the track plays it as a ghost car.
class LevelTimeTrial : public Level {
public:
    LevelTimeTrial(Game& game, unsigned numberOfLaps, const char* trackName, const char* vehicleName,
                   bool automaticTransmission);
    virtual ~LevelTimeTrial();

    void initialize();
    void finalize();
    void run(float dt);

    // The record of this level's track in milliseconds; 0 when it has none.
    int readRecord();
    // Stores a record for this level's track; false (traced) when the file
    // cannot be written.
    bool writeRecord(int milliseconds);
    // Speaks the time and the record; blocks until everything has been said.
    void announceResult();

    static constexpr const char* recordFile = "highscore.cfg";

    // The ghost of the track's record run, when there is one and the player
    // wants it; null otherwise.
    std::unique_ptr<GhostCar> ghost;
    // This run's path, from the start signal to the finish.
    GhostRun recording;

private:
    void loadGhost();
    void saveGhost();
    // Records the car and moves the ghost, at the race time since the start
    // signal; traces both once a second.
    void followRun(bool finishing);

    double ghostClock = 0.0; // seconds since the start signal
    bool recordingDone = false;
    int tracedSecond = 0;
};

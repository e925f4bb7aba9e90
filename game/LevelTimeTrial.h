#pragma once

#include "game/Level.h"

// A race alone against the clock, also used for the adventure roads. At the
// end the time is spoken and held against the track's record in
// "highscore.cfg": the record is spoken, or a new one is announced and stored.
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
};

/*
 * Runs a race alone against the clock, optionally with a ghost of the track's record run. The
 * ghost is loaded only when the setting, the stored record and the ghost file's time all agree.
 * After the start signal, each frame records the car into recording and moves the ghost on the
 * same clock. When the end event falls due, the time is spoken and compared with the record file.
 * A new record is written first, and only then the recording as the track's ghost.
 */
#include "game/LevelTimeTrial.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "audio/Sound.h"
#include "base/ConfigFile.h"
#include "base/GameFolders.h"
#include "base/Tracer.h"
#include "game/Game.h"
#include "input/KeyCodes.h"
#include "race/Car.h"
#include "race/GhostCar.h"
#include "race/Track.h"

LevelTimeTrial::LevelTimeTrial(Game& game, unsigned laps, const char* trackName, const char* vehicleName,
                               bool automaticTransmission)
    : Level(game, trackName, vehicleName, automaticTransmission, laps)
{
    raceTracer.trace("(+) LevelTimeTrial");
}

LevelTimeTrial::~LevelTimeTrial()
{
    raceTracer.trace("(-) LevelTimeTrial");
}

void LevelTimeTrial::initialize()
{
    raceTracer.trace("LevelTimeTrial::initialize");
    initializeLevel();
    loadGhost();
}

void LevelTimeTrial::finalize()
{
    raceTracer.trace("LevelTimeTrial::finalize");
    if (ghost) {
        ghost->stop();
    }
    finalizeLevel();
}

void LevelTimeTrial::run(float dt)
{
    if (leaveIfUnraceable("LevelTimeTrial")) {
        return;
    }
    // This runs in the first frame only. The countdown is said at once as an urgent word, the car
    // starts at 1.5 s and the go signal falls at 6.8 s.
    if (raceTime == 0.0f) {
        pushEvent(StartCar, 1.5f);
        pushEvent(Go, 6.8f);
        speak(countdownSound.get(), SpeechKind::Urgent);
    }
    if (game->inputState.keys[DIK_ESCAPE]) {
        game->setMode(ModeMenu);
        return;
    }
    if (fireDueEvents()) {
        if (ghost) {
            ghost->stop();
        }
        // This blocks until the result has been said, before the game returns to the menu.
        announceResult();
        game->setMode(ModeMenu);
        return;
    }

    car->run(dt);
    track->run(dt);
    const RoadInfo road = track->roadAt(static_cast<uint32_t>(car->distance));
    car->evaluate(road);
    RoadInfo announcement;
    if (track->nextAnnouncement(static_cast<uint32_t>(car->distance), car->speed, announcement)) {
        announce(announcement);
    }
    const bool finishing = countLaps();
    // ghostClock advances only after the start signal, so the recording and the ghost both count
    // from it. followRun also runs in the finish frame, before finishPlayer.
    if (raceStarted) {
        ghostClock += dt;
        followRun(finishing);
    }
    if (finishing) {
        finishPlayer();
        pushEvent(EndRace, 4.0f);
    }
    raceTime += dt;
}

void LevelTimeTrial::followRun(bool finishing)
{
    // Example: a ghostClock of 2.0004 s gives 2000 ms. Second 2 is above a traced second of 1, so
    // both positions are traced this frame.
    const int milliseconds = static_cast<int>(std::lround(ghostClock * 1000.0));
    const bool newSecond = milliseconds / 1000 > tracedSecond;
    if (newSecond) {
        tracedSecond = milliseconds / 1000;
    }
    if (!recordingDone) {
        GhostSample sample;
        sample.milliseconds = milliseconds;
        sample.distance = car->distance;
        sample.x = car->x;
        sample.speed = car->speed;
        sample.gear = car->manualTransmission ? car->gear : 0;
        recording.record(sample);
        // record may not keep every sample. The finish sample is therefore appended when the last
        // kept one has another time, so the run always ends at the finish.
        if (finishing && recording.samples.back().milliseconds != milliseconds) {
            recording.samples.push_back(sample); // the moment of the finish, however close
        }
        // No samples are taken after the finish frame, though the car keeps running until the end
        // event.
        recordingDone = finishing;
        if (newSecond) {
            raceTracer.trace("LevelTimeTrial : at %d ms the car is at distance %d, x %d", milliseconds, car->distance,
                             car->x);
        }
    }
    if (ghost) {
        ghost->run(milliseconds, car->x, car->distance);
        GhostSample where;
        if (newSecond && ghost->where(where)) {
            raceTracer.trace("LevelTimeTrial : at %d ms the ghost is at distance %d, x %d", milliseconds,
                             where.distance, where.x);
        }
    }
}

void LevelTimeTrial::loadGhost()
{
    // There is no ghost without the setting, without a stored record (0), or without a loadable
    // file for the track.
    if (!game->settings.ghostCar) {
        raceTracer.trace("LevelTimeTrial : the ghost car is switched off");
        return;
    }
    const int record = readRecord();
    if (record == 0) {
        return;
    }
    const std::string path = gameFolders.userFile(GhostRun::fileFor(recordName()));
    GhostRun run;
    std::string reason;
    if (!run.load(path, recordName(), reason)) {
        // A reason of "none" is traced as the ordinary absence of a ghost, and any other reason as
        // a problem.
        if (reason == "none") {
            raceTracer.trace("LevelTimeTrial : no ghost for the record of %s", recordName().c_str());
        } else {
            raceTracer.trace("(!) LevelTimeTrial : the ghost %s holds %s, no ghost", path.c_str(), reason.c_str());
        }
        return;
    }
    // A ghost whose time differs from the record, such as one left from an older record, is not
    // raced.
    if (run.finalTime != record) {
        raceTracer.trace("(!) LevelTimeTrial : the ghost %s is a run of %d ms, not the record of %d ms, no ghost",
                         path.c_str(), run.finalTime, record);
        return;
    }
    raceTracer.trace("LevelTimeTrial : racing the ghost of %d ms", record);
    ghost = std::make_unique<GhostCar>(*game, *car, std::move(run));
}

void LevelTimeTrial::saveGhost()
{
    // The stored run carries the track name, time and laps that loadGhost checks.
    if (!recordingDone || recording.samples.empty()) {
        return; // a result without a run behind it has no path to keep
    }
    recording.trackName = recordName();
    recording.finalTime = finalTime;
    recording.laps = static_cast<int32_t>(numberOfLaps);
    const std::string path = gameFolders.userFile(GhostRun::fileFor(recordName()));
    std::string reason;
    if (!recording.save(path, reason)) {
        raceTracer.trace("(!) LevelTimeTrial::saveGhost : %s", reason.c_str());
        return;
    }
    raceTracer.trace("LevelTimeTrial::saveGhost : %s, %d samples", path.c_str(),
                     static_cast<int>(recording.samples.size()));
}

int LevelTimeTrial::readRecord()
{
    ConfigFile file(gameFolders.userFile(recordFile).c_str(), ConfigFile::ReadMode);
    if (!file.isOpen()) {
        return 0;
    }
    // Read as text: a user track's path can be longer than an integer
    // entry's line allows, and its record must still be found.
    char value[ConfigFile::pieceLength + 1];
    // A missing entry reads as "0", and atoi gives 0 for text that is not a number, so both mean
    // no record.
    file.readString(recordName().c_str(), value, ConfigFile::pieceLength, "0");
    return std::atoi(value);
}

bool LevelTimeTrial::writeRecord(int milliseconds)
{
    const std::string path = gameFolders.userFile(recordFile);
    const bool exists = std::filesystem::exists(path);
    // Create mode is added only when the file is missing; an existing file is opened to update it.
    ConfigFile file(path.c_str(), ConfigFile::ReadMode | ConfigFile::WriteMode | (exists ? 0 : ConfigFile::CreateMode));
    if (!file.isOpen()) {
        raceTracer.trace("(!) LevelTimeTrial::writeRecord : cannot write %s", path.c_str());
        return false;
    }
    return file.writeInt(recordName().c_str(), milliseconds);
}

void LevelTimeTrial::announceResult()
{
    car->quiet();
    std::unique_ptr<Sound> yourTime(game->loadLanguageSound("yourtime.ogg", false));
    std::unique_ptr<Sound> trackRecord(game->loadLanguageSound("trackrecord.ogg", false));
    std::unique_ptr<Sound> newRecord(game->loadLanguageSound("newrecord.ogg", false));
    game->playAndWait(yourTime.get());
    sayTime(finalTime);
    const int record = readRecord();
    // A tie does not beat the record: with a record of 65000 ms, a time of 65000 ms speaks the
    // record. With no record stored, any time is a new one.
    if (record != 0 && finalTime >= record) {
        game->playAndWait(trackRecord.get());
        sayTime(record);
    } else {
        // The ghost is saved only after the record was written, so a saved ghost carries the time
        // that loadGhost compares with the record.
        if (writeRecord(finalTime)) {
            saveGhost();
        }
        game->playAndWait(newRecord.get());
    }
}

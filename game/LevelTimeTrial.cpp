#include "game/LevelTimeTrial.h"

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
}

void LevelTimeTrial::finalize()
{
    raceTracer.trace("LevelTimeTrial::finalize");
    finalizeLevel();
}

void LevelTimeTrial::run(float dt)
{
    if (leaveIfUnraceable("LevelTimeTrial")) {
        return;
    }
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
    if (countLaps()) {
        finishPlayer();
        pushEvent(EndRace, 4.0f);
    }
    raceTime += dt;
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
    file.readString(recordName().c_str(), value, ConfigFile::pieceLength, "0");
    return std::atoi(value);
}

bool LevelTimeTrial::writeRecord(int milliseconds)
{
    const std::string path = gameFolders.userFile(recordFile);
    const bool exists = std::filesystem::exists(path);
    ConfigFile file(path.c_str(), ConfigFile::ReadMode | ConfigFile::WriteMode | (exists ? 0 : ConfigFile::CreateMode));
    if (!file.isOpen()) {
        raceTracer.trace("(!) LevelTimeTrial::writeRecord : cannot write %s", path.c_str());
        return false;
    }
    file.writeInt(recordName().c_str(), milliseconds);
    return true;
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
    if (record != 0 && finalTime >= record) {
        game->playAndWait(trackRecord.get());
        sayTime(record);
    } else {
        writeRecord(finalTime);
        game->playAndWait(newRecord.get());
    }
}

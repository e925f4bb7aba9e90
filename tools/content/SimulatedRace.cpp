/*
 * Runs one computer opponent alone on a track in simulated time and times its laps. The
 * constructor makes a loopback sound manager only when sound is asked for. raceOpponent sets the
 * race's difficulty and clears started. It starts the opponent's engine and steps frames until the
 * engine runs, then marks the race started. It then steps frames again until the laps are done or
 * the limit passes. Each of those frames moves both the shared clockSeconds and a local elapsed
 * time. opponentTimeLimit gives that limit from the lap length and the vehicle's top speed.
 */
#include "tools/content/SimulatedRace.h"

#include "audio/SoundManager.h"
#include "race/ComputerPlayer.h"
#include "race/DrivingModel.h"
#include "race/Track.h"

SimulatedRace::SimulatedRace(bool withSound)
{
    if (withSound) {
        // Without sound soundManager stays null, and sounds() hands that null to everything the
        // race drives.
        soundManager = SoundManager::createLoopback();
    }
}

SimulatedRace::~SimulatedRace() = default;

OpponentRun raceOpponent(SimulatedRace& race, Track& track, const char* vehicle, int skill, int difficulty, int laps,
                         const OpponentStart& start, float limitSeconds)
{
    race.difficultyLevel = difficulty;
    // Cleared so that raceStarted() reads false while the engine is started below, even when the
    // same race object ran an earlier opponent.
    race.started = false;
    ComputerPlayer opponent(race, vehicle, &track, 0);
    opponent.initialize(start.x, start.distance, track.lapLength);
    opponent.skill = skill;
    opponent.start();
    // The engine starts after the start sound; a race gives the signal only
    // when every opponent's engine runs.
    const float giveUp = race.clockSeconds + 10.0f;
    // Waits at most 10 simulated seconds. If the engine never reaches Running, the race is started
    // anyway and the opponent is timed as it is.
    while (opponent.state != Running && race.clockSeconds < giveUp) {
        race.clockSeconds += SimulatedRace::frameSeconds;
        opponent.run(SimulatedRace::frameSeconds, start.playerX, start.playerDistance);
    }
    race.started = true;
    OpponentRun result;
    float elapsed = 0.0f;
    float lapStart = 0.0f;
    CarState previous = opponent.state;
    const int64_t lapLength = track.lapLength;
    // elapsed counts from the start signal, so the engine start is in no lap time.
    while (elapsed < limitSeconds) {
        race.clockSeconds += SimulatedRace::frameSeconds;
        elapsed += SimulatedRace::frameSeconds;
        opponent.run(SimulatedRace::frameSeconds, start.playerX, start.playerDistance);
        // A crash counts once, on the frame it begins; frames spent still Crashed add nothing.
        if (opponent.state == Crashed && previous != Crashed) {
            ++result.crashes;
        }
        previous = opponent.state;
        // Counted as the single race counts an opponent's laps: by whole
        // laps of distance from the line.
        const int64_t lapsDriven = opponent.distance > 0 ? opponent.distance / lapLength : 0;
        // Example: with lapLength 100000 and distance 250000, lapsDriven is 2. A lap time is
        // pushed when lapsDriven first exceeds the laps recorded, timed from the previous
        // crossing. Each frame records at most one lap.
        if (lapsDriven > int64_t(result.lapSeconds.size())) {
            result.lapSeconds.push_back(elapsed - lapStart);
            lapStart = elapsed;
            if (int(result.lapSeconds.size()) >= laps) {
                result.finished = true;
                break;
            }
        }
    }
    // The finish time, or limitSeconds rounded up to whole frames when the laps were not done.
    result.totalSeconds = elapsed;
    opponent.finalize();
    return result;
}

float opponentTimeLimit(const Track& track, const char* vehicle, int laps)
{
    const int row = builtInVehicleIndex(vehicle);
    // A vehicle not among the built-in ones takes the top speed of row 3.
    const float topSpeed = float(builtInVehicles[row >= 0 ? row : 3].maxSpeed);
    // Example: 3 laps of 100000 units at maxSpeed 120 give 300000 / 20 + 10 = 15010.
    return float(laps) * float(track.lapLength) / (topSpeed / 6.0f) + 10.0f;
}

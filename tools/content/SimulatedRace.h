#pragma once

#include <memory>
#include <vector>

#include "race/RaceContext.h"

class SoundManager;
class Track;

// A race without the game around it, on simulated time: the clock moves
// only when a frame is run, and the sounds are made on an offline device
// that nobody renders (so vehicle sounds are loaded as the game loads them,
// and nothing is heard). No prompts, no controls, no input devices.
class SimulatedRace : public RaceContext {
public:
    // Frames of the game: about 100 a second.
    static constexpr float frameSeconds = 0.01f;

    // withSound: the sounds are made on an offline device; without, none are.
    explicit SimulatedRace(bool withSound = true);
    ~SimulatedRace() override;

    SoundManager* sounds() override { return soundManager.get(); }
    Sound* loadLanguageSound(const char*, bool) override { return nullptr; }
    RaceInput* controls() override { return nullptr; }
    InputManager* devices() override { return nullptr; }
    float clock() const override { return clockSeconds; }
    bool raceStarted() const override { return started; }
    int difficulty() const override { return difficultyLevel; }
    int curveAnnouncement() const override { return 0; }
    bool forceFeedbackWanted() const override { return false; }

    std::unique_ptr<SoundManager> soundManager; // null when no offline device can be made
    float clockSeconds = 0.0f;
    bool started = false;
    int difficultyLevel = 1;
};

// Where an opponent starts and where the player is while it drives: a
// player standing at the start line, as the check assumes, lets an opponent
// that has passed it drive at the pace of its difficulty.
struct OpponentStart {
    int x = 0;
    int distance = 0;
    int playerX = 0;
    int playerDistance = 0;
};

// The laps of one opponent, timed from the start signal.
struct OpponentRun {
    bool finished = false;
    std::vector<float> lapSeconds; // each lap driven
    float totalSeconds = 0.0f;     // the finish, or the time given up after
    int crashes = 0;
};

// Drives a real computer player of the vehicle and skill over laps of the
// track on the difficulty: its engine is started, the start signal given
// once it runs, and it drives until it finishes or limitSeconds pass.
OpponentRun raceOpponent(SimulatedRace& race, Track& track, const char* vehicle, int skill, int difficulty, int laps,
                         const OpponentStart& start, float limitSeconds);

// Three laps at a sixth of the vehicle's top speed, and the start: an
// opponent slower than that is taken as one that cannot finish.
float opponentTimeLimit(const Track& track, const char* vehicle, int laps);

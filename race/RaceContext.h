#pragma once

class InputManager;
class RaceInput;
class Sound;
class SoundManager;

// What the track, the cars and the opponents need of the game around them.
// The game implements it; a test can stand in for it.
class RaceContext {
public:
    virtual ~RaceContext() = default;

    // The sound manager, or null when the game runs without one.
    virtual SoundManager* sounds() = 0;
    // A spoken prompt in the player's language; null when missing. The caller owns it.
    virtual Sound* loadLanguageSound(const char* fileName, bool is3D) = 0;
    // This frame's race controls and the input devices; either may be null.
    virtual RaceInput* controls() = 0;
    virtual InputManager* devices() = 0;
    // Seconds on the clock that the cars' timed events are scheduled on.
    virtual float clock() const = 0;
    // True once the start signal has been given: the cars drive only then.
    virtual bool raceStarted() const = 0;

    // The player's race settings the race classes read.
    virtual int difficulty() const = 0;        // 0 easy, 1 normal, 2 hard
    virtual int curveAnnouncement() const = 0; // 0 fixed distance, 1 speed dependent
    virtual bool forceFeedbackWanted() const = 0;
};

#pragma once

#include "menu/GameMode.h"

class MenuNetwork;
class RaceInput;
class RaceSettings;
class Sound;
class SoundManager;
struct InputState;

// What the menu needs of the game around it. The game implements it; a test
// can stand in for it.
class MenuContext {
public:
    virtual ~MenuContext() = default;

    // Asks for a switch of the game's mode; the switch happens after the
    // present frame, so the menu finishes it before it is taken down.
    virtual void setMode(int mode) = 0;
    // The choices of the next race.
    virtual void setTrack(const char* name) = 0;
    virtual void setVehicle(const char* name) = 0;
    virtual void setAutomaticTransmission(bool automatic) = 0;

    // The sound manager, or null when the game runs without one.
    virtual SoundManager* sounds() = 0;
    // A spoken prompt in the player's language; null when missing. The caller owns it.
    virtual Sound* loadLanguageSound(const char* fileName, bool is3D) = 0;

    // The player's stored settings; the menu writes them after a change.
    virtual RaceSettings& playerSettings() = 0;
    // The race controls (null when the game has none) and this frame's merged input.
    virtual RaceInput* controls() = 0;
    virtual const InputState& frameInput() const = 0;

    // Whether moving to another entry stops the prompt still speaking (the
    // player's InterruptPrompts switch); false keeps every prompt to its end.
    virtual bool interruptPrompts() const { return true; }

    // Forgets the time spent so far in this frame, after a wait that blocked it.
    virtual void resetFrameTimer() = 0;
    // The network games.
    virtual MenuNetwork& network() = 0;
};

#pragma once

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "game/Game.h"

// A game whose race has started without a level, so that cars drive.
class StartedGame : public Game {
public:
    bool raceStarted() const override { return started; }
    bool started = true;
};

// A game in a folder of its own (it writes settings.bin), with the race
// started. No sound manager unless a test asks for one: every race class
// must work without sounds.
class RaceFixture : public ::testing::Test {
protected:

    // Advances the race clock by dt, as a frame of the game does.
    void tick(float dt) { game.raceClock += dt; }

    TempFolder folder;
    StartedGame game;
};

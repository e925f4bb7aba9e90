#pragma once

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "game/Game.h"

// A game in a folder of its own (it writes settings.bin), with the race
// started, so that cars drive without a level. No sound manager unless a
// test asks for one: every race class must work without sounds.
class RaceFixture : public ::testing::Test {
protected:
    RaceFixture() { game.raceStartedOverride = true; }

    // Advances the race clock by dt, as a frame of the game does.
    void tick(float dt) { game.raceClock += dt; }

    TempFolder folder;
    Game game;
};

#pragma once

#include <memory>

#include "game/Level.h"

class ComputerPlayer;

// A race against two, four or seven computer players, by the difficulty
// setting: the starting grid, the opponents, collisions with them, the
// places as racers finish, and spoken information about the race (the
// player's place, who is close ahead or behind) every few seconds and on
// request.
class LevelSingleRace : public Level {
public:
    static constexpr int maxOpponents = 7;
    static constexpr float commentIntervalSeconds = 6.0f;
    static constexpr float requestIntervalSeconds = 2.0f;

    LevelSingleRace(Game& game, unsigned numberOfLaps, const char* trackName, const char* vehicleName,
                    bool automaticTransmission);
    virtual ~LevelSingleRace();

    // slot: the player's place on the grid, 0..3.
    void initialize(int slot);
    void finalize();
    void run(float dt);
    void comment(bool automatic);

    // Grid place of a slot: left and right alternate, 2000 units apart.
    static int gridX(int slot) { return slot % 2 == 0 ? -3000 : 3000; }
    static int gridDistance(int slot) { return 14000 - 2000 * slot; }

    int playerNumber = 1;
    int opponentCount = 0;
    int position = 0;
    int finishCount = 0;
    std::unique_ptr<ComputerPlayer> opponents[maxOpponents];
    bool requestLatch = false;
    std::unique_ptr<Sound> youAreSound;
    std::unique_ptr<Sound> playerSounds[8];
    std::unique_ptr<Sound> finishedSounds[8];

private:
    bool everybodyFinished() const;
    void runOpponents(float dt);
    void collide();
    void runComments(float dt);
    void tracePosition(int place, bool changed) const;
};

#pragma once

#include <memory>

#include "game/Level.h"
#include "net/NetworkPlayer.h"
#include "race/CarListener.h"

// The networked race as one player hears it: the own car on the grid by
// player number, reported to the server several times a second; the other
// racers as sounds around the player; the start when the server gives it;
// the finish reported and the results announced. On the host it also sends
// the track choice, runs the server's tick and lets the host start the race.
class LevelMultiplayer : public Level, public CarListener {
public:
    static constexpr int players = 8;
    static constexpr float sendIntervalSeconds = 0.08f;
    static constexpr float commentIntervalSeconds = 5.0f;
    static constexpr float requestIntervalSeconds = 2.0f;

    LevelMultiplayer(Game& game, unsigned numberOfLaps, const char* trackName, const char* vehicleName,
                     bool automaticTransmission);
    ~LevelMultiplayer() override;

    void initialize(bool host);
    void finalize();
    void run(float dt);

    void onCrash() override;
    void onStart() override;

    // Grid place of a player number: odd numbers on the right, player 0
    // furthest ahead, player 7 on the line.
    static int gridX(int number) { return number % 2 == 1 ? 3000 : -3000; }
    static int gridDistance(int number) { return (7 - number) * 2000; }

    bool isHost = false;
    float sendTime = 0.0f;
    NetworkPlayer networkPlayers[players];
    std::unique_ptr<Sound> youAreSound;
    std::unique_ptr<Sound> playerSounds[players];
    std::unique_ptr<Sound> finishedSounds[players];
    std::unique_ptr<Sound> waitingSound;
    std::unique_ptr<Sound> joinedSound;
    std::unique_ptr<Sound> leftSound;
    std::unique_ptr<Sound> pressEnterSound;
    bool infoKeyReleased = false;
    bool startSent = false;

    void comment(bool automatic);

private:
    void runHost();
    void runNetwork(float dt);
    void followPlayers(float dt);
    void sendCar(bool guaranteed);
    void updateResults();
    void handleFinish();
    float lengthOf(const std::unique_ptr<Sound>& sound) const;
};

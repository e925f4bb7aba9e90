#pragma once

#include <memory>

#include "game/Level.h"
#include "net/NetworkPlayer.h"
#include "net/RaceProtocol.h"
#include "race/CarListener.h"

class RaceClient;
class RaceServer;

// The networked race as one player hears it: the player's own car on the
// grid place of their number, reported to the server every 0.08 s; the other
// racers as 3D sounds; who is in front and behind and the player's place;
// the countdown when the server starts the race; the finish and the results.
// On the host it also repeats the track choice, runs the server's tick and
// lets the host start the race.
class LevelMultiplayer : public Level, public CarListener {
public:
    static constexpr float sendIntervalSeconds = 0.08f;
    static constexpr float trackInfoIntervalSeconds = 1.0f;
    static constexpr float earliestStartSeconds = 5.0f;
    static constexpr float goDelaySeconds = 6.8f;
    static constexpr float commentIntervalSeconds = 5.0f;
    static constexpr float requestIntervalSeconds = 2.0f;
    static constexpr int commentRange = 50000; // racers further away are not worth a word

    LevelMultiplayer(Game& game, unsigned numberOfLaps, const char* trackName, const char* vehicleName,
                     bool automaticTransmission);
    ~LevelMultiplayer() override;

    void initialize(bool isHost);
    void finalize();
    void run(float dt);
    void comment(bool automatic);
    void updateResults();
    void handleFinish();

    void onCrash() override;
    void onStart() override;

    // The grid place of a player number: odd numbers on the right, player 0
    // furthest ahead, player 7 on the line.
    static int gridX(int number) { return number % 2 != 0 ? 3000 : -3000; }
    static int gridDistance(int number) { return (7 - number) * 2000; }

    RaceClient* raceClient; // not owned
    RaceServer* raceServer; // not owned
    bool isHost = false;
    float lastTrackInfoTime = 0.0f;
    float sendTime = 0.0f;
    NetworkPlayer networkPlayers[maxPlayers];
    std::unique_ptr<Sound> youAreSound;
    std::unique_ptr<Sound> positionSounds[maxPlayers];
    std::unique_ptr<Sound> playerSounds[maxPlayers];
    std::unique_ptr<Sound> finishedSounds[maxPlayers];
    std::unique_ptr<Sound> waitingSound;
    std::unique_ptr<Sound> joinedSound;
    std::unique_ptr<Sound> leftSound;
    std::unique_ptr<Sound> pressEnterSound;
    float commentTime = 0.0f;
    int lastAnnouncedPosition = 1;
    bool infoKeyReleased = false;
    bool startSent = false;

private:
    void runHost(float dt);
    bool serverLost();
    void runNetwork(float dt);
    void followPlayer(int number, float dt);
    void sendCarUpdate(bool guaranteed);
    void announcePosition(int position, int racers);
    int ownNumber() const;
};

#include <gtest/gtest.h>

#include "net/NetworkPlayer.h"

namespace {

TEST(NetworkPlayerTest, TheOtherCarIsHeardAheadOrBehindWhicheverIsNearer)
{
    const int lap = 100000;
    const struct {
        int y;
        int listenerY;
        int64_t expected;
    } cases[] = {
        {60000, 10000, 50000},                // exactly half a lap ahead: ahead
        {60001, 10000, -49999},               // just over: behind
        {5000, 10000, -5000},                 // behind in the same lap
        {210000, 10000, 0},                   // two laps on, level
        {395000, 10000, -15000},              // laps counted on both sides
        {-2147483647 - 1, 2147483647, 32705}, // far apart values never overflow
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetworkPlayer::relativeDistance(c.y, c.listenerY, lap), c.expected) << c.y << " " << c.listenerY;
    }
}

TEST(NetworkPlayerTest, VehicleRowsAndPitches)
{
    const struct {
        int carType;
        int maxSpeed;
        int idleFrequency;
    } cases[] = {
        {0, 17000, 22050}, {2, 15100, 6000},  {3, 26000, 14050},
        {5, 22000, 22050}, {7, 26000, 14050}, {-1, 26000, 14050},
    };
    for (const auto& c : cases) {
        NetworkPlayer player;
        player.initialize(nullptr, 2, c.carType, 50000);
        EXPECT_EQ(player.maxSpeed, c.maxSpeed) << c.carType;
        EXPECT_EQ(player.engineFrequency(), c.idleFrequency) << c.carType; // standing
        EXPECT_EQ(player.brakeFrequency(), 11025) << c.carType;
        player.speed = player.maxSpeed;
        EXPECT_EQ(player.brakeFrequency(), 33075) << c.carType;
        player.speed = 2147483647; // another player's packet may say anything
        EXPECT_GT(player.brakeFrequency(), 33075);
        player.update(0.0f, -2147483647 - 1, 0);
        player.finalize();
        EXPECT_FALSE(player.isActive());
    }
}

// Updated in turn, as the race level does every frame, every racer's pitch
// follows its own speed, whatever the number of racers.
TEST(NetworkPlayerTest, EveryRacersPitchFollowsItsSpeed)
{
    for (int racers : {3, 5, 7}) {
        NetworkPlayer players[7];
        for (int i = 0; i < racers; ++i) {
            players[i].initialize(nullptr, i, 0, 50000);
            players[i].speed = 1000 * (i + 1);
        }
        for (int round = 0; round < NetworkPlayer::pitchUpdateInterval; ++round) {
            for (int i = 0; i < racers; ++i) {
                players[i].update(0.0f, 0, 0);
            }
        }
        for (int i = 0; i < racers; ++i) {
            EXPECT_EQ(players[i].enginePitch, players[i].engineFrequency()) << racers << " racers, player " << i;
            EXPECT_GT(players[i].enginePitch, 0);
        }
    }
}

} // namespace

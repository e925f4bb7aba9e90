#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LevelFixture.h"
#include "audio/Sound.h"
#include "game/Level.h"
#include "game/LevelSingleRace.h"
#include "game/LevelTimeTrial.h"
#include "input/TraceCapture.h"
#include "menu/Menu.h"
#include "race/Car.h"
#include "race/ComputerPlayer.h"
#include "race/Track.h"

namespace {

bool playing(const std::unique_ptr<Sound>& sound)
{
    return sound && sound->isPlaying();
}

class LevelTest : public LevelFixture {};

TEST_F(LevelTest, CountdownOfTheTimeTrial)
{
    game.setTrack("belgium");
    game.setMode(ModeTimeTrial);
    LevelTimeTrial& level = *game.timeTrial;
    game.step(0.05f);
    EXPECT_TRUE(playing(level.countdownSound)) << "the countdown voice starts at once";
    frames(1.4f);
    EXPECT_EQ(level.car->state, Idle);
    frames(0.2f);
    EXPECT_EQ(level.car->state, Starting) << "the car starts at 1.5 s";
    frames(5.1f);
    EXPECT_FALSE(level.raceStarted);
    frames(0.2f);
    EXPECT_TRUE(level.raceStarted) << "the start signal at 6.8 s";
    EXPECT_TRUE(game.raceStarted());
}

TEST_F(LevelTest, CountdownOfTheSingleRace)
{
    game.setTrack("belgium");
    game.setMode(ModeSingleRace);
    LevelSingleRace& level = *game.singleRace;
    game.step(0.05f);
    frames(1.4f);
    EXPECT_FALSE(playing(level.countdownSound));
    frames(0.2f);
    EXPECT_TRUE(playing(level.countdownSound)) << "the countdown voice at 1.5 s";
    frames(1.3f);
    EXPECT_EQ(level.car->state, Idle);
    frames(0.2f);
    EXPECT_EQ(level.car->state, Starting) << "the car starts at 3.0 s";
    frames(5.1f);
    EXPECT_FALSE(level.raceStarted);
    frames(0.2f);
    EXPECT_TRUE(level.raceStarted) << "the start signal at 8.3 s";
}

TEST_F(LevelTest, LapsToGoAndFinish)
{
    struct Case {
        const char* track;
        int laps;
    };
    for (const Case& c : {Case{"belgium", 3}, Case{"advHills", 3}}) {
        SCOPED_TRACE(c.track);
        game.settings.nrOfLaps = c.laps;
        game.setTrack(c.track);
        game.setMode(ModeTimeTrial);
        LevelTimeTrial& level = *game.timeTrial;
        const bool adventure = std::string(c.track).find("adv") != std::string::npos;
        EXPECT_EQ(level.numberOfLaps, adventure ? 1u : 3u);
        const int lap = level.track->lapLength;
        std::vector<int> heard;
        for (int crossing = 1; crossing <= static_cast<int>(level.numberOfLaps); ++crossing) {
            level.car->distance = lap * crossing + 10;
            game.step(0.05f);
            for (int word = 0; word < Level::lapsToGoWords; ++word) {
                if (playing(level.lapsToGo[word])) {
                    heard.push_back(word + 1);
                    level.lapsToGo[word]->stop();
                }
            }
        }
        EXPECT_EQ(heard, adventure ? std::vector<int>{} : std::vector<int>({2, 1}));
        EXPECT_TRUE(playing(level.finishSound));
        EXPECT_EQ(level.car->state, Stopped);
        // Pushed back behind the line, the car hears no word again.
        level.car->distance = lap + 10;
        game.step(0.05f);
        EXPECT_FALSE(playing(level.lapsToGo[1]));
        game.setMode(ModeMenu);
    }
}

TEST_F(LevelTest, CoPilotByItsSetting)
{
    game.setTrack("belgium");
    game.setMode(ModeTimeTrial);
    LevelTimeTrial& level = *game.timeTrial;
    RoadInfo leftOnGravel;
    leftOnGravel.type = Left;
    leftOnGravel.surface = Gravel;
    RoadInfo unknownSurface;
    unknownSurface.type = Straight;
    unknownSurface.surface = 7;
    for (int copilot : {0, 1, 2}) {
        SCOPED_TRACE(copilot);
        game.settings.copilot = copilot;
        level.lastAnnounced = RoadInfo{};
        level.curveSounds[Left - 1]->stop();
        level.events.clear();
        level.announce(leftOnGravel);
        EXPECT_EQ(playing(level.curveSounds[Left - 1]), copilot > 0);
        EXPECT_EQ(level.events.size(), copilot > 1 ? 1u : 0u) << "the surface word, a second later";
        level.announce(unknownSurface);
        EXPECT_EQ(level.events.size(), copilot > 1 ? 1u : 0u) << "no word for a surface the game does not know";
    }
    game.step(0.05f);
    EXPECT_FALSE(playing(level.surfaceSounds[Gravel]));
    frames(1.0f);
    EXPECT_TRUE(playing(level.surfaceSounds[Gravel]));
}

TEST_F(LevelTest, SpeechIsQueuedBackToBack)
{
    game.setTrack("belgium");
    game.setMode(ModeTimeTrial);
    LevelTimeTrial& level = *game.timeTrial;
    Sound* words[3] = {level.curveSounds[0].get(), level.curveSounds[1].get(), level.curveSounds[2].get()};
    level.speak(words[0]);
    level.speak(nullptr); // a missing file is skipped
    level.speak(words[1]);
    EXPECT_TRUE(words[0]->isPlaying());
    EXPECT_FALSE(words[1]->isPlaying());
    level.raceTime = words[0]->length() * 0.5f; // the third comes while the first still plays
    level.speak(words[2]);
    EXPECT_EQ(level.events.size(), 2u);
    EXPECT_FLOAT_EQ(level.speechEnd, words[0]->length() + words[1]->length() + words[2]->length());
    level.raceTime = words[0]->length() + 0.01f;
    TimedEvent event;
    ASSERT_TRUE(level.events.takeDue(level.raceTime, event));
    EXPECT_EQ(event.sound, words[1]) << "the second word is due when the first has been said";
    EXPECT_FALSE(level.events.takeDue(level.raceTime, event)) << "the third waits for the second";
}

TEST(LevelTimeTest, TimePhrase)
{
    EXPECT_EQ(Level::timePhrase(60000),
              std::vector<std::string>({"1.ogg", "minute.ogg", "0.ogg", "point.ogg", "0.ogg", "seconds.ogg"}));
    EXPECT_EQ(Level::timePhrase(83400),
              std::vector<std::string>({"1.ogg", "minute.ogg", "23.ogg", "point.ogg", "4.ogg", "seconds.ogg"}));
    EXPECT_EQ(Level::timePhrase(23456),
              std::vector<std::string>({"0.ogg", "minutes.ogg", "23.ogg", "point.ogg", "4.ogg", "seconds.ogg"}));
}

TEST_F(LevelTest, StartingGrid)
{
    struct Case {
        int difficulty;
        int slot;
        std::vector<int> opponentSlots;
    };
    for (const Case& c : {Case{0, 2, {0, 1}}, Case{2, 0, {1, 2, 3, 4, 5, 6, 7}}, Case{1, 3, {0, 1, 2, 4}}}) {
        SCOPED_TRACE(c.slot);
        game.settings.difficulty = c.difficulty;
        LevelSingleRace level(game, 3, "belgium", "car1", true);
        level.initialize(c.slot);
        EXPECT_EQ(level.car->x, c.slot % 2 == 0 ? -3000 : 3000);
        EXPECT_EQ(level.car->distance, 14000 - 2000 * c.slot);
        EXPECT_EQ(level.position, c.slot + 1);
        ASSERT_EQ(level.opponentCount, static_cast<int>(c.opponentSlots.size()));
        for (int i = 0; i < level.opponentCount; ++i) {
            const int slot = c.opponentSlots[i];
            EXPECT_EQ(level.opponents[i]->number, slot);
            EXPECT_EQ(level.opponents[i]->x, slot % 2 == 0 ? -3000 : 3000);
            EXPECT_EQ(level.opponents[i]->distance, 14000 - 2000 * slot);
        }
        // Every place has its words, the last place those numbered 8.
        for (int k = 0; k <= level.opponentCount; ++k) {
            EXPECT_NE(level.positionSounds[k], nullptr);
            EXPECT_NE(level.finishedSounds[k], nullptr);
        }
        level.finalize();
    }
}

TEST_F(LevelTest, CommentsOnPlaceAndNeighbours)
{
    game.settings.difficulty = 0;
    game.settings.automaticInformation = false;
    LevelSingleRace level(game, 3, "belgium", "car1", true);
    level.initialize(0);
    TraceCapture trace;
    // One opponent exactly level with the player, the other far behind.
    level.opponents[0]->distance = level.car->distance;
    level.opponents[1]->distance = level.car->distance - 80000;
    level.comment(true);
    level.comment(false);
    EXPECT_EQ(trace.count("Comment : you're in position 1!"), 1) << trace.text();
    EXPECT_EQ(trace.count("front of you"), 0);
    EXPECT_EQ(trace.count("on your tail"), 0);
    // Within 50000 the nearer opponent is named.
    level.opponents[0]->distance = level.car->distance + 3000;
    level.opponents[1]->distance = level.car->distance - 2000;
    level.comment(false);
    EXPECT_EQ(trace.count("Comment : player 2 is on your tail"), 1) << trace.text();
    // With automatic information a change of place comes first.
    game.settings.automaticInformation = true;
    level.comment(true);
    EXPECT_EQ(trace.count("Comment :  you're in position 2"), 1) << trace.text();
    level.finalize();
}

TEST_F(LevelTest, HeldRequestRepeatsEveryTwoSeconds)
{
    game.settings.difficulty = 0;
    game.settings.automaticInformation = false;
    game.setTrack("belgium");
    game.setMode(ModeSingleRace);
    TraceCapture trace;
    press(game.settings.keyBinding[RaceInput::RequestInformation]);
    frames(5.0f);
    EXPECT_EQ(trace.count("starting comment, automatic = 0"), 2) << trace.text();
}

TEST_F(LevelTest, EscapeLeavesEachRaceForItsPage)
{
    struct Case {
        int mode;
        MenuPage page;
    };
    for (const Case& c : {Case{ModeTimeTrial, TimeTrialTrackMenu}, Case{ModeSingleRace, SingleRaceTrackMenu},
                          Case{ModeQuickStart, MainMenu}, Case{ModeAdventure, MainMenu}}) {
        const int mode = c.mode;
        SCOPED_TRACE(mode);
        game.setTrack(mode == ModeAdventure ? "advCoast" : "belgium");
        game.setMode(mode);
        frames(0.5f);
        press(DIK_ESCAPE);
        game.step(0.05f);
        press(DIK_ESCAPE, false);
        EXPECT_EQ(game.mode, ModeMenu);
        ASSERT_NE(game.menu, nullptr);
        EXPECT_EQ(game.menu->page(), c.page);
        EXPECT_EQ(game.timeTrial, nullptr);
        EXPECT_EQ(game.singleRace, nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(LevelTimeTrial::recordFile));
}

TEST_F(LevelTest, UnraceableTrackReturnsToTheMenu)
{
    writeFile("empty.trk", "");
    game.setTrack("empty.trk");
    TraceCapture trace;
    game.setMode(ModeTimeTrial);
    game.step(0.05f);
    EXPECT_EQ(game.mode, ModeMenu);
    EXPECT_EQ(trace.count("(!) LevelTimeTrial : the track empty.trk cannot be raced"), 1) << trace.text();
}

class RecordTest : public LevelFixture {
protected:
    // Announces a finished time trial on a track and returns the file after it.
    std::string finish(const char* trackName, int milliseconds)
    {
        LevelTimeTrial level(game, 1, trackName, "car1", true);
        level.initialize();
        level.finalTime = milliseconds;
        level.announceResult();
        level.finalize();
        return std::filesystem::is_regular_file(LevelTimeTrial::recordFile) ? readFile(LevelTimeTrial::recordFile) : "";
    }
};

TEST_F(RecordTest, NewBeatenAndEqualRecords)
{
    writeFile(LevelTimeTrial::recordFile, "spain=70000\n");
    EXPECT_EQ(finish("belgium", 90000), "spain=70000\nbelgium=90000\n") << "a first run sets the record";
    EXPECT_EQ(finish("belgium", 95000), "spain=70000\nbelgium=90000\n") << "a slower run leaves it";
    EXPECT_EQ(finish("belgium", 90000), "spain=70000\nbelgium=90000\n") << "an equal run does not beat it";
    EXPECT_EQ(finish("spain", 65000), "spain=65000\nbelgium=90000\n") << "a faster run rewrites its own line";
    EXPECT_GE(game.waited, 6 * 1000) << "every spoken time pauses a second first";
}

TEST_F(RecordTest, LongTrackNamesKeepTheirOwnRecords)
{
    const std::string first = "Tracks/" + std::string(70, 'a') + "1.trk";
    const std::string second = "Tracks/" + std::string(70, 'a') + "2.trk";
    std::filesystem::create_directory("Tracks");
    for (const std::string& name : {first, second}) {
        writeFile(name, "0 0 50000\n2 0 30000\n-1\n");
    }
    finish(first.c_str(), 50000);
    finish(second.c_str(), 60000);
    EXPECT_EQ(readFile(LevelTimeTrial::recordFile), first + "=50000\n" + second + "=60000\n");
    finish(first.c_str(), 55000);
    EXPECT_EQ(readFile(LevelTimeTrial::recordFile), first + "=50000\n" + second + "=60000\n");
}

TEST_F(RecordTest, UnwritableRecordsFileIsTraced)
{
    std::filesystem::create_directory(LevelTimeTrial::recordFile);
    TraceCapture trace;
    finish("belgium", 90000);
    EXPECT_EQ(trace.count("(!) LevelTimeTrial::writeRecord : cannot write highscore.cfg"), 1) << trace.text();
}

} // namespace

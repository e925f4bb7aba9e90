/*
 * Drives whole levels through LevelFixture: a test picks a track and mode, steps the game in
 * frames of 0.05 s, and checks which sounds were started, the car's state, trace lines and the
 * records file. Timing tests count from the first step, so each expected moment falls between two
 * checks 0.2 s apart. The speech tests skip the game loop: they set the race time and run the
 * level's speech queue by hand. Grid, comment and record tests build a LevelSingleRace or
 * LevelTimeTrial directly, initialize it, act on it and finalize it before the next case.
 */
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

// A null sound counts as silent, so a sound that was never created fails the expectation instead
// of being dereferenced.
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
    // The first step starts the level; from here the race clock reads 0.05 s.
    game.step(0.05f);
    EXPECT_TRUE(playing(level.countdownSound)) << "the countdown voice starts at once";
    // 28 more frames bring the clock to about 1.45 s, just short of the car's start.
    frames(1.4f);
    EXPECT_EQ(level.car->state, Idle);
    // Four frames later, at about 1.65 s, the start at 1.5 s has passed.
    frames(0.2f);
    EXPECT_EQ(level.car->state, Starting) << "the car starts at 1.5 s";
    // 102 frames reach about 6.75 s, before the signal; the next 0.2 s passes it.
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
    // The same steps as the time trial: 1.45 s and 1.65 s bracket the countdown voice, 2.95 s and
    // 3.15 s the car's start, 8.25 s and 8.45 s the signal, so the single race runs 1.5 s behind
    // the time trial throughout.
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
        game.step(0.05f);
        level.speech.stopAll(); // the countdown would hold the words back
        // An adventure track is told by "adv" in its name; it runs one lap whatever nrOfLaps says.
        const bool adventure = std::string(c.track).find("adv") != std::string::npos;
        EXPECT_EQ(level.numberOfLaps, adventure ? 1u : 3u);
        const int lap = level.track->lapLength;
        std::vector<int> heard;
        for (int crossing = 1; crossing <= static_cast<int>(level.numberOfLaps); ++crossing) {
            // Each crossing puts the car 10 past the line at lap length times the crossing, and
            // one step lets the level notice it. On three laps, crossing 1 leaves two to go and
            // crossing 2 one, hence {2, 1}; crossing 3 finishes the race.
            level.car->distance = lap * crossing + 10;
            game.step(0.05f);
            // A word found playing is recorded by its index plus one and then stopped, so the next
            // crossing only finds words it started itself.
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
        // lapsToGo[1] is the word for two laps to go, the one first started at this same distance.
        EXPECT_FALSE(playing(level.lapsToGo[1]));
        // Leaving for the menu ends this level before the next case sets up its own.
        game.setMode(ModeMenu);
    }
}

TEST_F(LevelTest, CoPilotByItsSetting)
{
    game.setTrack("belgium");
    game.setMode(ModeTimeTrial);
    LevelTimeTrial& level = *game.timeTrial;
    game.step(0.05f);
    level.speech.stopAll(); // the countdown would hold the words back
    // A left curve on gravel has both a curve word and a surface word; surface 7 has no word.
    RoadInfo leftOnGravel;
    leftOnGravel.type = Left;
    leftOnGravel.surface = Gravel;
    RoadInfo unknownSurface;
    unknownSurface.type = Straight;
    unknownSurface.surface = 7;
    // Co-pilot 0 says nothing, 1 says curves, and 2 says curves and then queues the surface word
    // as an event for a second later.
    for (int copilot : {0, 1, 2}) {
        SCOPED_TRACE(copilot);
        game.settings.copilot = copilot;
        // Each case starts with nothing announced, no speech and no events, so its checks see only
        // what its own announce calls did.
        level.lastAnnounced = RoadInfo{};
        level.speech.stopAll();
        level.events.clear();
        level.announce(leftOnGravel);
        EXPECT_EQ(playing(level.curveSounds[Left - 1]), copilot > 0);
        EXPECT_EQ(level.events.size(), copilot > 1 ? 1u : 0u) << "the surface word, a second later";
        level.announce(unknownSurface);
        EXPECT_EQ(level.events.size(), copilot > 1 ? 1u : 0u) << "no word for a surface the game does not know";
    }
    // Only the last case, co-pilot 2, leaves an event; one frame later the gravel word has not
    // started, a second later it has.
    game.step(0.05f);
    EXPECT_FALSE(playing(level.surfaceSounds[Gravel]));
    frames(1.0f);
    EXPECT_TRUE(playing(level.surfaceSounds[Gravel]));
}

// The one voice of a race, word by word: who waits, who is stopped, who is
// dropped. A sound on the offline device plays until it is stopped, so a
// word "ends" here when the test stops it or its length has run out.
class SpeechTest : public LevelTest {
protected:
    // The base SetUp runs first so that a machine without an offline sound device skips. Every
    // test then starts in a running time trial on belgium with the countdown voice stopped.
    void SetUp() override
    {
        LevelTest::SetUp();
        game.setTrack("belgium");
        game.setMode(ModeTimeTrial);
        level = game.timeTrial.get();
        level->speech.stopAll();
        // Four sounds of the level serve as words: two curve words (indexes 0 and 5), the first
        // laps-to-go word and a surface word used as a comment.
        curve = level->curveSounds[0].get();
        otherCurve = level->curveSounds[5].get();
        lap = level->lapsToGo[0].get();
        place = level->surfaceSounds[1].get();
        ASSERT_TRUE(curve && otherCurve && lap && place);
    }
    // Moves the race clock and lets the speech queue act at that time, as a frame would, without
    // running the rest of the game.
    void at(float seconds)
    {
        level->raceTime = seconds;
        level->speech.run(seconds);
    }
    LevelTimeTrial* level = nullptr;
    Sound* curve = nullptr;
    Sound* otherCurve = nullptr;
    Sound* lap = nullptr;
    Sound* place = nullptr; // stands for any comment
};

TEST_F(SpeechTest, UrgentWordsStopACommentAndFollowEachOther)
{
    TraceCapture trace;
    at(10.0f);
    level->speak(place, SpeechKind::Comment);
    EXPECT_TRUE(place->isPlaying());
    // An urgent word cuts the playing comment off and takes the voice.
    level->speak(curve, SpeechKind::Urgent);
    EXPECT_FALSE(place->isPlaying()) << "the comment is stopped";
    EXPECT_TRUE(curve->isPlaying());
    level->speak(lap, SpeechKind::Urgent);
    level->speak(curve, SpeechKind::Urgent); // asked again on the next frame: said once
    EXPECT_FALSE(lap->isPlaying()) << "the second waits for the first";
    // Only lap waits: asking again for curve, which is already playing, adds nothing.
    EXPECT_EQ(level->speech.waitingCount(), 1u);
    curve->stop(); // the first word ends
    // The queue starts the next word on its first run after the voice falls silent.
    at(10.1f);
    EXPECT_TRUE(lap->isPlaying()) << "and follows it at once";
    EXPECT_EQ(trace.count("Speech : stopped gravel.ogg"), 1) << trace.text();
    EXPECT_EQ(trace.count("Speech : easyleft.ogg (now)"), 1) << trace.text();
    EXPECT_EQ(trace.count("Speech : laps2go1.ogg (now)"), 1) << trace.text();
}

TEST_F(SpeechTest, CommentsWaitForSilenceAndAreDroppedWhenLate)
{
    struct Case {
        float silenceAfter; // seconds after the comment was asked for
        bool said;
    };
    // A comment asked for at 20 s waits behind a long urgent word. Silence at 0.5 s or 1.9 s after
    // the request still lets it be said; at 2.2 s it is dropped, so the limit lies between 1.9 s
    // and 2.2 s.
    for (const Case c : {Case{0.5f, true}, Case{1.9f, true}, Case{2.2f, false}}) {
        SCOPED_TRACE(c.silenceAfter);
        level->speech.stopAll();
        at(20.0f);
        Sound* longWord = level->countdownSound.get();
        level->speak(longWord, SpeechKind::Urgent);
        level->speak(place, SpeechKind::Comment);
        EXPECT_FALSE(place->isPlaying());
        // A tenth of a second before the silence the long word still plays, so the comment keeps
        // waiting.
        at(20.0f + c.silenceAfter - 0.1f);
        EXPECT_FALSE(place->isPlaying());
        // Stopping the long word makes the next run of the queue find silence.
        longWord->stop();
        at(20.0f + c.silenceAfter);
        EXPECT_EQ(place->isPlaying(), c.said);
        place->stop();
    }
    // An announcement is never dropped, and comes before a later comment.
    level->speech.stopAll();
    at(30.0f);
    level->speak(curve, SpeechKind::Urgent);
    level->speak(lap, SpeechKind::Announcement);
    level->speak(place, SpeechKind::Comment);
    level->speak(otherCurve, SpeechKind::Urgent);
    // curve plays while lap, place and otherCurve wait.
    EXPECT_EQ(level->speech.waitingCount(), 3u);
    // speechEnd adds the length of every word playing or waiting to the time the first began: 30 s
    // plus all four lengths.
    EXPECT_FLOAT_EQ(level->speechEnd, 30.0f + curve->length() + otherCurve->length() + lap->length() + place->length());
    curve->stop();
    // At 31 s the queue takes otherCurve even though it was asked for last.
    at(31.0f);
    EXPECT_TRUE(otherCurve->isPlaying()) << "an urgent word goes ahead of those waiting";
    otherCurve->stop();
    // The announcement still plays at 40 s, ten seconds after it was asked for.
    at(40.0f);
    EXPECT_TRUE(lap->isPlaying());
    lap->stop();
    at(40.1f);
    EXPECT_FALSE(place->isPlaying()) << "the comment was 10 s late";
    EXPECT_FALSE(level->speech.busy());
}

// Nothing is said over the start word: the countdown is one word that ends
// with it, and the automatic comments count from the start signal.
TEST_F(LevelTest, NoCommentOverTheStartWord)
{
    game.settings.difficulty = 2;
    game.settings.automaticInformation = true;
    game.setTrack("belgium");
    game.setMode(ModeSingleRace);
    LevelSingleRace& level = *game.singleRace;
    TraceCapture trace;
    // 164 frames reach 8.2 s, just before the start signal at about 8.3 s.
    frames(8.2f);
    EXPECT_FALSE(level.raceStarted);
    // Steps on until the signal; the 9 s cap ends the loop if it never comes, and the assertion
    // then fails.
    while (!level.raceStarted && level.raceTime < 9.0f) {
        game.step(0.05f);
    }
    ASSERT_TRUE(level.raceStarted);
    const float go = level.raceTime;
    while (level.raceTime < go + 5.9f) {
        game.step(0.05f);
        // Checked every frame, so a comment at any moment in the first 5.9 s fails at once and
        // reports when it came.
        ASSERT_EQ(trace.count("starting comment"), 0) << "a comment " << level.raceTime - go << " s after the start";
    }
    frames(0.3f);
    // Six more frames take the clock past go + 6.2 s, by which time exactly one automatic comment
    // has been traced.
    EXPECT_EQ(trace.count("starting comment, automatic = 1"), 1) << trace.text();
}

TEST(LevelTimeTest, TimePhrase)
{
    // Times are milliseconds: 60000 is 1 minute 0.0 s, 83400 is 1 minute 23.4 s, and 23456 is 0
    // minutes 23.4 s, with the thousandths cut off rather than rounded and "minutes" plural for
    // zero.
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
    // Difficulty 0 gives two opponents, 1 four and 2 seven; the player takes the given slot and
    // the opponents fill the other slots in order.
    for (const Case& c : {Case{0, 2, {0, 1}}, Case{2, 0, {1, 2, 3, 4, 5, 6, 7}}, Case{1, 3, {0, 1, 2, 4}}}) {
        SCOPED_TRACE(c.slot);
        game.settings.difficulty = c.difficulty;
        LevelSingleRace level(game, 3, "belgium", "car1", true);
        level.initialize(c.slot);
        // Even slots start at x -3000 and odd ones at 3000; each slot is 2000 further back, so
        // slot 0 starts at 14000 and slot 3 at 8000. The starting place is the slot plus one.
        EXPECT_EQ(level.car->x, c.slot % 2 == 0 ? -3000 : 3000);
        EXPECT_EQ(level.car->distance, 14000 - 2000 * c.slot);
        EXPECT_EQ(level.position, c.slot + 1);
        ASSERT_EQ(level.opponentCount, static_cast<int>(c.opponentSlots.size()));
        for (int i = 0; i < level.opponentCount; ++i) {
            const int slot = c.opponentSlots[i];
            // An opponent's number is its slot, and its place on the grid follows from that slot
            // by the same rules as the player's.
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
    // Slot 0 at difficulty 0: the player leads, with opponents in slots 1 and 2.
    level.initialize(0);
    TraceCapture trace;
    // One opponent exactly level with the player, the other far behind.
    level.opponents[0]->distance = level.car->distance;
    // 80000 behind is well past the distance within which a neighbour is named.
    level.opponents[1]->distance = level.car->distance - 80000;
    level.comment(true);
    level.comment(false);
    // The two calls trace the place once between them, and neither names a neighbour: the opponent
    // exactly level counts as neither in front nor on the tail.
    EXPECT_EQ(trace.count("Comment : you're in position 1!"), 1) << trace.text();
    EXPECT_EQ(trace.count("front of you"), 0);
    EXPECT_EQ(trace.count("on your tail"), 0);
    // Within 50000 the nearer opponent is named.
    level.opponents[0]->distance = level.car->distance + 3000;
    level.opponents[1]->distance = level.car->distance - 2000;
    // Opponent 1, 2000 behind, is nearer than opponent 0, 3000 ahead; it is number 2 from slot 2,
    // which the comment calls player 3.
    level.comment(false);
    // Named by its number, as its own words ("tail3.ogg") say it.
    EXPECT_EQ(trace.count("Comment : player 3 is on your tail"), 1) << trace.text();
    // With automatic information a change of place comes first.
    game.settings.automaticInformation = true;
    // Opponent 0 now leads, so the player has dropped from first to second, and that change is
    // said first.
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
    // The key bound to RequestInformation is held for the whole 5 s and never released.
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
    // Time trial and single race return to their own track pages; quick start and adventure return
    // to the main menu.
    for (const Case& c : {Case{ModeTimeTrial, TimeTrialTrackMenu}, Case{ModeSingleRace, SingleRaceTrackMenu},
                          Case{ModeQuickStart, MainMenu}, Case{ModeAdventure, MainMenu}}) {
        const int mode = c.mode;
        SCOPED_TRACE(mode);
        game.setTrack(mode == ModeAdventure ? "advCoast" : "belgium");
        game.setMode(mode);
        frames(0.5f);
        press(DIK_ESCAPE);
        // One frame with Escape down; it is then released so the next case does not begin with it
        // held.
        game.step(0.05f);
        press(DIK_ESCAPE, false);
        EXPECT_EQ(game.mode, ModeMenu);
        ASSERT_NE(game.menu, nullptr);
        EXPECT_EQ(game.menu->page(), c.page);
        EXPECT_EQ(game.timeTrial, nullptr);
        EXPECT_EQ(game.singleRace, nullptr);
    }
    // No race was finished, so no record was written.
    EXPECT_FALSE(std::filesystem::exists(LevelTimeTrial::recordFile));
}

TEST_F(LevelTest, UnraceableTrackReturnsToTheMenu)
{
    writeFile("empty.trk", "");
    game.setTrack("empty.trk");
    TraceCapture trace;
    game.setMode(ModeTimeTrial);
    // On the first step the level finds the empty track cannot be raced, traces that and goes back
    // to the menu.
    game.step(0.05f);
    EXPECT_EQ(game.mode, ModeMenu);
    EXPECT_EQ(trace.count("(!) LevelTimeTrial : the track empty.trk cannot be raced"), 1) << trace.text();
}

class RecordTest : public LevelFixture {
protected:
    // Announces a finished time trial on a track and returns the file after it.
    std::string finish(const char* trackName, int milliseconds)
    {
        // A level built by hand on the given track; only its final time is set before
        // announceResult checks it against the stored record.
        LevelTimeTrial level(game, 1, trackName, "car1", true);
        level.initialize();
        level.finalTime = milliseconds;
        level.announceResult();
        level.finalize();
        // The records file's text, or empty when no regular file is at its path, as when a
        // directory is there.
        return std::filesystem::is_regular_file(LevelTimeTrial::recordFile) ? readFile(LevelTimeTrial::recordFile) : "";
    }
};

TEST_F(RecordTest, NewBeatenAndEqualRecords)
{
    // The file starts with a record for another track, which every case must keep in place.
    writeFile(LevelTimeTrial::recordFile, "spain=70000\n");
    EXPECT_EQ(finish("belgium", 90000), "spain=70000\nbelgium=90000\n") << "a first run sets the record";
    EXPECT_EQ(finish("belgium", 95000), "spain=70000\nbelgium=90000\n") << "a slower run leaves it";
    EXPECT_EQ(finish("belgium", 90000), "spain=70000\nbelgium=90000\n") << "an equal run does not beat it";
    // The faster spain time replaces its own line where it stands, ahead of belgium.
    EXPECT_EQ(finish("spain", 65000), "spain=65000\nbelgium=90000\n") << "a faster run rewrites its own line";
    // QuickGame adds up the waits instead of sleeping, so these pauses cost no real time.
    EXPECT_GE(game.waited, 6 * 1000) << "every spoken time pauses a second first";
}

TEST_F(RecordTest, LongTrackNamesKeepTheirOwnRecords)
{
    // The two names agree in their first 77 characters and differ only in the digit before ".trk".
    const std::string first = "Tracks/" + std::string(70, 'a') + "1.trk";
    const std::string second = "Tracks/" + std::string(70, 'a') + "2.trk";
    std::filesystem::create_directory("Tracks");
    for (const std::string& name : {first, second}) {
        writeFile(name, "0 0 50000\n2 0 30000\n-1\n");
    }
    // Both times are first records and are written under their full names, in the order set.
    finish(first.c_str(), 50000);
    finish(second.c_str(), 60000);
    EXPECT_EQ(readFile(LevelTimeTrial::recordFile), first + "=50000\n" + second + "=60000\n");
    finish(first.c_str(), 55000);
    EXPECT_EQ(readFile(LevelTimeTrial::recordFile), first + "=50000\n" + second + "=60000\n");
}

TEST_F(RecordTest, UnwritableRecordsFileIsTraced)
{
    // A directory at the records path makes writing the file fail.
    std::filesystem::create_directory(LevelTimeTrial::recordFile);
    TraceCapture trace;
    finish("belgium", 90000);
    EXPECT_EQ(trace.count("(!) LevelTimeTrial::writeRecord : cannot write highscore.cfg"), 1) << trace.text();
}

} // namespace

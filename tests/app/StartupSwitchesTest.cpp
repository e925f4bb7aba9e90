/*
 * Checks StartupSwitches against a table of racing.cfg contents. Each row gives the file or its
 * absence, the values read must produce, and the language the game ends with after applyTo. Every
 * row runs in its own TempFolder, which is the working directory while it lives, so the relative
 * name racing.cfg finds only that row's file. In the game, the flags become booleans by being
 * nonzero, while volumes, latency and ducking pass on unchanged.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TempFolder.h"
#include "app/StartupSwitches.h"
#include "game/Game.h"

namespace {

// The fields are filled in the order of the brace initialisers in switchCases. The last two keep
// their defaults unless a row names them, as the ducking and prompt rows do.
struct SwitchCase {
    const char* name;
    std::optional<std::string> file; // racing.cfg, or none
    int enableTracing;
    int useHardwareAcceleration;
    int reverseStereo;
    std::string language;     // as read
    std::string gameLanguage; // after applyTo
    int headphones;
    int musicVolume, speechVolume, effectsVolume;
    int audioLatency;
    int ducking = StartupSwitches::defaultDucking;
    int interruptPrompts = 1;
};

// These lengths sit around a bound. 63 characters are read and reach the game, 64 are read but the
// game keeps en, and 100 are cut to their first 64 on reading.
const std::string language63(63, 'x');
const std::string language64(64, 'y');
const std::string language100(100, 'z');

// The no-file row shows the defaults: tracing 0, hardware 1, stereo 0, en, volumes 100, latency
// 30. Clamping, traced: latency 0 gives 5 and 99999999999 gives 200, volume 150 gives 100 and -5
// gives 0, ducking -6 gives 0 and 1000 gives maxDucking.
const SwitchCase switchCases[] = {
    {"no file", std::nullopt, 0, 1, 0, "en", "en", 0, 100, 100, 100, 30},
    {"empty file", "", 0, 1, 0, "en", "en", 0, 100, 100, 100, 30},
    {"every classic key", "EnableTracing=1\nUseHardwareAcceleration=0\nReverseStereo=1\nLanguage=de\n", 1, 0, 1, "de",
     "de", 0, 100, 100, 100, 30},
    {"written on Windows", "ReverseStereo=2\r\nLanguage=de\r\n", 0, 1, 2, "de", "de", 0, 100, 100, 100, 30},
    // Integers read like atoi: "yes" is 0, so it turns tracing off and
    // software playback on; "10abc" is 10.
    {"words for numbers", "EnableTracing=yes\nUseHardwareAcceleration=yes\nReverseStereo=10abc\n", 0, 0, 10, "en", "en",
     0, 100, 100, 100, 30},
    // Keys match exactly: case and blanks count.
    {"near misses of keys", "language=fr\nLanguage =it\n enableTracing=1\n", 0, 1, 0, "en", "en", 0, 100, 100, 100, 30},
    {"first entry wins", "Language=de\nLanguage=fr\n", 0, 1, 0, "de", "de", 0, 100, 100, 100, 30},
    {"63-character language", "Language=" + language63 + "\n", 0, 1, 0, language63, language63, 0, 100, 100, 100, 30},
    {"64-character language", "Language=" + language64 + "\n", 0, 1, 0, language64, "en", 0, 100, 100, 100, 30},
    {"longer language is cut, then ignored", "Language=" + language100 + "\n", 0, 1, 0, language100.substr(0, 64), "en",
     0, 100, 100, 100, 30},
    {"headphones and volumes", "Headphones=1\nMusicVolume=40\nSpeechVolume=0\nEffectsVolume=75\n", 0, 1, 0, "en", "en",
     1, 40, 0, 75, 30},
    {"volumes clamped", "MusicVolume=150\nSpeechVolume=-5\nEffectsVolume=loud\n", 0, 1, 0, "en", "en", 0, 100, 0, 0,
     30},
    {"latency in range", "AudioLatency=12\n", 0, 1, 0, "en", "en", 0, 100, 100, 100, 12},
    {"latency too short", "AudioLatency=0\n", 0, 1, 0, "en", "en", 0, 100, 100, 100, 5},
    {"latency too long", "AudioLatency=99999999999\n", 0, 1, 0, "en", "en", 0, 100, 100, 100, 200},
    {"ducking off", "Ducking=0\n", 0, 1, 0, "en", "en", 0, 100, 100, 100, 30, 0},
    {"ducking deeper", "Ducking=20\n", 0, 1, 0, "en", "en", 0, 100, 100, 100, 30, 20},
    {"ducking clamped", "Ducking=-6\nAudioLatency=40\n", 0, 1, 0, "en", "en", 0, 100, 100, 100, 40, 0},
    {"ducking at most", "Ducking=1000\n", 0, 1, 0, "en", "en", 0, 100, 100, 100, 30, StartupSwitches::maxDucking},
    {"classic prompts", "InterruptPrompts=0\n", 0, 1, 0, "en", "en", 0, 100, 100, 100, 30,
     StartupSwitches::defaultDucking, 0},
    {"interrupting prompts", "InterruptPrompts=2\n", 0, 1, 0, "en", "en", 0, 100, 100, 100, 30,
     StartupSwitches::defaultDucking, 2},
};

TEST(StartupSwitchesTest, ReadsEveryKeyWithItsDefaultAndOddValues)
{
    for (const SwitchCase& c : switchCases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.file) {
            writeFile("racing.cfg", *c.file);
        }
        StartupSwitches switches;
        // read is true whenever the file exists, even when it is empty, so only the no-file row
        // expects false.
        EXPECT_EQ(switches.read("racing.cfg"), c.file.has_value());
        EXPECT_EQ(switches.enableTracing, c.enableTracing);
        EXPECT_EQ(switches.useHardwareAcceleration, c.useHardwareAcceleration);
        EXPECT_EQ(switches.reverseStereo, c.reverseStereo);
        EXPECT_EQ(std::string(switches.language), c.language);
        EXPECT_EQ(switches.headphones, c.headphones);
        EXPECT_EQ(switches.musicVolume, c.musicVolume);
        EXPECT_EQ(switches.speechVolume, c.speechVolume);
        EXPECT_EQ(switches.effectsVolume, c.effectsVolume);
        EXPECT_EQ(switches.audioLatency, c.audioLatency);
        EXPECT_EQ(switches.ducking, c.ducking);
        EXPECT_EQ(switches.interruptPrompts, c.interruptPrompts);

        // A fresh Game for each row, so nothing a previous row applied carries over.
        Game game;
        switches.applyTo(game);
        EXPECT_EQ(std::string(game.language), c.gameLanguage);
        EXPECT_EQ(game.hardwareAcceleration, c.useHardwareAcceleration != 0);
        EXPECT_EQ(game.reverseStereo, c.reverseStereo != 0);
        EXPECT_EQ(game.headphones, c.headphones != 0);
        EXPECT_EQ(game.musicVolume, c.musicVolume);
        EXPECT_EQ(game.speechVolume, c.speechVolume);
        EXPECT_EQ(game.effectsVolume, c.effectsVolume);
        EXPECT_EQ(game.audioLatency, c.audioLatency);
        EXPECT_EQ(game.ducking, c.ducking);
        // interruptPrompts is read as 0, 1 or 2, but the game's query only tells whether it is
        // nonzero.
        EXPECT_EQ(game.interruptPrompts(), c.interruptPrompts != 0);
    }
}

} // namespace

/*
 * Tests the readable track and vehicle descriptions. Every built-in track is described and then
 * parsed back to the same segments. A hand-written track goes through the parser, the track file
 * writer and the game's Track loader, and back again. Vehicle settings written as readable words
 * or as file keys must give equal numbers and sounds. Bad input in either format must fail with
 * the problem's line number and a message holding a given phrase.
 */
#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "race/Track.h"
#include "tools/content/SimulatedRace.h"
#include "tools/content/TrackDescription.h"
#include "tools/content/VehicleDescription.h"

namespace {

// True when the parsed list has exactly count entries and each matches the array entry at the same
// index in type, surface and length, the only fields compared.
bool sameSegments(const std::vector<Segment>& read, const Segment* segments, uint32_t count)
{
    if (read.size() != count) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (read[i].type != segments[i].type || read[i].surface != segments[i].surface ||
            read[i].length != segments[i].length) {
            return false;
        }
    }
    return true;
}

TEST(TrackDescriptionTest, EveryBuiltInTrackRoundTrips)
{
    SimulatedRace race(false);
    // Pins the number of built-in tracks, so a track added or removed fails here before the loop
    // silently covers a different set.
    ASSERT_EQ(Track::builtInCount(), 13);
    for (int i = 0; i < Track::builtInCount(); ++i) {
        const char* name = Track::builtInName(i);
        SCOPED_TRACE(name);
        Track track(name, race);
        // The text from describeTrack must parse back to the same name, segments and weather flag
        // it was made from.
        const std::string text = describeTrack(name, track.segments, track.segmentCount, track.wetWeather);
        TrackDescription read;
        DescriptionProblem problem;
        ASSERT_TRUE(parseTrackDescription(text, read, problem)) << problem.line << ": " << problem.message;
        EXPECT_EQ(read.name, name);
        EXPECT_TRUE(sameSegments(read.segments, track.segments, track.segmentCount)) << text;
        EXPECT_EQ(read.wetWeather, track.wetWeather);
    }
}

// Every kind and surface, odd lengths and the spellings a writer may use,
// through the track file into the game's own track and back.
TEST(TrackDescriptionTest, EveryKindAndSurfaceReachesTheGame)
{
    // The segment lines name the kinds in the order of the expected types 0 to 11. Lengths are
    // stored in thousandths, so 12.345 gives 12345 and 15.5 gives 15500. Words are case-blind
    // ("LEFT", "Gravel"). A line without a surface gets surface 0, gravel gets 1 and water gets 2.
    const std::string text = "# a test lap\n"
                             "Name: Every Kind\n"
                             "straight 40\n"
                             "easy left 30 gravel\n"
                             "LEFT 12.345 water   # a comment\n"
                             "hard left 20\n"
                             "hairpin left 15.5\n"
                             "easy right 30\n"
                             "right 25 Gravel\n"
                             "hard right 20\n"
                             "hairpin right 20\n"
                             "\n"
                             "ambience 40 gravel\n"
                             "ambience left 57\n"
                             "ambience once 6\n"
                             "wet\n";
    TrackDescription description;
    DescriptionProblem problem;
    ASSERT_TRUE(parseTrackDescription(text, description, problem)) << problem.line << ": " << problem.message;
    EXPECT_EQ(description.name, "Every Kind");
    const std::vector<Segment> expected = {{0, 0, 40000}, {1, 1, 30000}, {2, 2, 12345},  {3, 0, 20000},
                                           {4, 0, 15500}, {5, 0, 30000}, {6, 1, 25000},  {7, 0, 20000},
                                           {8, 0, 20000}, {9, 1, 40000}, {10, 0, 57000}, {11, 0, 6000}};
    EXPECT_TRUE(sameSegments(description.segments, expected.data(), uint32_t(expected.size())));
    EXPECT_EQ(description.segmentLines.front(), 3);
    EXPECT_EQ(description.wetWeather, 1);

    TempFolder folder;
    // writeFile and Track both use the bare name "every.trk", so the game loads exactly the text
    // that trackFileText produced.
    writeFile("every.trk", trackFileText(description));
    SimulatedRace race(false);
    Track track("every.trk", race);
    ASSERT_TRUE(track.valid());
    EXPECT_TRUE(sameSegments(description.segments, track.segments, track.segmentCount));
    EXPECT_EQ(track.wetWeather, 1);

    TrackDescription again;
    // Describing the loaded track closes the loop: the game's own segments must read back as the
    // original expected list.
    ASSERT_TRUE(parseTrackDescription(describeTrack("Every Kind", track.segments, track.segmentCount, track.wetWeather),
                                      again, problem));
    EXPECT_TRUE(sameSegments(again.segments, expected.data(), uint32_t(expected.size())));
}

TEST(TrackDescriptionTest, ProblemsNameTheirLine)
{
    struct Case {
        const char* text;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"name: x\nstraight 40\nhairpn left 20\n", 3, "'hairpn' is no segment kind"},
        {"straight\n", 1, "has no length"},
        {"straight 40\n\nleft forty\n", 3, "'forty' is no length"},
        {"straight 0\n", 1, "is no length"},
        {"straight -5\n", 1, "is no length"},
        {"straight 1.2345\n", 1, "at most three decimals"},
        {"easy right 30 mud\n", 1, "'mud' is no surface"},
        {"right 30 water now\n", 1, "'now' is more than a segment says"},
        {"straight 2000000\nstraight 2000000\n", 2, "longer than the game can count"},
        {"name: a\n# nothing\n\n", 3, "no segments"},
        {"", 1, "no segments"},
        {"name: a\nstraight 4\nname: b\n", 3, "a second name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TrackDescription description;
        DescriptionProblem problem;
        EXPECT_FALSE(parseTrackDescription(c.text, description, problem));
        EXPECT_EQ(problem.line, c.line);
        EXPECT_NE(problem.message.find(c.says), std::string::npos) << problem.message;
    }
    TrackDescription description;
    DescriptionProblem problem;
    // "left 3" still parses; it only adds a warning that carries its own line number, 2.
    ASSERT_TRUE(parseTrackDescription("straight 40\nleft 3\nstraight 40\n", description, problem));
    ASSERT_EQ(description.warnings.size(), 1u) << "a segment too short to announce the next one";
    EXPECT_EQ(description.warnings[0].line, 2);
}

TEST(VehicleDescriptionTest, ReadableAndFileKeysGiveTheSameVehicle)
{
    const std::string readable = "name: Roadster\n"
                                 "acceleration 14\n"
                                 "deceleration: 45\n"
                                 "top speed 19000 units/s\n"
                                 "idle frequency 22050 Hz\n"
                                 "top frequency 58000 hz\n"
                                 "shift frequency 33000\n"
                                 "gears 6\n"
                                 "steering 170\n"
                                 "steering factor 60\n"
                                 "engine sound my engine.wav\n"
                                 "throttle sound car1\n"
                                 "start sound Car2\n"
                                 "horn sound none_horn.wav\n"
                                 "wipers no\n";
    const std::string keys = "acceleration=14\ndeceleration=45\ntopspeed=19000\nidlefreq=22050\ntopfreq=58000\n"
                             "shiftfreq=33000\nnumberofgears=6\nsteering=170\nsteeringfactor=60\n"
                             "enginesound=my engine.wav\nthrottlesound=car1\nstartsound=car2\n"
                             "hornsound=none_horn.wav\nhaswipers=0\n";
    VehicleDescription a;
    VehicleDescription b;
    DescriptionProblem problem;
    ASSERT_TRUE(parseVehicleDescription(readable, a, problem)) << problem.line << ": " << problem.message;
    ASSERT_TRUE(parseVehicleDescription(keys, b, problem)) << problem.line << ": " << problem.message;
    // Listed in VehicleDescription::Number order, which the loop indexes by n.
    const int expected[] = {14, 45, 19000, 22050, 58000, 33000, 6, 170, 60};
    for (int n = 0; n < VehicleDescription::NumberCount; ++n) {
        EXPECT_EQ(a.numbers[n], expected[n]) << VehicleDescription::words(VehicleDescription::Number(n));
        EXPECT_EQ(b.numbers[n], expected[n]) << VehicleDescription::fileKey(VehicleDescription::Number(n));
    }
    // A built-in sound name is lowered ("Car2" becomes "car2"). A file name keeps its case and
    // spaces. "none_horn.wav" counts as a file, not as the value none.
    for (const VehicleDescription* v : {&a, &b}) {
        EXPECT_EQ(v->sounds[VehicleDescription::Engine].file, "my engine.wav");
        EXPECT_EQ(v->sounds[VehicleDescription::Throttle].builtIn, "car1");
        EXPECT_EQ(v->sounds[VehicleDescription::Start].builtIn, "car2");
        EXPECT_EQ(v->sounds[VehicleDescription::Horn].file, "none_horn.wav");
        EXPECT_FALSE(v->wipers);
    }
    EXPECT_EQ(a.name, "Roadster");
}

TEST(VehicleDescriptionTest, ProblemsNameTheirLine)
{
    struct Case {
        const char* text;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"name: x\ntop speed 19000 Hz\n", 2, "not the unit of the top speed"},
        {"acceleration 14 hz\n", 1, "it has none"},
        {"gears six\n", 1, "'six' is no whole number"},
        {"\nwheels 4\n", 2, "'wheels' is no vehicle setting"},
        {"engine sound none\n", 1, "only the throttle sound may be none"},
        {"wipers maybe\n", 1, "not yes or no"},
        {"horn sound\n", 1, "has no value"},
        {"gears 6\ntop speed 6\n", 2, "6 gears need a top speed of at least 7"},
        {"gears 0\n", 1, "at least one gear"},
        {"steering 0\n", 1, "cannot steer"},
        {"acceleration -3\n", 1, "cannot move"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VehicleDescription vehicle;
        DescriptionProblem problem;
        // checkVehicleNumbers runs only when parsing succeeds, so each case may fail in either
        // step but must report the expected line.
        const bool read = parseVehicleDescription(c.text, vehicle, problem) && checkVehicleNumbers(vehicle, problem);
        EXPECT_FALSE(read);
        EXPECT_EQ(problem.line, c.line);
        EXPECT_NE(problem.message.find(c.says), std::string::npos) << problem.message;
    }
}

} // namespace

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "RaceFixture.h"
#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "race/Track.h"

namespace {

using TrackTest = RaceFixture;

struct LapValues {
    const char* name;
    uint32_t segmentCount;
    int32_t lapLength;
    int32_t lapDrift;
    int32_t wetWeather;
};

TEST_F(TrackTest, BuiltInTracksHaveTheirLapLengthAndDrift)
{
    const LapValues tracks[] = {
        {"quickstart", 11, 390000, -5000, 0}, {"belgium", 12, 312000, 66666, 0},
        {"netherlands", 12, 297000, -60166, 0}, {"austria", 12, 410000, -115000, 0},
        {"germany", 11, 370000, -33334, 0}, {"england", 12, 458000, 15333, 0},
        {"america", 9, 380000, -126666, 0}, {"italy", 13, 460000, 46666, 0},
        {"spain", 13, 500000, -85000, 0}, {"advHills", 43, 796000, -17500, 0},
        {"advCoast", 42, 1024000, -29665, 0}, {"advCountry", 42, 930000, 44999, 1},
        {"advAirport", 43, 842000, 23001, 0},
    };
    for (const LapValues& expected : tracks) {
        SCOPED_TRACE(expected.name);
        Track track(expected.name, game);
        EXPECT_FALSE(track.fromFile);
        ASSERT_EQ(track.initialize(), 0);
        EXPECT_TRUE(track.valid());
        EXPECT_EQ(track.segmentCount, expected.segmentCount);
        EXPECT_EQ(track.lapLength, expected.lapLength);
        EXPECT_EQ(track.lapDrift, expected.lapDrift);
        EXPECT_EQ(track.wetWeather, expected.wetWeather);
        EXPECT_STREQ(track.name, expected.name);
        // The road is continuous across the finish line: the end of a lap
        // and the start of the next differ by at most one unit of drift.
        const RoadInfo end = track.roadAt(static_cast<uint32_t>(track.lapLength - 1));
        const RoadInfo next = track.roadAt(static_cast<uint32_t>(track.lapLength));
        EXPECT_LE(std::abs(next.left - end.left), 2);
    }
}

TEST_F(TrackTest, BelgiumRoadEdges)
{
    Track track("belgium", game);
    ASSERT_EQ(track.initialize(), 0);
    struct Case {
        uint32_t distance;
        int32_t left, right, surface, type, length;
    };
    const Case cases[] = {
        {0, -15000, 15000, Asphalt, Straight, 30000},
        {45000, -22500, 7500, Asphalt, EasyLeft, 30000}, // 15000 into the EasyLeft
        {312000, 51666, 81666, Asphalt, Straight, 30000}, // start of lap 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const RoadInfo road = track.roadAt(c.distance);
        EXPECT_EQ(road.left, c.left);
        EXPECT_EQ(road.right, c.right);
        EXPECT_EQ(road.surface, c.surface);
        EXPECT_EQ(road.type, c.type);
        EXPECT_EQ(road.length, c.length);
    }
    EXPECT_EQ(track.currentSegment, 0u);
    EXPECT_EQ(track.segmentAt(45000), 1u);
    EXPECT_EQ(track.segmentAt(311999), 11u);
    EXPECT_EQ(track.segmentAt(312000), 0u);
}

struct FileCase {
    const char* what;
    const char* contents;
    bool valid;
    uint32_t segmentCount;
    int32_t lapLength;
    int32_t lapDrift;
    int32_t wetWeather;
};

TEST_F(TrackTest, TrackFiles)
{
    const FileCase cases[] = {
        {"example", "0\n0\n10000\n6\n1\n20000\n-1\n1\n", true, 2, 30000, 13333, 1},
        {"no end marker", "0\n0\n10000\n6\n1\n20000\n", true, 2, 30000, 13333, 0},
        {"text ends the list", "0 0 10000 6 1 20000 lap 7 0 5000 -1 1", true, 2, 30000, 13333, 0},
        {"a cut triple is dropped", "0 0 10000 6 1", true, 1, 10000, 0, 0},
        {"negative first number", "-1\n1\n", false, 0, 0, 0, 1},
        {"empty", "", false, 0, 0, 0, 0},
        {"zero length", "0 0 10000 2 0 0 -1 0", false, 2, 0, 0, 0},
        {"negative length", "0 0 -10000 -1 0", false, 1, 0, 0, 0},
        {"lap beyond 32 bits", "0 0 2000000000 0 0 2000000000 -1 0", false, 2, 0, 0, 0},
        {"unknown type is a straight", "42 0 10000 3 0 9000 -1 0", true, 2, 19000, -9000, 0},
        {"hexadecimal and octal", "0x6 0 0x4e20 03 0 010000 -1 0x1", true, 2, 24096, 9237, 1},
        {"negative surface does not end", "0 -1 10000 -1 1", true, 1, 10000, 0, 1},
        {"wet only when 1", "0 0 10000 -1 2", true, 1, 10000, 0, 2},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("test.trk", c.contents);
        Track track("test.trk", game);
        EXPECT_TRUE(track.fromFile);
        EXPECT_EQ(track.valid(), c.valid);
        EXPECT_EQ(track.initialize(), c.valid ? 0 : -1);
        EXPECT_EQ(track.segmentCount, c.segmentCount);
        EXPECT_EQ(track.wetWeather, c.wetWeather);
        if (c.valid) {
            EXPECT_EQ(track.lapLength, c.lapLength);
            EXPECT_EQ(track.lapDrift, c.lapDrift);
        }
        // Whatever the file, asking for the road neither divides by zero nor
        // walks past the segments.
        const RoadInfo road = track.roadAt(123456);
        EXPECT_EQ(road.right - road.left, 30000);
        RoadInfo announcement;
        track.nextAnnouncement(123456, 20000, announcement);
    }
}

TEST_F(TrackTest, MissingOrUnusableFileCannotBeRaced)
{
    // A named pipe nobody writes to would block a plain open for ever; a
    // folder is no track either.
    ASSERT_EQ(::mkfifo("pipe.trk", 0600), 0);
    std::filesystem::create_directory("folder.trk");
    std::string tooMany;
    for (uint32_t i = 0; i <= Track::maxSegments; ++i) {
        tooMany += "0 0 1000\n";
    }
    writeFile("huge.trk", tooMany);
    for (const char* path : {"Tracks/none.trk", "pipe.trk", "folder.trk", "huge.trk"}) {
        SCOPED_TRACE(path);
        Track track(path, game);
        EXPECT_FALSE(track.valid());
        EXPECT_EQ(track.initialize(), -1);
        EXPECT_EQ(track.segmentAt(1000), UINT32_MAX);
    }
}

TEST_F(TrackTest, PeekingLeavesThePositionAlone)
{
    Track track("belgium", game);
    ASSERT_EQ(track.initialize(), 0);
    const RoadInfo recorded = track.roadAt(40000);
    const uint32_t segment = track.currentSegment;
    const uint32_t position = track.positionInSegment;
    const RoadInfo peeked = track.peekRoadAt(200000);
    EXPECT_EQ(track.currentSegment, segment);
    EXPECT_EQ(track.positionInSegment, position);
    EXPECT_NE(peeked.type, recorded.type);
    const RoadInfo again = track.peekRoadAt(40000);
    EXPECT_EQ(again.left, recorded.left);
    EXPECT_EQ(again.type, recorded.type);
}

TEST_F(TrackTest, LongNameLeavesTheNameEmpty)
{
    const std::string longName(64, 'a');
    Track track(longName.c_str(), game);
    EXPECT_STREQ(track.name, "");
}

// Drives along the track in steps and returns, for every announcement, the
// distance at which it came and the segment type it named.
std::vector<std::pair<uint32_t, int32_t>> announcements(Track& track, uint32_t end, uint32_t step, int speed)
{
    std::vector<std::pair<uint32_t, int32_t>> heard;
    for (uint32_t d = 0; d < end; d += step) {
        track.roadAt(d);
        RoadInfo announcement;
        if (track.nextAnnouncement(d, speed, announcement)) {
            heard.emplace_back(d, announcement.type);
        }
    }
    return heard;
}

TEST_F(TrackTest, FixedDistanceAnnouncementsOnBelgium)
{
    game.settings.curveAnnouncement = 0;
    Track track("belgium", game);
    ASSERT_EQ(track.initialize(), 0);
    // At 250 units a frame, each segment is named in the first frame past
    // the point 3000 before the end of the one before it: the EasyLeft at
    // 27000, the HardRight at 57000, the short straight 3000 before the end
    // of the HardRight, the Left 4000 into that 7000 straight.
    const std::vector<std::pair<uint32_t, int32_t>> expected = {
        {27250, EasyLeft}, {57250, HardRight}, {87250, Straight}, {94250, Left},
    };
    EXPECT_EQ(announcements(track, 100000, 250, 25000), expected);

    // Exactly at the point nothing is said yet; passing it says it once.
    track.roadAt(26990);
    track.roadAt(27000);
    RoadInfo announcement;
    EXPECT_FALSE(track.nextAnnouncement(27000, 0, announcement));
    track.roadAt(27001);
    EXPECT_TRUE(track.nextAnnouncement(27001, 0, announcement));
    EXPECT_EQ(announcement.type, EasyLeft);
    EXPECT_EQ(announcement.length, 30000);
    track.roadAt(27002);
    EXPECT_FALSE(track.nextAnnouncement(27002, 0, announcement));
}

TEST_F(TrackTest, SpeedDependentLookAhead)
{
    game.settings.curveAnnouncement = 1;
    Track track("belgium", game);
    ASSERT_EQ(track.initialize(), 0);
    RoadInfo announcement;
    // At speed 20000 the look-ahead point is 20000 / 2 + 3000 = 13000 ahead:
    // the EasyLeft at 30000 is named when the car reaches 17000.
    track.roadAt(16999);
    EXPECT_FALSE(track.nextAnnouncement(16999, 20000, announcement));
    track.roadAt(17000);
    ASSERT_TRUE(track.nextAnnouncement(17000, 20000, announcement));
    EXPECT_EQ(announcement.type, EasyLeft);
    EXPECT_EQ(track.lastAnnounced, 1u);
    track.roadAt(17100);
    EXPECT_FALSE(track.nextAnnouncement(17100, 20000, announcement)) << "named once";

    // One lap further every segment has been named once, in order, up to
    // the EasyLeft again.
    std::vector<int32_t> types;
    for (uint32_t d = 17100; d <= 17100 + 312000; d += 200) {
        track.roadAt(d);
        if (track.nextAnnouncement(d, 20000, announcement)) {
            types.push_back(announcement.type);
        }
    }
    const std::vector<int32_t> lap = {HardRight, Straight, Left, Straight, HairpinRight, Straight, EasyRight,
        Straight, Right, Straight, Straight, EasyLeft};
    EXPECT_EQ(types, lap);
}

TEST_F(TrackTest, AmbienceFollowsTheSegments)
{
    game.soundManager = std::make_unique<SoundManager>(nullptr, 1, 22050, 16);
    writeFile("ambience.trk", "0 0 10000  9 0 10000  10 0 10000  11 0 10000  0 0 10000  -1 1");
    Track track("ambience.trk", game);
    ASSERT_EQ(track.initialize(), 0);
    if (!track.ambienceA || !track.ambienceB || !track.ambienceC || !track.weatherLoop) {
        GTEST_SKIP() << "no sound device";
    }
    EXPECT_TRUE(track.weatherLoop->isPlaying()) << "a wet track rains all race";
    auto at = [&](uint32_t distance) {
        track.roadAt(distance);
        track.run(0.01f);
    };
    at(5000);
    EXPECT_FALSE(track.ambienceA->isPlaying());
    at(15000); // AmbientLoop
    EXPECT_TRUE(track.ambienceA->isPlaying());
    at(25000); // AmbientLoopLeft: A goes on, B joins
    EXPECT_TRUE(track.ambienceA->isPlaying());
    EXPECT_TRUE(track.ambienceB->isPlaying());
    at(35000); // AmbientOnce
    EXPECT_TRUE(track.ambienceC->isPlaying());
    EXPECT_TRUE(track.ambienceB->isPlaying());
    at(45000); // a straight ends both loops
    EXPECT_FALSE(track.ambienceA->isPlaying());
    EXPECT_FALSE(track.ambienceB->isPlaying());
    track.finalize();
    EXPECT_FALSE(track.weatherLoop->isPlaying());
}

} // namespace

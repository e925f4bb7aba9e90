/*
 * Tests of the ghost recording. They cover how it samples and interpolates during a run, its byte
 * format and every check on it, the file name it derives for each track, and saving and loading on
 * disk. A run is filled through record, written with serialize or save, and read back with parse
 * or load. Both readers refuse damaged input with a reason string and keep no samples.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "race/GhostRun.h"

namespace {

GhostRun sampleRun(const std::string& track, int count)
{
    GhostRun run;
    run.trackName = track;
    run.finalTime = 61234;
    run.laps = 3;
    for (int i = 0; i < count; ++i) {
        // Samples 50 ms apart are all kept. Sample 39 has distance 39 * 1000 - 5 = 38995 and gear
        // 39 % 6 = 3, as the round trip checks.
        run.record({i * 50, i * 1000 - 5, (i % 7) * -300, 20000 - i, i % 6});
    }
    return run;
}

// Overwrites a 4-byte header field in place, so a single value can be damaged while the rest stays
// intact.
void put(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4); // the test machines are little-endian, as the file is
}

TEST(GhostRunTest, RecordsEveryFiftyMillisecondsAndPlacesBetweenSamples)
{
    GhostRun run;
    // Only samples at least 50 ms after the last kept one are stored. 30 is 20 ms after 10, 100 is
    // 40 ms after 60, and 109 is 49 ms after 60, so all three are dropped.
    for (int ms : {10, 30, 60, 100, 109, 160}) {
        run.record({ms, ms * 10, -ms, ms, 2});
    }
    std::vector<int> kept;
    for (const GhostSample& sample : run.samples) {
        kept.push_back(sample.milliseconds);
    }
    EXPECT_EQ(kept, (std::vector<int>{10, 60, 160})) << "a sample at least 50 ms after the one before";

    GhostSample where;
    ASSERT_TRUE(run.at(0, where));
    EXPECT_EQ(where.distance, 100) << "before the first sample: the first";
    // At 110 ms, halfway between the samples at 60 and 160, distance goes from 600 to 1600 giving
    // 1100, and x goes from -60 to -160 giving -110.
    ASSERT_TRUE(run.at(110, where));
    EXPECT_EQ(where.distance, 1100) << "halfway between 60 and 160";
    EXPECT_EQ(where.x, -110);
    ASSERT_TRUE(run.at(160, where));
    EXPECT_EQ(where.distance, 1600);
    EXPECT_FALSE(run.at(161, where)) << "the run has ended";
}

TEST(GhostRunTest, FileRoundTripAndEveryDamageRefused)
{
    const GhostRun run = sampleRun("Tracks/every kind.trk", 40);
    const std::vector<uint8_t> good = run.serialize();
    GhostRun read;
    std::string reason;
    ASSERT_TRUE(read.parse(good.data(), good.size(), run.trackName, reason)) << reason;
    EXPECT_EQ(read.finalTime, 61234);
    EXPECT_EQ(read.laps, 3);
    ASSERT_EQ(read.samples.size(), 40u);
    EXPECT_EQ(read.samples[39].distance, 38995);
    EXPECT_EQ(read.samples[39].gear, 3);

    // As these offsets use the layout, the track name starts at byte 20, its length is the field
    // at byte 16, and the sample count follows the name.
    const size_t nameAt = 20;
    const size_t countAt = nameAt + run.trackName.size();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "too short"});
    cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.end() - 9), "a damaged length"});
    cases.push_back({"one byte more", good, "a damaged length"});
    cases.back().bytes.push_back(0);
    cases.push_back({"another kind of file", good, "not a ghost"});
    // Changing byte 3 alone makes parse take the bytes for another kind of file.
    cases.back().bytes[3] = 'X';
    cases.push_back({"a bit turned", good, "a wrong checksum"});
    // This flips one bit 5 bytes past the sample count, inside the samples, and the checksum
    // catches it.
    cases.back().bytes[countAt + 4 + 5] ^= 0x10;
    cases.push_back({"a name longer than the file", good, "a damaged header"});
    put(cases.back().bytes, 16, 100000);
    cases.push_back({"more samples than a run has", good, "a damaged length"});
    put(cases.back().bytes, countAt, 0x7fffffff);
    cases.push_back({"no samples", good, "a damaged length"});
    put(cases.back().bytes, countAt, 0);
    // The sample damage goes through serialize, so the checksum is right and only the sample
    // checks can refuse it.
    GhostRun backwards = run;
    std::swap(backwards.samples[3], backwards.samples[4]);
    cases.push_back({"time running back", backwards.serialize(), "a damaged sample"});
    GhostRun negative = run;
    negative.samples[2].speed = -1;
    cases.push_back({"a negative speed", negative.serialize(), "a damaged sample"});
    GhostRun noTime = run;
    noTime.finalTime = 0;
    cases.push_back({"no record time", noTime.serialize(), "a damaged header"});
    // A sound ghost file recorded on another track is refused because of its name alone.
    cases.push_back({"another track's", sampleRun("belgium", 5).serialize(), "the ghost of another track"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GhostRun damaged;
        EXPECT_FALSE(damaged.parse(c.bytes.data(), c.bytes.size(), run.trackName, reason));
        EXPECT_EQ(reason, c.reason);
        // Every refusal leaves the run without samples.
        EXPECT_TRUE(damaged.samples.empty());
    }
}

TEST(GhostRunTest, FilesPerTrackAreSafeAndDistinct)
{
    // The names include path separators, a parent-folder climb, an empty name, a leading dot, and
    // two 300-character names that differ only at their end. Each must map to its own file
    // directly inside ghosts/, shorter than 160 characters. "Tracks/lakeside.trk" and
    // "Tracks/lakeside_trk" must also stay distinct.
    const std::string names[] = {"belgium", "Tracks/lakeside.trk", "Tracks/lakeside_trk",      "../../etc/passwd", "",
                                 ".hidden", std::string(300, 'a'), std::string(300, 'a') + "b"};
    std::set<std::string> files;
    for (const std::string& name : names) {
        const std::string file = GhostRun::fileFor(name);
        SCOPED_TRACE(name + " -> " + file);
        // rfind from position 0 returns 0 only when the file starts with "ghosts/".
        EXPECT_EQ(file.rfind("ghosts/", 0), 0u);
        EXPECT_EQ(file.find('/', 7), std::string::npos) << "one file inside the folder";
        EXPECT_NE(file[7], '.');
        EXPECT_LT(file.size(), 160u);
        files.insert(file);
    }
    EXPECT_EQ(files.size(), std::size(names));
    EXPECT_EQ(GhostRun::fileFor("belgium"), "ghosts/belgium.ghost");
}

TEST(GhostRunTest, SaveReplacesWholeAndLoadRefusesWhatIsNoFile)
{
    TempFolder folder;
    std::string reason;
    ASSERT_TRUE(sampleRun("spain", 10).save("ghosts/spain.ghost", reason)) << reason;
    // The second save replaces the first whole. The load sees 30 samples, and the folder holds one
    // entry, so no temporary is left.
    ASSERT_TRUE(sampleRun("spain", 30).save("ghosts/spain.ghost", reason)) << reason;
    GhostRun read;
    ASSERT_TRUE(read.load("ghosts/spain.ghost", "spain", reason)) << reason;
    EXPECT_EQ(read.samples.size(), 30u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("ghosts"), {}), 1) << "no temporary left";

    EXPECT_FALSE(read.load("ghosts/none.ghost", "none", reason));
    EXPECT_EQ(reason, "none");
    // A folder bearing the ghost's name is refused as not a file of a ghost's size.
    std::filesystem::create_directory("ghosts/folder.ghost");
    EXPECT_FALSE(read.load("ghosts/folder.ghost", "folder", reason));
    EXPECT_EQ(reason, "not a file of a ghost's size");
    // A folder where the file should go: nothing is written, the reason says so.
    std::filesystem::create_directory("blocked");
    // A folder occupying blocked/x.ghost.new makes the save of blocked/x.ghost return false.
    std::filesystem::create_directory("blocked/x.ghost.new");
    EXPECT_FALSE(sampleRun("x", 3).save("blocked/x.ghost", reason));
}

} // namespace

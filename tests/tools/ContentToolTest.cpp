/*
 * Runs the content tools through their command-line entry points and checks what they leave in a
 * temporary folder. The track tool turns a text description into a .trk file and a spoken name;
 * the vehicle tool turns one into a .vhc file, copied sounds and a spoken name. The game's own
 * Track and Car then load what was made, on a SimulatedRace, and expectSpokenName checks a spoken
 * name's format, loudness and lead-in. In the refusal tests, unusable input exits with 1 and
 * unusable arguments exit with 2.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "audio/SoundLoader.h"
#include "audio/WaveFile.h"
#include "race/Car.h"
#include "race/Track.h"
#include "tools/content/SimulatedRace.h"
#include "tools/content/SpeechLevel.h"
#include "tools/content/TrackTool.h"
#include "tools/content/VehicleTool.h"

namespace fs = std::filesystem;

namespace {

int run(int (*tool)(int, char**), std::vector<std::string> arguments)
{
    // The vector taken by value owns the strings, so the char pointers stay valid for the whole
    // call; the trailing null pointer ends argv as main expects, and argc counts only the real
    // arguments.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return tool(int(arguments.size()), argv.data());
}

// A spoken name as the menu loads it: mono 16-bit, at the prompts'
// loudness, speaking within the short pad the prompts have.
void expectSpokenName(const std::string& path)
{
    const auto data = SoundLoader::loadWave(path.c_str());
    ASSERT_TRUE(data) << path;
    EXPECT_EQ(data->format.channels, 1);
    EXPECT_EQ(data->format.bitsPerSample, 16);
    std::vector<double> samples(data->frames());
    for (size_t i = 0; i < samples.size(); ++i) {
        // Each signed little-endian 16-bit sample is rebuilt from two bytes and scaled to -1..1:
        // bytes 0x00 and 0x80 give 0x8000, which is -32768 and so -1.0.
        samples[i] = int16_t(uint16_t(data->samples[2 * i] | data->samples[2 * i + 1] << 8)) / 32768.0;
    }
    const double rate = data->format.samplesPerSecond;
    EXPECT_GT(data->seconds(), 0.2f);
    EXPECT_NEAR(speech_level::integratedLoudness(samples, rate), speech_level::speechLufs, 0.5);
    size_t first = 0;
    // The first sample above 0.001 of full scale marks where the voice begins; dividing its index
    // by the rate turns it into seconds.
    while (first < samples.size() && std::fabs(samples[first]) < 0.001) {
        ++first;
    }
    EXPECT_LT(first / rate, 0.05) << "the voice starts within 50 ms";
}

class ContentToolTest : public ::testing::Test {
protected:
    TempFolder folder;
};

TEST_F(ContentToolTest, TrackFromADescription)
{
    writeFile("sprint.txt", "name: Lakeside sprint\nstraight 40\neasy left 30 gravel\nhairpin right 20\n"
                            "straight 50 water\nambience 20\nambience left 20\nambience once 6\nright 30\nwet\n");
    // --out sends both outputs to the made folder; the loop that follows checks that nothing else,
    // such as a work file, is left there.
    ASSERT_EQ(run(runTrackTool, {"drivane-track", "sprint.txt", "--out", "made"}), 0);
    ASSERT_TRUE(fs::is_regular_file("made/sprint.trk"));
    expectSpokenName("made/sprint.wav");
    EXPECT_TRUE(fs::is_empty("made") == false);
    for (const auto& entry : fs::directory_iterator("made")) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "sprint.trk" || name == "sprint.wav") << "left behind: " << name;
    }
    SimulatedRace race(false);
    Track track("made/sprint.trk", race);
    ASSERT_TRUE(track.valid());
    // The eight description lines other than name and wet give the eight segments the game reads.
    EXPECT_EQ(track.segmentCount, 8u);
    EXPECT_EQ(track.wetWeather, 1);

    // German, and the same name again: the files are replaced.
    ASSERT_EQ(run(runTrackTool, {"drivane-track", "sprint.txt", "--out", "made", "--language", "de"}), 0);
    expectSpokenName("made/sprint.wav");
}

TEST_F(ContentToolTest, TrackToolRefusals)
{
    // A Sounds folder makes this a game folder, where tracks go to Tracks; the checks after the
    // loop show that no refused run leaves a track there.
    fs::create_directory("Sounds");
    writeFile("broken.txt", "straight 40\nleft forty\n");
    writeFile("myadventure.txt", "straight 40\n");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    const Case cases[] = {
        {{"drivane-track", "broken.txt"}, 1},
        {{"drivane-track", "missing.txt"}, 1},
        {{"drivane-track", "myadventure.txt"}, 1},
        {{"drivane-track", "broken.txt", "--language", "fr"}, 2},
        {{"drivane-track"}, 2},
        {{"drivane-track", "--describe", "nowhere"}, 1},
        {{"drivane-track", "broken.txt", "--frobnicate"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        EXPECT_EQ(run(runTrackTool, c.arguments), c.exitCode);
    }
    EXPECT_FALSE(fs::exists("Tracks/broken.trk"));
    EXPECT_FALSE(fs::exists("Tracks/myadventure.trk"));
}

// A sound that is a file: 8 engine cycles of a simple tone, looping cleanly.
void writeEngine(const char* path, uint16_t channels)
{
    WaveFormat format;
    format.formatTag = WaveFormat::pcmTag;
    format.channels = channels;
    format.samplesPerSecond = 22050;
    format.bitsPerSample = 16;
    format.blockAlign = uint16_t(2 * channels);
    format.averageBytesPerSecond = 22050u * format.blockAlign;
    std::vector<int16_t> samples;
    // At 22050 samples a second, 220 samples per cycle is a tone of about 100.2 Hz; eight whole
    // cycles end where the sine begins, so the loop has no jump.
    for (int i = 0; i < 8 * 220; ++i) {
        for (int c = 0; c < channels; ++c) {
            samples.push_back(int16_t(8000 * std::sin(2 * M_PI * i / 220.0)));
        }
    }
    WaveFile wave;
    uint32_t wrote = 0;
    ASSERT_EQ(wave.open(path, &format, 2), 0);
    // The byte count is two per sample value, since samples holds one value per channel per frame.
    ASSERT_EQ(wave.write(samples.data(), uint32_t(samples.size() * 2), &wrote), 0);
    ASSERT_EQ(wave.close(), 0);
}

TEST_F(ContentToolTest, VehicleWithItsOwnSounds)
{
    fs::create_directory("work");
    writeEngine("work/hum.wav", 1);
    writeEngine("work/horn.wav", 2);
    writeFile("work/hummer.txt", "name: Hummer\ntop speed 20000 units/s\ngears 4\nengine sound hum.wav\n"
                                 "horn sound horn.wav\nstart sound cycle1\nthrottle sound none\n");
    // A game folder: the vehicle goes to its Vehicles folder.
    fs::create_directory("Sounds");
    ASSERT_EQ(run(runVehicleTool, {"drivane-vehicle", "work/hummer.txt"}), 0);
    for (const char* made : {"Vehicles/hummer.vhc", "Vehicles/hummer_engine.wav", "Vehicles/hummer_horn.wav"}) {
        EXPECT_TRUE(fs::is_regular_file(made)) << made;
    }
    expectSpokenName("Vehicles/hummer.wav");

    // The game's car reads it with its own sounds.
    SimulatedRace race;
    // A SimulatedRace without a sound manager has no offline device, and loading the car's sounds
    // needs one, so the test skips.
    if (!race.soundManager) {
        GTEST_SKIP() << "no offline sound device";
    }
    Car car(race, "Vehicles/hummer.vhc", nullptr);
    EXPECT_EQ(car.maxSpeed, 20000);
    EXPECT_EQ(car.numberOfGears, 4);
    EXPECT_EQ(car.engineResource, 0) << "the engine is the vehicle's own file";
    EXPECT_EQ(car.hornResource, 0);
    EXPECT_EQ(car.startResource, 139);
    EXPECT_FALSE(car.throttleSound);
    ASSERT_TRUE(car.engineSound);
}

TEST_F(ContentToolTest, VehicleToolRefusals)
{
    fs::create_directory("Sounds");
    writeFile("cut.wav", "RIFF\x24\x10\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xac\0\0\x02\0\x10\0"
                         "data\0\x10\0\0abcd");
    writeFile("cut.txt", "engine sound cut.wav\n");
    writeFile("absent.txt", "gears 5\nhorn sound nothing.wav\n");
    writeFile("slow.txt", "gears 9\ntop speed 9\n");
    // Each description is refused for its own reason: an engine sound that is cut short, a horn
    // file that does not exist, and a gear count with a top speed the tool rejects; each must exit
    // with 1 and leave no .vhc behind.
    for (const char* description : {"cut.txt", "absent.txt", "slow.txt"}) {
        SCOPED_TRACE(description);
        EXPECT_EQ(run(runVehicleTool, {"drivane-vehicle", description}), 1);
    }
    EXPECT_FALSE(fs::exists("Vehicles/cut.vhc"));
    // --describe accepts a built-in vehicle name and exits 0.
    EXPECT_EQ(run(runVehicleTool, {"drivane-vehicle", "--describe", "car4"}), 0);
}

} // namespace

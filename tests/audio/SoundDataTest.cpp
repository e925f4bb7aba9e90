#include <filesystem>

#include "AudioTestSupport.h"
#include "audio/EmbeddedResource.h"
#include "audio/SoundLoader.h"

using namespace audiotest;

namespace {

// A constant 16384 plays as 0.5 on each channel at full volume, centred.
constexpr int16_t halfScale = 16384;

// A format chunk with an average byte rate of the header's choosing.
std::string fmtClaiming(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t averageBytesPerSecond)
{
    const uint16_t blockAlign = uint16_t(channels * bits / 8);
    return chunk("fmt ",
                 le16(1) + le16(channels) + le32(rate) + le32(averageBytesPerSecond) + le16(blockAlign) + le16(bits));
}

class SoundDataTest : public LoopbackTest {
protected:
    // The left output level in the middle of the next frames rendered.
    float heard(int frames = 64) { return render(*manager, frames).left(size_t(frames / 2)); }
    // A sound stopped or deleted while heard fades out over the next render.
    void fadeOut() { render(*manager, 256); }
    uint64_t loads() const { return manager->cacheStatistics().loads; }
    size_t buffers() const { return manager->cacheStatistics().buffers; }
};

// The 44-byte header every user track and vehicle could ship: a data chunk
// (and RIFF chunk) claiming about 4 GB over no samples, or over a few. The
// sound is refused, or holds the samples there are; nothing is set aside for
// the rest.
TEST_F(SoundDataTest, ALyingDataChunkCostsOnlyTheBytesThere)
{
    const uint32_t claim = 0xFFFFFFF0u;
    struct Case {
        const char* name;
        uint16_t channels;
        int frames;
    };
    const Case cases[] = {
        {"mono.wav", 1, 0}, {"stereo.wav", 2, 0}, {"monoshort.wav", 1, 32}, {"stereoshort.wav", 2, 32}};
    PeakMemory peak;
    std::vector<std::unique_ptr<Sound>> sounds;
    for (const Case& c : cases) {
        const std::string samples = pcm16(constant(c.frames * c.channels, halfScale));
        writeFile(c.name, "RIFF" + le32(claim) + "WAVE" + fmtClaiming(c.channels, 44100, 16, 44100 * 2 * c.channels) +
                              "data" + le32(claim) + samples);
        trace.fresh();
        sounds.emplace_back(manager->Create(c.name, false, 1));
        const std::string lines = trace.fresh();
        const std::string shortfall = "[DX] (!) SoundLoader::loadWave : " + std::string(c.name) + " holds " +
                                      std::to_string(samples.size()) +
                                      " of the 4294967280 bytes its data chunk claims.\n";
        EXPECT_NE(lines.find(shortfall), std::string::npos) << lines;
        if (c.frames == 0) {
            EXPECT_EQ(sounds.back(), nullptr) << c.name;
            EXPECT_NE(lines.find("[DX] (!) SoundManager::Create : Size of Wavefile == 0.\n"), std::string::npos)
                << lines;
        } else {
            ASSERT_NE(sounds.back(), nullptr) << c.name;
            EXPECT_EQ(sounds.back()->getByteLength(), samples.size()) << c.name;
            EXPECT_FLOAT_EQ(sounds.back()->length(), float(c.frames) / 44100) << c.name;
        }
    }
    // Only the short samples are held: 64 + 128 bytes.
    EXPECT_EQ(manager->cacheStatistics().dataBytes, 192u);
    if (peak.measured()) {
        std::printf("lying data chunks: resident memory rose %ld KB at most\n", peak.riseKilobytes());
        EXPECT_LT(peak.riseKilobytes(), 16 * 1024);
    }
    // What is there plays: 32 frames.
    sounds[2]->Play(0, false);
    EXPECT_NEAR(heard(32), 0.5, 0.001);
}

// The length comes from the rate and the frame size: a header whose average
// bytes per second says 1 (or 0) does not make a one-second sound last hours.
TEST_F(SoundDataTest, LengthComesFromTheRateAndTheFrameSize)
{
    struct Case {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        uint32_t averageBytesPerSecond;
        int frames;
    };
    const Case cases[] = {{1, 22050, 16, 1, 22050}, {2, 11025, 8, 0, 5512}, {2, 44100, 16, 1000000, 4410}};
    for (const Case& c : cases) {
        const std::string samples(size_t(c.frames) * c.channels * c.bits / 8, '\x40');
        const std::string format = fmtClaiming(c.channels, c.rate, c.bits, c.averageBytesPerSecond);
        writeFile("claims.wav", riff("WAVE", format + chunk("data", samples)));
        std::unique_ptr<Sound> sound(manager->Create("claims.wav", false, 1));
        ASSERT_NE(sound, nullptr) << c.averageBytesPerSecond;
        EXPECT_FLOAT_EQ(sound->length(), float(c.frames) / c.rate) << c.averageBytesPerSecond;
    }
}

// Formats OpenAL cannot play are refused, from a file and from memory alike,
// whatever the header's fields multiply to; one that plays reads the same
// both ways.
TEST_F(SoundDataTest, FormatsOpenALCannotPlayAreRefusedAtAnySize)
{
    const std::string data = chunk("data", std::string(64, '\x40'));
    auto format = [](uint16_t tag, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t bits) {
        return chunk("fmt ",
                     le16(tag) + le16(channels) + le32(rate) + le32(rate * blockAlign) + le16(blockAlign) + le16(bits));
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        // 108 bytes whose channels times bits per sample (54529 * 65528)
        // do not fit in an int.
        {"huge channels and bits", riff("WAVE", format(1, 54529, 22050, 0, 65528) + data)},
        {"six channels", riff("WAVE", format(1, 6, 22050, 12, 16) + data)},
        {"block align disagrees", riff("WAVE", format(1, 1, 22050, 4, 16) + data)},
        {"rate too high", riff("WAVE", format(1, 1, 300000, 2, 16) + data)},
    };
    EXPECT_EQ(cases[0].bytes.size(), 108u);
    for (const Case& c : cases) {
        writeFile("refused.wav", c.bytes);
        trace.fresh();
        EXPECT_EQ(manager->Create("refused.wav", false, 1), nullptr) << c.what;
        EXPECT_NE(trace.fresh().find("creating soundbuffer. ("), std::string::npos) << c.what;
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(SoundLoader::loadWave("refused.wav", bytes, c.bytes.size()), nullptr) << c.what;
    }

    const std::string playable = wave16(2, 22050, constant(50, 1000));
    writeFile("playable.wav", playable);
    const auto fromFile = SoundLoader::loadWave("playable.wav");
    const auto fromMemory =
        SoundLoader::loadWave("playable.wav", reinterpret_cast<const uint8_t*>(playable.data()), playable.size());
    ASSERT_NE(fromFile, nullptr);
    ASSERT_NE(fromMemory, nullptr);
    EXPECT_EQ(fromMemory->samples, fromFile->samples);
    EXPECT_EQ(fromMemory->samples.size(), 100u);
}

// Levels 1, 2, 3, ... (in steps of 3000) for 1000 frames each: the level
// heard tells where in the sound the output comes from.
std::string steps()
{
    std::vector<int16_t> samples;
    for (int step = 1; step <= 10; ++step) {
        for (int i = 0; i < 1000; ++i) {
            samples.push_back(int16_t(step * 3000));
        }
    }
    return wave16(1, 44100, samples);
}

int stepOf(float level)
{
    return int(std::lround(level * 32768.0 / 3000.0));
}

// Sounds of one file share its buffer and its one decoding, yet each plays,
// stops and resumes on its own.
TEST_F(SoundDataTest, SoundsOfOneFileShareItsBufferAndPlayApart)
{
    writeFile("steps.wav", steps());
    trace.fresh();
    std::unique_ptr<Sound> first(manager->Create("steps.wav", false, 1));
    std::unique_ptr<Sound> second(manager->Create("steps.wav", false, 2));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(trace.fresh(), "[DX] (+) WaveFile\n[DX] (-) WaveFile\n[DX] (+) Sound\n[DX] (+) Sound\n") << "read once";
    EXPECT_EQ(loads(), 1u);
    EXPECT_EQ(buffers(), 1u);

    first->Play(0, false);
    render(*manager, 3500 - 32);
    EXPECT_EQ(stepOf(heard()), 4);
    second->Play(0, false);
    EXPECT_EQ(stepOf(heard()), 4 + 1);
    first->stop();
    fadeOut();
    EXPECT_EQ(stepOf(heard()), 1);
    first->Play(0, false);
    render(*manager, 16); // its gain comes back over one render
    EXPECT_EQ(stepOf(heard()), 4 + 1);
    // A new gain is reached over one render call.
    second->setVolume(0);
    render(*manager, 64);
    EXPECT_EQ(stepOf(heard()), 5) << "the first alone, in its fifth step after the fade";

    // As a 3D sound the mono file still has its one buffer; a stereo file
    // keeps its channels apart for ordinary sounds and together for 3D ones,
    // both from one decoding.
    std::unique_ptr<Sound> placed(manager->Create("steps.wav", true, 1));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(buffers(), 1u);
    writeFile("stereo.wav", wave16(2, 22050, constant(200, 1000)));
    std::unique_ptr<Sound> stereo(manager->Create("stereo.wav", false, 1));
    std::unique_ptr<Sound> stereoPlaced(manager->Create("stereo.wav", true, 1));
    std::unique_ptr<Sound> stereoAgain(manager->Create("stereo.wav", false, 1));
    ASSERT_NE(stereoAgain, nullptr);
    EXPECT_EQ(loads(), 2u);
    EXPECT_EQ(buffers(), 3u);

    // Built-in sounds are shared the same way.
    if (embeddedResourceCount > 0) {
        const int id = std::atoi(embeddedResources[0].name + 1);
        std::unique_ptr<Sound> builtIn(manager->Create(id, false, 1));
        std::unique_ptr<Sound> builtInAgain(manager->Create(id, false, 1));
        ASSERT_NE(builtInAgain, nullptr);
        EXPECT_EQ(loads(), 3u);
        EXPECT_EQ(buffers(), 4u);
    }
}

// The buffer is deleted with the last sound that plays it; the data stays,
// so the next sound of the file decodes nothing, until it is released.
TEST_F(SoundDataTest, TheBufferGoesWithTheLastSound)
{
    writeFile("steps.wav", steps());
    std::unique_ptr<Sound> first(manager->Create("steps.wav", false, 1));
    std::unique_ptr<Sound> second(manager->Create("steps.wav", false, 1));
    ASSERT_NE(second, nullptr);
    second->Play(0, true);
    first.reset();
    EXPECT_EQ(buffers(), 1u);
    EXPECT_EQ(stepOf(heard()), 1) << "the other sound plays on";
    second.reset();
    fadeOut();
    EXPECT_EQ(buffers(), 0u);
    EXPECT_EQ(heard(), 0.0f);

    const uint64_t bytes = manager->cacheStatistics().dataBytes;
    EXPECT_EQ(bytes, 20000u);
    std::unique_ptr<Sound> again(manager->Create("steps.wav", false, 1));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(loads(), 1u);
    EXPECT_EQ(buffers(), 1u);
    again->Play(0, false);
    EXPECT_EQ(stepOf(heard()), 1);

    again.reset();
    fadeOut();
    manager->releaseUnusedData();
    EXPECT_EQ(manager->cacheStatistics().files, 0u);
    EXPECT_EQ(manager->cacheStatistics().dataBytes, 0u);
    again.reset(manager->Create("steps.wav", false, 1));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(loads(), 2u);
}

// A file replaced while the game runs is read afresh the next time; sounds
// made before keep what they were made from. A change that keeps the size
// shows in the file's time.
TEST_F(SoundDataTest, AFileChangedOnDiskIsReadAfresh)
{
    auto levelOf = [&](Sound& sound) {
        sound.Play(0, true);
        render(*manager, 64); // the gain of a sound played after a fade comes back over one render
        const float level = heard();
        sound.stop();
        fadeOut();
        return level * 32768.0f;
    };
    writeFile("name.wav", wave16(1, 44100, constant(4410, 1000)));
    std::unique_ptr<Sound> before(manager->Create("name.wav", false, 1));
    ASSERT_NE(before, nullptr);

    writeFile("name.wav", wave16(1, 44100, constant(2205, 2000)));
    std::unique_ptr<Sound> resized(manager->Create("name.wav", false, 1));
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(loads(), 2u);
    EXPECT_NEAR(levelOf(*resized), 2000.0f, 0.5f);
    EXPECT_NEAR(levelOf(*before), 1000.0f, 0.5f);

    const auto written = std::filesystem::last_write_time("name.wav");
    writeFile("name.wav", wave16(1, 44100, constant(2205, 3000)));
    std::filesystem::last_write_time("name.wav", written + std::chrono::seconds(2));
    std::unique_ptr<Sound> rewritten(manager->Create("name.wav", false, 1));
    ASSERT_NE(rewritten, nullptr);
    EXPECT_EQ(loads(), 3u);
    EXPECT_NEAR(levelOf(*rewritten), 3000.0f, 0.5f);

    std::unique_ptr<Sound> unchanged(manager->Create("name.wav", false, 1));
    EXPECT_EQ(loads(), 3u);

    // A file that is gone, or no longer a sound, gives no sound; those made
    // before still play.
    writeFile("name.wav", "not a sound any more");
    EXPECT_EQ(manager->Create("name.wav", false, 1), nullptr);
    std::filesystem::remove("name.wav");
    EXPECT_EQ(manager->Create("name.wav", false, 1), nullptr);
    EXPECT_NEAR(levelOf(*rewritten), 3000.0f, 0.5f);
}

} // namespace

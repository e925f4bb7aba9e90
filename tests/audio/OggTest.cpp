#include <cstdlib>

#include "AudioTestSupport.h"
#include "audio/SoundLoader.h"

using namespace audiotest;

namespace {

// Ogg Vorbis files are made for each test by the encoder from WAVE files of
// a sine tone written here.
class OggTest : public LoopbackTest {
protected:
    void SetUp() override
    {
        LoopbackTest::SetUp();
        if (std::system("oggenc --version > /dev/null 2>&1") != 0) {
            GTEST_SKIP() << "oggenc is not installed";
        }
    }

    // A 1 kHz tone at half of full scale, encoded to name.
    void encode(const std::string& name, uint16_t channels, uint32_t rate, int frames)
    {
        std::vector<int16_t> samples;
        for (int i = 0; i < frames; ++i) {
            const auto value = int16_t(16384 * std::sin(2.0 * M_PI * 1000.0 * i / rate));
            for (int c = 0; c < channels; ++c) {
                samples.push_back(value);
            }
        }
        writeFile("tone.wav", wave16(channels, rate, samples));
        const std::string command = "oggenc -Q --serial 1 -o '" + name + "' tone.wav";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
};

// 16-bit samples: 2 bytes for each channel of each frame, and the length of
// the stream in seconds.
TEST_F(OggTest, DecodesTheWholeStreamInto16BitSamples)
{
    struct Case {
        uint16_t channels;
        uint32_t rate;
        int frames;
    };
    const Case cases[] = {{2, 44100, 22050}, {1, 22050, 33075}};
    for (const Case& c : cases) {
        encode("tone.ogg", c.channels, c.rate, c.frames);
        std::unique_ptr<Sound> sound(manager->CreateOgg("tone.ogg", false, 1));
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->getByteLength(), uint32_t(c.frames) * c.channels * 2);
        EXPECT_FLOAT_EQ(sound->length(), float(c.frames) / c.rate);
        EXPECT_EQ(sound->getFrequency(), c.rate);

        // The same bytes decode the same from memory.
        const std::string bytes = readFile("tone.ogg");
        const auto fromFile = SoundLoader::loadOgg("tone.ogg");
        const auto fromMemory =
            SoundLoader::loadOgg("tone.ogg", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ASSERT_NE(fromFile, nullptr);
        ASSERT_NE(fromMemory, nullptr);
        EXPECT_EQ(fromMemory->samples, fromFile->samples);
    }

    // The tone plays at its level: a sine of amplitude 0.5 has an RMS of 0.354.
    encode("tone.ogg", 1, 44100, 44100);
    std::unique_ptr<Sound> sound(manager->CreateOgg("tone.ogg", false, 1));
    ASSERT_NE(sound, nullptr);
    sound->Play(0, false);
    const Frames out = render(*manager, 44100);
    EXPECT_NEAR(out.rms(0, 4410, 39690), 0.5 / std::sqrt(2.0), 0.01);
}

// Decoding stops at the first gap in a damaged stream; the rest is silence
// and the sound keeps the stream's full length. The stream is long enough
// (10 s) for the decoder to open it past a damaged page in its middle.
TEST_F(OggTest, ADamagedStreamEndsInSilence)
{
    const int frames = 441000;
    encode("tone.ogg", 1, 44100, frames);
    std::string bytes = readFile("tone.ogg");
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i) {
        bytes[i] = char(bytes[i] ^ 0x5A);
    }
    writeFile("damaged.ogg", bytes);

    trace.fresh();
    std::unique_ptr<Sound> sound(manager->CreateOgg("damaged.ogg", false, 1));
    ASSERT_NE(sound, nullptr) << trace.text();
    EXPECT_EQ(sound->getByteLength(), uint32_t(frames) * 2);
    EXPECT_EQ(trace.fresh(), "[DX] (+) Sound\n");
    sound->Play(0, false);
    const Frames out = render(*manager, frames);
    EXPECT_GT(out.rms(0, 4410, 44100), 0.3);
    EXPECT_EQ(out.peak(frames / 2, frames), 0.0);
}

// Ogg pages carry a CRC-32 (polynomial 0x04c11db7, not reflected, initial 0)
// over the whole page with its own field taken as 0.
uint32_t pageCrc(const std::string& page)
{
    uint32_t crc = 0;
    for (char byte : page) {
        crc ^= uint32_t(uint8_t(byte)) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
        }
    }
    return crc;
}

// The stream's length as its last page claims it: the granule position
// (frames from the start) is replaced and the page's CRC made anew.
std::string claimingFrames(std::string bytes, uint64_t granule)
{
    const size_t last = bytes.rfind("OggS");
    // Page header: granule position at 6 (8 bytes), CRC at 22, segment count
    // at 26, then the segment table, whose lengths add up to the body.
    for (int i = 0; i < 8; ++i) {
        bytes[last + 6 + i] = char(granule >> (8 * i));
    }
    bytes.replace(last + 22, 4, std::string(4, '\0'));
    const size_t segments = uint8_t(bytes[last + 26]);
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) {
        body += uint8_t(bytes[last + 27 + i]);
    }
    const size_t pageSize = 27 + segments + body;
    EXPECT_EQ(last + pageSize, bytes.size());
    bytes.replace(last + 22, 4, le32(pageCrc(bytes.substr(last, pageSize))));
    return bytes;
}

// The length is taken from the last page only when sound pages come before
// it; a tone this long fills several.
void expectSeveralPages(const std::string& bytes)
{
    const size_t last = bytes.rfind("OggS");
    ASSERT_NE(last, std::string::npos);
    const size_t before = bytes.rfind("OggS", last - 1);
    ASSERT_NE(bytes.substr(before + 6, 8), std::string(8, '\0')) << "the stream needs more than one page of sound";
}

// A stream whose last page claims 2^62 + 1000 frames: 4 bytes a stereo
// frame would wrap the byte count around to 4000. Such a stream is refused
// like any other too long for a buffer.
TEST_F(OggTest, AnImpossibleLengthCreatesNothing)
{
    encode("tone.ogg", 2, 44100, 200000);
    const std::string bytes = readFile("tone.ogg");
    expectSeveralPages(bytes);
    writeFile("long.ogg", claimingFrames(bytes, (uint64_t(1) << 62) + 1000));

    trace.fresh();
    EXPECT_EQ(manager->CreateOgg("long.ogg", false, 1), nullptr);
    EXPECT_NE(trace.fresh().find("[DX] (!) SoundManager::Create : Error 0xa003 creating soundbuffer. ("),
              std::string::npos);
}

// A 10 s stream claiming an hour (160 MB of samples, within a buffer's
// size) is refused before anything is decoded or set aside: its packets
// cannot make that many frames. A claim its packets can fill is honoured,
// the rest being silence.
TEST_F(OggTest, ALyingLengthIsRefusedBeforeAnythingIsSetAside)
{
    encode("tone.ogg", 1, 22050, 220500);
    const std::string bytes = readFile("tone.ogg");
    expectSeveralPages(bytes);
    writeFile("hour.ogg", claimingFrames(bytes, uint64_t(22050) * 3600));
    writeFile("longer.ogg", claimingFrames(bytes, 330750));

    PeakMemory peak;
    trace.fresh();
    EXPECT_EQ(manager->CreateOgg("hour.ogg", false, 1), nullptr);
    EXPECT_NE(trace.fresh().find("[DX] (!) SoundManager::Create : Error 0xa003 creating soundbuffer. ("),
              std::string::npos);
    EXPECT_EQ(manager->cacheStatistics().dataBytes, 0u);
    if (peak.measured()) {
        std::printf("lying Ogg length: resident memory rose %ld KB at most\n", peak.riseKilobytes());
        EXPECT_LT(peak.riseKilobytes(), 16 * 1024);
    }

    std::unique_ptr<Sound> longer(manager->CreateOgg("longer.ogg", false, 1));
    ASSERT_NE(longer, nullptr);
    EXPECT_FLOAT_EQ(longer->length(), 15.0f);
}

// A second sound of a file decodes nothing; a file encoded anew is decoded
// anew.
TEST_F(OggTest, ASecondLoadDecodesNothing)
{
    encode("tone.ogg", 1, 22050, 22050);
    std::unique_ptr<Sound> first(manager->CreateOgg("tone.ogg", false, 1));
    std::unique_ptr<Sound> second(manager->CreateOgg("tone.ogg", false, 1));
    ASSERT_NE(second, nullptr);
    first.reset();
    second.reset();
    std::unique_ptr<Sound> third(manager->CreateOgg("tone.ogg", false, 1));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(manager->cacheStatistics().loads, 1u);
    EXPECT_EQ(manager->cacheStatistics().dataBytes, 44100u);

    encode("tone.ogg", 1, 22050, 11025);
    std::unique_ptr<Sound> fresh(manager->CreateOgg("tone.ogg", false, 1));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(manager->cacheStatistics().loads, 2u);
    EXPECT_FLOAT_EQ(fresh->length(), 0.5f);
    EXPECT_FLOAT_EQ(third->length(), 1.0f);
}

TEST_F(OggTest, FilesThatAreNoOggVorbisCreateNothing)
{
    writeFile("text.ogg", "This is not a stream of any kind.\n");
    writeFile("empty.ogg", "");
    trace.fresh();
    EXPECT_EQ(manager->CreateOgg("missing.ogg", false, 1), nullptr);
    EXPECT_EQ(manager->CreateOgg("text.ogg", false, 1), nullptr);
    EXPECT_EQ(manager->CreateOgg("empty.ogg", false, 1), nullptr);
    EXPECT_EQ(trace.fresh(), "[DX] (!) SoundManager::Create : could not locate missing.ogg\n"
                             "[DX] (!) SoundManager::Create : text.ogg is not an Ogg Vorbis stream.\n"
                             "[DX] (!) SoundManager::Create : empty.ogg is not an Ogg Vorbis stream.\n");
}

} // namespace

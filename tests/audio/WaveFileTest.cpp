/*
 * Tests the wave-file reader and writer by building RIFF byte strings with helper functions,
 * writing them into a temporary folder and opening them through WaveFile. Each test then checks
 * the parsed format fields, the sample bytes, and the exact trace lines each failure produces. The
 * fixture owns a TempFolder and a TraceCapture. openBytes clears the capture right before each
 * open, so a following trace.fresh() holds only what that open wrote. Further tests cover
 * piecewise reads, rewinding with resetFile, writing and reading back, a sound built from a file
 * whose data is cut short, and built-in sounds against files of the same name.
 */
#include "audio/WaveFile.h"
#include "AudioTestSupport.h"
#include "audio/EmbeddedResource.h"

using namespace audiotest;

namespace {

class WaveFileTest : public ::testing::Test {
protected:
    // Opens bytes written to a file for reading; the lines it traced.
    int openBytes(WaveFile& wave, const std::string& bytes, const char* name = "test.wav")
    {
        writeFile(name, bytes);
        // Clearing here drops lines from writing the file or from earlier steps, so a caller
        // comparing trace.fresh() sees only the open's own lines.
        trace.fresh();
        return wave.open(name, nullptr, WaveFile::readMode);
    }
    std::string readAll(WaveFile& wave)
    {
        // The buffer is sized from the data chunk's declared length, so this helper is only meant
        // for files whose data chunk holds all the bytes it claims.
        std::string data(wave.getDataSize(), '\0');
        uint32_t got = 0;
        EXPECT_EQ(wave.read(data.data(), uint32_t(data.size()), &got), 0);
        EXPECT_EQ(got, data.size());
        return data;
    }

    TempFolder folder;
    // fresh() returns what was traced since its last call, so calling it just to clear is how
    // tests set a starting point.
    TraceCapture trace{"trace.txt"};
};

// Six 16-bit samples make 12 bytes; with both signs and values wider than a byte, a byte-order or
// sign slip changes what is read back.
const std::string samples = pcm16({1, -2, 300, -400, 5000, -6000});
// Tag 1, one channel, 22050 Hz, 16 bits: the reader reports blockAlign 2 (1 channel × 16/8) and
// averageBytesPerSecond 44100 (22050 × 2), so fmtBody fills these in from the four arguments.
const std::string pcmFormat = chunk("fmt ", fmtBody(1, 1, 22050, 16));
// The ISFT sub-chunk declares 5 bytes, which are "tool" plus the explicit '\0'; the literal's own
// terminator ends the appended text at "tool".
const std::string list = chunk("LIST", "INFOISFT" + le32(5) + "tool\0" + '\0');

// Chunks are found by identifier: order and foreign chunks do not matter.
TEST_F(WaveFileTest, FindsChunksInAnyOrder)
{
    // fmt after data, data wrapped in LIST chunks, an unknown chunk with a 1-byte body, and a
    // leading fact chunk must all give the same format and samples.
    const std::string layouts[] = {
        riff("WAVE", pcmFormat + chunk("data", samples)),
        riff("WAVE", list + pcmFormat + list + chunk("data", samples) + list),
        riff("WAVE", chunk("data", samples) + chunk("odd ", "x") + pcmFormat),
        riff("WAVE", chunk("fact", le32(6)) + list + pcmFormat + chunk("data", samples)),
    };
    for (const std::string& bytes : layouts) {
        // A fresh WaveFile per layout, so nothing from a previous open carries over.
        WaveFile wave;
        ASSERT_EQ(openBytes(wave, bytes), 0);
        ASSERT_NE(wave.getFormat(), nullptr);
        EXPECT_EQ(wave.getFormat()->formatTag, 1);
        EXPECT_EQ(wave.getFormat()->channels, 1);
        EXPECT_EQ(wave.getFormat()->samplesPerSecond, 22050u);
        EXPECT_EQ(wave.getFormat()->averageBytesPerSecond, 44100u);
        EXPECT_EQ(wave.getFormat()->blockAlign, 2);
        EXPECT_EQ(wave.getFormat()->bitsPerSample, 16);
        EXPECT_EQ(wave.getFormat()->extraSize, 0);
        // Getting exactly the 12 sample bytes shows the read stops at the data chunk's end, even
        // when chunks follow it.
        EXPECT_EQ(readAll(wave), samples);
    }
}

TEST_F(WaveFileTest, DamagedFilesSayWhy)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* lines;
    };
    // Every damaged file ends with this line from open after the line from readMmio, so it is
    // appended to each expectation below.
    const char* readFailure = "[DX] (!) WaveFile::open : failed to read MMIO for test.wav.\n";
    // "fmt outside RIFF" declares a RIFF body of 4 bytes, so fmt and data lie past its end; "fmt
    // cut off" declares 16 bytes but holds 10; tag 2 needs an extra-size field that fmtBody does
    // not write; the last case declares 32 extra bytes and holds 3.
    const Case cases[] = {
        {"empty", "", "[DX] (!) WaveFile::readMmio : failed to descend to MMIO.\n"},
        {"RIFF without form type", "RIFF" + le32(0), "[DX] (!) WaveFile::readMmio : failed to descend to MMIO.\n"},
        {"not RIFF", "RIFX" + le32(4) + "WAVE" + pcmFormat, "[DX] (!) WaveFile::readMmio : invalid wavefile.\n"},
        {"not WAVE", riff("AVI ", pcmFormat + chunk("data", samples)),
         "[DX] (!) WaveFile::readMmio : invalid wavefile.\n"},
        {"no fmt", riff("WAVE", chunk("data", samples)), "[DX] (!) WaveFile::readMmio : failed to descend to MMIO.\n"},
        {"fmt outside RIFF", "RIFF" + le32(4) + "WAVE" + pcmFormat + chunk("data", samples),
         "[DX] (!) WaveFile::readMmio : failed to descend to MMIO.\n"},
        {"short fmt", riff("WAVE", chunk("fmt ", fmtBody(1, 1, 22050, 16).substr(0, 14))),
         "[DX] (!) WaveFile::readMmio : 'fmt' chunk too short.\n"},
        {"fmt cut off", "RIFF" + le32(100) + "WAVE" + "fmt " + le32(16) + fmtBody(1, 1, 22050, 16).substr(0, 10),
         "[DX] (!) WaveFile::readMmio : error reading the actual MMIO.\n"},
        {"extra size cut off", riff("WAVE", chunk("fmt ", fmtBody(2, 1, 22050, 4))),
         "[DX] (!) WaveFile::readMmio : error reading the actual MMIO.\n"},
        {"extra bytes cut off",
         "RIFF" + le32(100) + "WAVE" + "fmt " + le32(50) + fmtBody(2, 1, 22050, 4) + le16(32) + "abc",
         "[DX] (!) WaveFile::readMmio : error reading the actual MMIO.\n"},
    };
    for (const Case& c : cases) {
        WaveFile wave;
        // A failed open must also leave no format and a data size of 0, so callers never see a
        // half-read header.
        EXPECT_EQ(openBytes(wave, c.bytes), -1) << c.what;
        EXPECT_EQ(trace.fresh(), std::string(c.lines) + readFailure) << c.what;
        EXPECT_EQ(wave.getDataSize(), 0u) << c.what;
        EXPECT_EQ(wave.getFormat(), nullptr) << c.what;
    }

    WaveFile wave;
    // Format is readable but no data chunk exists, so readMmio passes and the failure shows up in
    // resetFile, which open calls afterwards.
    EXPECT_EQ(openBytes(wave, riff("WAVE", pcmFormat + list)), -1);
    EXPECT_EQ(trace.fresh(), "[DX] (!) WaveFile::resetFile : failed to descend to MMIO.\n"
                             "[DX] (!) WaveFile::open : failed to reset file test.wav.\n");
    EXPECT_EQ(wave.getDataSize(), 0u);

    // A folder is not a sound file, and no built-in sound has its name.
    std::filesystem::create_directory("folder.wav");
    EXPECT_EQ(wave.open("folder.wav", nullptr, WaveFile::readMode), -1);
    EXPECT_EQ(trace.fresh(), "[DX] (!) WaveFile::open : failed to locate folder.wav.\n");
    // A null name fails without a trace line: the fresh() after the next call holds only the #999
    // line.
    EXPECT_EQ(wave.open(nullptr, nullptr, WaveFile::readMode), -1);
    // With a length of 0 the trace shows openImage looking up the size of the named built-in
    // sound, which fails for a name no built-in sound has.
    EXPECT_EQ(wave.openImage("#999", nullptr, 0), -1);
    EXPECT_EQ(trace.fresh(), "[DX] (!) WaveFile::open : failed to retrieve size of #999.\n");
}

TEST_F(WaveFileTest, OtherFormatsKeepTheirExtraBytes)
{
    const std::string extra = "0123456789abcdefghijklmnopqrstuv";
    WaveFile wave;
    // Tag 2 carries an extra-size field of 32 and then those 32 bytes; the reader must keep them
    // all and still find the data chunk after fmt.
    ASSERT_EQ(openBytes(wave, riff("WAVE",
                                   chunk("fmt ", fmtBody(2, 1, 22050, 4) + le16(32) + extra) + chunk("data", samples))),
              0);
    ASSERT_NE(wave.getFormat(), nullptr);
    EXPECT_EQ(wave.getFormat()->formatTag, 2);
    EXPECT_EQ(wave.getFormat()->extraSize, 32);
    EXPECT_EQ(std::string(wave.getFormat()->extra.begin(), wave.getFormat()->extra.end()), extra);
    EXPECT_EQ(readAll(wave), samples);
}

TEST_F(WaveFileTest, ReadsInPieces)
{
    WaveFile wave;
    ASSERT_EQ(openBytes(wave, riff("WAVE", pcmFormat + chunk("data", samples))), 0);
    // 12 data bytes give two reads of 6.
    const uint32_t half = wave.getDataSize() / 2;
    std::string data(wave.getDataSize(), '\0');
    // got starts at 99 so each check proves read stored the count.
    uint32_t got = 99;
    ASSERT_EQ(wave.read(data.data(), half, &got), 0);
    EXPECT_EQ(got, half);
    ASSERT_EQ(wave.read(data.data() + half, half, &got), 0);
    EXPECT_EQ(got, half);
    EXPECT_EQ(data, samples);
    // Reading at the end still returns 0 with a count of 0: running out of data is not an error.
    ASSERT_EQ(wave.read(data.data(), half, &got), 0);
    EXPECT_EQ(got, 0u);
    // resetFile goes back to the first sample.
    ASSERT_EQ(wave.resetFile(), 0);
    EXPECT_EQ(readAll(wave), samples);
    // A null buffer or a null count pointer is refused with -1.
    EXPECT_EQ(wave.read(nullptr, 4, &got), -1);
    EXPECT_EQ(wave.read(data.data(), 4, nullptr), -1);
}

// The data chunk claims more than the file holds: the read fails quietly and
// the sound says so, keeping the samples there were and silence after them.
TEST_F(WaveFileTest, DataChunkLongerThanTheFile)
{
    const std::string bytes = riff("WAVE", pcmFormat + "data" + le32(1000) + samples);
    WaveFile wave;
    ASSERT_EQ(openBytes(wave, bytes), 0);
    // The data size reports the declared 1000, not the 12 bytes present.
    EXPECT_EQ(wave.getDataSize(), 1000u);
    std::string data(1000, '\0');
    uint32_t got = 99;
    EXPECT_EQ(wave.read(data.data(), 1000, &got), -1);
    // The count is 0 rather than the 12 bytes that were present.
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(trace.fresh(), "");
}

// A sound of such a file holds the bytes that are there, and nothing more:
// it is silent after them (8-bit samples are unsigned: 128 is silence, 0
// full negative).
TEST_F(WaveFileTest, ShortDataPlaysOnlyTheBytesPresent)
{
    // A loopback manager at the file's own rate, 44100 Hz, so one 8-bit mono byte becomes one
    // rendered frame.
    auto manager = SoundManager::createLoopback(44100);
    ASSERT_NE(manager, nullptr);
    const std::string loud8(200, char(255));
    // The data chunk claims 4000 bytes and only 200 follow.
    const std::string bytes = riff("WAVE", chunk("fmt ", fmtBody(1, 1, 44100, 8)) + "data" + le32(4000) + loud8);
    writeFile("short8.wav", bytes);
    trace.fresh();
    std::unique_ptr<Sound> sound(manager->Create("short8.wav", false, 1));
    ASSERT_NE(sound, nullptr);
    // find is used because Create may trace other lines around these two, which must appear
    // together and in this order.
    EXPECT_NE(trace.fresh().find(
                  "[DX] (!) Sound::fillBufferWithSound : failed to read the Wavefile.\n"
                  "[DX] (!) SoundLoader::loadWave : short8.wav holds 200 of the 4000 bytes its data chunk claims.\n"),
              std::string::npos);
    // The sound keeps the 200 bytes present, so its length is 200/44100 s, about 4.5 ms.
    EXPECT_EQ(sound->getByteLength(), 200u);
    EXPECT_FLOAT_EQ(sound->length(), 200.0f / 44100);
    ASSERT_EQ(sound->Play(0, false), 0);
    const Frames out = render(*manager, 4000);
    // Frames 10 to 190 lie inside the 200 loud samples and 300 to 4000 well after them, leaving
    // margins around the edge.
    EXPECT_GT(out.peak(10, 190), 0.9);
    EXPECT_LT(out.peak(300, 4000), 1e-6);
}

TEST_F(WaveFileTest, WritesWhatItReadsBack)
{
    struct Case {
        WaveFormat format;
        std::string data;
    };
    // Stereo 16-bit PCM: blockAlign 4 is 2 channels × 2 bytes, and averageBytesPerSecond is 44100
    // × 4 = 176400.
    WaveFormat pcm;
    pcm.formatTag = 1;
    pcm.channels = 2;
    pcm.samplesPerSecond = 44100;
    pcm.averageBytesPerSecond = 44100 * 4;
    pcm.blockAlign = 4;
    pcm.bitsPerSample = 16;
    // A copy with tag 2, 4 bits and 3 extra bytes checks that non-PCM extra bytes are written and
    // read back.
    WaveFormat adpcm = pcm;
    adpcm.formatTag = 2;
    adpcm.bitsPerSample = 4;
    adpcm.extraSize = 3;
    adpcm.extra = {7, 8, 9};
    // 24 bytes of PCM data and 3 bytes of other data; the odd length, together with the even-size
    // check below, shows the written file is padded.
    const Case cases[] = {{pcm, samples + samples}, {adpcm, "odd"}};
    for (const Case& c : cases) {
        {
            // Scoped so the writer is gone before the file is read.
            WaveFile writer;
            ASSERT_EQ(writer.open("written.wav", &c.format, 2), 0);
            uint32_t wrote = 0;
            // Split in two writes (12 + 12, then 1 + 2) to check that a second write appends.
            const uint32_t first = uint32_t(c.data.size() / 2);
            ASSERT_EQ(writer.write(c.data.data(), first, &wrote), 0);
            EXPECT_EQ(wrote, first);
            ASSERT_EQ(writer.write(c.data.data() + first, uint32_t(c.data.size() - first), &wrote), 0);
            ASSERT_EQ(writer.close(), 0);
        }
        const std::string bytes = readFile("written.wav");
        EXPECT_EQ(bytes.size() % 2, 0u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        // The RIFF size field equals the file size minus the 8-byte header, so close wrote the
        // final size.
        EXPECT_EQ(bytes.substr(4, 4), le32(uint32_t(bytes.size() - 8)));
        // Both formats get a 4-byte fact chunk holding 0.
        EXPECT_NE(bytes.find("fact" + le32(4) + le32(0)), std::string::npos);

        WaveFile reader;
        ASSERT_EQ(reader.open("written.wav", nullptr, WaveFile::readMode), 0);
        const WaveFormat& read = *reader.getFormat();
        EXPECT_EQ(read.formatTag, c.format.formatTag);
        EXPECT_EQ(read.channels, c.format.channels);
        EXPECT_EQ(read.samplesPerSecond, c.format.samplesPerSecond);
        EXPECT_EQ(read.averageBytesPerSecond, c.format.averageBytesPerSecond);
        EXPECT_EQ(read.blockAlign, c.format.blockAlign);
        EXPECT_EQ(read.bitsPerSample, c.format.bitsPerSample);
        EXPECT_EQ(read.extraSize, c.format.extraSize);
        EXPECT_EQ(read.extra, c.format.extra);
        EXPECT_EQ(readAll(reader), c.data);
    }

    WaveFile writer;
    trace.fresh();
    // Missing parent folders make the open fail when creating the file, with its own trace line.
    EXPECT_EQ(writer.open("no/such/folder/out.wav", &pcm, 2), -1);
    EXPECT_EQ(trace.fresh(), "[DX] (!) WaveFile::open : failed to open MMIO for no/such/folder/out.wav.\n");
}

// "#133" names a built-in sound, unless a file of that name is in the way.
TEST_F(WaveFileTest, BuiltInSoundsGiveWayToFilesOfTheSameName)
{
    if (embeddedResourceCount == 0) {
        GTEST_SKIP() << "no built-in sounds";
    }
    const EmbeddedResource& first = embeddedResources[0];
    WaveFile builtIn;
    // With no file of that name present, the name opens the built-in sound.
    ASSERT_EQ(builtIn.open(first.name, nullptr, WaveFile::readMode), 0) << first.name;
    EXPECT_GT(builtIn.getDataSize(), 0u);

    writeFile(first.name, riff("WAVE", pcmFormat + chunk("data", samples)));
    WaveFile file;
    // Now that a file has that exact name, the same open reads the file: the data size is the 12
    // sample bytes.
    ASSERT_EQ(file.open(first.name, nullptr, WaveFile::readMode), 0);
    EXPECT_EQ(file.getDataSize(), samples.size());
    EXPECT_EQ(readAll(file), samples);
}

} // namespace

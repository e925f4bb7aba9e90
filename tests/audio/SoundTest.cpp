#include <cstdio>
#include <cstdlib>

#include "AudioTestSupport.h"
#include "audio/EmbeddedResource.h"

using namespace audiotest;

namespace {

// A constant 16384 plays as 0.5 on each channel at full volume, centred.
constexpr int16_t fullLevel = 16384;
constexpr double unity = 0.5;
// OpenAL moves a changed gain or position over the whole next render call;
// levels are read in the call after that one.
constexpr int settleFrames = 1024;
constexpr int measureFrames = 2048;

class SoundTest : public LoopbackTest {
protected:
    // Left and right levels, in dB against full volume, of a sound playing.
    void levels(Sound& sound, double& left, double& right)
    {
        sound.Play(0, true);
        render(*manager, settleFrames);
        const Frames frames = render(*manager, measureFrames);
        sound.stop();
        left = decibels(frames.rms(0, 0, frames.count()), unity);
        right = decibels(frames.rms(1, 0, frames.count()), unity);
    }
    std::unique_ptr<Sound> constantSound(const char* name = "constant.wav", bool is3D = false, unsigned copies = 1)
    {
        return load(name, wave16(1, 44100, constant(44100, fullLevel)), is3D, copies);
    }
};

TEST_F(SoundTest, VolumeFollowsTheHundredthsOfADecibelScale)
{
    struct Case {
        int percent;
        double expectedDb; // -1000 for silence
    };
    const Case cases[] = {{-5, -1000}, {0, -1000}, {50, -50.0}, {99, -1.0}, {100, 0.0}, {150, 0.0}};
    auto sound = constantSound();
    ASSERT_NE(sound, nullptr);
    for (const Case& c : cases) {
        sound->setVolume(c.percent);
        double left = 0;
        double right = 0;
        levels(*sound, left, right);
        std::printf("volume %4d: left %8.3f dB, right %8.3f dB\n", c.percent, left, right);
        if (c.expectedDb <= -1000) {
            EXPECT_TRUE(std::isinf(left) && std::isinf(right)) << "volume " << c.percent << " is not silent";
        } else {
            EXPECT_NEAR(left, c.expectedDb, 0.01) << "volume " << c.percent;
            EXPECT_NEAR(right, c.expectedDb, 0.01) << "volume " << c.percent;
        }
    }
}

// Expected channel levels for a pan and volume, with or without reverse stereo.
struct PanCase {
    bool reverse;
    int pan;
    int volume;
    double leftDb;
    double rightDb;
};

// The far channel loses |pan| dB (the DirectSound pan in hundredths of a dB),
// the near one keeps the volume; reverse stereo swaps the sides.
TEST_F(SoundTest, PanTakesDecibelsOffTheFarChannel)
{
    const PanCase cases[] = {
        {false, 0, 100, 0, 0},     {false, 25, 100, -25, 0},   {false, -25, 100, 0, -25},   {false, 5, 100, -5, 0},
        {false, -60, 100, 0, -60}, {false, 100, 100, -100, 0}, {false, -100, 100, 0, -100}, {false, -250, 100, 0, -100},
        {false, 25, 50, -75, -50}, {true, -100, 100, -100, 0}, {true, 25, 100, 0, -25},     {true, 0, 100, 0, 0},
    };
    double worst = 0.0;
    for (const PanCase& c : cases) {
        manager->setReverseStereo(c.reverse);
        auto sound = constantSound(c.reverse ? "reverse.wav" : "straight.wav");
        ASSERT_NE(sound, nullptr);
        sound->setVolume(c.volume);
        sound->setPan(c.pan);
        double left = 0;
        double right = 0;
        levels(*sound, left, right);
        std::printf("pan %5d%s volume %3d: left %9.4f dB (%+.4f), right %9.4f dB (%+.4f)\n", c.pan,
                    c.reverse ? " reversed" : "         ", c.volume, left, left - c.leftDb, right, right - c.rightDb);
        EXPECT_NEAR(left, c.leftDb, 0.1) << "pan " << c.pan << (c.reverse ? " reversed" : "");
        EXPECT_NEAR(right, c.rightDb, 0.1) << "pan " << c.pan << (c.reverse ? " reversed" : "");
        worst = std::max({worst, std::fabs(left - c.leftDb), std::fabs(right - c.rightDb)});
    }
    std::printf("pan law: largest error %.4f dB\n", worst);
}

// A stereo sound keeps its channels apart, and its pan turns down the
// channel on the far side as a mono sound's does.
TEST_F(SoundTest, StereoSamplesReachTheirOwnChannels)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < 44100; ++i) {
        samples.push_back(fullLevel);
        samples.push_back(fullLevel / 4);
    }
    const double quarter = decibels(0.25, 1.0);
    const PanCase cases[] = {
        {false, 0, 100, 0, quarter},         {false, 25, 100, -25, quarter},   {false, -25, 100, 0, quarter - 25},
        {false, -40, 50, -50, quarter - 90}, {true, 25, 100, 0, quarter - 25},
    };
    for (const PanCase& c : cases) {
        manager->setReverseStereo(c.reverse);
        auto sound = load("stereo.wav", wave16(2, 44100, samples), false, 2);
        ASSERT_NE(sound, nullptr);
        sound->setVolume(c.volume);
        sound->setPan(c.pan);
        double left = 0;
        double right = 0;
        levels(*sound, left, right);
        std::printf("stereo pan %4d%s volume %3d: left %8.3f dB, right %8.3f dB\n", c.pan, c.reverse ? " reversed" : "",
                    c.volume, left, right);
        EXPECT_NEAR(left, c.leftDb, 0.05) << "pan " << c.pan;
        EXPECT_NEAR(right, c.rightDb, 0.05) << "pan " << c.pan;
    }
}

// Stopping, resuming and rewinding keep a stereo sound's channels together.
TEST_F(SoundTest, StereoChannelsStayTogether)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < 20000; ++i) {
        samples.push_back(int16_t(i));
        samples.push_back(int16_t(-i));
    }
    auto sound = load("ramp.wav", wave16(2, 44100, samples));
    ASSERT_NE(sound, nullptr);
    auto together = [](const Frames& frames) {
        for (size_t i = 0; i < frames.count(); ++i) {
            if (frames.left(i) != -frames.right(i)) {
                return false;
            }
        }
        return true;
    };
    sound->Play(0, false);
    EXPECT_TRUE(together(render(*manager, 3000)));
    sound->stop();
    render(*manager, 500);
    sound->Play(0, false);
    EXPECT_TRUE(together(render(*manager, 3000)));
    sound->rewind();
    const Frames rewound = render(*manager, 3000);
    EXPECT_TRUE(together(rewound));
    EXPECT_LT(rewound.left(0), 0.001);
}

// Frequencies are clamped to 100..200000 Hz and play the samples at
// frequency / rate times their speed: a sound of N frames lasts
// N x 44100 / frequency output frames. OpenAL steps through the samples in
// 1/4096ths of a sample, so the speed is exact to one such step.
TEST_F(SoundTest, FrequencyIsClampedAndSetsThePlaybackSpeed)
{
    struct Case {
        int rate;
        int requested;
        unsigned expected;
    };
    const Case cases[] = {
        {44100, 50, 100}, {44100, 100, 100}, {44100, 44100, 44100}, {44100, 250000, 200000}, {22050, 44100, 44100}};
    const int frames = 4410;
    for (const Case& c : cases) {
        auto sound = load("pitched.wav", wave16(1, uint32_t(c.rate), constant(frames, fullLevel)));
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->getFrequency(), unsigned(c.rate));
        sound->setFrequency(c.requested);
        EXPECT_EQ(sound->getFrequency(), c.expected);
        ASSERT_EQ(sound->Play(0, false), 0);
        const double expectedFrames = double(frames) * 44100.0 / c.expected;
        const double step = 44100.0 / (double(c.expected) * 4096.0);
        const Frames out = render(*manager, int(expectedFrames * (1.0 + step)) + 4096);
        size_t sounding = 0;
        for (size_t i = 0; i < out.count(); ++i) {
            if (out.left(i) > unity / 2) {
                ++sounding;
            }
        }
        std::printf("rate %5d at %6d Hz: %zu frames, expected %.1f\n", c.rate, c.requested, sounding, expectedFrames);
        EXPECT_NEAR(double(sounding), expectedFrames, 2.0 + expectedFrames * step) << c.requested << " Hz";
        EXPECT_FALSE(sound->isPlaying());
    }
}

// Resampled sounds keep clear of images: a 5 kHz tone at 22050 Hz played at
// 44100 Hz, and the same tone pitched up by half to 7.5 kHz, leave their
// mirror images (at 22.05 - 5 = 17.05 kHz, and at 33.075 - 7.5 = 25.575 kHz
// folded to 18.525 kHz) far below the tone. A linear resampler leaves them
// less than 20 dB down.
TEST_F(SoundTest, ResamplingLeavesNoAudibleImages)
{
    auto goertzel = [](const Frames& frames, double hertz) {
        const double w = 2.0 * M_PI * hertz / 44100.0;
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < frames.count(); ++i) {
            const double s0 = frames.left(i) + 2.0 * std::cos(w) * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return std::sqrt(s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2);
    };
    std::vector<int16_t> tone;
    for (int i = 0; i < 22050; ++i) {
        tone.push_back(int16_t(12000 * std::sin(2.0 * M_PI * 5000.0 * i / 22050.0)));
    }
    struct Case {
        int frequency;
        double toneHz;
        double imageHz;
    };
    const Case cases[] = {{22050, 5000, 17050}, {33075, 7500, 44100 - 25575}};
    for (const Case& c : cases) {
        auto sound = load("tone.wav", wave16(1, 22050, tone));
        ASSERT_NE(sound, nullptr);
        sound->setFrequency(c.frequency);
        sound->Play(0, true);
        render(*manager, 4096);
        const Frames frames = render(*manager, 8820);
        const double image = decibels(goertzel(frames, c.imageHz), goertzel(frames, c.toneHz));
        std::printf("resampling at %d Hz: image %.1f dB below the tone\n", c.frequency, -image);
        EXPECT_LT(image, -40.0) << c.frequency << " Hz";
    }
}

TEST_F(SoundTest, ThreeCopiesPlayedFourTimesRestartNone)
{
    // 10000 frames each; copies started 1000 frames apart end 1000 frames
    // apart, and a restarted copy would sound 1000 frames longer.
    auto sound = load("copies.wav", wave16(1, 44100, constant(10000, 8192)), false, 3);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->getBufferCount(), 3u);
    std::vector<float> left;
    for (int play = 0; play < 4; ++play) {
        ASSERT_EQ(sound->Play(0, false), 0);
        const Frames part = render(*manager, play < 3 ? 1000 : 12000);
        for (size_t i = 0; i < part.count(); ++i) {
            left.push_back(part.left(i));
        }
    }
    // 8192 is a quarter of full scale: one copy gives 0.25.
    auto copiesAt = [&](size_t frame) { return int(std::lround(left[frame] / 0.25)); };
    EXPECT_EQ(copiesAt(500), 1);
    EXPECT_EQ(copiesAt(1500), 2);
    EXPECT_EQ(copiesAt(2500), 3);
    EXPECT_EQ(copiesAt(9500), 3);
    EXPECT_EQ(copiesAt(10500), 2);
    EXPECT_EQ(copiesAt(11500), 1);
    EXPECT_EQ(copiesAt(12500), 0);
    EXPECT_FALSE(sound->isPlaying());
}

// Samples in steps of 1000 frames at levels 1, 2, 3, ... thousandths of
// full scale reveal where in the sound the output comes from.
class PositionTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        std::vector<int16_t> samples;
        for (int step = 1; step <= 10; ++step) {
            for (int i = 0; i < 1000; ++i) {
                samples.push_back(int16_t(step * 3000));
            }
        }
        sound = load("steps.wav", wave16(1, 44100, samples));
        ASSERT_NE(sound, nullptr);
    }
    void TearDown() override
    {
        sound.reset();
        SoundTest::TearDown();
    }
    // The step (1..10) heard in the first frame rendered next, 0 for silence.
    int stepHeard()
    {
        const Frames frames = render(*manager, 16);
        return int(std::lround(frames.left(8) * 32768.0 / 3000.0));
    }
    std::unique_ptr<Sound> sound;
};

TEST_F(PositionTest, StopPausesAndPlayResumes)
{
    ASSERT_EQ(sound->Play(0, false), 0);
    render(*manager, 3200 - 16);
    EXPECT_EQ(stepHeard(), 4);
    ASSERT_EQ(sound->stop(), 0);
    EXPECT_FALSE(sound->isPlaying());
    // The stop fades out over one render (256 frames here) before it pauses.
    render(*manager, 256);
    EXPECT_EQ(stepHeard(), 0);
    render(*manager, 5000);
    ASSERT_EQ(sound->Play(0, false), 0);
    EXPECT_TRUE(sound->isPlaying());
    render(*manager, 16); // the mixer brings the faded gain back over one render
    EXPECT_EQ(stepHeard(), 4);
    render(*manager, 600);
    EXPECT_EQ(stepHeard(), 5);
}

TEST_F(PositionTest, RewindStartsFromTheBeginning)
{
    sound->Play(0, false);
    render(*manager, 4500);
    sound->stop();
    ASSERT_EQ(sound->rewind(), 0);
    sound->Play(0, false);
    EXPECT_EQ(stepHeard(), 1);
    // Rewinding a playing sound goes on playing from the start.
    render(*manager, 2500);
    EXPECT_EQ(stepHeard(), 3);
    ASSERT_EQ(sound->rewind(), 0);
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_EQ(stepHeard(), 1);
}

TEST_F(PositionTest, ASoundThatEndedStartsAgainFromItsBeginning)
{
    sound->Play(0, false);
    render(*manager, 12000);
    EXPECT_FALSE(sound->isPlaying());
    sound->Play(0, false);
    EXPECT_EQ(stepHeard(), 1);
}

TEST_F(PositionTest, LoopRepeatsUntilStoppedAndDeletingSilencesIt)
{
    ASSERT_EQ(sound->Play(0, true), 0);
    render(*manager, 3 * 10000 + 1500 - 16);
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_EQ(stepHeard(), 2);
    sound.reset();
    render(*manager, 512); // the fade
    const Frames after = render(*manager, 2048);
    EXPECT_EQ(after.peak(0, after.count()), 0.0);
}

// Each kind of sound has the player's volume on top of its own volume and
// pan: an amplitude factor of percent / 100 (50 % is 6.02 dB down, 0 %
// silent), for sounds made before and after, 3D ones too, and no other kind.
TEST_F(SoundTest, KindVolumesTurnDownTheirOwnKindOnly)
{
    auto effect = constantSound("effect.wav");
    auto speech = constantSound("speech.wav");
    auto music = constantSound("music.wav");
    auto placed = constantSound("placed.wav", true);
    ASSERT_TRUE(effect && speech && music && placed);
    ASSERT_EQ(placed->InitializeBuffer3D(0), 0);
    placed->setPosition(0, 0, 2);
    EXPECT_EQ(speech->getKind(), SoundKind::Effects);
    speech->setKind(SoundKind::Speech);
    placed->setKind(SoundKind::Speech);
    music->setKind(SoundKind::Music);
    speech->setVolume(75);
    speech->setPan(-30);
    double placedLeft = 0, placedRight = 0;
    levels(*placed, placedLeft, placedRight);

    const double half = decibels(0.5, 1.0);
    struct Case {
        SoundKind kind;
        int percent;
        double effectDb, speechDb, musicDb; // -1000 for silence; speech is at -25 dB, panned left by 30 dB
    };
    const Case cases[] = {
        {SoundKind::Speech, 50, 0, half - 25, 0},
        {SoundKind::Speech, 0, 0, -1000, 0},
        {SoundKind::Speech, 100, 0, -25, 0},
        {SoundKind::Music, 150, 0, -25, 0},
        {SoundKind::Music, 25, 0, -25, decibels(0.25, 1.0)},
        {SoundKind::Effects, -10, -1000, -25, decibels(0.25, 1.0)},
        {SoundKind::Effects, 100, 0, -25, decibels(0.25, 1.0)},
        {SoundKind::Speech, 50, 0, half - 25, decibels(0.25, 1.0)},
    };
    auto expectLevel = [](double measured, double expected, const char* what, int percent) {
        if (expected <= -1000) {
            EXPECT_TRUE(std::isinf(measured)) << what << " at " << percent << " % is not silent";
        } else {
            EXPECT_NEAR(measured, expected, 0.02) << what << " at " << percent << " %";
        }
    };
    for (const Case& c : cases) {
        manager->setKindVolume(c.kind, c.percent);
        double left = 0, right = 0;
        levels(*effect, left, right);
        expectLevel(left, c.effectDb, "effect", c.percent);
        levels(*speech, left, right);
        expectLevel(left, c.speechDb, "speech", c.percent);
        if (c.speechDb > -1000) {
            expectLevel(right, c.speechDb - 30, "speech right", c.percent);
        }
        levels(*music, left, right);
        expectLevel(right, c.musicDb, "music", c.percent);
    }

    // Speech is at 50 %: the 3D speech sound is 6 dB down where it stands,
    // and a sound made now, once it is speech, is too.
    double left = 0, right = 0;
    levels(*placed, left, right);
    EXPECT_NEAR(left - placedLeft, half, 0.02);
    EXPECT_NEAR(right - placedRight, half, 0.02);
    auto later = constantSound("later.wav");
    ASSERT_NE(later, nullptr);
    levels(*later, left, right);
    EXPECT_NEAR(left, 0.0, 0.02);
    later->setKind(SoundKind::Speech);
    levels(*later, left, right);
    EXPECT_NEAR(left, half, 0.02);
    speech->setKind(SoundKind::Effects);
    levels(*speech, left, right);
    EXPECT_NEAR(left, -25.0, 0.02);
}

// A 3D sound at (x, y, z) in DirectSound's axes (+z in front): the level
// falls as 1 / distance beyond 1 unit, and the sides are heard.
TEST_F(SoundTest, ThreeDimensionalPlacement)
{
    auto sound = constantSound("placed.wav", true);
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->InitializeBuffer3D(0), 0);
    // Volume and pan belong to ordinary sounds only.
    sound->setVolume(0);
    sound->setPan(-100);

    struct Place {
        const char* name;
        float x, y, z;
        double left, right;
    };
    Place places[] = {
        {"front 1", 0, 0, 1, 0, 0}, {"front 0.5", 0, 0, 0.5f, 0, 0}, {"front 2", 0, 0, 2, 0, 0},
        {"front 4", 0, 0, 4, 0, 0}, {"behind 2", 0, 0, -2, 0, 0},    {"left 2", -2, 0, 0, 0, 0},
        {"right 2", 2, 0, 0, 0, 0}, {"above 2", 0, 2, 0, 0, 0},
    };
    for (Place& p : places) {
        sound->setPosition(p.x, p.y, p.z);
        levels(*sound, p.left, p.right);
        std::printf("3D %-9s (%4.1f, %4.1f, %4.1f): left %7.2f dB, right %7.2f dB\n", p.name, p.x, p.y, p.z, p.left,
                    p.right);
    }
    auto& front1 = places[0];
    auto& front05 = places[1];
    auto& front2 = places[2];
    auto& front4 = places[3];
    auto& behind2 = places[4];
    auto& left2 = places[5];
    auto& right2 = places[6];
    // Inverse distance: -6.02 dB for each doubling, nothing gained inside 1 unit.
    EXPECT_NEAR(front2.left - front1.left, -6.02, 0.05);
    EXPECT_NEAR(front4.left - front2.left, -6.02, 0.05);
    EXPECT_NEAR(front05.left, front1.left, 0.05);
    // A source in front is louder than the same source behind: +z is in front.
    EXPECT_GT(front2.left, behind2.left + 2.0);
    EXPECT_NEAR(front2.left, front2.right, 0.01);
    EXPECT_GT(left2.left, left2.right + 20.0);
    EXPECT_GT(right2.right, right2.left + 20.0);
}

// A stereo 3D sound is placed like a mono one of the same level: both fall
// off with distance and are heard on the side they are on.
TEST_F(SoundTest, StereoSoundsArePlacedIn3DLikeMonoOnes)
{
    std::vector<int16_t> stereo;
    for (int i = 0; i < 44100; ++i) {
        stereo.insert(stereo.end(), {fullLevel, fullLevel});
    }
    auto mono = constantSound("mono.wav", true);
    auto both = load("stereo.wav", wave16(2, 44100, stereo), true);
    ASSERT_NE(mono, nullptr);
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(mono->InitializeBuffer3D(0), 0);
    ASSERT_EQ(both->InitializeBuffer3D(0), 0);
    const float places[][3] = {{0, 0, 8}, {4, 0, 0}, {-4, 0, 0}};
    for (const auto& p : places) {
        double monoLeft = 0, monoRight = 0, left = 0, right = 0;
        mono->setPosition(p[0], p[1], p[2]);
        both->setPosition(p[0], p[1], p[2]);
        levels(*mono, monoLeft, monoRight);
        levels(*both, left, right);
        std::printf("3D at (%g, %g, %g): mono %.2f / %.2f dB, stereo %.2f / %.2f dB\n", p[0], p[1], p[2], monoLeft,
                    monoRight, left, right);
        // Compared as amplitudes: the far side of a sound at 4 units is silent (-inf dB).
        auto amplitude = [](double db) { return std::pow(10.0, db / 20.0); };
        EXPECT_NEAR(amplitude(left), amplitude(monoLeft), 0.002) << p[0] << ", " << p[2];
        EXPECT_NEAR(amplitude(right), amplitude(monoRight), 0.002) << p[0] << ", " << p[2];
        EXPECT_GT(std::max(left, right), -30.0) << p[0] << ", " << p[2];
    }
}

TEST_F(SoundTest, InitializeBuffer3DOnlyOnceOnAValidCopyOfA3DSound)
{
    auto sound = constantSound("placed.wav", true, 2);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->InitializeBuffer3D(2), -1);
    EXPECT_TRUE(trace.contains("(!) Sound::InitializeBuffer3D : index out of range"));
    ASSERT_EQ(sound->InitializeBuffer3D(0), 0);
    EXPECT_EQ(sound->InitializeBuffer3D(0), -1);
    EXPECT_TRUE(trace.contains("(!) Sound::initializeBuffer3D : already initialized"));

    // The first placement still works: the copy goes far to the right.
    sound->setPosition(4, 0, 0);
    double left = 0;
    double right = 0;
    levels(*sound, left, right);
    EXPECT_GT(right, left + 20.0);

    auto flat = constantSound("flat.wav");
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->InitializeBuffer3D(0), -1);
    EXPECT_TRUE(trace.contains("(!) Sound::InitializeBuffer3D : QueryInterface failed."));
}

TEST_F(SoundTest, CreateRefusesQuietlyOrTracesWhy)
{
    writeFile("fine.wav", wave16(1, 22050, constant(100, 1)));
    trace.fresh();
    EXPECT_EQ(manager->Create("fine.wav", false, 0), nullptr);
    EXPECT_EQ(manager->Create(static_cast<const char*>(nullptr), false, 1), nullptr);
    EXPECT_EQ(manager->CreateOgg(nullptr, false, 1), nullptr);
    EXPECT_EQ(trace.fresh(), "");

    EXPECT_EQ(manager->Create("nothing.wav", false, 1), nullptr);
    EXPECT_EQ(trace.fresh(), "[DX] (+) WaveFile\n"
                             "[DX] (!) WaveFile::open : failed to locate nothing.wav.\n"
                             "[DX] (!) SoundManager::Create : Size of Wavefile == 0.\n"
                             "[DX] (-) WaveFile\n");

    // A format OpenAL cannot play (24-bit samples) is refused at the buffer.
    writeFile("deep.wav",
              riff("WAVE", chunk("fmt ", fmtBody(1, 1, 22050, 24)) + chunk("data", std::string(300, '\1'))));
    EXPECT_EQ(manager->Create("deep.wav", false, 1), nullptr);
    EXPECT_NE(trace.fresh().find("[DX] (!) SoundManager::Create : Error 0xa002 creating soundbuffer. ("),
              std::string::npos);

    std::unique_ptr<Sound> sound(manager->Create("fine.wav", false, 2));
    ASSERT_NE(sound, nullptr);
    EXPECT_FLOAT_EQ(sound->length(), 200.0f / (22050 * 2));
}

// The built-in sounds load by number, the mono ones also as 3D sounds.
TEST_F(SoundTest, BuiltInSoundsLoadByNumber)
{
    if (embeddedResourceCount == 0) {
        GTEST_SKIP() << "no built-in sounds";
    }
    for (std::size_t i = 0; i < embeddedResourceCount; ++i) {
        const int id = std::atoi(embeddedResources[i].name + 1);
        std::unique_ptr<Sound> sound(manager->Create(id, false, 1));
        ASSERT_NE(sound, nullptr) << embeddedResources[i].name;
        EXPECT_GT(sound->length(), 0.0f);
        std::unique_ptr<Sound> placed(manager->Create(id, true, 1));
        ASSERT_NE(placed, nullptr) << embeddedResources[i].name;
    }
    EXPECT_EQ(manager->Create(99999, false, 1), nullptr);
    EXPECT_TRUE(trace.contains("(!) WaveFile::open : failed to locate #99999."));
}

// Every copy of every loaded sound holds a source: far more than OpenAL's
// usual 256 are there, and a sound asking for more copies than are left gets
// none of them.
TEST_F(SoundTest, SourcesLastForHundredsOfSoundsAndAreGivenBack)
{
    writeFile("short.wav", wave16(1, 22050, constant(64, 100)));
    std::vector<std::unique_ptr<Sound>> sounds;
    for (int i = 0; i < 600; ++i) {
        sounds.emplace_back(manager->Create("short.wav", i % 2 == 0, 1));
        ASSERT_NE(sounds.back(), nullptr) << "sound " << i;
    }
    trace.fresh();
    EXPECT_EQ(manager->Create("short.wav", false, 100000), nullptr);
    EXPECT_NE(trace.fresh().find("[DX] (!) SoundManager::Create : Error duplicating the soundbuffer for the "),
              std::string::npos);
    std::unique_ptr<Sound> more(manager->Create("short.wav", false, 400));
    EXPECT_NE(more, nullptr);
}

TEST_F(SoundTest, HeadphoneModeSwitchesHrtfOnAndOff)
{
    EXPECT_FALSE(manager->hrtfEnabled());
    EXPECT_TRUE(trace.contains("SoundManager : headphone mode off, HRTF off."));
    // Noise: the head shadows high frequencies, not a constant level.
    std::vector<int16_t> noise;
    uint32_t seed = 12345;
    for (int i = 0; i < 44100; ++i) {
        seed = seed * 1664525u + 1013904223u;
        noise.push_back(int16_t(int(seed >> 16) - 32768) / 2);
    }
    auto sound = load("noise.wav", wave16(1, 44100, noise), true);
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->InitializeBuffer3D(0), 0);

    ASSERT_EQ(manager->setHeadphones(true), 0);
    EXPECT_TRUE(manager->hrtfEnabled());
    EXPECT_TRUE(trace.contains("SoundManager : headphone mode on, HRTF on."));
    // Sounds survive the switch and are still placed.
    sound->setPosition(-2, 0, 0);
    double left = 0;
    double right = 0;
    levels(*sound, left, right);
    std::printf("HRTF noise 2 units left: left %.2f dB, right %.2f dB\n", left, right);
    EXPECT_GT(left, right + 3.0);

    ASSERT_EQ(manager->setHeadphones(false), 0);
    EXPECT_FALSE(manager->hrtfEnabled());
    EXPECT_TRUE(trace.contains("SoundManager : headphone mode off, HRTF off."));
}

} // namespace

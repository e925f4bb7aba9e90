// The mix as a whole: stops that fade instead of clicking, music and effects
// ducking under speech and coming back smoothly, and an output that never
// reaches full scale.
#include <cmath>
#include <cstdio>

#include "AudioTestSupport.h"

using namespace audiotest;

namespace {

constexpr double pi = 3.14159265358979323846;
// A real device mixes in updates of about this many frames (30 ms over 3 periods).
constexpr int updateFrames = 441;

std::vector<int16_t> sine(int frames, double hertz, double amplitude)
{
    std::vector<int16_t> samples(size_t(frames), 0);
    for (int i = 0; i < frames; ++i) {
        samples[size_t(i)] = int16_t(std::lround(32767.0 * amplitude * std::sin(2.0 * pi * hertz * i / 44100.0)));
    }
    return samples;
}

// The largest step between neighbouring samples of the left channel.
double largestStep(const Frames& frames)
{
    double most = 0.0;
    for (size_t i = 1; i < frames.count(); ++i) {
        most = std::max(most, double(std::fabs(frames.left(i) - frames.left(i - 1))));
    }
    return most;
}

Frames renderUpdates(SoundManager& manager, int updates)
{
    Frames all;
    for (int i = 0; i < updates; ++i) {
        const Frames one = render(manager, updateFrames);
        all.samples.insert(all.samples.end(), one.samples.begin(), one.samples.end());
    }
    return all;
}

class MixTest : public LoopbackTest {
protected:
    std::unique_ptr<Sound> constantSound(const char* name, SoundKind kind, int frames = 44100)
    {
        auto sound = load(name, wave16(1, 44100, constant(frames, 16384)));
        if (sound) {
            sound->setKind(kind);
        }
        return sound;
    }
    // The level of the left channel, in dB against full volume, over the next update.
    double levelNow()
    {
        const Frames frames = render(*manager, updateFrames);
        return decibels(frames.rms(0, 0, frames.count()), 0.5);
    }
};

// A sine stopped (or deleted) in mid-wave at its loudest: the output falls to
// silence within two updates, and no step between samples is larger than the
// sine's own steepest one. Cut off, it would jump by up to its amplitude.
TEST_F(MixTest, StopsAndDeletionsFadeInsteadOfClicking)
{
    const double amplitude = 0.5;
    const double steepest = 2.0 * pi * 1000.0 / 44100.0 * amplitude; // the sine's own largest step
    for (const bool deleteIt : {false, true}) {
        SCOPED_TRACE(deleteIt ? "deleted" : "stopped");
        auto sound = load("sine.wav", wave16(1, 44100, sine(44100, 1000.0, amplitude)));
        ASSERT_NE(sound, nullptr);
        ASSERT_EQ(sound->Play(0, true), 0);
        // 1000 Hz at 44100 Hz: frame 11 + 44.1 k is near a crest.
        render(*manager, 4 * updateFrames + 11);
        if (deleteIt) {
            sound.reset();
        } else {
            ASSERT_EQ(sound->stop(), 0);
            EXPECT_FALSE(sound->isPlaying());
        }
        const Frames fade = renderUpdates(*manager, 2);
        EXPECT_LE(largestStep(fade), steepest * 1.01);
        EXPECT_GT(fade.peak(0, 20), 0.3) << "the fade starts from the sound's level";
        const Frames after = renderUpdates(*manager, 4);
        EXPECT_EQ(after.peak(0, after.count()), 0.0);
    }
}

// A sound that is not heard stops at once, and one played again during its
// fade goes on playing at its level.
TEST_F(MixTest, PlayDuringTheFadeTakesTheStopBack)
{
    auto sound = constantSound("constant.wav", SoundKind::Effects);
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->Play(0, true), 0);
    render(*manager, updateFrames);
    sound->stop();
    ASSERT_EQ(sound->Play(0, true), 0);
    EXPECT_TRUE(sound->isPlaying());
    render(*manager, updateFrames);
    EXPECT_NEAR(levelNow(), 0.0, 0.05);
    renderUpdates(*manager, 10);
    EXPECT_TRUE(sound->isPlaying());
}

// While a word plays, music and effects are the ducking depth down and speech
// keeps its level; afterwards they come back in small steps, within the hold
// and the release time; with ducking off nothing moves.
TEST_F(MixTest, MusicAndEffectsDuckUnderSpeech)
{
    auto music = constantSound("music.wav", SoundKind::Music);
    auto effect = constantSound("effect.wav", SoundKind::Effects);
    auto word = constantSound("word.wav", SoundKind::Speech, 22050); // half a second
    ASSERT_TRUE(music && effect && word);
    // Music and effect on the left (together 6 dB over one), the word on the right.
    music->setPan(-100);
    effect->setPan(-100);
    word->setPan(100);
    music->Play(0, true);
    effect->Play(0, true);
    const double both = decibels(2.0, 1.0);

    for (const float depth : {10.0f, 0.0f, 18.0f}) {
        SCOPED_TRACE(testing::Message() << "ducking " << depth << " dB");
        manager->setDucking(depth);
        renderUpdates(*manager, 4);
        EXPECT_NEAR(levelNow(), both, 0.05) << "before the word";
        word->Play(0, false);
        render(*manager, updateFrames); // the mixer moves the gains over one update
        const Frames during = renderUpdates(*manager, 5);
        EXPECT_NEAR(decibels(during.rms(0, 0, during.count()), 0.5), both - depth, 0.1);
        EXPECT_NEAR(decibels(during.rms(1, 0, during.count()), 0.5), 0.0, 0.1) << "the word keeps its level";

        // Let the word end, then follow the others back up update by update.
        while (word->isPlaying()) {
            render(*manager, updateFrames);
        }
        double previous = levelNow();
        int updates = 0;
        while (previous < both - 0.05 && updates < 200) {
            const double now = levelNow();
            EXPECT_LE(now - previous, 1.0) << "a step in the recovery";
            EXPECT_GE(now, previous - 0.01);
            previous = now;
            ++updates;
        }
        const double allowed = Mix::duckHoldSeconds + depth / Mix::duckReleaseDecibelsPerSecond + 0.05;
        EXPECT_LE(updates * updateFrames / 44100.0, allowed) << "back within hold and release";
        EXPECT_NEAR(previous, both, 0.05);
    }
}

// Eight full-scale sounds at once: far over full scale without the limiter,
// never over it with the limiter (which holds peaks at full scale; the master
// level is what keeps real mixes below it).
TEST_F(MixTest, TheLimiterKeepsTheOutputBelowFullScale)
{
    for (const bool limiter : {false, true}) {
        SCOPED_TRACE(limiter ? "limiter" : "no limiter");
        auto device = SoundManager::createLoopback(44100, false, limiter);
        ASSERT_NE(device, nullptr);
        std::vector<std::unique_ptr<Sound>> sounds;
        for (int i = 0; i < 8; ++i) {
            const std::string name = "loud" + std::to_string(i) + ".wav";
            writeFile(name, wave16(1, 44100, sine(44100, 200.0 + 50.0 * i, 1.0)));
            sounds.emplace_back(device->Create(name.c_str(), false, 1));
            ASSERT_NE(sounds.back(), nullptr);
            sounds.back()->Play(0, true);
        }
        const Frames frames = render(*device, 22050);
        if (limiter) {
            EXPECT_LE(frames.peak(0, frames.count()), 1.001);
        } else {
            EXPECT_GT(frames.peak(0, frames.count()), 2.0);
        }
        sounds.clear();
        render(*device, 1024);
    }
}

} // namespace

// Checks the shipped sound content: the built-in WAVE resources, read as the
// game reads them, have the format of their table row, do not clip, loop
// without a seam and without a repetition the ear could catch, and the
// engines and crashes sound as they should; every spoken prompt of
// tools/prompts.tsv exists in English and German, decodes to unclipped sound
// at its loudness target (K-weighted and gated, as ITU-R BS.1770 measures it),
// and the speech stands clearly above every vehicle's engine in a race.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include "audio/WaveFile.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double pi = 3.14159265358979323846;

enum class Kind { oneShot, loop, engine, tone };

struct ResourceRow {
    int id;
    int channels;
    int rate;
    int bits;
    double seconds;
    Kind kind;
    // Highest playback frequency the game gives the sound (engines up to twice
    // their vehicle's top frequency in a manual gear, rolling sounds with
    // speed); 0: played at its own rate.
    int maxPlaybackHz;
};

// The built-in sounds: format, length, what the game does with each.
const ResourceRow resourceRows[] = {
    {133, 1, 22050, 16, 1.20, Kind::loop, 33075},      {134, 2, 44100, 16, 3.73, Kind::oneShot, 0},
    {137, 1, 22050, 16, 3.04, Kind::engine, 120000},   {138, 1, 22050, 16, 2.81, Kind::engine, 120000},
    {139, 1, 44100, 16, 1.38, Kind::oneShot, 0},       {140, 1, 44100, 16, 2.89, Kind::oneShot, 0},
    {141, 1, 44100, 16, 0.93, Kind::oneShot, 0},       {142, 1, 44100, 16, 1.71, Kind::oneShot, 0},
    {143, 1, 44100, 16, 0.39, Kind::oneShot, 0},       {144, 1, 22050, 16, 3.36, Kind::engine, 110000},
    {145, 1, 22050, 16, 2.79, Kind::engine, 120000},   {146, 2, 22050, 8, 1.31, Kind::loop, 0},
    {147, 1, 11025, 16, 8.48, Kind::loop, 0},          {149, 1, 44100, 16, 2.40, Kind::loop, 200000},
    {155, 1, 22050, 16, 3.10, Kind::loop, 130000},     {156, 2, 44100, 16, 1.55, Kind::loop, 0},
    {157, 1, 22050, 16, 1.68, Kind::loop, 0},          {158, 2, 22050, 16, 8.57, Kind::oneShot, 0},
    {160, 1, 22050, 16, 3.76, Kind::oneShot, 0},       {162, 1, 22050, 16, 1.40, Kind::engine, 50000},
    {163, 1, 22050, 8, 3.72, Kind::engine, 160000},    {164, 1, 44100, 16, 0.07, Kind::oneShot, 0},
    {165, 1, 22050, 16, 0.39, Kind::oneShot, 0},       {166, 1, 22050, 16, 0.10, Kind::tone, 0},
    {167, 1, 22050, 16, 0.11, Kind::tone, 0},          {168, 1, 22050, 16, 0.11, Kind::tone, 0},
    {169, 1, 11025, 8, 0.16, Kind::tone, 0},           {171, 1, 22050, 16, 0.28, Kind::oneShot, 0},
    {173, 1, 22050, 16, 3.10, Kind::loop, 130000},     {174, 1, 22050, 16, 2.79, Kind::loop, 120000},
    {176, 1, 22050, 16, 2.80, Kind::loop, 110000},
};

// The built-in vehicles: engine and throttle sounds, and the frequency at the top of a gear.
struct Vehicle {
    const char* name;
    int engine;
    int throttle;  // 0: none
    int topHz;
};
const Vehicle vehicles[] = {
    {"car1", 144, 176, 55000}, {"car2", 145, 174, 60000}, {"car3", 162, 0, 25000},
    {"car4", 163, 0, 80000},   {"cycle1", 137, 0, 60000}, {"cycle2", 138, 0, 60000},
};

// Loudness targets of the prompts, LUFS: speech is the reference of the mix;
// the theme plays at volume 90 (10 dB down) under the menu's prompts.
const std::map<std::string, double> loudnessTarget = {{"speech", -16.0}, {"music", -14.0}, {"logo", -16.0}};

struct Wave {
    WaveFormat format;
    // Samples per channel, as stored (8-bit data kept unsigned).
    std::vector<std::vector<int>> samples;
};

// Loads a built-in sound the way the game does, by its resource name "#<id>".
bool loadResource(int id, Wave& wave) {
    WaveFile file;
    std::string name = "#" + std::to_string(id);
    if (file.open(name.c_str(), nullptr, WaveFile::readMode) != 0 || file.getFormat() == nullptr) return false;
    wave.format = *file.getFormat();
    std::vector<uint8_t> bytes(file.getDataSize());
    uint32_t got = 0;
    if (file.read(bytes.data(), uint32_t(bytes.size()), &got) != 0 || got != bytes.size()) return false;
    int channels = wave.format.channels;
    int width = wave.format.bitsPerSample / 8;
    if (channels < 1 || (width != 1 && width != 2)) return false;
    size_t frames = bytes.size() / size_t(channels * width);
    wave.samples.assign(size_t(channels), std::vector<int>(frames));
    for (size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const uint8_t* p = &bytes[(f * size_t(channels) + size_t(c)) * size_t(width)];
            wave.samples[size_t(c)][f] = width == 1 ? int(p[0]) : int(int16_t(uint16_t(p[0] | p[1] << 8)));
        }
    }
    return true;
}

// The channels mixed to one, full scale 1.0.
std::vector<double> mono(const Wave& wave) {
    bool eightBit = wave.format.bitsPerSample == 8;
    std::vector<double> out(wave.samples[0].size());
    for (const std::vector<int>& channel : wave.samples) {
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] += (eightBit ? (channel[i] - 128) / 128.0 : channel[i] / 32768.0) / double(wave.samples.size());
        }
    }
    return out;
}

// Largest step between neighbouring samples, and the step from the last
// sample back to the first (what a looping source plays at the loop point).
struct Steps {
    int inside = 0;
    int seam = 0;
};
Steps steps(const std::vector<int>& channel) {
    Steps result;
    for (size_t i = 1; i < channel.size(); ++i) result.inside = std::max(result.inside, std::abs(channel[i] - channel[i - 1]));
    if (!channel.empty()) result.seam = std::abs(channel.front() - channel.back());
    return result;
}

// In-place radix-2 FFT; the size is a power of two.
void fft(std::vector<std::complex<double>>& a, bool inverse) {
    size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        double angle = 2 * pi / double(len) * (inverse ? 1 : -1);
        std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (size_t k = 0; k < len / 2; ++k) {
                std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

size_t powerOfTwoAtLeast(size_t n) {
    size_t size = 1;
    while (size < n) size <<= 1;
    return size;
}

// Normalised circular autocorrelation of a loop: r[k] compares the loop with itself k samples on.
std::vector<double> circularCorrelation(std::vector<double> x) {
    size_t n = x.size();
    double mean = std::accumulate(x.begin(), x.end(), 0.0) / double(n);
    std::vector<std::complex<double>> a(powerOfTwoAtLeast(2 * n));
    for (size_t i = 0; i < n; ++i) a[i] = x[i] - mean;
    fft(a, false);
    for (auto& v : a) v = std::norm(v);
    fft(a, true);
    std::vector<double> r(n);
    for (size_t k = 0; k < n; ++k) r[k] = (a[k].real() + (k ? a[n - k].real() : 0.0)) / a[0].real();
    r[0] = 1.0;
    return r;
}

// K-weighting (a +4 dB shelf near 1.7 kHz and a high-pass near 38 Hz), designed for any rate.
struct Biquad {
    double b0, b1, b2, a1, a2;
};
std::vector<Biquad> kWeighting(double rate) {
    double k = std::tan(pi * 1681.974450955533 / rate);
    double q = 0.7071752369554196;
    double vh = std::pow(10.0, 3.999843853973347 / 20);
    double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    Biquad shelf{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    k = std::tan(pi * 38.13547087602444 / rate);
    q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    Biquad highPass{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    return {shelf, highPass};
}

// Power gain of the K-weighting at a frequency.
double kWeightingPower(double rate, double hertz) {
    std::complex<double> z = std::polar(1.0, -2 * pi * hertz / rate);
    double power = 1;
    for (const Biquad& f : kWeighting(rate)) power *= std::norm((f.b0 + f.b1 * z + f.b2 * z * z) / (1.0 + f.a1 * z + f.a2 * z * z));
    return power;
}

double lufs(double power) { return -0.691 + 10 * std::log10(power); }

struct Decoded {
    bool ok = false;
    int channels = 0;
    long rate = 0;
    std::vector<int16_t> samples;  // interleaved
};

Decoded decodeOgg(const fs::path& path) {
    Decoded result;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0) return result;
    vorbis_info* info = ov_info(&file, -1);
    result.channels = info->channels;
    result.rate = info->rate;
    int16_t buffer[4096];
    int section = 0;
    for (;;) {
        long got = ov_read(&file, reinterpret_cast<char*>(buffer), int(sizeof buffer), 0, 2, 1, &section);
        if (got < 0) {
            ov_clear(&file);
            return result;
        }
        if (got == 0) break;
        result.samples.insert(result.samples.end(), buffer, buffer + got / 2);
    }
    ov_clear(&file);
    result.ok = true;
    return result;
}

// Integrated loudness (LUFS): K-weighted 400 ms blocks every 100 ms, gated at
// -70 LUFS and 10 LU under the mean of the rest. A sound shorter than one
// block is one block of its own length.
double integratedLoudness(const Decoded& sound) {
    size_t channels = size_t(sound.channels);
    size_t frames = sound.samples.size() / channels;
    std::vector<double> weighted(frames, 0.0);  // channels summed after weighting
    for (size_t c = 0; c < channels; ++c) {
        std::vector<double> x(frames);
        for (size_t i = 0; i < frames; ++i) x[i] = sound.samples[i * channels + c] / 32768.0;
        for (const Biquad& f : kWeighting(double(sound.rate))) {
            double z1 = 0, z2 = 0;
            for (double& v : x) {
                double out = f.b0 * v + z1;
                z1 = f.b1 * v - f.a1 * out + z2;
                z2 = f.b2 * v - f.a2 * out;
                v = out;
            }
        }
        for (size_t i = 0; i < frames; ++i) weighted[i] += x[i] * x[i];
    }
    size_t block = size_t(std::lround(0.4 * double(sound.rate)));
    size_t step = size_t(std::lround(0.1 * double(sound.rate)));
    std::vector<double> sums(frames + 1, 0.0);
    for (size_t i = 0; i < frames; ++i) sums[i + 1] = sums[i] + weighted[i];
    std::vector<double> powers;
    if (frames < block) {
        powers.push_back(frames ? sums[frames] / double(frames) : 0.0);
    } else {
        for (size_t at = 0; at + block <= frames; at += step) powers.push_back((sums[at + block] - sums[at]) / double(block));
    }
    auto gatedMean = [&](double gate) {
        double sum = 0;
        int kept = 0;
        for (double p : powers) {
            if (p > 0 && lufs(p) > gate) {
                sum += p;
                ++kept;
            }
        }
        return kept ? sum / kept : 0.0;
    };
    double ungated = gatedMean(-70.0);
    if (ungated <= 0) return -200.0;
    return lufs(gatedMean(lufs(ungated) - 10.0));
}

// Loudness of a loop played forever at a pitch and heard through a 44100 Hz
// output: its power spectrum (Hann-windowed segments over the repeated loop)
// moved up by the pitch, what passes the output's Nyquist frequency dropped
// (as a band-limited resampler does), K-weighted at the output rate.
double loopLoudness(const std::vector<double>& loop, double rate, double pitch) {
    const size_t size = 8192;
    std::vector<double> window(size);
    double windowPower = 0;
    for (size_t i = 0; i < size; ++i) {
        window[i] = 0.5 - 0.5 * std::cos(2 * pi * double(i) / double(size));
        windowPower += window[i] * window[i];
    }
    std::vector<double> bins(size / 2, 0.0);
    int segments = 0;
    size_t span = std::max(loop.size() * 2, size * 8);
    for (size_t at = 0; at + size <= span; at += size / 2, ++segments) {
        std::vector<std::complex<double>> a(size);
        for (size_t i = 0; i < size; ++i) a[i] = loop[(at + i) % loop.size()] * window[i];
        fft(a, false);
        for (size_t k = 1; k < size / 2; ++k) bins[k] += 2 * std::norm(a[k]) / (double(size) * windowPower);
    }
    double power = 0;
    for (size_t k = 1; k < size / 2; ++k) {
        double heard = double(k) * rate / double(size) * pitch;
        if (heard < 22050) power += bins[k] / segments * kWeightingPower(44100, heard);
    }
    return lufs(power);
}

struct Prompt {
    std::string file;
    std::string kind;
};

std::vector<Prompt> promptTable() {
    std::vector<Prompt> prompts;
    std::ifstream in(fs::path(DRIVANE_SOURCE_DIR) / "tools" / "prompts.tsv");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Prompt prompt;
        std::getline(fields, prompt.file, '\t');
        std::getline(fields, prompt.kind, '\t');
        prompts.push_back(prompt);
    }
    return prompts;
}

// Loudness of every shipped prompt, by language and file; decoded once for all tests.
struct PromptLevel {
    std::string language;
    Prompt prompt;
    bool decoded = false;
    double seconds = 0;
    int peak = 0;
    double loudness = -200;
    double leadSeconds = 0; // before the first millisecond within 45 dB of the loudest
};

// Silence before a prompt speaks is latency: the time to the first
// millisecond whose level is within 45 dB of the loudest millisecond (a
// breathy onset such as the "h" of "hard" counts as speech).
double leadingSilence(const Decoded& sound) {
    const size_t channels = size_t(sound.channels);
    const size_t frames = sound.samples.size() / channels;
    const size_t window = std::max<size_t>(1, size_t(sound.rate) / 1000);
    std::vector<double> power(frames / window, 0.0);
    for (size_t i = 0; i < power.size() * window; ++i) {
        for (size_t c = 0; c < channels; ++c) {
            const double s = sound.samples[i * channels + c] / 32768.0;
            power[i / window] += s * s;
        }
    }
    double loudest = 0;
    for (double p : power) loudest = std::max(loudest, p);
    const double floor = loudest * std::pow(10.0, -4.5); // -45 dB
    for (size_t w = 0; w < power.size(); ++w) {
        if (power[w] > floor) return double(w * window) / sound.rate;
    }
    return double(frames) / sound.rate;
}
const std::vector<PromptLevel>& promptLevels() {
    static const std::vector<PromptLevel> levels = [] {
        std::vector<PromptLevel> out;
        for (const char* language : {"en", "de"}) {
            for (const Prompt& prompt : promptTable()) {
                PromptLevel level{language, prompt};
                Decoded sound = decodeOgg(fs::path(DRIVANE_DATA_DIR) / "Sounds" / language / prompt.file);
                level.decoded = sound.ok && sound.channels >= 1 && sound.channels <= 2;
                if (level.decoded) {
                    level.seconds = double(sound.samples.size()) / sound.channels / double(sound.rate);
                    for (int16_t s : sound.samples) level.peak = std::max(level.peak, std::abs(int(s)));
                    level.loudness = integratedLoudness(sound);
                    level.leadSeconds = leadingSilence(sound);
                }
                out.push_back(level);
            }
        }
        return out;
    }();
    return levels;
}

TEST(SoundContent, BuiltInResourcesHaveTheirFormatAndDoNotClip) {
    for (const ResourceRow& row : resourceRows) {
        SCOPED_TRACE("resource " + std::to_string(row.id));
        Wave wave;
        ASSERT_TRUE(loadResource(row.id, wave));
        EXPECT_EQ(wave.format.formatTag, WaveFormat::pcmTag);
        EXPECT_EQ(wave.format.channels, row.channels);
        EXPECT_EQ(wave.format.samplesPerSecond, uint32_t(row.rate));
        EXPECT_EQ(wave.format.bitsPerSample, row.bits);
        EXPECT_EQ(wave.format.blockAlign, row.channels * row.bits / 8);
        EXPECT_EQ(wave.format.averageBytesPerSecond, uint32_t(wave.format.blockAlign * row.rate));
        double seconds = double(wave.samples[0].size()) / row.rate;
        // Roughly the row's length: within a tenth, or 20 ms for the shortest.
        EXPECT_NEAR(seconds, row.seconds, std::max(0.02, row.seconds * 0.1));

        // 8-bit data is unsigned around 128; full scale is 0 or 255 there, +-32767 at 16 bits.
        int centre = row.bits == 8 ? 128 : 0;
        int fullScale = row.bits == 8 ? 127 : 32767;
        for (const std::vector<int>& channel : wave.samples) {
            auto [low, high] = std::minmax_element(channel.begin(), channel.end());
            int peak = std::max(centre - *low, *high - centre);
            EXPECT_LT(peak, fullScale) << "clips";
            EXPECT_GT(peak, fullScale / 8) << "too quiet to be heard in the race";
            if (row.kind == Kind::oneShot) {
                // A one-shot starts and ends at rest, or it clicks.
                EXPECT_LE(std::abs(channel.front() - centre), fullScale / 50);
                EXPECT_LE(std::abs(channel.back() - centre), fullScale / 50);
            }
        }
    }
}

TEST(SoundContent, LoopsAreSeamless) {
    for (const ResourceRow& row : resourceRows) {
        if (row.kind == Kind::oneShot) continue;
        SCOPED_TRACE("resource " + std::to_string(row.id));
        Wave wave;
        ASSERT_TRUE(loadResource(row.id, wave));
        for (const std::vector<int>& channel : wave.samples) {
            Steps s = steps(channel);
            EXPECT_LE(s.seam, s.inside) << "the loop point jumps further than any step inside the loop";
        }
    }
}

// A loop repeats where it correlates with itself by 0.9 or more, 20 ms or
// further on (the whole loop always does). Played at the highest pitch the
// game gives it, that must take at least half a second, or the repetition is
// heard as a flutter or a buzz (a loop of one engine cycle, a short noise).
// Horns are steady tones, whose partials all fit the loop: they repeat at
// their pitch and have no texture that could be heard repeating.
TEST(SoundContent, LoopsDoNotRepeatWithinHalfASecond) {
    for (const ResourceRow& row : resourceRows) {
        if (row.kind == Kind::oneShot || row.kind == Kind::tone) continue;
        SCOPED_TRACE("resource " + std::to_string(row.id));
        Wave wave;
        ASSERT_TRUE(loadResource(row.id, wave));
        std::vector<double> r = circularCorrelation(mono(wave));
        size_t n = r.size();
        size_t period = n;
        for (size_t lag = size_t(0.02 * row.rate); lag + size_t(0.02 * row.rate) <= n; ++lag) {
            if (r[lag] >= 0.9) {
                period = lag;
                break;
            }
        }
        double pitch = row.maxPlaybackHz ? double(row.maxPlaybackHz) / row.rate : 1.0;
        EXPECT_GE(double(period) / row.rate / pitch, 0.5)
            << "repeats every " << double(period) / row.rate << " s, played up to " << pitch << " times as fast";
    }
}

// An engine keeps a mechanical floor between its firings (valve train,
// chains): no 5 ms of the loop is more than 40 dB under the loudest.
TEST(SoundContent, EnginesKeepAFloorBetweenFirings) {
    for (const ResourceRow& row : resourceRows) {
        if (row.kind != Kind::engine) continue;
        SCOPED_TRACE("resource " + std::to_string(row.id));
        Wave wave;
        ASSERT_TRUE(loadResource(row.id, wave));
        std::vector<double> x = mono(wave);
        size_t window = size_t(0.005 * row.rate);
        double sum = 0;
        for (size_t i = 0; i < window; ++i) sum += x[i] * x[i];
        double lowest = sum, highest = sum;
        for (size_t i = 0; i < x.size(); ++i) {  // circular: windows over the loop point too
            sum += x[(i + window) % x.size()] * x[(i + window) % x.size()] - x[i] * x[i];
            lowest = std::min(lowest, sum);
            highest = std::max(highest, sum);
        }
        EXPECT_GT(10 * std::log10(std::max(lowest, 1e-12) / highest), -40.0);
    }
}

// A crash dies away by itself (debris settling), not by a fade over a
// ringing body: half a second before its end it is already 40 dB under its
// loudest 50 ms.
TEST(SoundContent, CrashesDieAwayBeforeTheirEnd) {
    for (int id : {134, 160}) {
        SCOPED_TRACE("resource " + std::to_string(id));
        Wave wave;
        ASSERT_TRUE(loadResource(id, wave));
        std::vector<double> x = mono(wave);
        size_t rate = wave.format.samplesPerSecond;
        size_t window = rate / 20;
        double loudest = 0;
        for (size_t at = 0; at + window <= x.size(); at += window / 4) {
            double sum = 0;
            for (size_t i = at; i < at + window; ++i) sum += x[i] * x[i];
            loudest = std::max(loudest, sum / double(window));
        }
        double sum = 0;
        size_t from = x.size() - rate * 8 / 10, to = x.size() - rate / 2;
        for (size_t i = from; i < to; ++i) sum += x[i] * x[i];
        EXPECT_LT(10 * std::log10(std::max(sum / double(to - from), 1e-20) / loudest), -40.0);
    }
}

TEST(SoundContent, PromptTableHoldsEveryNameTheGameForms) {
    std::set<std::string> names;
    for (const Prompt& prompt : promptTable()) EXPECT_TRUE(names.insert(prompt.file).second) << prompt.file << " twice";
    std::vector<std::string> expected = {"theme.ogg", "quorvid_logo.ogg", "start321.ogg", "finish.ogg",
                                         "minute.ogg", "minutes.ogg", "seconds.ogg", "point.ogg", "current.ogg"};
    char name[64];
    for (int n = 0; n <= 99; ++n) {  // spoken times and counts
        std::snprintf(name, sizeof name, "%d.ogg", n);
        expected.push_back(name);
    }
    for (int n = 1; n <= 7; ++n) {
        std::snprintf(name, sizeof name, "laps2go%d.ogg", n);
        expected.push_back(name);
    }
    for (const char* pattern : {"youare%d.ogg", "youarepos%d.ogg", "player%d.ogg", "finished%d.ogg", "front%d.ogg",
                                "tail%d.ogg"}) {
        for (int n = 1; n <= 8; ++n) {
            std::snprintf(name, sizeof name, pattern, n);
            expected.push_back(name);
        }
    }
    for (const std::string& file : expected) EXPECT_TRUE(names.count(file)) << file << " missing from prompts.tsv";
}

TEST(SoundContent, EveryPromptExistsInBothLanguagesAtItsLoudness) {
    const std::vector<PromptLevel>& levels = promptLevels();
    ASSERT_GT(levels.size(), 400u);
    for (const PromptLevel& level : levels) {
        SCOPED_TRACE(level.language + "/" + level.prompt.file);
        ASSERT_TRUE(level.decoded) << "missing, or not a readable Ogg Vorbis stream";
        EXPECT_GT(level.seconds, 0.1);
        EXPECT_LT(level.peak, 32767) << "clips";
        ASSERT_TRUE(loudnessTarget.count(level.prompt.kind)) << level.prompt.kind;
        EXPECT_NEAR(level.loudness, loudnessTarget.at(level.prompt.kind), 1.0) << "LUFS";
        if (level.prompt.kind == "speech") {
            EXPECT_LE(level.leadSeconds, 0.005) << "silence before the first word";
        }
    }
}

// The co-pilot is heard over the engine: the quietest prompt of either
// language is at least 6 LU louder than every vehicle's engine (with its
// throttle sound at full volume) at the top of a gear, both at volume 100.
TEST(SoundContent, SpeechStandsAboveEveryEngineAtItsTopPitch) {
    double quietest = 0;
    for (const PromptLevel& level : promptLevels()) {
        if (level.prompt.kind == "speech") quietest = std::min(quietest, level.loudness);
    }
    for (const Vehicle& vehicle : vehicles) {
        SCOPED_TRACE(vehicle.name);
        double power = 0;
        for (int id : {vehicle.engine, vehicle.throttle}) {
            if (id == 0) continue;
            Wave wave;
            ASSERT_TRUE(loadResource(id, wave));
            double rate = wave.format.samplesPerSecond;
            power += std::pow(10.0, loopLoudness(mono(wave), rate, vehicle.topHz / rate) / 10);
        }
        EXPECT_GE(quietest - 10 * std::log10(power), 6.0) << "LU of speech over the engine";
    }
}

TEST(SoundContent, MenuThemeLoopsSeamlesslyWithoutOffset) {
    for (const char* language : {"en", "de"}) {
        Decoded theme = decodeOgg(fs::path(DRIVANE_DATA_DIR) / "Sounds" / language / "theme.ogg");
        ASSERT_TRUE(theme.ok);
        double seconds = double(theme.samples.size()) / theme.channels / double(theme.rate);
        EXPECT_GE(seconds, 30.0);
        EXPECT_LE(seconds, 60.0);
        for (int c = 0; c < theme.channels; ++c) {
            std::vector<int> channel;
            for (size_t i = size_t(c); i < theme.samples.size(); i += size_t(theme.channels)) channel.push_back(theme.samples[i]);
            Steps s = steps(channel);
            EXPECT_LE(s.seam, s.inside);
            // No DC offset in any second of it.
            for (size_t at = 0; at + size_t(theme.rate) <= channel.size(); at += size_t(theme.rate)) {
                double mean = std::accumulate(channel.begin() + long(at), channel.begin() + long(at) + theme.rate, 0.0) /
                              double(theme.rate) / 32768.0;
                EXPECT_LT(std::abs(mean), 0.01) << "second " << at / size_t(theme.rate);
            }
        }
    }
}

}  // namespace

// Checks the shipped sound content: the built-in WAVE resources, read as the
// game reads them, have the format of their table row, do not clip, and loop
// without a seam; every spoken prompt of tools/prompts.tsv exists in English and German, decodes to
// audible, unclipped sound, and speech is levelled to one loudness.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include "audio/WaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ResourceRow {
    int id;
    int channels;
    int rate;
    int bits;
    double seconds;
    bool loops;
};

// The built-in sounds: format and length of each, and whether the game loops it.
const ResourceRow resourceRows[] = {
    {133, 1, 22050, 16, 0.47, true},  {134, 2, 44100, 16, 3.73, false}, {137, 1, 22050, 16, 1.74, true},
    {138, 1, 22050, 16, 1.23, true},  {139, 1, 44100, 16, 1.38, false}, {140, 1, 44100, 16, 2.89, false},
    {141, 1, 44100, 16, 0.93, false}, {142, 1, 44100, 16, 1.71, false}, {143, 1, 44100, 16, 0.39, false},
    {144, 1, 22050, 16, 3.36, true},  {145, 1, 22050, 16, 1.46, true},  {146, 2, 22050, 8, 1.31, true},
    {147, 1, 11025, 16, 8.48, true},  {149, 1, 44100, 16, 0.21, true},  {155, 1, 22050, 16, 1.47, true},
    {156, 2, 44100, 16, 1.55, true},  {157, 1, 22050, 16, 1.68, true},  {158, 2, 22050, 16, 8.57, false},
    {160, 1, 22050, 16, 3.76, false}, {162, 1, 22050, 16, 0.35, true},  {163, 1, 22050, 8, 0.12, true},
    {164, 1, 44100, 16, 0.07, false}, {165, 1, 22050, 16, 0.39, false}, {166, 1, 22050, 16, 0.10, true},
    {167, 1, 22050, 16, 0.11, true},  {168, 1, 22050, 16, 0.11, true},  {169, 1, 11025, 8, 0.16, true},
    {171, 1, 22050, 16, 0.28, false}, {173, 1, 22050, 16, 2.86, true},  {174, 1, 22050, 16, 1.46, true},
    {176, 1, 22050, 16, 2.84, true},
};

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

// Loudness of speech: RMS over the 10 ms frames within 30 dB of the loudest,
// in dB relative to full scale, so that pauses do not count.
double gatedRmsDb(const Decoded& sound) {
    size_t frame = size_t(sound.rate / 100) * size_t(sound.channels);
    std::vector<double> energies;
    for (size_t at = 0; at + frame <= sound.samples.size(); at += frame) {
        double sum = 0;
        for (size_t i = at; i < at + frame; ++i) sum += double(sound.samples[i]) * sound.samples[i];
        energies.push_back(sum / double(frame) / (32768.0 * 32768.0));
    }
    if (energies.empty()) return -200.0;
    double gate = *std::max_element(energies.begin(), energies.end()) * 1e-3;
    double sum = 0;
    int kept = 0;
    for (double e : energies) {
        if (e >= gate) {
            sum += e;
            ++kept;
        }
    }
    return 10.0 * std::log10(sum / kept);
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
            if (!row.loops) {
                // A one-shot starts and ends at rest, or it clicks.
                EXPECT_LE(std::abs(channel.front() - centre), fullScale / 50);
                EXPECT_LE(std::abs(channel.back() - centre), fullScale / 50);
            }
        }
    }
}

TEST(SoundContent, LoopsAreSeamless) {
    for (const ResourceRow& row : resourceRows) {
        if (!row.loops) continue;
        SCOPED_TRACE("resource " + std::to_string(row.id));
        Wave wave;
        ASSERT_TRUE(loadResource(row.id, wave));
        for (const std::vector<int>& channel : wave.samples) {
            Steps s = steps(channel);
            EXPECT_LE(s.seam, s.inside) << "the loop point jumps further than any step inside the loop";
        }
    }
}

TEST(SoundContent, PromptTableHoldsEveryNameTheGameForms) {
    std::set<std::string> names;
    for (const Prompt& prompt : promptTable()) EXPECT_TRUE(names.insert(prompt.file).second) << prompt.file << " twice";
    std::vector<std::string> expected = {"theme.ogg", "quorvid_logo.ogg", "start321.ogg", "finish.ogg",
                                         "minute.ogg", "minutes.ogg", "seconds.ogg", "point.ogg"};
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

TEST(SoundContent, EveryPromptExistsInBothLanguagesAndDecodes) {
    std::vector<Prompt> prompts = promptTable();
    ASSERT_GT(prompts.size(), 200u);
    for (const char* language : {"en", "de"}) {
        std::vector<std::pair<double, std::string>> loudness;
        for (const Prompt& prompt : prompts) {
            SCOPED_TRACE(std::string(language) + "/" + prompt.file);
            fs::path path = fs::path(DRIVANE_DATA_DIR) / "Sounds" / language / prompt.file;
            ASSERT_TRUE(fs::exists(path));
            Decoded sound = decodeOgg(path);
            ASSERT_TRUE(sound.ok) << "not a readable Ogg Vorbis stream";
            ASSERT_GE(sound.channels, 1);
            ASSERT_LE(sound.channels, 2);
            EXPECT_GT(double(sound.samples.size()) / sound.channels / double(sound.rate), 0.1);
            int peak = 0;
            for (int16_t s : sound.samples) peak = std::max(peak, std::abs(int(s)));
            EXPECT_LT(peak, 32767) << "clips";
            EXPECT_GT(peak, 3000) << "nearly silent";
            if (prompt.kind == "speech") loudness.emplace_back(gatedRmsDb(sound), prompt.file);
        }
        // Speech is levelled: every prompt within 3 dB of the median.
        std::vector<std::pair<double, std::string>> sorted = loudness;
        std::sort(sorted.begin(), sorted.end());
        double median = sorted[sorted.size() / 2].first;
        for (const auto& [level, file] : loudness) EXPECT_NEAR(level, median, 3.0) << language << "/" << file;
    }
}

TEST(SoundContent, MenuThemeLoopsSeamlessly) {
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
        }
    }
}

}  // namespace

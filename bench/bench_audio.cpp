// Loading costs: the menu's spoken prompts (Ogg Vorbis) entered the first
// time and every later time, side by side with a plain decode of the same
// files; every prompt of a language the same three ways; and a race's built-in
// sounds (WAVE resources). Sounds go to an offline device, so no sound
// hardware is needed.
#include <benchmark/benchmark.h>

#include <vorbis/vorbisfile.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/EmbeddedResource.h"
#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "menu/MenuPages.h"

namespace {

const std::filesystem::path promptFolder = std::filesystem::path(DRIVANE_DATA_DIR) / "Sounds" / "en";

// The prompts the menu loads when it is entered: every page's title and
// entries, the digits it speaks numbers with, and its other prompts (the
// network messages, the theme and the logo of the first entry).
std::vector<std::string> menuPrompts()
{
    std::set<std::string> names;
    for (int page = 0; page < MenuPageCount; ++page) {
        const MenuPageDefinition& definition = menuPageDefinition(MenuPage(page));
        names.insert(definition.title);
        for (int entry = 0; entry < definition.entryCount; ++entry) {
            names.insert(definition.entries[entry].prompt);
        }
    }
    for (int digit = 0; digit < 10; ++digit) {
        names.insert(std::to_string(digit) + ".ogg");
    }
    for (const char* name :
         {"connectedtoserver.ogg", "searchingforgames.ogg", "serverfound.ogg", "serversfound.ogg", "serverlost.ogg",
          "startingserver.ogg", "server.ogg", "selectaserver.ogg", "theme.ogg", "left.ogg", "usearrowkeys.ogg",
          "mainmenu.ogg", "quickstart.ogg", "current.ogg", "quorvid_logo.ogg"}) {
        names.insert(name);
    }
    std::vector<std::string> files;
    for (const std::string& name : names) {
        if (std::filesystem::is_regular_file(promptFolder / name)) {
            files.push_back((promptFolder / name).string());
        }
    }
    return files;
}

// Every prompt of the language: a superset of what any entry loads.
std::vector<std::string> everyPrompt()
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(promptFolder, error)) {
        if (entry.path().extension() == ".ogg") {
            files.push_back(entry.path().string());
        }
    }
    return files;
}

const std::vector<std::string>& promptSet(int set)
{
    static const std::vector<std::string> menu = menuPrompts();
    static const std::vector<std::string> every = everyPrompt();
    return set == 0 ? menu : every;
}

void nameSet(benchmark::State& state)
{
    state.SetLabel(state.range(0) == 0 ? "menu prompts" : "every prompt");
}

// One entry: a sound for every prompt, all deleted again when it is left.
double enter(SoundManager& manager, const std::vector<std::string>& files)
{
    std::vector<std::unique_ptr<Sound>> sounds;
    sounds.reserve(files.size());
    double seconds = 0.0;
    for (const std::string& file : files) {
        sounds.emplace_back(manager.CreateOgg(file.c_str(), false, 1));
        if (sounds.back()) {
            seconds += sounds.back()->length();
        }
    }
    benchmark::DoNotOptimize(sounds.data());
    return seconds;
}

// firstEntry true: every iteration finds no data kept, as the first entry of
// a run does; false: the data of an earlier entry is there.
void enterPrompts(benchmark::State& state, bool firstEntry)
{
    nameSet(state);
    const std::vector<std::string>& files = promptSet(int(state.range(0)));
    auto manager = SoundManager::createLoopback(44100);
    if (!manager || files.empty()) {
        state.SkipWithError(manager ? "no prompts in data/Sounds/en" : "no offline sound device");
        return;
    }
    double seconds = enter(*manager, files);
    const uint64_t loadsBefore = manager->cacheStatistics().loads;
    for (auto _ : state) {
        if (firstEntry) {
            state.PauseTiming();
            manager->releaseUnusedData();
            state.ResumeTiming();
        }
        seconds = enter(*manager, files);
    }
    const SoundCache::Statistics statistics = manager->cacheStatistics();
    state.counters["files"] = double(files.size());
    state.counters["audio_s"] = seconds;
    state.counters["data_MB"] = double(statistics.dataBytes) / 1.0e6;
    state.counters["decoded"] =
        benchmark::Counter(double(statistics.loads - loadsBefore), benchmark::Counter::kAvgIterations);
}

void BM_PromptsFirstEntry(benchmark::State& state)
{
    enterPrompts(state, true);
}
BENCHMARK(BM_PromptsFirstEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PromptsLaterEntry(benchmark::State& state)
{
    enterPrompts(state, false);
}
BENCHMARK(BM_PromptsLaterEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same files decoded completely into 16-bit samples, as every entry did
// before the data was kept: no sound device involved.
void BM_PromptsPlainDecode(benchmark::State& state)
{
    nameSet(state);
    const std::vector<std::string>& files = promptSet(int(state.range(0)));
    uint64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const std::string& file : files) {
            OggVorbis_File stream;
            if (ov_fopen(file.c_str(), &stream) != 0) {
                continue;
            }
            const vorbis_info* info = ov_info(&stream, -1);
            const ogg_int64_t frames = ov_pcm_total(&stream, -1);
            if (info != nullptr && frames > 0) {
                std::vector<char> samples(size_t(frames) * size_t(info->channels) * 2);
                size_t position = 0;
                int bitstream = 0;
                while (position < samples.size()) {
                    const long got = ov_read(&stream, samples.data() + position, int(samples.size() - position), 0, 2,
                                             1, &bitstream);
                    if (got <= 0) {
                        break;
                    }
                    position += size_t(got);
                }
                bytes += samples.size();
                benchmark::DoNotOptimize(samples.data());
            }
            ov_clear(&stream);
        }
    }
    state.counters["files"] = double(files.size());
    state.counters["data_MB"] = double(bytes) / 1.0e6;
}
BENCHMARK(BM_PromptsPlainDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every built-in sound once, as a race with opponents loads them (the
// opponents' sounds as 3D copies).
void BM_LoadRaceSounds(benchmark::State& state)
{
    auto manager = SoundManager::createLoopback(44100);
    if (!manager || embeddedResourceCount == 0) {
        state.SkipWithError(manager ? "no built-in sounds" : "no offline sound device");
        return;
    }
    for (auto _ : state) {
        std::vector<std::unique_ptr<Sound>> sounds;
        for (std::size_t i = 0; i < embeddedResourceCount; ++i) {
            sounds.emplace_back(manager->Create(embeddedResources[i].name, false, 1));
        }
        // Seven opponents, each with its own crash, bump and squeal placed in 3D.
        for (int opponent = 0; opponent < 7; ++opponent) {
            for (int id : {160, 165, 133, 143}) {
                sounds.emplace_back(manager->Create(id, true, 1));
            }
        }
        benchmark::DoNotOptimize(sounds.data());
    }
    state.counters["sounds"] = double(embeddedResourceCount + 28);
    state.counters["data_MB"] = double(manager->cacheStatistics().dataBytes) / 1.0e6;
}
BENCHMARK(BM_LoadRaceSounds)->Unit(benchmark::kMillisecond);

} // namespace

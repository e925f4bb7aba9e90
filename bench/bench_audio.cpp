// Loading costs: the menu's spoken prompts (Ogg Vorbis, decoded completely),
// every prompt of a language, and a race's built-in sounds (WAVE resources).
// Sounds go to an offline device, so no sound hardware is needed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/EmbeddedResource.h"
#include "audio/Sound.h"
#include "audio/SoundManager.h"

namespace {

const std::filesystem::path promptFolder = std::filesystem::path(DRIVANE_DATA_DIR) / "Sounds" / "en";

// The prompts the menus load, with the digits 0 to 9 they speak numbers with.
const char* const menuPrompts[] = {
    "all.ogg", "america.ogg", "assignjoystick.ogg", "assignkeyboard.ogg", "austria.ogg", "automaticinformation.ogg",
    "automatictransmission.ogg", "belgium.ogg", "car1.ogg", "car2.ogg", "car3.ogg", "car4.ogg", "connectedtoserver.ogg",
    "controls.ogg", "copilot.ogg", "curveannouncement.ogg", "curvesonly.ogg", "cycle1.ogg", "cycle2.ogg", "difficulty.ogg",
    "disconnectfromserver.ogg", "easy.ogg", "england.ogg", "englishcountry.ogg", "exitgame.ogg", "fixeddistance.ogg",
    "forcefeedback.ogg", "frenchcoast.ogg", "gamesettings.ogg", "germany.ogg", "goback.ogg", "hard.ogg", "hostagame.ogg",
    "italy.ogg", "joinagame.ogg", "joininternetgame.ogg", "joystickorwheel.ogg", "keyboard.ogg", "left.ogg", "mainmenu.ogg",
    "makeaselection.ogg", "manualtransmission.ogg", "multiplayergame.ogg", "netherlands.ogg", "normal.ogg", "nroflaps.ogg",
    "off.ogg", "on.ogg", "options.ogg", "quickstart.ogg", "quorvid_logo.ogg", "rallyhills.ogg", "restoredefaults.ogg",
    "rideairport.ogg", "searchingforgames.ogg", "selectadventure.ogg", "selectaserver.ogg", "selectatrack.ogg",
    "selectavehicle.ogg", "selectdevice.ogg", "server.ogg", "serverfound.ogg", "serverlost.ogg", "serversfound.ogg",
    "singlerace.ogg", "spain.ogg", "speeddependant.ogg", "startingserver.ogg", "stopserver.ogg", "streetadventure.ogg",
    "theme.ogg", "timetrial.ogg", "usearrowkeys.ogg", "0.ogg", "1.ogg", "2.ogg", "3.ogg", "4.ogg", "5.ogg", "6.ogg",
    "7.ogg", "8.ogg", "9.ogg",
};

std::vector<std::string> existing(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::string> found;
    for (const auto& path : paths) {
        if (std::filesystem::is_regular_file(path)) found.push_back(path.string());
    }
    return found;
}

void loadPrompts(benchmark::State& state, const std::vector<std::string>& files) {
    auto manager = SoundManager::createLoopback(44100);
    if (!manager) {
        state.SkipWithError("no offline sound device");
        return;
    }
    if (files.empty()) {
        state.SkipWithError("no prompts in data/Sounds/en");
        return;
    }
    double seconds = 0.0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Sound>> sounds;
        sounds.reserve(files.size());
        seconds = 0.0;
        for (const std::string& file : files) {
            sounds.emplace_back(manager->CreateOgg(file.c_str(), false, 1));
            if (sounds.back()) seconds += sounds.back()->length();
        }
        benchmark::DoNotOptimize(sounds.data());
    }
    state.counters["files"] = double(files.size());
    state.counters["audio_s"] = seconds;
    state.counters["per_file"] = benchmark::Counter(double(files.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                             benchmark::Counter::kInvert);
}

void BM_LoadMenuPrompts(benchmark::State& state) {
    std::vector<std::filesystem::path> paths;
    for (const char* name : menuPrompts) paths.push_back(promptFolder / name);
    loadPrompts(state, existing(paths));
}
BENCHMARK(BM_LoadMenuPrompts)->Unit(benchmark::kMillisecond);

void BM_LoadEveryPrompt(benchmark::State& state) {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(promptFolder, error)) {
        if (entry.path().extension() == ".ogg") paths.push_back(entry.path());
    }
    loadPrompts(state, existing(paths));
}
BENCHMARK(BM_LoadEveryPrompt)->Unit(benchmark::kMillisecond);

// Every built-in sound once, as a race with opponents loads them (the
// opponents' sounds as 3D copies).
void BM_LoadRaceSounds(benchmark::State& state) {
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
            for (int id : {160, 165, 133, 143}) sounds.emplace_back(manager->Create(id, true, 1));
        }
        benchmark::DoNotOptimize(sounds.data());
    }
    state.counters["sounds"] = double(embeddedResourceCount + 28);
}
BENCHMARK(BM_LoadRaceSounds)->Unit(benchmark::kMillisecond);

} // namespace

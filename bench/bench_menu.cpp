// Entering the menu: building a Menu and its initialize (about 120 spoken
// prompts, the theme and the user tracks and vehicles), the first time in a
// program run and every later time (a race's end back to the menu), and the
// memory the game holds after a menu, a race and a menu again.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "audio/SoundManager.h"
#include "game/Game.h"
#include "menu/Menu.h"

namespace {

// A working folder with the shipped prompts, tracks and vehicles, as the
// game folder has them; the game writes its settings there.
class GameFolder {
public:
    GameFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "drivane-bench-XXXXXX").string();
        path = mkdtemp(pattern.data());
        previous = std::filesystem::current_path();
        std::filesystem::current_path(path);
        for (const char* folder : {"Sounds", "Tracks", "Vehicles"}) {
            std::filesystem::create_directory_symlink(std::filesystem::path(DRIVANE_DATA_DIR) / folder, folder);
        }
    }
    ~GameFolder()
    {
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

private:
    std::filesystem::path path;
    std::filesystem::path previous;
};

double decodedMegabytes(const Game& game)
{
    return double(game.soundManager->cacheStatistics().dataBytes) / (1024.0 * 1024.0);
}

// Resident memory of the process in megabytes.
double residentMegabytes()
{
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void enterMenu(Game& game)
{
    Menu menu(game);
    menu.initialize();
    benchmark::DoNotOptimize(menu.itemCount());
    benchmark::ClobberMemory();
}

// The first menu of a run: nothing has been loaded by the sound manager yet.
void BM_MenuFirstEntry(benchmark::State& state)
{
    GameFolder folder;
    Game game;
    for (auto _ : state) {
        state.PauseTiming();
        game.soundManager = SoundManager::createLoopback(44100);
        if (!game.soundManager) {
            state.SkipWithError("no offline sound device");
            break;
        }
        state.ResumeTiming();
        {
            Menu menu(game);
            menu.initialize();
            state.PauseTiming();
            menu.finalize();
        }
        game.soundManager.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MenuFirstEntry)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every later menu of the run: the manager has loaded the prompts before.
void BM_MenuLaterEntry(benchmark::State& state)
{
    GameFolder folder;
    Game game;
    game.soundManager = SoundManager::createLoopback(44100);
    if (!game.soundManager) {
        state.SkipWithError("no offline sound device");
        return;
    }
    enterMenu(game);
    const uint64_t loadsBefore = game.soundManager->cacheStatistics().loads;
    for (auto _ : state) {
        Menu menu(game);
        menu.initialize();
        state.PauseTiming();
        menu.finalize();
        state.ResumeTiming();
    }
    // Files read and decoded by all the later entries together.
    state.counters["files_decoded"] = double(game.soundManager->cacheStatistics().loads - loadsBefore);
}
BENCHMARK(BM_MenuLaterEntry)->Unit(benchmark::kMillisecond)->Iterations(20);

// The whole game on the null output device: the first menu, a time trial on
// the longest built-in track with the fastest car, and the menu again. The
// counters are the resident memory of the process and the decoded sound data
// the sound manager keeps, in megabytes, after each.
void BM_MenuRaceMenuMemory(benchmark::State& state)
{
    GameFolder folder;
    for (auto _ : state) {
        Game game;
        game.initialize(nullptr);
        for (int frame = 0; frame < 20; ++frame) {
            game.step(0.01f);
        }
        state.counters["menu_MB"] = residentMegabytes();
        state.counters["menu_decoded_MB"] = decodedMegabytes(game);
        game.setTrack("spain");
        game.setVehicle("car4");
        game.setMode(ModeTimeTrial);
        for (int frame = 0; frame < 100; ++frame) {
            game.step(0.01f);
        }
        state.counters["race_MB"] = residentMegabytes();
        state.counters["race_decoded_MB"] = decodedMegabytes(game);
        game.setMode(ModeMenu);
        for (int frame = 0; frame < 20; ++frame) {
            game.step(0.01f);
        }
        state.counters["menu_again_MB"] = residentMegabytes();
        state.counters["menu_again_decoded_MB"] = decodedMegabytes(game);
    }
}
BENCHMARK(BM_MenuRaceMenuMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

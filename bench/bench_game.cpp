// Entering a race from the menu: the controller takes the menu down and
// builds the level (track, player's car, seven opponents, every race word)
// with the sounds on a null device, as a player choosing a hard single race
// meets it. The prompts come from the shipped game folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "audio/SoundManager.h"
#include "game/Game.h"
#include "game/LevelSingleRace.h"

namespace {

void enterRace(benchmark::State& state)
{
    namespace fs = std::filesystem;
    for (const char* folder : {"Sounds", "effects"}) {
        if (!fs::exists(folder)) {
            fs::create_directory_symlink(fs::path(DRIVANE_DATA_DIR) / folder, folder);
        }
    }
    Game game;
    game.soundManager = std::make_unique<SoundManager>(nullptr, 1, 22050, 16);
    game.settings.difficulty = 2;
    game.setTrack("italy");
    game.setMode(ModeMenu);
    for (auto _ : state) {
        game.setMode(ModeSingleRace);
        benchmark::DoNotOptimize(game.singleRace.get());
        state.PauseTiming();
        game.setMode(ModeMenu);
        state.ResumeTiming();
    }
}
BENCHMARK(enterRace)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

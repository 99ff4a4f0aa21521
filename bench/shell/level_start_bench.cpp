// Starting a level on a headless hub, everything included: the record (read
// from the catalogue's cache or generated), the extension, the world's
// objects and solids, and clearing the level before.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_hub.hpp"

namespace {

using pz::bench::Hub;

// The same story level again and again (its record stays cached): the build alone.
void BM_StartStoryLevel(benchmark::State& state) {
    Hub hub;
    const int index = static_cast<int>(state.range(0));
    for (auto _ : state) {
        hub.game->start_level(index);
        hub.tree.step(0.0);  // lets the cleared level go
    }
    state.SetLabel(std::to_string(hub.game->world->child_count()) + " objects");
}
BENCHMARK(BM_StartStoryLevel)->Arg(0)->Arg(13)->Arg(28)->Unit(benchmark::kMicrosecond);

// Three story levels in turn, so every start reads a file again (the cache keeps two).
void BM_StartStoryLevelFromDisk(benchmark::State& state) {
    Hub hub;
    int i = 0;
    for (auto _ : state) {
        hub.game->start_level(20 + (i++ % 3));
        hub.tree.step(0.0);
    }
}
BENCHMARK(BM_StartStoryLevelFromDisk)->Unit(benchmark::kMicrosecond);

void BM_StartGeneratedStage(benchmark::State& state) {
    Hub hub;
    const int index = static_cast<int>(state.range(0));
    for (auto _ : state) {
        hub.game->start_level(index);
        hub.tree.step(0.0);
    }
}
BENCHMARK(BM_StartGeneratedStage)->Arg(1000)->Arg(1012)->Arg(2006)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

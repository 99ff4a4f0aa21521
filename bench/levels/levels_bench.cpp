// The level generator at the sizes the game asks for: one endless or co-op
// stage (made when a stage starts, on every peer of a co-op room) and the
// extension of one story level (made at each level start).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/core/log.hpp"
#include "engine/io/json.hpp"
#include "play/endless_gen.hpp"

namespace {

pz::Json story(int number) {
    std::optional<pz::Json> r = pz::io::read_json_file(pz::strf("%s/%02d.json", PZ_LEVELS_DIR, number));
    return r ? *r : pz::Json::object();
}

// Stage 12 and later have the most segments (19); the seed changes every run.
void BM_GenerateEndless(benchmark::State& state) {
    int64_t seed = 1;
    for (auto _ : state) benchmark::DoNotOptimize(pz::EndlessGen::generate(state.range(0), seed++));
}
BENCHMARK(BM_GenerateEndless)->Arg(0)->Arg(12)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_GenerateCoop(benchmark::State& state) {
    int64_t seed = 1;
    for (auto _ : state) benchmark::DoNotOptimize(pz::EndlessGen::generate(state.range(0), seed++, true));
}
BENCHMARK(BM_GenerateCoop)->Arg(0)->Arg(6)->Unit(benchmark::kMicrosecond);

// A sky level is extended on a copy, so the loaded record can be reused.
void BM_ExtendSkyLevel(benchmark::State& state) {
    pz::Json level = story(28);  // index 27: two sky routes and nine segments
    for (auto _ : state) benchmark::DoNotOptimize(pz::EndlessGen::extend(level, 27));
}
BENCHMARK(BM_ExtendSkyLevel)->Unit(benchmark::kMicrosecond);

// Other levels are extended in place: the copy of the record is counted in
// (BM_CopyLevel alone shows its share).
void BM_ExtendLevel(benchmark::State& state) {
    const pz::Json level = story(29);  // index 28: nine segments
    for (auto _ : state) {
        pz::Json copy = level;
        benchmark::DoNotOptimize(pz::EndlessGen::extend(copy, 28));
    }
}
BENCHMARK(BM_ExtendLevel)->Unit(benchmark::kMicrosecond);

void BM_CopyLevel(benchmark::State& state) {
    const pz::Json level = story(29);
    for (auto _ : state) {
        pz::Json copy = level;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyLevel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

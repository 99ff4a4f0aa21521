// The progress store: what a save of a full record costs the main thread,
// queued (turned into bytes here, written by the worker) and synced (the
// whole write: temporary file, sync, backup, rename); and the headless
// simulation of level 1 with its saves going to a data folder on disk.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "bench_hub.hpp"
#include "engine/backend/frame_profile.hpp"
#include "shell/profile_fx.hpp"

namespace {

using namespace pz;

// Every level cleared with three stars, every coin and piece taken, all skins and items owned.
void fill(ProgressRecord& r) {
    r.unlocked = 30;
    r.completed = 30;
    for (int lv = 1; lv <= 30; ++lv) {
        const std::string n = std::to_string(lv);
        r.stars[n] = 3;
        r.best_times[n] = 30.0 + lv * 1.25;
        r.level_stats[n] = LevelStat{};
        r.level_stats[n].clears = 12;
        r.level_stats[n].deaths = 40;
        for (int c = 0; c < 80; ++c) r.picked.insert(n + ":" + std::to_string(c));
        for (int p = 0; p < 3; ++p) r.token_picked.insert(n + ":" + std::to_string(p));
    }
    r.owned.clear();
    for (int s = 0; s <= 53; ++s) r.owned.push_back(s);
    for (int i = 0; i < 60; ++i) r.owned_items.push_back("hat:item" + std::to_string(i));
    for (int f = 0; f < 20; ++f) r.friends["teman" + std::to_string(f)] = PlayerInfo{};
    r.playtime = 123456.5;
}

void BM_progress_queued_save(benchmark::State& state) {
    bench::Hub hub;
    ProgressStore& store = hub.game->store;
    fill(store.data);
    double main = 0;
    for (auto _ : state) {
        const double t0 = FrameProfile::thread_cpu_seconds();
        auto w0 = std::chrono::steady_clock::now();
        store.save_in_background();
        auto w1 = std::chrono::steady_clock::now();
        main += FrameProfile::thread_cpu_seconds() - t0;
        state.SetIterationTime(std::chrono::duration<double>(w1 - w0).count());
        state.PauseTiming();
        store.wait_for_saves();  // the next save starts from an idle worker
        state.ResumeTiming();
    }
    state.counters["main_cpu_ms"] = main / double(std::max<int64_t>(1, state.iterations())) * 1000;
    state.counters["record_bytes"] = double(std::filesystem::file_size(store.save_path));
    state.counters["failed"] = store.failed_background_saves();
}
BENCHMARK(BM_progress_queued_save)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_progress_synced_save(benchmark::State& state) {
    bench::Hub hub;
    ProgressStore& store = hub.game->store;
    fill(store.data);
    int failed = 0;
    for (auto _ : state) failed += !store.save_progress();
    state.counters["failed"] = failed;
}
BENCHMARK(BM_progress_synced_save)->Unit(benchmark::kMillisecond);

// Level 1 steered by the bot's pilot, tick by tick, again whenever it is cleared;
// the saves it queues go to the data folder on disk.
void BM_headless_level1_ticks(benchmark::State& state) {
    bench::Hub hub;
    PilotedRun run(*hub.game);
    if (!run.start(0)) {
        state.SkipWithError("level 1 did not start");
        return;
    }
    for (auto _ : state) {
        run.tick();
        hub.step();
    }
    run.stop();
    hub.game->store.wait_for_saves();
    state.counters["ticks_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_headless_level1_ticks)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

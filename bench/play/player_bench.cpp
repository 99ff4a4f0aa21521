// One physics tick of the player body, driven like the hub drives it, in a
// level of 300 solids (the world's end of tick and its moving blocks included).
#include <benchmark/benchmark.h>


#include "physics/bench_level.hpp"
#include "play/player.hpp"

namespace {

void BM_PlayerTick(benchmark::State& state) {
    pz::bench::BenchLevel level;
    pz::ZempPlayer player;
    player.set_physics_world(&level.world);
    player.reset_at({40, 480});
    int jumps = 0, respawns = 0;
    player.jumped.connect([&] { ++jumps; });
    for (auto _ : state) {
        // Run right, hold jump for 20 ticks of every 45, press it at the start of each.
        int phase = level.tick % 45;
        player.feed({1.0, phase < 20, phase == 0});
        player._physics_process(1.0 / 60.0);
        if (player.is_dying() || player.position().x > 60000) {
            player.reset_at({40, 480});
            ++respawns;
        }
        level.finish_tick();
    }
    state.counters["solids"] = level.world.solid_count();
    state.counters["jumps"] = jumps;
    state.counters["respawns"] = respawns;

}
BENCHMARK(BM_PlayerTick);

}  // namespace

int main(int argc, char** argv) { return pz::bench::run_benchmarks(argc, argv); }

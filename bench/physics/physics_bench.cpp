// One fixed tick of a body running and jumping through a level of 300 solids:
// ground blocks, floating slabs, walls and moving blocks.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "engine/physics/kinematic_body.hpp"
#include "physics/bench_level.hpp"

namespace {

constexpr double DT = 1.0 / 60.0;

void BM_BodyTick(benchmark::State& state) {
    pz::bench::BenchLevel level;
    pz::KinematicBody body(&level.world);
    body.collision_layer = 2;
    body.collision_mask = 1;
    body.teleport({40, 480});
    int on_floor = 0, respawns = 0;
    for (auto _ : state) {
        // A runner that jumps every 50 ticks and starts over at the end of the level.
        if (!body.is_on_floor()) body.velocity.y = std::min(body.velocity.y + 1700 * DT, 1050.0);
        body.velocity.x = 320;
        if (body.is_on_floor() && level.tick % 50 == 0) body.velocity.y = -650;
        body.move_and_slide(DT);
        on_floor += body.is_on_floor();
        if (body.position().y > 1300 || body.position().x > 60000) {
            body.teleport({40, 480});
            ++respawns;
        }
        level.finish_tick();
    }
    state.counters["solids"] = level.world.solid_count();
    state.counters["on_floor"] = level.tick ? double(on_floor) / level.tick : 0.0;
    state.counters["respawns"] = respawns;
    state.counters["x"] = body.position().x;
}
BENCHMARK(BM_BodyTick);

}  // namespace

int main(int argc, char** argv) { return pz::bench::run_benchmarks(argc, argv); }

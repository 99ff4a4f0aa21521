// One fixed tick of a body running and jumping through a level of 300 solids:
// ground blocks, floating slabs, walls and moving blocks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <thread>

#include "engine/core/rng.hpp"
#include "engine/physics/kinematic_body.hpp"

namespace {

constexpr double DT = 1.0 / 60.0;

struct Level {
    pz::PhysicsWorld world;
    std::vector<pz::SolidId> movers;
    Level() {
        pz::Rng rng(5);
        double x = 0;
        for (int i = 0; i < 300; ++i) {
            if (i % 3 == 0) {  // ground, with gaps and small height changes
                double w = rng.randf_range(160, 700);
                world.add_static({x, 560 - std::floor(rng.randf_range(0, 3)) * 6, w, 200});
                x += w + rng.randf_range(0, 40);
            } else if (i % 10 == 1) {
                movers.push_back(world.add_animatable({x - rng.randf_range(0, 400), rng.randf_range(380, 470), 90, 20}));
            } else {
                world.add_static({x - rng.randf_range(0, 500), rng.randf_range(250, 470), rng.randf_range(60, 220),
                                  rng.randf_range(12, 30)});
            }
        }
    }
};

void BM_BodyTick(benchmark::State& state) {
    Level level;
    pz::KinematicBody body(&level.world);
    body.collision_layer = 2;
    body.collision_mask = 1;
    body.teleport({40, 480});
    int tick = 0, on_floor = 0, respawns = 0;
    for (auto _ : state) {
        // A runner that jumps every 50 ticks and starts over at the end of the level.
        if (!body.is_on_floor()) body.velocity.y = std::min(body.velocity.y + 1700 * DT, 1050.0);
        body.velocity.x = 320;
        if (body.is_on_floor() && tick % 50 == 0) body.velocity.y = -650;
        body.move_and_slide(DT);
        on_floor += body.is_on_floor();
        if (body.position().y > 1300 || body.position().x > 60000) {
            body.teleport({40, 480});
            ++respawns;
        }
        for (size_t i = 0; i < level.movers.size(); ++i)
            level.world.move_by(level.movers[i], {(tick / 90 % 2 ? -1.0 : 1.0) * 2.0, 0});
        level.world.end_tick();
        ++tick;
    }
    state.counters["solids"] = level.world.solid_count();
    state.counters["on_floor"] = tick ? double(on_floor) / tick : 0.0;
    state.counters["respawns"] = respawns;
    state.counters["x"] = body.position().x;
}
BENCHMARK(BM_BodyTick);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

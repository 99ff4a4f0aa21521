#pragma once
// A level of 300 solids for tick benchmarks: a run of ground blocks with
// small steps and gaps, floating slabs overhead and blocks that move.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/physics/physics_world.hpp"

namespace pz::bench {

struct BenchLevel {
    PhysicsWorld world;
    std::vector<SolidId> movers;
    int tick = 0;

    BenchLevel() {
        Rng rng(5);
        double x = 0;
        for (int i = 0; i < 300; ++i) {
            if (i % 3 == 0) {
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
    // The movers' own tick, then the end of the world's tick.
    void finish_tick() {
        double dx = (tick / 90 % 2 ? -1.0 : 1.0) * 2.0;
        for (SolidId m : movers) world.move_by(m, {dx, 0});
        world.end_tick();
        ++tick;
    }
};

// A benchmark program's main, reporting the number of cores with the results.
inline int run_benchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace pz::bench

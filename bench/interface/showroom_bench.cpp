// The showroom's costs: building the page with its 54 skin cards and the
// frame that lays it out (aim: under 8 ms), and one card press, which swaps
// the stage and restyles two cards without a rebuild (aim: under 1 ms).
#include <benchmark/benchmark.h>

#include <thread>

#include "engine/ui/button.hpp"
#include "interface/interface_rig.hpp"

namespace pz {
namespace {

struct Rig : bench::InterfaceRig {
    Rig() : InterfaceRig("showroom") {
        game->store.data.settings.motion = false;
        run(2);
        game->show_store();
        run(2);
    }
};

void BM_ShowroomBuild(benchmark::State& state) {
    Rig rig;
    Interface& ui = rig.ui();
    for (auto _ : state) {
        ui.rebuild();
        rig.run(1);
    }
    state.counters["cards"] = static_cast<double>(ui.showroom_refs.cards.size());
    state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_ShowroomBuild)->Unit(benchmark::kMillisecond);

void BM_ShowroomCardPress(benchmark::State& state) {
    Rig rig;
    Interface& ui = rig.ui();
    Button* a = ui.showroom_refs.cards.at(30).get();
    Button* b = ui.showroom_refs.cards.at(48).get();
    bool flip = false;
    for (auto _ : state) {
        (flip ? a : b)->activate();
        flip = !flip;
    }
    state.counters["rebuilds"] = ui.rebuild_count();
    state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_ShowroomCardPress)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pz

BENCHMARK_MAIN();

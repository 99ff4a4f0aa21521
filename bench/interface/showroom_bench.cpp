// The showroom's costs: building the page with its 54 skin cards and the
// frame that lays it out (aim: under 8 ms), and one card press, which swaps
// the stage and restyles two cards without a rebuild (aim: under 1 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/core/log.hpp"
#include "engine/io/paths.hpp"
#include "engine/ui/button.hpp"
#include "interface/interface.hpp"
#include "shell/game_fixture.hpp"

namespace pz {
namespace {

// A data folder of its own, set before the hub exists: the rig empties it,
// and a benchmark never touches the player's progress.
struct OwnHome {
    std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("pz-showroom-bench-" + std::to_string(::getpid()));
    OwnHome() {
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        if (!std::getenv("PZ_DATA_ROOT")) io::set_data_root(PZ_BUILD_DIR);
        log::set_sink([](log::Level, std::string_view) {});
    }
    ~OwnHome() {
        log::set_sink({});
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
};

struct Rig : OwnHome, testing::GameRig {
    Rig() : GameRig({"--test-host"}) {
        game->store.data.settings.motion = false;
        run(2);
        game->show_store();
        run(2);
    }
    Interface& ui() { return *game->ui; }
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

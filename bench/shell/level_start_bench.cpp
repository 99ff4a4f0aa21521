// Starting a level on a headless hub, everything included: the record (read
// from the catalogue's cache or generated), the extension, the world's
// objects and solids, and clearing the level before.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/canvas/viewport.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "shell/game_host.hpp"
#include "shell/launch.hpp"
#include "shell/main.hpp"

namespace {

class QuietHost final : public pz::GameHost {
public:
    bool is_headless() const override { return true; }
    double refresh_rate() const override { return 60; }
    std::string os_name() const override { return "Linux"; }
    void set_max_fps(double) override {}
    double max_fps() const override { return 60; }
    void quit(int) override {}
    bool save_screenshot(const std::filesystem::path&) override { return false; }
    pz::Viewport* viewport() override { return &view; }
    void open_audio() override {}
    pz::Viewport view{1280, 720};
};

// A data folder of its own: a benchmark never touches the player's progress.
const std::string& bench_home() {
    static const std::string home =
        (std::filesystem::temp_directory_path() / ("pz-shell-bench-" + std::to_string(::getpid()))).string();
    return home;
}

struct Hub {
    pz::FakeClock clock;
    QuietHost host;
    pz::SceneTree tree{clock};
    pz::Game* game = nullptr;
    Hub() {
        ::setenv("XDG_DATA_HOME", bench_home().c_str(), 1);
        if (!std::getenv("PZ_DATA_ROOT")) pz::io::set_data_root(PZ_BUILD_DIR);
        pz::log::set_sink([](pz::log::Level, std::string_view) {});
        host.view.attach(tree);
        auto g = std::make_unique<pz::Game>(host, pz::parse_launch({"--test-host"}), clock);
        game = g.get();
        tree.root()->add_child(std::move(g));
    }
    ~Hub() {
        tree.root()->free_children();
        host.view.detach();
        pz::log::set_sink({});
        std::error_code ec;
        std::filesystem::remove_all(bench_home(), ec);
    }
};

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

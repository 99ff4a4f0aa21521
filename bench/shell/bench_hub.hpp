#pragma once
// A headless game hub for benchmarks: the packaged data of the build, a data
// folder of its own on disk (a benchmark never touches the player's
// progress), a fake clock and no log output.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/canvas/viewport.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/io/paths.hpp"
#include "shell/game_host.hpp"
#include "shell/launch.hpp"
#include "shell/main.hpp"

namespace pz::bench {

class QuietHost final : public GameHost {
public:
    bool is_headless() const override { return true; }
    double refresh_rate() const override { return 60; }
    std::string os_name() const override { return "Linux"; }
    void set_max_fps(double) override {}
    double max_fps() const override { return 60; }
    void quit(int) override {}
    bool save_screenshot(const std::filesystem::path&) override { return false; }
    Viewport* viewport() override { return &view; }
    void open_audio() override {}
    Viewport view{1280, 720};
};

inline const std::string& bench_home() {
    static const std::string home =
        (std::filesystem::temp_directory_path() / ("pz-shell-bench-" + std::to_string(::getpid()))).string();
    return home;
}

// Points the data folder and the packaged data at the benchmark's own; once per program.
inline void use_bench_folders() {
    ::setenv("XDG_DATA_HOME", bench_home().c_str(), 1);
    if (!std::getenv("PZ_DATA_ROOT")) io::set_data_root(PZ_BUILD_DIR);
    log::set_sink([](log::Level, std::string_view) {});
}

struct Hub {
    FakeClock clock;
    QuietHost host;
    SceneTree tree{clock};
    Game* game = nullptr;
    explicit Hub(std::vector<std::string> args = {"--test-host"}) {
        use_bench_folders();
        host.view.attach(tree);
        Input::main().attach(tree);
        auto g = std::make_unique<Game>(host, parse_launch(args), clock);
        game = g.get();
        tree.root()->add_child(std::move(g));
    }
    ~Hub() {
        tree.root()->free_children();
        Input::main().detach();
        Input::main().release_all();
        host.view.detach();
        log::set_sink({});
        std::error_code ec;
        std::filesystem::remove_all(bench_home(), ec);
    }
    void step(double dt = SceneTree::TICK_SECONDS) {
        clock.advance(dt);
        tree.step(dt);
    }
};

}  // namespace pz::bench

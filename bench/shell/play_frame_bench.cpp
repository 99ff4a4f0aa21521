// Frames of the game in play under software GL at 1280 × 720: an empty scene
// drawn every frame as the yardstick of the same run, the lobby (motion on
// and off; its unchanged frames are left out and the rest drawn only where
// they changed, as in the game; motion on drawn whole each frame; and
// motion on drawn in part but shown to the window whole), and
// levels 1, 13 and 25 steered by the bot's pilot through the keys (traps,
// encounters and the boss in place), with the world art and in the older
// world look.
// Each runs PZ_BENCH_SECONDS (20) of frames at 60 Hz of game time after a
// 2 s warm-up and reports frame wall time p50/p95/p99 and the worst frame,
// CPU per frame of the main thread and of every thread (the rasterisers
// included), draw calls and 3D view renders per frame, the share of the
// window drawn again and shown a frame and the process's VmHWM; with PZ_FILL_STATS
// set, also the pixels filled a frame and a table of the items that fill
// most (=2: with the CPU software GL spent on each). With PZ_BENCH_VIEWS=0
// the 3D views are not drawn again during the measured frames; with
// PZ_BENCH_HUD=0 a level's interface layer (its HUD) is hidden, so that what
// it costs a frame shows by difference (its rules still run every frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "bench_hub.hpp"
#include "engine/backend/frame_profile.hpp"
#include "engine/backend/sfml_backend.hpp"
#include "engine/canvas/canvas_layer.hpp"
#include "engine/canvas/fill_stats.hpp"
#include "engine/view3d/view_server.hpp"
#include "play/world_art_v126.hpp"
#include "shell/profile_fx.hpp"

namespace {

using namespace pz;

class WindowHost final : public GameHost {
public:
    explicit WindowHost(SfmlBackend& b) : b_(b) {}
    bool is_headless() const override { return false; }
    double refresh_rate() const override { return 60; }
    std::string os_name() const override { return "Linux"; }
    void set_max_fps(double) override {}
    double max_fps() const override { return 0; }
    void quit(int) override {}
    bool save_screenshot(const std::filesystem::path& path) override { return b_.save_screenshot(path); }
    Viewport* viewport() override { return &b_.viewport(); }
    void open_audio() override {}
    int draw_calls() const override { return b_.draw_calls(); }

private:
    SfmlBackend& b_;
};

// Whether a switch of the environment is on (unset: on).
bool switch_on(const char* name) {
    const char* v = std::getenv(name);
    return !v || std::atoi(v) != 0;
}

int measured_frames() {
    const char* s = std::getenv("PZ_BENCH_SECONDS");
    const double seconds = s && std::atof(s) > 0 ? std::atof(s) : 20.0;
    return int(seconds * 60);
}
constexpr int WARM_UP_FRAMES = 120;

struct Stage {
    std::unique_ptr<SfmlBackend> backend;
    std::unique_ptr<WindowHost> host;
    FakeClock clock;
    std::unique_ptr<SceneTree> tree;
    Game* game = nullptr;

    ~Stage() {
        // The hub goes first, while the window and the input it uses are still there.
        if (tree) tree->root()->free_children();
        Input::main().detach();
        Input::main().release_all();
        if (backend) backend->detach();
        tree.reset();
        std::error_code ec;
        std::filesystem::remove_all(bench::bench_home(), ec);
    }

    bool open() {
        bench::use_bench_folders();
        WindowOptions o;
        o.resizable = false;
        backend = std::make_unique<SfmlBackend>(o);
        if (!backend->is_open()) return false;
        host = std::make_unique<WindowHost>(*backend);
        tree = std::make_unique<SceneTree>(clock);
        backend->attach(*tree);
        Input::main().attach(*tree);
        auto g = std::make_unique<Game>(*host, parse_launch({"--test-host"}), clock);
        game = g.get();
        tree->root()->add_child(std::move(g));
        // The lobby's pictures decode on loader threads.
        for (int i = 0; i < 600 && game->page != "menu"; ++i) {
            step(*tree);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return game->page == "menu";
    }
    void step(SceneTree& t) {
        clock.advance(SceneTree::TICK_SECONDS);
        t.step(SceneTree::TICK_SECONDS);
    }
};

std::unique_ptr<Stage>& stage_slot() {
    static std::unique_ptr<Stage> s;
    return s;
}

Stage& stage() {
    auto& s = stage_slot();
    if (!s) {
        s = std::make_unique<Stage>();
        if (!s->open()) std::abort();
    }
    return *s;
}

// Frames of `tree`, each timed whole (ticks, drawing, presenting); `tick`
// runs before each one.
template <class Tick>
void measure(benchmark::State& state, const std::string& what, SceneTree& tree, Tick tick) {
    Stage& s = stage();
    for (int i = 0; i < WARM_UP_FRAMES; ++i) {
        tick();
        s.step(tree);
    }
    // PZ_FILL_STATS=1: also the pixels each item fills (costs main-thread
    // time); 2: and the CPU of each run, finished apart (costs wall time).
    const char* fill_mode = std::getenv("PZ_FILL_STATS");
    const bool fill = fill_mode != nullptr;
    if (fill) s.backend->set_fill_stats(true, 0, std::atoi(fill_mode) >= 2);
    // PZ_BENCH_CULL=0: every triangle goes to GL, also those outside the window.
    s.backend->set_culling(switch_on("PZ_BENCH_CULL"));
    // PZ_BENCH_VIEWS=0: the 3D views keep their last picture (what they cost a frame, by difference).
    const bool views_on = switch_on("PZ_BENCH_VIEWS");
    ViewServer& views = s.backend->views();
    tree.set_phase(FramePhase::Views3D, [&views, views_on] {
        if (views_on) views.render_views();
    });
    FrameProfile profile;
    const uint64_t views0 = s.backend->views().frames_rendered();
    double redrawn = 0, shown = 0;
    profile.start();
    for (auto _ : state) {
        tick();
        auto t0 = std::chrono::steady_clock::now();
        s.step(tree);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        profile.add(wall, s.backend->draw_calls());
        state.SetIterationTime(wall);
        const Vec2 size = s.backend->viewport().window_size();
        redrawn += double(s.backend->pixels_redrawn()) / std::max(1.0, size.x * size.y);
        shown += double(s.backend->pixels_shown()) / std::max(1.0, size.x * size.y);
    }
    tree.set_phase(FramePhase::Views3D, [&views] { views.render_views(); });
    const FrameFigures f = profile.figures();
    state.counters["p50_ms"] = f.wall_p50_ms;
    state.counters["p95_ms"] = f.wall_p95_ms;
    state.counters["p99_ms"] = f.wall_p99_ms;
    state.counters["worst_ms"] = f.wall_max_ms;
    state.counters["main_cpu_ms"] = f.main_cpu_ms;
    state.counters["all_cpu_ms"] = f.all_cpu_ms;
    state.counters["draws"] = f.draw_calls;
    // The share of the window drawn again a frame (1: every frame whole).
    state.counters["redrawn"] = redrawn / std::max(1, f.frames);
    // The share of the window sent to the window system a frame.
    state.counters["shown"] = shown / std::max(1, f.frames);
    // 3D views rendered a frame (characters, monsters, portraits).
    state.counters["views"] = double(s.backend->views().frames_rendered() - views0) / std::max(1, f.frames);
    state.counters["VmHWM_MB"] = double(f.vm_hwm_bytes) / (1024 * 1024);
    state.counters["cores"] = std::thread::hardware_concurrency();
    if (fill) {
        const FillStats f = s.backend->fill_stats().per_frame();
        state.counters["fill_screens"] = f.screens();
        state.counters["blended_screens"] = f.blended_screens();
        // Screens of the 4 x 4 blocks software GL shades for them, and that over the fill.
        state.counters["shaded_screens"] = f.shaded_screens();
        state.counters["shaded_x_fill"] = f.pixels > 0 ? f.shaded / f.pixels : 0;
        state.counters["gl_screens"] = f.screen > 0 ? f.drawn / f.screen : 0;
        state.counters["gl_blended_screens"] = f.screen > 0 ? f.drawn_blended / f.screen : 0;
        state.counters["upload_kb"] = f.uploaded_bytes / 1024;
        // Screens drawn by software GL's rectangle rasteriser (see raster_bins.hpp).
        state.counters["rect_tile_screens"] = f.screen > 0 ? f.rect_tile_pixels / f.screen : 0;
        state.counters["culled_tris"] = f.culled_triangles;
        state.counters["idle_tris"] = f.idle_triangles;
        if (f.cpu_ms > 0) {
            state.counters["runs_cpu_ms"] = f.cpu_ms;
            state.counters["present_cpu_ms"] = f.present_ms;
        }
        std::fprintf(stderr, "%s\n%s\n", what.c_str(), f.table(40).c_str());
        s.backend->set_fill_stats(false);
    }
}

void BM_frame_empty_scene(benchmark::State& state) {
    Stage& s = stage();
    SceneTree empty(s.clock);
    s.backend->attach(empty);
    // Drawn every time (an unchanged frame would be left out): the cost of presenting a frame.
    measure(state, "empty scene", empty, [&s] { s.backend->request_frame(); });
    s.backend->attach(*s.tree);
}

// Arg 1: motion on; 0: motion off; 2: motion on with every frame drawn
// whole, the yardstick of what drawing only the changes saves; 3: motion on,
// drawn in part but shown whole (what showing only the changes saves).
void BM_frame_lobby(benchmark::State& state) {
    Stage& s = stage();
    Game& g = *s.game;
    g.store.data.settings.motion = state.range(0) != 0;
    g.show_menu();
    const bool whole = state.range(0) == 2;
    const bool shown_whole = state.range(0) == 3;
    const char* label = whole         ? "lobby, drawn whole"
                        : shown_whole ? "lobby, shown whole"
                        : state.range(0) ? "lobby"
                                         : "lobby, motion off";
    if (shown_whole) s.backend->set_show_in_part(false);
    measure(state, label, *s.tree, [&s, whole] {
        if (whole) s.backend->request_frame();
    });
    if (shown_whole) s.backend->set_show_in_part(true);
    g.store.data.settings.motion = true;
}

void BM_frame_level(benchmark::State& state) {
    Stage& s = stage();
    Game& g = *s.game;
    PilotedRun run(g);
    if (!run.start(int(state.range(0)))) {
        state.SkipWithError("the level did not start");
        return;
    }
    // PZ_BENCH_HUD=0: the interface layer is not drawn (its share, by difference).
    const bool hud = switch_on("PZ_BENCH_HUD");
    g.front_layer->set_visible(hud);
    measure(state,
            "level " + std::to_string(state.range(0) + 1) + (WorldArt::enabled ? "" : ", older look") +
                (hud ? "" : ", no HUD"),
            *s.tree, [&] { run.tick(); });
    g.front_layer->set_visible(true);
    run.stop();
    g.show_menu();
}

// The same levels in the older world look (what `--legacy-world` switches
// off), to tell what the world art costs a frame.
void BM_frame_level_legacy_world(benchmark::State& state) {
    const bool was = WorldArt::enabled;
    WorldArt::enabled = false;
    BM_frame_level(state);
    WorldArt::enabled = was;
}

BENCHMARK(BM_frame_empty_scene)->Iterations(measured_frames())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_frame_lobby)->Arg(1)->Arg(0)->Arg(2)->Arg(3)->Iterations(measured_frames())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_frame_level)->Arg(0)->Arg(12)->Arg(24)->Iterations(measured_frames())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_frame_level_legacy_world)->Arg(0)->Arg(12)->Arg(24)->Iterations(measured_frames())->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Before the statics the hub and the window rely on go.
    stage_slot().reset();
    return 0;
}

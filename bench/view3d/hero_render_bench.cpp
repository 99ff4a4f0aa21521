// One 192 px render of each hero's common skin as a dressed mesh figure
// (hat and wings), posed running and drawn with GL (software GL under Xvfb
// here), timed up to glFinish: what a character view pays per frame, with
// the view's own 2x smoothing and without it (as the player draws it).
// And four interactive previews at the highest quality tier, stepped as
// menu frames at 60 Hz: CPU per frame.
#include "view3d/gl_bench.hpp"

#include <algorithm>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "heroes/cat_view.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "shell/graphics_options.hpp"

namespace {

using namespace pz;
using bench::process_cpu_seconds;
using bench::thread_cpu_seconds;

void BM_render_mesh_hero(benchmark::State& state) {
    bench::GlServer gl;
    CatView view;
    view.setup(int(state.range(0)), {{"hat", "crown"}, {"wings", "bat"}}, 192);
    view.set_msaa(int(state.range(1)));
    bench::time_posed_renders(
        state, gl, view, [&view] { return view.cat != nullptr; },
        [&view](double t) { view.cat->pose(t, "run", 0.0, 1.0, 1.0 / 30.0); });
}
BENCHMARK(BM_render_mesh_hero)
    ->ArgNames({"skin", "msaa"})
    ->ArgsProduct({{24, 30, 36, 42, 48}, {2, 0}})
    ->Unit(benchmark::kMicrosecond);

// Four running previews of different heroes, each with the profile the menus
// give it at the highest tier (its size, its rate under a 60 fps cap, 2x
// smoothing, shadows and effects on), as a shop or collection page shows them.
void BM_four_previews_top_tier(benchmark::State& state) {
    SceneTree tree;
    bench::GlServer gl;
    ViewServer& server = gl.server;
    server.attach(tree);
    if (!server.gl_available()) {
        state.SkipWithError("no GL context (run under Xvfb)");
        server.detach();
        return;
    }
    constexpr int TIER = 2;
    const int pixels = GraphicsOptions::PREVIEW_SIZE[TIER];
    const int rate = std::min(60, GraphicsOptions::PREVIEW_FPS[TIER]);
    std::vector<CosmeticPreview*> previews;
    for (int i = 0; i < 4; ++i) {
        auto* p = tree.root()->add<CosmeticPreview>();
        p->set_size({300, 375});
        p->set_position({310.0 * i, 0});
        p->motion_enabled = true;
        p->mode = "run";
        p->set_cosmetic(24 + 6 * i, {{"hat", "crown"}});
        p->apply_render_profile(pixels, rate, true, true, true);
        previews.push_back(p);
    }
    for (int i = 0; i < 60; ++i) tree.step(1.0 / 60.0);
    glFinish();
    int renders0 = 0;
    for (auto* p : previews) renders0 += p->renders;
    const double main0 = thread_cpu_seconds(), all0 = process_cpu_seconds();
    for (auto _ : state) {
        tree.step(1.0 / 60.0);
        glFinish();
    }
    const double n = double(state.iterations());
    int renders = -renders0;
    for (auto* p : previews) renders += p->renders;
    state.counters["main_cpu_ms"] = (thread_cpu_seconds() - main0) / n * 1e3;
    state.counters["all_cpu_ms"] = (process_cpu_seconds() - all0) / n * 1e3;
    state.counters["renders_per_frame"] = renders / n;
    state.counters["pixels"] = pixels;
    state.counters["cores"] = std::thread::hardware_concurrency();
    tree.root()->free_children();
    server.detach();
}
BENCHMARK(BM_four_previews_top_tier)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// One 192 x 192 view of a 60-piece figure drawn with GL (software GL under
// Xvfb here), timed up to glFinish; and the cost of posing it again.
#include "view3d/gl_bench.hpp"

#include <memory>

#include "engine/view3d/view3d.hpp"
#include "test_figure.hpp"

namespace {

using namespace pz;

struct Bench {
    bench::GlServer gl;
    ViewServer& server = gl.server;
    View3D view{"View", 192, 192};
    test::FigureKit kit;
    test::TestFigure fig;
    explicit Bench(bool merge, int msaa) {
        test::build_stage(view);
        fig = test::build_figure(view, kit);
        if (merge) merge_static_pieces(*fig.rig);
        view.set_msaa(msaa);
        server.add(&view);
        server.render_now(view);  // buffers, shaders and targets made once
        glFinish();
    }
    ~Bench() { server.remove(&view); }
};

void report(benchmark::State& state, Bench& b) {
    state.counters["draw_calls"] = b.server.last_draw_calls();
    state.counters["triangles"] = b.server.last_triangles();
    state.counters["pieces"] = b.fig.pieces;
    state.counters["cores"] = std::thread::hardware_concurrency();
}

void BM_render_figure(benchmark::State& state) {
    Bench b(state.range(0) != 0, int(state.range(1)));
    if (!b.server.gl_available()) {
        state.SkipWithError("no GL context (run under Xvfb)");
        return;
    }
    for (auto _ : state) {
        b.server.render_now(b.view);
        glFinish();
    }
    report(state, b);
}
// (merged, msaa): the in-level hero is merged and drawn without multisampling.
BENCHMARK(BM_render_figure)->ArgNames({"merged", "msaa"})->Args({1, 0})->Args({0, 0})->Args({1, 2})->Unit(benchmark::kMicrosecond);

void BM_pose_figure(benchmark::State& state) {
    Bench b(true, 0);
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        test::pose_figure(b.fig, t);
        benchmark::DoNotOptimize(b.view.gather());
    }
    report(state, b);
}
BENCHMARK(BM_pose_figure)->Unit(benchmark::kMicrosecond);

void BM_pose_and_render_figure(benchmark::State& state) {
    Bench b(true, 0);
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        test::pose_figure(b.fig, t);
        b.server.render_now(b.view);
        glFinish();
    }
    report(state, b);
}
BENCHMARK(BM_pose_and_render_figure)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

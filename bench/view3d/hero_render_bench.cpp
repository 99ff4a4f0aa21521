// One 192 px render of each hero's common skin as a dressed mesh figure
// (hat and wings), posed running and drawn with GL (software GL under Xvfb
// here), timed up to glFinish: what a character view pays per frame.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <ctime>
#include <thread>

#include <SFML/Window/Context.hpp>

#include "engine/view3d/view_server.hpp"
#include "heroes/cat_view.hpp"

namespace {

using namespace pz;

// Xvfb resets when its last client leaves, and a connection made during the
// reset fails: one connection of our own stays open between the benchmarks.
extern "C" struct _XDisplay* XOpenDisplay(const char* name);
struct _XDisplay* const keep_display = XOpenDisplay(nullptr);

double process_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void BM_render_mesh_hero(benchmark::State& state) {
    sf::Context context;
    ViewServer server;
    server.set_gl_context([&context] { return context.setActive(true); });
    CatView view;
    view.setup(int(state.range(0)), {{"hat", "crown"}, {"wings", "bat"}}, 192);
    server.add(&view);
    if (!server.gl_available() || !view.cat) {
        state.SkipWithError("no GL context (run under Xvfb)");
        server.remove(&view);
        return;
    }
    server.render_now(view);  // buffers, shaders and targets made once
    glFinish();
    double t = 0;
    const double cpu0 = process_cpu_seconds();
    for (auto _ : state) {
        t += 1.0 / 30.0;
        view.cat->pose(t, "run", 0.0, 1.0, 1.0 / 30.0);
        server.render_now(view);
        glFinish();
    }
    // Every thread's time, the rasterisers' included: what a busy machine can
    // measure when wall times are not to be trusted.
    state.counters["all_cpu_us"] = (process_cpu_seconds() - cpu0) / double(state.iterations()) * 1e6;
    state.counters["draw_calls"] = server.last_draw_calls();
    state.counters["triangles"] = server.last_triangles();
    state.counters["cores"] = std::thread::hardware_concurrency();
    server.remove(&view);
}
BENCHMARK(BM_render_mesh_hero)->ArgName("skin")->Arg(24)->Arg(30)->Arg(36)->Arg(42)->Arg(48)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

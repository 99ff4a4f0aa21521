// One render of the pursuer's monster (160 x 160, 22 pieces) drawn with GL
// (software GL under Xvfb here), timed up to glFinish. Two pursuers on
// screen ask for 60 of these a second.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <ctime>
#include <thread>

#include <SFML/Window/Context.hpp>

#include "engine/view3d/view_server.hpp"
#include "heroes/monster_view.hpp"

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

void BM_render_monster(benchmark::State& state) {
    sf::Context context;
    ViewServer server;
    server.set_gl_context([&context] { return context.setActive(true); });
    MonsterView view;
    view.setup(int(state.range(0)));
    view.set_msaa(0);  // as the pursuer shows it
    server.add(&view);
    if (!server.gl_available()) {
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
        view.pose(t, true, 1.0);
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
BENCHMARK(BM_render_monster)->ArgName("world")->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// One 192 px render of each hero's common skin as a dressed mesh figure
// (hat and wings), posed running and drawn with GL (software GL under Xvfb
// here), timed up to glFinish: what a character view pays per frame.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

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
    for (auto _ : state) {
        t += 1.0 / 30.0;
        view.cat->pose(t, "run", 0.0, 1.0, 1.0 / 30.0);
        server.render_now(view);
        glFinish();
    }
    state.counters["draw_calls"] = server.last_draw_calls();
    state.counters["triangles"] = server.last_triangles();
    state.counters["cores"] = std::thread::hardware_concurrency();
    server.remove(&view);
}
BENCHMARK(BM_render_mesh_hero)->ArgName("skin")->Arg(24)->Arg(30)->Arg(36)->Arg(42)->Arg(48)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

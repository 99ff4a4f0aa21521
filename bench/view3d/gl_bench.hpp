#pragma once
// What the GL benchmarks share: a connection that outlives Xvfb's resets, CPU
// clocks that a busy machine cannot skew, and the timed render of one posed
// view up to glFinish.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <ctime>
#include <thread>

#include <SFML/Window/Context.hpp>

#include "engine/backend/software_gl.hpp"
#include "engine/view3d/view3d.hpp"
#include "engine/view3d/view_server.hpp"

// Xlib's header defines macros such as None and Always: declared here instead.
extern "C" struct _XDisplay* XOpenDisplay(const char* name);

namespace pz::bench {

// Xvfb resets when its last client leaves, and a connection made during the
// reset fails: one connection of our own stays open between the benchmarks.
inline struct _XDisplay* const keep_display = XOpenDisplay(nullptr);

inline double process_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

inline double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A GL context of its own and the view server drawing with it.
struct GlServer {
    // As the game's window asks it, before the context is made.
    bool threads_limited = (software_gl::limit_threads(), true);
    sf::Context context;
    ViewServer server;
    GlServer() {
        sf::Context* c = &context;
        server.set_gl_context([c] { return c->setActive(true); });
    }
};

// Adds `view` to the server, poses it at 30 Hz steps with `pose(t)` and
// renders it once an iteration, timed up to glFinish; `ready` says whether
// the view has what it draws. The server is made before the view and outlives it.
template <class Ready, class Pose>
void time_posed_renders(benchmark::State& state, GlServer& gl, View3D& view, Ready ready, Pose pose) {
    gl.server.add(&view);
    if (!gl.server.gl_available() || !ready()) {
        state.SkipWithError("no GL context (run under Xvfb)");
        gl.server.remove(&view);
        return;
    }
    gl.server.render_now(view);  // buffers, shaders and targets made once
    glFinish();
    double t = 0;
    const double cpu0 = process_cpu_seconds();
    for (auto _ : state) {
        t += 1.0 / 30.0;
        pose(t);
        gl.server.render_now(view);
        glFinish();
    }
    // Every thread's time: what a busy machine can measure when wall times
    // are not to be trusted.
    state.counters["all_cpu_us"] = (process_cpu_seconds() - cpu0) / double(state.iterations()) * 1e6;
    state.counters["draw_calls"] = gl.server.last_draw_calls();
    state.counters["triangles"] = gl.server.last_triangles();
    state.counters["cores"] = std::thread::hardware_concurrency();
    gl.server.remove(&view);
}

}  // namespace pz::bench

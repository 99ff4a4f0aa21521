// The world art's main-thread work in a level at "rich": per frame the
// layers' own steps (backdrop, grade, mid-distance props, ambient particles,
// far skyline, pit, scenery) and, in the frames they ask for one, their
// redraw and tessellation, averaged over 600 frames of 1/60 s with the hero
// running. World 1 has the gear pit, world 3 the 30 embers. The hub's own
// frame runs between the timed parts and is not counted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "engine/canvas/tessellate.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/input/input.hpp"
#include "play/backdrop.hpp"
#include "play/level_parallax.hpp"
#include "play/player.hpp"
#include "play/world_art_v126.hpp"
#include "physics/bench_level.hpp"
#include "shell/bench_hub.hpp"
#include "shell/graphics_options.hpp"
#include "shell/main.hpp"

namespace {

using namespace pz;

struct Layer {
    CanvasItem* item;
    double pixels_per_unit;
    ItemGeometry geometry;
};

void BM_WorldArtFrame(benchmark::State& state) {
    pz::bench::Hub hub;
    Game& g = *hub.game;
    g.set_graphics_option(std::string(GraphicsOptions::EFFECTS_KEY), "rich");
    g.set_graphics_option(std::string(GraphicsOptions::BACKGROUND_KEY), "high");
    g.start_level(static_cast<int>(state.range(0)));
    g.apply_performance();
    const double zoom = 2.0 * hub.host.view.scale();
    std::vector<Layer> layers;
    auto add = [&](Node* n, double ppu) {
        if (auto* c = dynamic_cast<CanvasItem*>(n)) {
            c->set_process(false);  // stepped below, on the clock
            layers.push_back({c, ppu, {}});
        }
    };
    add(g.backdrop, hub.host.view.scale());
    add(g.world_grade, 1.0);
    if (auto* mid = dynamic_cast<LevelParallax*>(g._mid_detail)) add(mid->art, zoom);
    add(g._ambient_fx, zoom);
    if (g._far_detail && g._far_detail->child_count() > 0) add(g._far_detail->child(0), zoom);
    add(g._pit_art, zoom);
    for (const auto& c : g.world->children())
        if (c->name() == "LevelScenery") add(c.get(), zoom);
    Input::main().push_key(Key::Right, true);
    const double dt = 1.0 / 60;
    const double cam0 = g.cam_x;
    int64_t redraws = 0, frames = 0;
    for (auto _ : state) {
        double spent = 0;
        for (int f = 0; f < 600; ++f) {
            // Run right and jump every 45 frames; lives never run out.
            if (f % 45 == 0) Input::main().push_key(Key::Space, true);
            if (f % 45 == 20) Input::main().push_key(Key::Space, false);
            g.lives = 99;
            hub.step(dt);
            const auto start = std::chrono::steady_clock::now();
            for (Layer& l : layers) {
                l.item->_process(dt);
                if (l.item->is_redraw_queued() || l.geometry.list_version == 0) {
                    l.item->update_draw_list();
                    tessellate(l.item->draw_list(), l.pixels_per_unit, l.geometry);
                    l.geometry.list_version = 1;
                    ++redraws;
                }
            }
            spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++frames;
        }
        state.SetIterationTime(spent / 600);
    }
    Input::main().push_key(Key::Right, false);
    state.counters["camera_px"] = g.cam_x - cam0;
    state.counters["layers"] = static_cast<double>(layers.size());
    state.counters["redraws/frame"] = frames ? double(redraws) / double(frames) : 0;
    state.SetLabel("world " + std::to_string(WorldArt::level_world(*g.current)));
}
BENCHMARK(BM_WorldArtFrame)->Arg(6)->Arg(18)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return pz::bench::run_benchmarks(argc, argv); }

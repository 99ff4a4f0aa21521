// One frame of a busy canvas at 1280 × 720 under software GL: 3,000 shapes
// of 8 to 64 px, 1,000 textured quads from 4 textures, 500 polylines 3 px
// wide and 500 strings of 12 glyphs, interleaved in z. Timed from the start
// of the frame's drawing to glFinish; reports the draw calls of a frame. With
// PZ_BENCH_SCREENSHOT=<file.png> the frame is also saved, to look at.
// The fill benchmarks draw four full windows of one kind of fill a frame
// (colour or picture, opaque or see-through, rectangles or other shapes),
// the price of a screen-full of each for software GL.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

#include "engine/backend/sfml_backend.hpp"
#include "engine/canvas/canvas_item.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/scene_tree.hpp"

namespace {

using namespace pz;

class Shape : public CanvasItem {
public:
    std::function<void(CanvasItem&)> fn;
    bool animate = false;
    void _draw() override { fn(*this); if (animate) queue_redraw(); }
};

struct Scene {
    std::unique_ptr<SfmlBackend> backend;
    std::unique_ptr<SceneTree> tree;
    std::vector<TexturePtr> textures;
    std::vector<Shape*> items;

    bool open() {
        WindowOptions o;
        o.resizable = false;
        backend = std::make_unique<SfmlBackend>(o);
        if (!backend->is_open()) return false;
        tree = std::make_unique<SceneTree>();
        backend->attach(*tree);
        backend->set_finish_timing(true);
        for (int t = 0; t < 4; ++t) {
            Image img = Image::blank(64, 64);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    img.set_pixel(x, y, ((x / 8 + y / 8 + t) & 1) ? 0xFFFFFFFFu : (0x40000000u >> (t * 8)) | 0xFFu);
            textures.push_back(Texture::from_image(img, TextureFilter::Linear));
        }
        Rng rng(7);
        Font font = Font::default_font();
        auto add = [&](int z, std::function<void(CanvasItem&)> fn) {
            auto* s = tree->root()->add<Shape>();
            s->fn = std::move(fn);
            s->set_z_index(z);
            items.push_back(s);
        };
        auto rnd = [&](double a, double b) { return rng.randf_range(a, b); };
        for (int i = 0; i < 5000; ++i) {
            int z = i % 7 - 3;
            Color c(float(rnd(0, 1)), float(rnd(0, 1)), float(rnd(0, 1)), float(rnd(0.5, 1)));
            Vec2 at{rnd(0, 1216), rnd(0, 656)};
            double size = rnd(8, 64);
            if (i < 3000) {
                if (i % 2) add(z, [=](CanvasItem& ci) { ci.draw_rect({at, {size, size}}, c); });
                else add(z, [=](CanvasItem& ci) { ci.draw_circle(at + Vec2{size, size} * 0.5, size * 0.5, c); });
            } else if (i < 4000) {
                TexturePtr t = textures[i % 4];
                add(z, [=](CanvasItem& ci) { ci.draw_texture_rect(t, {at, {size, size}}); });
            } else if (i < 4500) {
                std::vector<Vec2> pts;
                for (int k = 0; k < 6; ++k) pts.push_back(at + Vec2{k * 12.0, (k % 2) * 20.0});
                add(z, [=](CanvasItem& ci) { ci.draw_polyline(pts, c, 3.0, true); });
            } else {
                add(z, [=](CanvasItem& ci) { ci.draw_string(font, at + Vec2{0, 20}, "Koin 1234567", 18, c); });
            }
        }
        return true;
    }
};

Scene& scene() {
    static Scene s;
    static bool ok = s.open();
    if (!ok) std::abort();
    static bool saved = [] {
        const char* path = std::getenv("PZ_BENCH_SCREENSHOT");
        return path && *path && s.backend->save_screenshot(path);
    }();
    (void)saved;
    return s;
}

// CPU time of this thread, and of every thread of the process (software
// GL's rasterisers included).
double cpu_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The iteration time is the frame up to glFinish: gathering the canvases
// and the GL pass. The whole tree step (input, presenting) is reported too.
void frame_bench(benchmark::State& state, bool redraw_all) {
    Scene& s = scene();
    for (auto* it : s.items) { it->animate = redraw_all; it->queue_redraw(); }
    s.tree->step(1.0 / 60);  // warm: lists, glyphs and textures
    double gl = 0, build = 0, step = 0;
    const double cpu0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double main0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        // An unchanged frame would be left out: this one measures drawing it.
        s.backend->request_frame();
        auto t0 = std::chrono::steady_clock::now();
        s.tree->step(1.0 / 60);
        auto t1 = std::chrono::steady_clock::now();
        double frame = s.backend->last_build_seconds() + s.backend->last_draw_seconds();
        state.SetIterationTime(frame);
        gl += s.backend->last_draw_seconds();
        build += s.backend->last_build_seconds();
        step += std::chrono::duration<double>(t1 - t0).count();
    }
    const double cpu = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    const double main_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - main0;
    for (auto* it : s.items) it->animate = false;
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["draw_calls"] = s.backend->draw_calls();
    state.counters["gl_pass_ms"] = gl / n * 1000.0;
    state.counters["build_ms"] = build / n * 1000.0;
    state.counters["step_ms"] = step / n * 1000.0;
    state.counters["all_threads_cpu_ms"] = cpu / n * 1000.0;
    state.counters["main_cpu_ms"] = main_cpu / n * 1000.0;
    state.counters["cores"] = std::thread::hardware_concurrency();
}

// Four screen-fulls of one kind, drawn every frame; CPU of every thread per
// frame. The see-through rectangle with a speck in every 64 × 64 tile prices
// software GL's rectangle rasteriser: one triangle sends a tile to its
// general path.
enum FillKind : int {
    SOLID, SEE_THROUGH, PICTURE, SEE_THROUGH_PICTURE, SOLID_SHAPE, SEE_THROUGH_SHAPE, SEE_THROUGH_SPECKED, FILL_KINDS
};

void BM_fill(benchmark::State& state) {
    static const char* NAMES[FILL_KINDS] = {"solid rect", "see-through rect", "picture", "see-through picture",
                                            "solid hexagon", "see-through hexagon", "see-through rect, specked"};
    const int kind = int(state.range(0));
    state.SetLabel(NAMES[kind]);
    Scene& s = scene();
    SceneTree tree;
    s.backend->attach(tree);
    Image img = Image::blank(1400, 800);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.set_pixel(x, y, uint32_t(x * 7 % 251) << 24 | uint32_t(y * 5 % 241) << 16 | 0x8000u |
                                    (kind == SEE_THROUGH_PICTURE ? 0xC0u : 0xFFu));
    const TexturePtr picture = Texture::from_image(img, TextureFilter::Linear);
    for (int layer = 0; layer < 4; ++layer) {
        auto* it = tree.root()->add<Shape>();
        const float a = kind == SEE_THROUGH || kind == SEE_THROUGH_SHAPE || kind == SEE_THROUGH_SPECKED ? 0.5f : 1.0f;
        const Color c(0.2f * float(layer), 0.5f, 0.7f, a);
        it->fn = [=](CanvasItem& ci) {
            switch (kind) {
                case SOLID:
                case SEE_THROUGH: ci.draw_rect({0, 0, 1280, 720}, c); break;
                case SEE_THROUGH_SPECKED:
                    ci.draw_rect({0, 0, 1280, 720}, c);
                    for (int y = 0; y < 720; y += 64)
                        for (int x = 0; x < 1280; x += 64)
                            ci.draw_colored_polygon({{x + 30.0, y + 30.0}, {x + 33.0, y + 30.0}, {x + 30.0, y + 33.0}}, c);
                    break;
                case PICTURE:
                case SEE_THROUGH_PICTURE: ci.draw_texture_rect(picture, {-30.37 - layer, -10, 1400, 800}); break;
                default: {
                    // Past the window on every side, so it fills it all, but not an upright rectangle.
                    std::vector<Vec2> pts;
                    for (int k = 0; k < 6; ++k) pts.push_back({640 + 1100 * std::cos(k * 1.0472), 360 + 1100 * std::sin(k * 1.0472)});
                    ci.draw_colored_polygon(pts, c);
                }
            }
        };
    }
    s.backend->set_finish_timing(true);
    s.backend->request_frame();
    tree.step(1.0 / 60);
    const double cpu0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state) {
        s.backend->request_frame();
        auto t0 = std::chrono::steady_clock::now();
        tree.step(1.0 / 60);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["all_threads_cpu_ms"] = (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / n * 1000.0;
    state.counters["draw_calls"] = s.backend->draw_calls();
    s.backend->attach(*s.tree);
}

void BM_render_frame_retained(benchmark::State& state) { frame_bench(state, false); }
void BM_render_frame_all_redrawn(benchmark::State& state) { frame_bench(state, true); }

BENCHMARK(BM_render_frame_retained)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_render_frame_all_redrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_fill)->DenseRange(0, FILL_KINDS - 1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();

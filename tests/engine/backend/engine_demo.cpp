// A small program of the engine alone: opens a window, draws a few shapes,
// text and a texture, saves a screenshot and exits.
//   pz_engine_demo [screenshot.png] [--frames=N] [--server]
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/backend/app.hpp"
#include "engine/canvas/camera_2d.hpp"
#include "engine/canvas/canvas_layer.hpp"
#include "engine/canvas/canvas_item.hpp"
#include "engine/canvas/sprite_2d.hpp"
#include "engine/core/scene_tree.hpp"

namespace {

// Advances its own clock by each frame's step and asks for a redraw every time; without that
// request the recorded shapes would stay as first drawn and the discs would not move.
class Scene : public pz::CanvasItem {
public:
    Scene() : CanvasItem("Scene") { set_process(true); }
    double t = 0;
    void _process(double dt) override { t += dt; queue_redraw(); }
    void _draw() override {
        using pz::Color;
        draw_rect({0, 0, 1280, 720}, Color::hex("2b2d5c"));
        for (int i = 0; i < 12; ++i)
            draw_circle({100.0 + i * 100, 360 + 80 * std::sin(t * 2 + i)}, 30, Color::hex("ffd16e"));
        draw_arc({640, 360}, 250, 0, pz::TAU * 0.75, 0, Color::hex("a8efd0"), 10);
        draw_polyline({{100, 600}, {300, 520}, {500, 640}, {700, 540}}, Color(1, 1, 1, 0.8f), 5, true);
        draw_string(pz::Font(), {60, 80}, "Pipolo Zan ★ engine demo ✓", 40, Color(1, 1, 1), 3, Color::hex("3b3f6b"));
    }
};

}  // namespace

// Parses the arguments, builds the scene and lets a `frame_drawn` handler end the loop.
int main(int argc, char** argv) {
    std::string out = "engine_demo.png";
    int frames = 10;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // The 9 skips past `--frames=`. Text that is no number reads as 0 and is raised to 1.
        // Other `--` options are passed over here but still reach `App` through argv, and the last
        // plain argument names the picture.
        if (a.rfind("--frames=", 0) == 0) frames = std::max(1, std::atoi(a.c_str() + 9));
        else if (a.rfind("--", 0) != 0) out = a;
    }
    pz::AppOptions opts;
    opts.window.title = "engine demo";
    pz::App app(argc, argv, opts);
    app.tree().root()->add<Scene>();
    // One flat orange 4x4 picture, drawn at 20 times its size, so 80 units square.
    pz::Image img = pz::Image::blank(4, 4, 0xFF8040FFu);
    auto* sprite = app.tree().root()->add<pz::Sprite2D>("Sprite", pz::Texture::from_image(img, pz::TextureFilter::Nearest));
    sprite->set_position({1100, 120});
    sprite->set_scale(20.0);
    int n = 0;
    bool saved = false;
    // Captures locals by reference, which holds because `run` returns before they go out of scope.
    app.tree().frame_drawn.connect([&] {
        if (++n < frames) return;
        // Headless has no picture to save, so it counts as success and the exit code stays 0; in a
        // window a failed save gives 1.
        saved = app.backend().is_headless() || app.backend().save_screenshot(out);
        app.quit(saved ? 0 : 1);
    });
    int code = app.run();
    std::printf("engine demo: %s, %d frames, %s\n", app.backend().is_headless() ? "headless" : "window", n,
                saved ? out.c_str() : "no screenshot");
    return code;
}

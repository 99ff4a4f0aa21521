#pragma once
// A window under Xvfb with a tree drawn by the GL canvas renderer, and
// helpers to look at the pixels it drew. PNGs go to test-output/ in the
// build directory (the tests' working directory).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/backend/sfml_backend.hpp"
#include "engine/canvas/canvas_item.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"

namespace pz::test {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};
inline Rgba px(const Image& img, int x, int y) {
    uint32_t v = img.pixel(x, y);
    return {int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)};
}
// Bounding box of the pixels that `pred` accepts, in [x0, x1) × [y0, y1); empty when none.
template <class P>
Rect2 ink_box(const Image& img, P pred, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = img.width;
    if (y1 < 0) y1 = img.height;
    int l = x1, t = y1, r = x0 - 1, b = y0 - 1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (pred(px(img, x, y))) { l = std::min(l, x); t = std::min(t, y); r = std::max(r, x); b = std::max(b, y); }
    if (r < l) return {};
    return Rect2{double(l), double(t), double(r - l + 1), double(b - t + 1)};
}
inline bool not_black(Rgba c) { return c.r > 0 || c.g > 0 || c.b > 0; }

// A canvas item that draws what the test hands it.
class Painter : public CanvasItem {
public:
    explicit Painter(std::function<void(CanvasItem&)> fn) : CanvasItem("Painter"), fn_(std::move(fn)) {}
    void _draw() override { if (fn_) fn_(*this); }
    int draws = 0;

private:
    std::function<void(CanvasItem&)> fn_;
};

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowOptions o;
        o.width = 1280;
        o.height = 720;
        o.resizable = false;
        backend = std::make_unique<SfmlBackend>(o);
        ASSERT_TRUE(backend->is_open()) << "no window (is the test running under Xvfb?)";
        tree = std::make_unique<SceneTree>();
        backend->attach(*tree);
        backend->set_clear_color(Color(0, 0, 0, 1));
    }
    void TearDown() override {
        tree.reset();
        backend.reset();
    }
    template <class T, class... A>
    T* add(A&&... a) { return tree->root()->add<T>(std::forward<A>(a)...); }
    Painter* paint(std::function<void(CanvasItem&)> fn, Node* parent = nullptr) {
        return (parent ? parent : tree->root())->add<Painter>(std::move(fn));
    }
    // Steps one frame and reads it back; saved as test-output/canvas/<name>.png.
    Image shot(const std::string& name) {
        tree->step(1.0 / 60.0);
        Image img = backend->screenshot();
        auto dir = std::filesystem::current_path() / "test-output" / "canvas";
        std::filesystem::create_directories(dir);
        io::save_png(img, dir / (name + ".png"));
        return img;
    }
    std::unique_ptr<SfmlBackend> backend;
    std::unique_ptr<SceneTree> tree;
};

}  // namespace pz::test

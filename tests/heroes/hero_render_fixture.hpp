#pragma once
// A scene tree on the GL fixture for drawing character views and scenes, and a sheet
// that lays their pictures out over a pale sky so that they read like a level.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "engine/view3d/gl_fixture.hpp"
#include "heroes/cat_view.hpp"

namespace pz::test {

struct ViewStage : GlTest {
    SceneTree tree;
    void SetUp() override {
        GlTest::SetUp();
        server->attach(tree);
    }
    void TearDown() override {
        tree.root()->free_children();
        server->detach();
        GlTest::TearDown();
    }
    CatView* add_view(int id, int resolution = CatView::DEFAULT_RESOLUTION, const Outfit& o = {}) {
        auto* v = tree.root()->add<CatView>();
        v->setup(id, o, resolution);
        return v;
    }
    void frame() { tree.step(1.0 / 60.0); }
    // One new frame of `v`, read back.
    Image render(View3D* v) {
        v->request_frame();
        frame();
        return v->read_back();
    }
};

// How two pictures of one size differ: the pixels apart by more than `levels`
// in some channel, among those counted (solid in either, or every pixel).
struct Apart {
    int apart = 0, counted = 0;
    double share() const { return counted ? double(apart) / counted : 0.0; }
};
inline Apart pixels_apart(const Image& a, const Image& b, int levels, bool solid_only) {
    Apart out;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
            if (solid_only && channel(p, 3) < 128 && channel(q, 3) < 128) continue;
            ++out.counted;
            for (int k = 0; k < 4; ++k)
                if (std::abs(int(channel(p, k)) - int(channel(q, k))) > levels) {
                    ++out.apart;
                    break;
                }
        }
    return out;
}

// The pictures (all of one size) in rows of `columns`, blended over the sky.
inline Image sheet_of(const std::vector<Image>& cells, int columns) {
    if (cells.empty()) return {};
    const int w = cells[0].width, h = cells[0].height;
    const int rows = (int(cells.size()) + columns - 1) / columns;
    Image sheet = Image::blank(columns * w, rows * h, 0xdcecf6ffu);
    for (size_t i = 0; i < cells.size(); ++i) {
        const int ox = int(i % size_t(columns)) * w, oy = int(i / size_t(columns)) * h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = cells[i].pixel(x, y), bg = sheet.pixel(ox + x, oy + y);
                const double a = channel(p, 3) / 255.0;
                uint32_t out = 0xff;
                for (int k = 0; k < 3; ++k)
                    out |= uint32_t(std::lround(channel(p, k) * a + channel(bg, k) * (1 - a))) << (24 - 8 * k);
                sheet.set_pixel(ox + x, oy + y, out);
            }
    }
    return sheet;
}

}  // namespace pz::test

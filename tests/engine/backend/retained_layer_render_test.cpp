// A layer that keeps its picture (CanvasLayer::retained): laid over a busy
// backdrop from its own texture, it looks as drawn straight (within 8-bit
// rounding), redraws only what changed into its texture (what keeps
// changing is drawn straight until it is still), leaves nothing behind
// where an item moved or hid, lays over only the tiles that hold anything,
// and draws straight while it changes all over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/backend/gl_canvas.hpp"
#include "engine/canvas/canvas_layer.hpp"
#include "engine/canvas/font.hpp"
#include "engine/canvas/render_fixture.hpp"
#include "engine/canvas/texture.hpp"
#include "engine/canvas/viewport.hpp"

namespace pz::test {
namespace {

constexpr int W = 1280, H = 720;

// The largest channel difference between two pictures, and where.
struct Difference {
    int worst = 0, x = -1, y = -1;
};
Difference difference(const Image& a, const Image& b) {
    Difference d;
    for (int y = 0; y < std::min(a.height, b.height); ++y)
        for (int x = 0; x < std::min(a.width, b.width); ++x) {
            const Rgba p = px(a, x, y), q = px(b, x, y);
            const int e = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            if (e > d.worst) d = {e, x, y};
        }
    return d;
}

// A premultiplied picture with clear, faint, half and opaque texels.
TexturePtr badge() {
    Image img = Image::blank(24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const int a = (x + y) % 7 == 0 ? 0 : (x * 5 + y) % 3 == 0 ? 255 : 40 + (x * 9 + y * 5) % 200;
            img.set_pixel(x, y, uint32_t(a * x / 23) << 24 | uint32_t(a / 2) << 16 | uint32_t(a * y / 23) << 8 | uint32_t(a));
        }
    return Texture::from_image(std::move(img));
}

class RetainedLayer : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(gl.init());
        // A backdrop that moves every frame: stripes, a gradient and discs all over.
        backdrop = paint([this](CanvasItem& c) {
            for (int i = 0; i < 40; ++i)
                c.draw_rect(Rect2{double(i * 33 + phase * 7 % 33) - 33, 0, 17, double(H)},
                            Color(0.2f + 0.02f * float(i % 9), 0.5f, 0.9f - 0.02f * float(i % 11), 1));
            for (int i = 0; i < 30; ++i)
                c.draw_circle(Vec2{double(i * 47 % W), double((i * 131 + phase * 5) % H)}, 20 + i % 13,
                              Color(1, 0.8f, 0.1f, 0.6f));
        });
        layer = add<CanvasLayer>("Hud", 1);
        layer->set_retained(true);
        // HUD-like items: a translucent rounded panel with a soft shadow, text,
        // soft discs, an additive glow, a premultiplied picture, an opaque
        // bar and a clipped strip.
        panel = paint([](CanvasItem& c) {
            c.draw_rect(Rect2{6, 8, 300, 90}, Color(0, 0, 0, 0.25f));
            c.draw_rect(Rect2{0, 0, 300, 90}, Color(0.1f, 0.12f, 0.3f, 0.7f));
            c.draw_circle(Vec2{30, 45}, 18, Color(1, 1, 1, 0.9f));
        }, layer);
        panel->set_position({40, 30});
        label = paint([this](CanvasItem& c) {
            c.draw_string(Font::default_font(), Vec2{0, 0}, text, 28, Color(1, 1, 1, 1));
        }, layer);
        label->set_position({100, 70});
        glow = paint([](CanvasItem& c) { c.draw_circle(Vec2{0, 0}, 40, Color(0.6f, 0.3f, 0.1f, 0.8f)); }, layer);
        glow->set_blend_mode(BlendMode::Add);
        glow->set_position({900, 80});
        icon = paint([this](CanvasItem& c) { c.draw_texture_rect(picture, Rect2{0, 0, 48, 48}); }, layer);
        icon->set_blend_mode(BlendMode::Premultiplied);
        icon->set_position({1100, 40});
        bar = paint([](CanvasItem& c) { c.draw_rect(Rect2{0, 0, 400, 24}, Color(0.9f, 0.2f, 0.3f, 1)); }, layer);
        bar->set_position({440, 660});
        strip = paint([](CanvasItem& c) {
            for (int i = 0; i < 12; ++i) c.draw_rect(Rect2{double(i * 30), 0, 20, 40}, Color(0.3f, 1, 0.4f, 0.5f));
        }, layer);
        strip->set_position({700, 300});
        strip->set_clip_rect(Rect2{0, 0, 200, 30});
    }

    // One frame drawn kept (retention on) and one straight, compared.
    Image frame(bool retained) {
        CanvasFrame f;
        renderer.build(*tree, backend->viewport(), f);
        gl.set_retaining(retained);
        gl.render(f, Color(0, 0, 0, 1));
        stats = gl.layer_stats();
        return gl.read_pixels(f.width, f.height);
    }
    // A frame both ways: the kept one within 2 levels of the straight one.
    void expect_same(const std::string& what) {
        const Image kept = frame(true);
        const GlCanvas::LayerStats kept_stats = stats;
        const Image straight = frame(false);
        stats = kept_stats;
        const Difference d = difference(kept, straight);
        EXPECT_LE(d.worst, 2) << what << ": " << d.worst << " levels apart at " << d.x << "," << d.y;
        if (d.worst > 2) {
            auto dir = std::filesystem::current_path() / "test-output" / "canvas";
            std::filesystem::create_directories(dir);
            io::save_png(kept, dir / ("retained_" + what + ".png"));
            io::save_png(straight, dir / ("straight_" + what + ".png"));
        }
    }

    GlCanvas gl;
    CanvasRenderer renderer;
    GlCanvas::LayerStats stats;
    CanvasLayer* layer = nullptr;
    Painter *backdrop = nullptr, *panel = nullptr, *label = nullptr, *glow = nullptr, *icon = nullptr,
            *bar = nullptr, *strip = nullptr;
    TexturePtr picture = badge();
    std::string text = "Skor 120  00:41";
    int phase = 0;
};

TEST_F(RetainedLayer, LooksAsDrawnStraightAndRedrawsOnlyWhatChanged) {
    expect_same("first");
    EXPECT_EQ(stats.kept, 1);
    EXPECT_EQ(stats.redrawn_pixels, int64_t(W) * H) << "a new layer is drawn whole";
    // Only tiles holding anything are laid over: not the empty middle of the screen.
    EXPECT_GT(stats.composited_pixels, 300 * 90);
    EXPECT_LT(stats.composited_pixels, int64_t(W) * H / 4);
    {
        auto dir = std::filesystem::current_path() / "test-output" / "canvas";
        std::filesystem::create_directories(dir);
        io::save_png(frame(true), dir / "retained_layer.png");
    }

    // The world moves, the layer stands: nothing of it is drawn again.
    for (int i = 0; i < 3; ++i) {
        ++phase;
        backdrop->queue_redraw();
        expect_same("still layer over a moving backdrop");
        EXPECT_EQ(stats.kept, 1);
        EXPECT_EQ(stats.redrawn_pixels, 0);
    }

    // Each change redraws a part of the layer, and nothing stale stays.
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"panel moved", [&] { panel->set_position({240, 200}); }},
        {"text changed", [&] { text = "Skor 125  00:42"; label->queue_redraw(); }},
        {"glow hidden", [&] { glow->hide(); }},
        {"icon faded", [&] { icon->set_modulate(Color(1, 1, 1, 0.4f)); }},
        {"bar turned", [&] { bar->set_rotation(0.05); }},
        {"strip clip moved", [&] { strip->set_clip_rect(Rect2{40, 0, 200, 30}); }},
        {"glow back", [&] { glow->show(); }},
        {"panel back", [&] { panel->set_position({40, 30}); }},
    };
    for (const Step& s : steps) {
        s.change();
        ++phase;
        backdrop->queue_redraw();
        // What changed once goes into the texture (only its tiles), the rest is laid over from it.
        expect_same(s.what);
        EXPECT_EQ(stats.kept, 1) << s.what;
        EXPECT_GT(stats.redrawn_pixels, 0) << s.what;
        EXPECT_LT(stats.redrawn_pixels, int64_t(W) * H / 4) << s.what << ": only the changed part";
        EXPECT_EQ(stats.straight_pixels, 0) << s.what;
        EXPECT_GT(stats.composited_pixels, 300 * 90) << s.what;
        // Then still (a change two frames after another near it counts as the same one).
        for (int i = 0; i < 2; ++i) {
            expect_same(std::string(s.what) + ", then still");
            EXPECT_EQ(stats.redrawn_pixels + stats.straight_pixels, 0) << s.what;
        }
    }
    // The same item changing frame after frame is drawn straight instead,
    // until it has been still a while; then its tiles go into the texture.
    for (int i = 1; i <= 6; ++i) {
        text = "Skor " + std::to_string(125 + i) + "  00:42";
        label->queue_redraw();
        expect_same("text changing every frame");
        if (i > 1) {
            EXPECT_GT(stats.straight_pixels, 0) << "frame " << i;
            EXPECT_EQ(stats.redrawn_pixels, 0) << "frame " << i;
        }
    }
    // Still a while: the text's tiles go into the texture, once, and
    // nothing is drawn straight any more.
    int64_t redrawn = 0;
    for (int i = 0; i < 60; ++i) {
        ++phase;
        backdrop->queue_redraw();
        expect_same("settling");
        redrawn += stats.redrawn_pixels;
    }
    EXPECT_GT(redrawn, 0);
    EXPECT_LT(redrawn, int64_t(W) * H / 2) << "only the changed tiles";
    EXPECT_EQ(stats.straight_pixels, 0);
    EXPECT_EQ(stats.redrawn_pixels, 0);
    EXPECT_GT(stats.composited_pixels, 300 * 90);
}

TEST_F(RetainedLayer, AMarkerMovingEveryFrameIsDrawnStraightAndNeverRedrawsTheTexture) {
    expect_same("first");
    const Vec2 home = glow->position();
    for (int i = 1; i <= 50; ++i) {
        // It bobs about one place (a hero's marker, a pulsing button).
        glow->set_position(home + Vec2{double(i % 5) * 3, double(i % 3) * 2});
        ++phase;
        backdrop->queue_redraw();
        expect_same("moving marker");
        EXPECT_EQ(stats.kept, 1);
        // Its first moves go into the texture; from then on it is drawn straight.
        if (i > 5) {
            EXPECT_EQ(stats.redrawn_pixels, 0) << "frame " << i;
            EXPECT_GT(stats.straight_pixels, 0) << "frame " << i;
        }
    }
    // Once it has stood still a while its tiles go back into the texture.
    int64_t redrawn = 0;
    for (int i = 0; i < 60; ++i) {
        expect_same("marker still");
        redrawn += stats.redrawn_pixels;
    }
    EXPECT_GT(redrawn, 0);
    EXPECT_EQ(stats.straight_pixels, 0);
}

TEST_F(RetainedLayer, ALayerChangingAllOverDrawsStraightUntilItCalms) {
    expect_same("first");
    // Every item moves every frame: after a few frames it is drawn straight.
    bool went_straight = false;
    for (int i = 0; i < 8; ++i) {
        for (Painter* p : {panel, label, glow, icon, bar, strip}) p->set_position(p->position() + Vec2{3, 2});
        expect_same("moving all over");
        went_straight = went_straight || stats.direct == 1;
    }
    EXPECT_TRUE(went_straight);
    // It stays straight for as long as it keeps moving.
    for (int i = 0; i < 40; ++i) {
        for (Painter* p : {panel, label, glow, icon, bar, strip}) p->set_position(p->position() + Vec2{i % 2 ? -3.0 : 3.0, 2});
        expect_same("still moving all over");
        EXPECT_EQ(stats.direct, 1) << "frame " << i;
        EXPECT_EQ(stats.kept, 0);
        EXPECT_EQ(stats.redrawn_pixels, 0);
    }
    // Still again: it keeps its picture once more, drawn whole the first time.
    bool kept_again = false;
    for (int i = 0; i < 100 && !kept_again; ++i) {
        expect_same("calm");
        kept_again = stats.kept == 1;
        if (kept_again) {
            EXPECT_EQ(stats.redrawn_pixels, int64_t(W) * H);
        }
    }
    EXPECT_TRUE(kept_again);
    expect_same("calm after");
    EXPECT_EQ(stats.redrawn_pixels, 0);
}

TEST_F(RetainedLayer, ALostPictureIsDrawnWholeAgain) {
    expect_same("first");
    expect_same("second");
    EXPECT_EQ(stats.redrawn_pixels, 0);
    // The window's context went (a switch to full screen): the layer starts over.
    gl.drop_kept();
    expect_same("after the context went");
    EXPECT_EQ(stats.kept, 1);
    EXPECT_EQ(stats.redrawn_pixels, int64_t(W) * H);
    // A layer that stops keeping its picture is drawn straight at once.
    layer->set_retained(false);
    expect_same("no longer kept");
    EXPECT_EQ(stats.kept + stats.direct, 0);
}

}  // namespace
}  // namespace pz::test

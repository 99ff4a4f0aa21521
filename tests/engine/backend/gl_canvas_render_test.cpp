// The GL canvas's fast paths against what they stand in for: pictures read
// from shared pages look as they do from their own texture (the shader
// material path draws from its own copy with the general formula), opaque
// geometry hides exactly what lies under it and only it goes unblended, page
// overflow and picture updates never show stale texels, discs look the same
// whatever run they ride in, large untextured rectangles leave the runs of
// pictures and discs they sit in and look as they do alone, pictures drawn
// texel for pixel take the 8-bit rectangle path only where it draws the same
// as the general formula (and a frame opening on one gets it copied whole),
// a long frame cut into many draws and parts loses and shifts nothing, and a
// convex ring cut for speed looks exactly as its fan.
#include <gtest/gtest.h>

#include <functional>

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/canvas/fill_stats.hpp"
#include "engine/canvas/font.hpp"
#include "engine/canvas/render_fixture.hpp"
#include "engine/canvas/shader_material.hpp"
#include "engine/canvas/texture.hpp"
#include "engine/canvas/triangulate.hpp"
#include "engine/core/rng.hpp"

namespace pz::test {
namespace {

constexpr int HALF = 640;

// The largest channel difference between a box and the same box HALF to the right.
int half_difference(const Image& img, int x0, int y0, int x1, int y1) {
    int worst = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Rgba a = px(img, x, y), b = px(img, x + HALF, y);
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    return worst;
}

bool near(Rgba got, Rgba want, int tol = 3) {
    return std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol;
}

struct Probe {
    int x, y;
    Rgba want;
    const char* what;
};
template <size_t N>
void expect_probes(const Image& img, const Probe (&probes)[N]) {
    for (const Probe& p : probes) {
        Rgba got = px(img, p.x, p.y);
        EXPECT_TRUE(near(got, p.want)) << p.what << ": " << got.r << "," << got.g << "," << got.b;
    }
}

uint32_t pack(int r, int g, int b, int a) { return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | uint32_t(a); }

// A small picture with every kind of texel: clear, faint, half and opaque.
Image busy_picture(int w, int h, bool premultiplied, uint64_t seed) {
    Image img = Image::blank(w, h);
    Rng rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int a = (x + y) % 5 == 0 ? 0 : (x * 7 + y * 3) % 4 == 0 ? 255 : int(rng.randi_range(1, 255));
            int lim = premultiplied ? a : 255;
            img.set_pixel(x, y, pack(int(rng.randi_range(0, lim)), int(rng.randi_range(0, lim)),
                                     int(rng.randi_range(0, lim)), a));
        }
    return img;
}

// The general formula, as a material: straight texels times the colour, or
// premultiplied texels un-premultiplied so that the material's finish
// premultiplies them back.
MaterialPtr reference_material(bool premultiplied) {
    if (!premultiplied) return ShaderMaterial::make("vec4 shade() { return texture2D(pz_texture, pz_uv) * pz_color; }");
    return ShaderMaterial::make(
        "vec4 shade() { vec4 t = texture2D(pz_texture, pz_uv);\n"
        "  return vec4(t.rgb / max(t.a, 1.0 / 255.0), t.a) * pz_color; }");
}

TEST_F(RenderTest, TheWindowHasOnlyColour) {
    // Software GL would shade every sample, and keeps its fast paths for
    // rectangles only for a framebuffer without depth or stencil.
    shot("window_format");
    GLint samples = -1, depth = -1, stencil = -1;
    glGetIntegerv(GL_SAMPLES, &samples);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_EQ(samples, 0);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(stencil, 0);
}

TEST_F(RenderTest, PicturesOnPagesLookAsFromTheirOwnTexture) {
    enum Shape { WHOLE, REGION, FLIPPED, PAST_EDGES };
    struct Case {
        const char* name;
        TextureFilter filter;
        BlendMode mode;
        Color modulate;
        Shape shape;
        int w, h;  // 300 wide: too large for a page
    };
    const Case cases[] = {
        {"linear", TextureFilter::Linear, BlendMode::Alpha, Color(1, 1, 1, 1), WHOLE, 12, 10},
        {"nearest tinted", TextureFilter::Nearest, BlendMode::Alpha, Color(1, 0.5f, 0.25f, 0.8f), WHOLE, 12, 10},
        {"additive region", TextureFilter::Linear, BlendMode::Add, Color(0.5f, 1, 1, 0.7f), REGION, 12, 10},
        {"premultiplied flipped", TextureFilter::Linear, BlendMode::Premultiplied, Color(1, 1, 1, 0.9f), FLIPPED, 12, 10},
        {"coordinates past the edges", TextureFilter::Linear, BlendMode::Alpha, Color(1, 1, 1, 1), PAST_EDGES, 12, 10},
        {"own texture", TextureFilter::Linear, BlendMode::Alpha, Color(1, 1, 1, 1), WHOLE, 300, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree->root()->free_children();
        bool premultiplied = c.mode == BlendMode::Premultiplied;
        auto tex = Texture::from_image(busy_picture(c.w, c.h, premultiplied, 5), c.filter);
        auto draw = [&, tex](CanvasItem& ci) {
            // A quarter-pixel off the grid, so that filtering at the borders shows.
            Rect2 r{100.25, 60.75, 108, 90};
            switch (c.shape) {
                case WHOLE: ci.draw_texture_rect(tex, r, c.modulate); break;
                case REGION: ci.draw_texture_region(tex, r, Rect2{2, 1, 6, 5}, c.modulate); break;
                case FLIPPED: ci.draw_texture_rect(tex, r, c.modulate, true, false); break;
                case PAST_EDGES:
                    ci.draw_polygon({r.position, {r.right(), r.top()}, r.end(), {r.left(), r.bottom()}}, {c.modulate},
                                    {{-0.5, -0.25}, {1.5, -0.25}, {1.5, 1.25}, {-0.5, 1.25}}, tex);
                    break;
            }
        };
        for (int half = 0; half < 2; ++half) {
            // Grey under the picture, so that blending shows too.
            auto* bg = paint([](CanvasItem& ci) { ci.draw_rect({80, 40, 160, 130}, Color(0.4f, 0.45f, 0.5f, 1)); });
            bg->set_position({double(half * HALF), 0});
            auto* p = paint(draw);
            p->set_position({double(half * HALF), 0});
            p->set_blend_mode(c.mode);
            if (half == 0) p->set_material(reference_material(premultiplied));
        }
        Image img = shot(std::string("pages_") + c.name);
        // Software GL filters upright rectangles on its fast path in 8-bit
        // steps, a few levels off the general formula here and there.
        EXPECT_LE(half_difference(img, 80, 40, 240, 170), 6);
        // The picture did draw (not just grey on both sides).
        EXPECT_GT(ink_box(img, [](Rgba p) { return std::abs(p.r - p.b) > 40 || std::abs(p.g - 115) > 40; },
                          HALF + 100, 60, HALF + 210, 152).size.x, 50);
    }
}

// Each outline filled in translucent pink over stripes (so that blending over
// every pixel shows), cut one way in the left half and the other in the right.
void draw_cut_beside_cut(const std::function<Painter*(std::function<void(CanvasItem&)>)>& paint,
                         const std::vector<std::vector<Vec2>>& outlines,
                         const std::function<std::vector<int>(const std::vector<Vec2>&, bool second)>& cut) {
    for (int half = 0; half < 2; ++half) {
        auto* bg = paint([](CanvasItem& c) {
            for (int x = 0; x < 640; x += 6) c.draw_rect({double(x), 0, 3, 720}, Color(0.3f, 0.6f, 0.2f, 1));
        });
        bg->set_position({double(half * HALF), 0});
        // Drawn in the frame's step: `outlines` must outlive it, `cut` is kept.
        paint([&outlines, cut, half](CanvasItem& c) {
            for (const auto& outline : outlines) {
                std::vector<Vec2> pts = outline;
                for (Vec2& p : pts) p.x += half * HALF;
                std::vector<int> idx = cut(pts, half == 1);
                c.draw_triangles(std::move(pts), std::move(idx), {Color(0.9f, 0.3f, 0.7f, 0.45f)});
            }
        });
    }
}

TEST_F(RenderTest, AConvexRingCutForSpeedLooksExactlyAsItsFan) {
    // Outlines as the style boxes make them, a quarter pixel off the grid.
    auto rounded = [](double x0, double y0, double x1, double y1, double r, int seg, double skew) {
        std::vector<Vec2> out;
        const double start[4] = {PI, 1.5 * PI, 0.0, 0.5 * PI};
        for (int c = 0; c < 4; ++c) {
            const double cx = (c == 0 || c == 3) ? x0 + r : x1 - r, cy = (c == 0 || c == 1) ? y0 + r : y1 - r;
            for (int i = 0; i <= seg; ++i) {
                const double a = start[c] + 0.5 * PI * i / seg;
                const double y = cy + std::sin(a) * r;
                out.push_back({cx + std::cos(a) * r + skew * ((y0 + y1) / 2 - y), y});
            }
        }
        return out;
    };
    std::vector<Vec2> circle;
    for (int i = 0; i < 48; ++i) circle.push_back({480.6 + 70 * std::cos(i * TAU / 48), 520.3 + 70 * std::sin(i * TAU / 48)});
    const std::vector<std::vector<Vec2>> rings = {
        rounded(20.25, 20.75, 160.25, 160.75, 66, 16, 0),   // a pad
        rounded(200.5, 30.25, 290.5, 73.25, 16, 8, 0),      // a plate
        rounded(320.1, 20.6, 600.1, 64.6, 22, 9, 0),        // round ends
        rounded(40.4, 220.3, 260.4, 330.3, 20, 6, -0.15),   // leaning
        rounded(300.7, 200.2, 360.7, 226.2, 0, 5, 0),       // corners of no radius
        rounded(20.3, 380.8, 620.3, 460.8, 30, 10, 0),      // a wide banner
        circle,
    };
    draw_cut_beside_cut([this](auto fn) { return paint(std::move(fn)); }, rings, [](const std::vector<Vec2>& pts, bool second) {
        if (second) return triangulate_convex(pts);
        std::vector<int> fan;
        for (int i = 1; i + 1 < int(pts.size()); ++i) fan.insert(fan.end(), {0, i, i + 1});
        return fan;
    });
    Image img = shot("convex_cut");
    EXPECT_EQ(half_difference(img, 0, 0, HALF, 720), 0);
    // The rings did draw: pink in the middle of the pad.
    EXPECT_GT(px(img, HALF + 90, 90).r, 90);
}

TEST_F(RenderTest, AConcaveOutlineWithShorterInnerEdgesLooksExactlyAsItsEarCut) {
    // Outlines as the world art makes them, off the pixel grid: a hill's
    // silhouette over a flat foot, a comb, a star and a notched block.
    std::vector<Vec2> hill;
    for (int i = 0; i <= 60; ++i)
        hill.push_back({20.3 + i * 9.7, 200.6 - 60 * std::sin(i * 0.21) * std::sin(i * 0.05) - 30});
    hill.push_back({602.3, 300.4});
    hill.push_back({20.3, 300.4});
    std::vector<Vec2> comb = {{30.2, 330.7}, {600.2, 330.7}, {600.2, 470.7}};
    for (int t = 0; t < 12; ++t) {
        const double x = 560.2 - t * 45.0;
        comb.insert(comb.end(), {{x, 470.7}, {x - 6.5, 380.2}, {x - 20.5, 380.2}, {x - 27, 470.7}});
    }
    comb.push_back({30.2, 470.7});
    std::vector<Vec2> star;
    for (int i = 0; i < 14; ++i) {
        const double r = i % 2 ? 40 : 110;
        star.push_back({160.4 + r * std::cos(i * TAU / 14), 600.6 + r * std::sin(i * TAU / 14)});
    }
    const std::vector<Vec2> notched = {{320.6, 500.1}, {620.6, 500.1}, {620.6, 700.3}, {480.1, 700.3},
                                       {470.9, 560.8}, {455.3, 700.3}, {320.6, 700.3}};
    const std::vector<std::vector<Vec2>> outlines = {hill, comb, star, notched};
    draw_cut_beside_cut([this](auto fn) { return paint(std::move(fn)); }, outlines, [](const std::vector<Vec2>& pts, bool second) {
        std::vector<int> idx = triangulate_polygon(pts);
        if (second) shorten_inner_edges(pts, idx);
        return idx;
    });
    Image img = shot("concave_cut");
    EXPECT_EQ(half_difference(img, 0, 0, HALF, 720), 0);
    // The outlines did draw: pink inside the hill's foot.
    EXPECT_GT(px(img, HALF + 300, 290).r, 90);
}

TEST_F(RenderTest, PicturesDrawnTexelForPixelTakeTheFastPathOnlyWhereItDrawsTheSame) {
    enum Texels { BUSY, CLEAR_OR_OPAQUE, WHITE_COVERAGE };
    struct Case {
        const char* name;
        Texels texels;
        TextureFilter filter;
        BlendMode mode;
        Color modulate;
        double x;   // the picture's left edge
        int w, h;   // 300 wide: its own texture
        bool fast;  // drawn by the 8-bit rectangle path
    };
    const Color tint(1, 0.5f, 0.25f, 0.8f), white(1, 1, 1, 1);
    const Case cases[] = {
        {"clear or opaque, tinted", CLEAR_OR_OPAQUE, TextureFilter::Linear, BlendMode::Alpha, tint, 100, 40, 30, true},
        {"white with coverage, tinted", WHITE_COVERAGE, TextureFilter::Linear, BlendMode::Alpha, tint, 100, 40, 30, true},
        {"nearest", CLEAR_OR_OPAQUE, TextureFilter::Nearest, BlendMode::Alpha, tint, 100, 40, 30, true},
        {"additive", WHITE_COVERAGE, TextureFilter::Linear, BlendMode::Add, tint, 100, 40, 30, true},
        {"premultiplied, tinted", BUSY, TextureFilter::Linear, BlendMode::Premultiplied, tint, 100, 40, 30, true},
        {"own texture", CLEAR_OR_OPAQUE, TextureFilter::Linear, BlendMode::Alpha, tint, 100, 300, 20, true},
        // Straight see-through texels times a colour round twice in 8 bits;
        // off the pixel grid the filter mixes texels: the general path.
        {"see-through texels, tinted", BUSY, TextureFilter::Linear, BlendMode::Alpha, tint, 100, 40, 30, false},
        {"see-through texels, white", BUSY, TextureFilter::Linear, BlendMode::Alpha, white, 100, 40, 30, false},
        {"off the pixel grid", CLEAR_OR_OPAQUE, TextureFilter::Linear, BlendMode::Alpha, tint, 100.5, 40, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree->root()->free_children();
        const bool premultiplied = c.mode == BlendMode::Premultiplied;
        Image img = busy_picture(c.w, c.h, premultiplied, 7);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const uint32_t p = img.pixel(x, y), a = p & 0xFFu;
                if (c.texels == CLEAR_OR_OPAQUE) img.set_pixel(x, y, (p & ~0xFFu) | (a < 128 ? 0u : 0xFFu));
                if (c.texels == WHITE_COVERAGE) img.set_pixel(x, y, 0xFFFFFF00u | a);
            }
        auto tex = Texture::from_image(img, c.filter);
        for (int half = 0; half < 2; ++half) {
            auto* bg = paint([](CanvasItem& ci) { ci.draw_rect({80, 40, 340, 100}, Color(0.4f, 0.45f, 0.5f, 1)); });
            bg->set_position({double(half * HALF), 0});
            auto* p = paint([&c, tex](CanvasItem& ci) { ci.draw_texture_rect(tex, {c.x, 60, double(c.w), double(c.h)}, c.modulate); });
            p->set_position({double(half * HALF), 0});
            p->set_blend_mode(c.mode);
            // Left: the general formula, as a shader material.
            if (half == 0) p->set_material(reference_material(premultiplied));
        }
        backend->set_fill_stats(true);
        backend->request_frame();  // drawn whole, not just where it changed from the last case
        Image shot_img = shot(std::string("texel_for_pixel_") + c.name);
        const double fast = backend->fill_stats().fast_pixels;
        backend->set_fill_stats(false);
        // Both grounds are untextured rectangles; the fast picture adds its own pixels.
        EXPECT_EQ(fast, 2.0 * 340 * 100 + (c.fast ? double(c.w) * c.h : 0));
        EXPECT_LE(half_difference(shot_img, 80, 40, 420, 140), 1);
    }
}

TEST_F(RenderTest, OpaqueGeometryHidesOnlyWhatLiesUnderIt) {
    auto green = Texture::from_image(Image::blank(8, 8, pack(0, 255, 0, 255)));
    auto green2 = Texture::from_image(Image::blank(4, 4, pack(0, 255, 0, 255)));
    auto material = ShaderMaterial::make("vec4 shade() { return pz_color; }");
    struct Layer {
        int z;
        std::function<void(CanvasItem&)> fn;
        BlendMode mode = BlendMode::Alpha;
        bool material = false;
    };
    const Layer layers[] = {
        {-1, [](CanvasItem& c) { c.draw_rect({120, 120, 300, 50}, Color(1, 1, 1, 1)); }},               // opaque white, at the back
        {0, [](CanvasItem& c) { c.draw_rect({100, 100, 200, 200}, Color(1, 0, 0, 0.5f)); }},           // half red
        {0, [](CanvasItem& c) { c.draw_rect({140, 240, 30, 50}, Color(1, 0, 1, 1)); }, BlendMode::Alpha, true},  // material
        {1, [=](CanvasItem& c) { c.draw_texture_rect(green, {150, 150, 100, 100}); }},                  // opaque sprite
        {1, [](CanvasItem& c) { c.draw_rect({240, 180, 30, 10}, Color(1, 0.5f, 0, 1)); }},             // opaque, right after it
        {2, [](CanvasItem& c) { c.draw_rect({200, 200, 100, 100}, Color(0, 0, 1, 0.5f)); }},           // half blue
        {3, [](CanvasItem& c) { c.draw_rect({160, 160, 30, 30}, Color(1, 1, 0, 1)); }},                // opaque yellow on top
        {4, [](CanvasItem& c) { c.draw_rect({235, 155, 10, 10}, Color(1, 0, 0, 1)); }, BlendMode::Add},  // added red
        {5, [](CanvasItem& c) { c.draw_rect({152, 230, 8, 8}, Color(0, 1, 1, 1)); }, BlendMode::Alpha, true},    // material on top
        // A large untextured stretch between two pictures of one page, then the second picture.
        {6, [=](CanvasItem& c) {
             c.draw_texture_rect(green2, {400, 300, 50, 50});
             c.draw_rect({380, 280, 120, 120}, Color(0, 0, 1, 0.5f));
             c.draw_texture_rect(green2, {420, 320, 20, 20});
         }},
    };
    for (const Layer& l : layers) {
        auto* p = paint(l.fn);
        p->set_z_index(l.z);
        p->set_blend_mode(l.mode);
        if (l.material) p->set_material(material);
    }
    Image img = shot("opaque_first");
    const Probe probes[] = {
        {110, 110, {128, 0, 0, 255}, "half red over black"},
        {130, 125, {255, 128, 128, 255}, "half red over the white at the back"},
        {155, 155, {0, 255, 0, 255}, "the sprite hides the red and white under it"},
        {170, 170, {255, 255, 0, 255}, "opaque yellow over the sprite"},
        {230, 230, {0, 128, 128, 255}, "half blue over the sprite"},
        {280, 280, {64, 0, 128, 255}, "half blue over half red"},
        {240, 160, {255, 255, 0, 255}, "red added to the sprite"},
        {245, 185, {255, 128, 0, 255}, "opaque orange drawn right after the sprite covers it"},
        {145, 265, {255, 0, 255, 255}, "material item beside the sprite"},
        {165, 245, {0, 255, 0, 255}, "material item under the sprite stays hidden"},
        {155, 233, {0, 255, 255, 255}, "material item over the sprite"},
        {390, 290, {0, 0, 128, 255}, "large stretch over black"},
        {405, 305, {0, 128, 128, 255}, "large stretch over the first picture"},
        {430, 330, {0, 255, 0, 255}, "second picture over the stretch"},
    };
    expect_probes(img, probes);
}

// Runs whose every triangle covers what it touches are drawn without
// blending; anything that lets the grey under it show must still blend. Each
// case is a frame of its own, so that no other picture shares its run.
TEST_F(RenderTest, PicturesBlendUnlessTheyAndTheirColourAreOpaque) {
    const uint32_t brick = pack(200, 50, 20, 255);
    auto opaque = Texture::from_image(Image::blank(8, 8, brick), TextureFilter::Nearest);
    auto half = Texture::from_image(Image::blank(8, 8, pack(200, 50, 20, 128)), TextureFilter::Nearest);
    Image holed = Image::blank(8, 8, brick);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) holed.set_pixel(x, y, pack(200, 50, 20, 0));
    auto left_clear = Texture::from_image(holed, TextureFilter::Nearest);
    auto large = Texture::from_image(Image::blank(300, 8, pack(200, 50, 20, 128)), TextureFilter::Nearest);  // its own texture
    auto changing = Texture::from_image(Image::blank(8, 8, brick), TextureFilter::Nearest);
    const Rgba picture{200, 50, 20, 255}, blended{151, 76, 61, 255}, grey{102, 102, 102, 255};
    struct Case {
        const char* what;
        TexturePtr texture;
        Color modulate;
        BlendMode mode;
        Rgba left, right;  // a quarter in from either side, over grey 102
    };
    const Case cases[] = {
        {"opaque picture", opaque, Color(1, 1, 1, 1), BlendMode::Alpha, picture, picture},
        {"half-clear picture", half, Color(1, 1, 1, 1), BlendMode::Alpha, blended, blended},
        {"opaque picture at half alpha", opaque, Color(1, 1, 1, 0.5f), BlendMode::Alpha, blended, blended},
        {"opaque picture added", opaque, Color(1, 1, 1, 1), BlendMode::Add, {255, 152, 122, 255}, {255, 152, 122, 255}},
        {"picture clear on its left", left_clear, Color(1, 1, 1, 1), BlendMode::Alpha, grey, picture},
        {"half-clear picture of its own", large, Color(1, 1, 1, 1), BlendMode::Alpha, blended, blended},
        {"picture about to turn half clear", changing, Color(1, 1, 1, 1), BlendMode::Alpha, picture, picture},
    };
    auto frame = [&](const Case& k, const std::string& name) {
        tree->root()->free_children();
        paint([](CanvasItem& c) { c.draw_rect({20, 20, 200, 120}, Color(0.4f, 0.4f, 0.4f, 1)); });
        paint([&k](CanvasItem& c) { c.draw_texture_rect(k.texture, {40, 40, 160, 80}, k.modulate); })->set_blend_mode(k.mode);
        return shot(name);
    };
    auto check = [](const Image& img, Rgba want, int x, const char* what) {
        Rgba got = px(img, x, 80);
        EXPECT_TRUE(near(got, want)) << what << " at x " << x << ": " << got.r << "," << got.g << "," << got.b;
    };
    int i = 0;
    for (const Case& k : cases) {
        Image img = frame(k, "blend_case_" + std::to_string(i++));
        check(img, k.left, 80, k.what);
        check(img, k.right, 160, k.what);
    }
    // A picture that changes is looked at again.
    changing->update(Image::blank(8, 8, pack(255, 0, 0, 128)));
    Image img = frame(cases[std::size(cases) - 1], "blend_case_updated");
    check(img, {179, 51, 51, 255}, 120, "the picture turned half clear");
}

// One run of see-through and opaque shapes: the large opaque stretch in it
// is drawn without blending, a small one stays in the blended draw, and the
// order (what lies over what) is kept.
TEST_F(RenderTest, ALargeOpaqueStretchOfABlendedRunGoesUnblended) {
    paint([](CanvasItem& c) {
        c.draw_rect({100, 100, 50, 50}, Color(1, 0, 0, 0.5f));   // see-through, over black
        c.draw_rect({200, 100, 300, 200}, Color(0, 0, 1, 1));     // large and opaque
        c.draw_rect({220, 120, 40, 40}, Color(0, 1, 0, 0.5f));   // see-through, over the blue
        c.draw_rect({300, 120, 20, 20}, Color(1, 1, 0, 1));       // small and opaque, over the blue
        c.draw_rect({310, 130, 40, 40}, Color(1, 1, 1, 0.5f));   // see-through, over yellow and blue
    });
    backend->set_fill_stats(true);
    Image img = shot("opaque_stretch");
    const FillStats& f = backend->fill_stats();
    EXPECT_NEAR(f.drawn, 2500 + 60000 + 1600 + 400 + 1600, 1);
    EXPECT_NEAR(f.drawn_blended, 2500 + 1600 + 400 + 1600, 1);
    backend->set_fill_stats(false);
    const Probe probes[] = {
        {120, 120, {128, 0, 0, 255}, "half red over black"},
        {400, 250, {0, 0, 255, 255}, "the opaque stretch"},
        {230, 130, {0, 128, 128, 255}, "half green over the stretch"},
        {305, 125, {255, 255, 0, 255}, "the small opaque square"},
        {315, 135, {255, 255, 128, 255}, "half white over the small square"},
        {340, 160, {128, 128, 255, 255}, "half white over the stretch"},
    };
    expect_probes(img, probes);
}

TEST_F(RenderTest, ALargeUntexturedRectangleAmongPicturesAndDiscsLooksAsAlone) {
    auto tex = Texture::from_image(busy_picture(8, 8, false, 3));
    const Color ground(204 / 255.f, 76 / 255.f, 26 / 255.f, 1), veil(51 / 255.f, 153 / 255.f, 230 / 255.f, 0.6f);
    // Left: in one item, so that the veil rides in the run of the page its
    // pictures are on, which also holds a disc; right: the veil alone over
    // the same ground.
    paint([&](CanvasItem& c) {
        c.draw_rect({20, 20, 560, 420}, ground);
        c.draw_texture_rect(tex, {40, 40, 40, 40});
        c.draw_rect({60, 100, 400, 200}, veil);
        c.draw_circle({500, 380}, 20, Color(1, 1, 1, 0.8f));
        c.draw_texture_rect(tex, {40, 360, 40, 40});
    });
    paint([&](CanvasItem& c) {
        c.draw_rect({20, 20, 560, 420}, ground);
        c.draw_rect({60, 100, 400, 200}, veil);
    })->set_position({double(HALF), 0});
    backend->set_fill_stats(true);
    Image img = shot("veil_among_pictures");
    // Every draw of both halves is an upright rectangle, so the grounds and
    // veils are drawn by software GL's 8-bit rectangle path.
    EXPECT_GE(backend->fill_stats().fast_pixels, 2.0 * (560 * 420 + 400 * 200) - 1);
    backend->set_fill_stats(false);
    EXPECT_LE(half_difference(img, 60, 100, 460, 300), 1);
    EXPECT_TRUE(near(px(img, 300, 200), {112, 122, 148, 255}, 2)) << "the veil over the ground";
}

TEST_F(RenderTest, AFrameOpeningOnAWholeOpaquePictureCopiesItUnderWhatIsDrawnOver) {
    // A backdrop's picture, opaque, larger than the window and shown from
    // inside it, texel for pixel; a half-white triangle drawn over the
    // middle. 45 / 1400 is no binary fraction: the region's coordinates
    // land a hair off the texel, and the picture still counts as laid
    // texel for pixel.
    Image img = busy_picture(1400, 760, false, 5);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) img.set_pixel(x, y, img.pixel(x, y) | 0xFFu);
    auto tex = Texture::from_image(img);
    constexpr int FX = 45, FY = 11;
    paint([&](CanvasItem& c) { c.draw_texture_region(tex, {0, 0, 1280, 720}, {double(FX), double(FY), 1280, 720}); })
        ->set_z_index(-1);
    paint([](CanvasItem& c) { c.draw_colored_polygon({{300, 100}, {1000, 250}, {600, 650}}, Color(1, 1, 1, 0.5f)); });
    backend->set_fill_stats(true);
    Image shot_img = shot("opening_picture");
    // Software GL copies a tile on its rectangle path only while nothing but
    // rectangles went into it since the last flush: the picture is flushed
    // before the triangle, so all of it is copied.
    EXPECT_GE(backend->fill_stats().fast_pixels, 1280.0 * 720 - 1);
    backend->set_fill_stats(false);
    for (auto [x, y] : {std::pair{0, 0}, {5, 5}, {1279, 8}, {100, 719}, {1200, 650}, {640, 20}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_TRUE(near(px(shot_img, x, y), px(img, x + FX, y + FY), 0));
    }
    const Rgba t = px(img, 640 + FX, 360 + FY);
    auto half_white = [](int c) { return int(std::lround(127.5 + c / 2.0)); };
    EXPECT_TRUE(near(px(shot_img, 640, 360), {half_white(t.r), half_white(t.g), half_white(t.b), 255}, 2))
        << "the triangle over the picture";
}

TEST_F(RenderTest, ALongFrameCutIntoDrawsLosesNothing) {
    // Thousands of quads with odd triangle counts (pentagons, triangles)
    // between them and 15-gons that make the frame longer than a part
    // flushed on its own: every piece lands whole in its own colour,
    // whichever draw or part it falls in and however the quads are paired,
    // on the fast programs and as one long shader material batch, which is
    // cut into parts of its own.
    constexpr int COLS = 80, ROWS = 44, CELL = 16;
    struct Piece { int x, y, kind; Rgba want; };
    std::vector<Piece> pieces;
    Rng rng(11);
    for (int row = 0; row < ROWS; ++row)
        for (int col = 0; col < COLS; ++col)
            pieces.push_back({col * CELL, 12 + row * CELL, int(rng.randi_range(0, 3)),
                              {int(rng.randi_range(40, 255)), int(rng.randi_range(40, 255)), int(rng.randi_range(40, 255)), 255}});
    Painter* painter = paint([&pieces](CanvasItem& c) {
        for (const Piece& q : pieces) {
            const double x = q.x, y = q.y;
            Color colour(q.want.r / 255.f, q.want.g / 255.f, q.want.b / 255.f, 1);
            if (q.kind == 0) c.draw_rect({x + 2, y + 2, 12, 12}, colour);
            else if (q.kind == 1) c.draw_colored_polygon({{x + 8, y + 1}, {x + 15, y + 6}, {x + 12, y + 15}, {x + 4, y + 15}, {x + 1, y + 6}}, colour);
            else if (q.kind == 2) c.draw_colored_polygon({{x + 1, y + 14}, {x + 8, y + 1}, {x + 15, y + 14}}, colour);
            else {
                std::vector<Vec2> ring;
                for (int k = 0; k < 15; ++k) {
                    const double a = 6.283185307179586 * k / 15;
                    ring.push_back({x + 8 + 6.5 * std::cos(a), y + 8.5 + 6.5 * std::sin(a)});
                }
                c.draw_colored_polygon(ring, colour);
            }
        }
    });
    ASSERT_EQ(pieces.size(), size_t(COLS * ROWS));
    for (bool material : {false, true}) {
        SCOPED_TRACE(material ? "shader material" : "fast programs");
        painter->set_material(material ? ShaderMaterial::make("vec4 shade() { return pz_color; }") : nullptr);
        painter->queue_redraw();
        Image img = shot(material ? "long_frame_material" : "long_frame");
        int wrong = 0;
        for (const Piece& q : pieces) {
            Rgba got = px(img, q.x + 8, q.y + 9);
            if (!near(got, q.want)) {
                if (++wrong <= 5) ADD_FAILURE() << "kind " << q.kind << " at " << q.x << "," << q.y << ": " << got.r << "," << got.g << "," << got.b;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

Rgba rgba_of(uint32_t v) { return {int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), 255}; }

TEST_F(RenderTest, PageOverflowAndPictureUpdatesNeverShowStaleTexels) {
    // More 256-texel pictures than the pages hold, then as many others while
    // the first stay alive: pages are given up and filled again, and the
    // first set, drawn once more, must find new spots.
    constexpr int N = 60, CELL = 20, COLS = 30;
    struct Set {
        std::vector<TexturePtr> textures;
        std::vector<uint32_t> colours;
    };
    auto make_set = [](uint64_t seed) {
        Set set;
        Rng rng(seed);
        for (int i = 0; i < N; ++i) {
            uint32_t c = pack(int(rng.randi_range(0, 255)), int(rng.randi_range(0, 255)), int(rng.randi_range(0, 255)), 255);
            set.colours.push_back(c);
            set.textures.push_back(Texture::from_image(Image::blank(256, 256, c)));
        }
        return set;
    };
    auto show = [&](const Set& set) {
        tree->root()->free_children();
        for (int i = 0; i < N; ++i) {
            TexturePtr t = set.textures[size_t(i)];
            paint([t, i](CanvasItem& ci) {
                ci.draw_texture_rect(t, {double(i % COLS * CELL), double(i / COLS * CELL), CELL, CELL});
            });
        }
    };
    auto check = [&](const Set& set, const Image& img, const char* what) {
        for (int i = 0; i < N; ++i) {
            Rgba got = px(img, i % COLS * CELL + CELL / 2, i / COLS * CELL + CELL / 2);
            ASSERT_TRUE(near(got, rgba_of(set.colours[size_t(i)]), 1)) << what << ", picture " << i;
        }
    };
    Set first = make_set(1), second = make_set(2);
    show(first);
    check(first, shot("pages_overflow_1"), "first set");
    show(second);
    check(second, shot("pages_overflow_2"), "second set");
    show(first);
    check(first, shot("pages_overflow_3"), "first set again");

    // Changed pixels, a changed size and a changed filter all show in the next frame.
    first.textures[0]->update_region(0, 0, Image::blank(256, 256, pack(255, 0, 0, 255)));
    first.colours[0] = pack(255, 0, 0, 255);
    first.textures[1]->update(Image::blank(40, 30, pack(0, 0, 255, 255)));
    first.colours[1] = pack(0, 0, 255, 255);
    check(first, shot("pages_updated"), "after updates");

    tree->root()->free_children();
    Image ramp = Image::blank(2, 1);
    ramp.set_pixel(0, 0, pack(0, 0, 0, 255));
    ramp.set_pixel(1, 0, pack(255, 255, 255, 255));
    auto two = Texture::from_image(ramp, TextureFilter::Linear);
    paint([two](CanvasItem& ci) { ci.draw_texture_rect(two, {0, 0, 100, 10}); });
    // Texel centres at 25 and 75: 30 % of the way at x = 40.
    EXPECT_NEAR(px(shot("filter_linear"), 40, 5).r, 77, 3);
    two->set_filter(TextureFilter::Nearest);
    EXPECT_EQ(px(shot("filter_nearest"), 40, 5).r, 0);
}

TEST_F(RenderTest, DiscsLookTheSameAmongPicturesAsAlone) {
    auto tex = Texture::from_image(busy_picture(8, 8, false, 9));
    struct Case { const char* name; std::function<void(CanvasItem&)> disc; };
    const Case cases[] = {
        {"smooth disc", [](CanvasItem& c) { c.draw_circle({200.3, 200.6}, 37.2, Color(1, 0.5f, 0, 0.8f)); }},
        {"hard disc", [](CanvasItem& c) { c.draw_circle({200.3, 200.6}, 21.7, Color(0, 0.5f, 1, 1), false); }},
        {"ellipse", [](CanvasItem& c) { c.draw_ellipse({200.5, 200.5}, {60, 14}, Color(0.2f, 1, 0.4f, 0.6f)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree->root()->free_children();
        // Left: between two pictures of one page (one run samples the page); right: alone.
        auto* among = paint([&](CanvasItem& ci) {
            ci.draw_texture_rect(tex, {100, 50, 40, 40});
            c.disc(ci);
            ci.draw_texture_rect(tex, {100, 300, 40, 40});
        });
        (void)among;
        paint(c.disc)->set_position({double(HALF), 0});
        Image img = shot(std::string("disc_") + c.name);
        EXPECT_LE(half_difference(img, 120, 140, 280, 260), 2);
        EXPECT_GT(px(img, HALF + 200, 200).r + px(img, HALF + 200, 200).g + px(img, HALF + 200, 200).b, 100);
    }
}

TEST_F(RenderTest, GeometryLeftOutOfTheWindowChangesNoPixel) {
    // Items partly and wholly outside, turned, scaled, skewed and clipped,
    // of every kind of geometry: the frame is the same pixel for pixel
    // whether what cannot touch the window is sent or not.
    auto tex = Texture::from_image(busy_picture(16, 16, false, 21));
    Font font;
    // Scenery: a long strip of triangles with soft edges, far past both sides.
    auto strip = [](CanvasItem& c) {
        for (int i = 0; i < 120; ++i) {
            const double x = -1500.0 + 37.5 * i, top = 40 * std::sin(i * 0.4);
            c.draw_colored_polygon({{x, 500 + top}, {x + 30, 480 + top}, {x + 34, 560}, {x + 2, 570}},
                                   Color(0.2f + 0.005f * i, 0.6f, 0.3f, 1), true);
        }
    };
    struct Piece {
        std::function<void(CanvasItem&)> draw;
        Vec2 at;
        double turn = 0;
        Vec2 scale{1, 1};
        double skew = 0;
    };
    const Piece pieces[] = {
        {strip, {0, 0}},
        {strip, {640, -200}, 0.35, {1.3, 0.8}},
        {strip, {200, 100}, -0.2, {0.6, 0.6}, 0.4},
        {[&](CanvasItem& c) { c.draw_texture_rect(tex, {-60, 100, 120, 90}); }, {0, 0}},
        {[&](CanvasItem& c) { c.draw_texture_rect(tex, {0, 0, 150, 150}, Color(1, 1, 1, 0.7f)); }, {1250, 650}, 0.8},
        {[&](CanvasItem& c) { c.draw_string(font, {-40, 60}, "Koin 1250 - Nyawa 3", 32, Color(1, 1, 0.6f, 1), 2); },
         {0, 0}},
        {[&](CanvasItem& c) { c.draw_string(font, {1500, 60}, "tidak terlihat", 32, Color(1, 1, 1, 1)); }, {0, 0}},
        {[](CanvasItem& c) {
             c.draw_circle({-50.5, 300}, 50, Color(1, 0.4f, 0.2f, 0.9f));
             c.draw_circle({640, 770.6}, 50, Color(0.4f, 0.4f, 1, 0.9f));
             c.draw_circle({-200, -200}, 40, Color(1, 1, 1, 1));
         },
         {0, 0}},
        {[](CanvasItem& c) {
             c.draw_line({-1.2, 380}, {-1.2, 440}, Color(1, 1, 1, 1), 2, true);
             c.draw_polyline({{1279.5, 100}, {1400, 200}, {1281, 300}}, Color(0, 1, 1, 1), 3, true);
             c.draw_arc({1300, 400}, 60, 0, TAU, 0, Color(1, 0, 1, 1), 4, true);
         },
         {0, 0}},
    };
    for (const Piece& p : pieces) {
        Painter* item = paint(p.draw);
        item->set_position(p.at);
        item->set_rotation(p.turn);
        item->set_scale(p.scale);
        item->set_skew(p.skew);
    }
    // Clipped: a window of the strip, and a clip that misses what it holds.
    Painter* framed = paint([](CanvasItem&) {});
    framed->set_clip_rect(Rect2{300, 150, 400, 120});
    paint(strip, framed)->set_position({0, -380});
    Painter* missed = paint([](CanvasItem& c) { c.draw_rect({0, 0, 200, 200}, Color(1, 0, 0, 1)); });
    missed->set_clip_rect(Rect2{900, 0, 100, 100});
    missed->set_position({600, 300});
    // A material drawn partly outside.
    Painter* shaded = paint([](CanvasItem& c) { c.draw_rect({-100, 600, 400, 200}, Color(0.5f, 0.5f, 0.5f, 1)); });
    shaded->set_material(ShaderMaterial::make("vec4 shade() { return vec4(pz_uv.x, 0.3, 0.8, 1.0) * pz_color; }"));

    backend->set_fill_stats(true);
    backend->set_culling(false);
    const Image whole = shot("cull_off");
    backend->set_culling(true);
    backend->reset_fill_stats();
    const Image culled = shot("cull_on");
    const double left_out = backend->fill_stats().per_frame().culled_triangles;
    backend->set_fill_stats(false);
    EXPECT_GT(left_out, 500) << "most of the strips lie outside";
    ASSERT_EQ(whole.width, culled.width);
    ASSERT_EQ(whole.height, culled.height);
    int differ = 0;
    for (int y = 0; y < whole.height; ++y)
        for (int x = 0; x < whole.width; ++x)
            if (whole.pixel(x, y) != culled.pixel(x, y) && ++differ <= 5) ADD_FAILURE() << "at " << x << "," << y;
    EXPECT_EQ(differ, 0);
    EXPECT_GT(ink_box(culled, not_black).size.x, 1200) << "the frame drew something";
}

}  // namespace
}  // namespace pz::test

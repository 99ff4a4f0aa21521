// Pixels drawn by the GL canvas renderer under Xvfb.
#include <set>

#include "engine/canvas/camera_2d.hpp"
#include "engine/canvas/canvas_layer.hpp"
#include "engine/canvas/parallax_layer.hpp"
#include "engine/canvas/sprite_2d.hpp"
#include "engine/canvas/viewport.hpp"
#include "render_fixture.hpp"

namespace pz::test {
namespace {

constexpr Color RED(1, 0, 0, 1), GREEN(0, 1, 0, 1), BLUE(0, 0, 1, 1), WHITE(1, 1, 1, 1);

// Wide margins absorb rounding, while a pixel only half covered by a colour (about 128) matches
// none of the three, so soft edges do not stretch a box found with them.
bool is_red(Rgba c) { return c.r > 200 && c.g < 50 && c.b < 50; }
bool is_green(Rgba c) { return c.g > 200 && c.r < 50 && c.b < 50; }
bool is_blue(Rgba c) { return c.b > 200 && c.r < 50 && c.g < 50; }

// Compares the four edges rather than position and size, so a box at the right corner with the
// wrong extent fails too. One pixel of slack is allowed on each edge.
void expect_box(Rect2 got, Rect2 want, const char* what) {
    EXPECT_NEAR(got.left(), want.left(), 1.0) << what;
    EXPECT_NEAR(got.top(), want.top(), 1.0) << what;
    EXPECT_NEAR(got.right(), want.right(), 1.0) << what;
    EXPECT_NEAR(got.bottom(), want.bottom(), 1.0) << what;
}

TEST_F(RenderTest, CameraZoomMovesTheWorldButNotACanvasLayer) {
    auto* cam = add<Camera2D>();
    cam->set_position({500, 300});
    cam->set_zoom(2.0);
    cam->make_current();
    // The rectangle starts 20 units right of the camera and 10 below it; doubled, that puts its
    // corner at (680, 380) on a 1280 x 720 view.
    paint([](CanvasItem& c) { c.draw_rect({520, 310, 40, 20}, RED); });
    auto* hud = add<CanvasLayer>("Hud", 1);
    paint([](CanvasItem& c) { c.draw_rect({100, 100, 50, 50}, GREEN); }, hud);
    Image a = shot("camera_zoom2");
    // screen = centre of the view + (world − camera) × zoom
    expect_box(ink_box(a, is_red), {640 + 20 * 2, 360 + 10 * 2, 80, 40}, "world rect at zoom 2");
    expect_box(ink_box(a, is_green), {100, 100, 50, 50}, "layer rect");

    // Moving the camera by (60, 30) must shift the world rectangle by twice that the other way,
    // from (680, 380) to (560, 320), while the layer's rectangle stays put.
    cam->set_position({560, 330});
    Image b = shot("camera_zoom2_moved");
    expect_box(ink_box(b, is_red), {640 - 40 * 2, 360 - 20 * 2, 80, 40}, "world rect after the camera moved");
    expect_box(ink_box(b, is_green), {100, 100, 50, 50}, "layer rect after the camera moved");
}

TEST_F(RenderTest, NestedClipsLeaveNoInkOutsideTheirIntersection) {
    auto* outer = paint([](CanvasItem& c) { c.draw_rect({0, 0, 1280, 720}, BLUE); });
    outer->set_clip_rect(Rect2{200, 200, 200, 200});
    // Far larger than the view on every side, so the clips alone decide where red ends.
    auto* inner = paint([](CanvasItem& c) { c.draw_rect({-500, -500, 3000, 3000}, RED); }, outer);
    // This clip spans 300 to 600 and the outer one 200 to 400, so red may appear only from 300 to
    // 400 on both axes.
    inner->set_clip_rect(Rect2{300, 300, 300, 300});
    Image img = shot("clip_nested");
    // Counts blue and red alike, so a leak from either item widens the box; the next check then
    // looks at red alone.
    expect_box(ink_box(img, not_black), {200, 200, 200, 200}, "all ink inside the outer clip");
    expect_box(ink_box(img, is_red), {300, 300, 100, 100}, "inner ink inside both clips");
}

TEST_F(RenderTest, DrawOrderFollowsZThenTreeOrder) {
    struct Case { int z_first, z_second; bool second_on_top; };
    // Equal z, negative or not, lets the later item win; a higher z on the first item beats tree
    // order.
    for (Case k : {Case{0, 0, true}, Case{1, 0, false}, Case{-3, -3, true}, Case{0, -1, false}}) {
        tree->root()->free_children();
        auto* a = paint([](CanvasItem& c) { c.draw_rect({100, 100, 200, 200}, RED); });
        auto* b = paint([](CanvasItem& c) { c.draw_rect({150, 150, 200, 200}, GREEN); });
        a->set_z_index(k.z_first);
        b->set_z_index(k.z_second);
        Image img = shot("z_order");
        // Red covers 100 to 300 and green 150 to 350, so (200, 200) lies in both and shows
        // whichever was drawn last.
        Rgba overlap = px(img, 200, 200);
        EXPECT_EQ(is_green(overlap), k.second_on_top) << k.z_first << " vs " << k.z_second;
        EXPECT_EQ(is_red(overlap), !k.second_on_top) << k.z_first << " vs " << k.z_second;
    }
    // A child draws over its parent at equal z, and an absolute z escapes the parent's.
    tree->root()->free_children();
    auto* parent = paint([](CanvasItem& c) { c.draw_rect({100, 100, 200, 200}, RED); });
    parent->set_z_index(5);
    paint([](CanvasItem& c) { c.draw_rect({150, 150, 50, 50}, GREEN); }, parent);
    // Added after the parent, so tree order alone would put blue on top where they overlap, from
    // 250 to 300. Only the parent's higher z keeps (260, 260) red.
    auto* sibling = paint([](CanvasItem& c) { c.draw_rect({250, 250, 200, 200}, BLUE); });
    sibling->set_z_index(4);
    Image img = shot("z_order_nested");
    EXPECT_TRUE(is_green(px(img, 160, 160)));
    EXPECT_TRUE(is_red(px(img, 260, 260)));  // parent z 5 over sibling z 4
}

TEST_F(RenderTest, AntialiasedArcEdgeHasIntermediateAlphaLevels) {
    paint([](CanvasItem& c) { c.draw_arc({640, 360}, 200, 0.2, 2.6, 0, WHITE, 8.0, true); });
    Image img = shot("arc_antialiased");
    // White on black makes the red channel a measure of coverage. Distinct values strictly between
    // 0 and 255 come from the soft rim; a hard edge would give none.
    std::set<int> levels;
    for (int y = 100; y < 620; ++y)
        for (int x = 380; x < 900; ++x) {
            int v = px(img, x, y).r;
            if (v > 0 && v < 255) levels.insert(v);
        }
    EXPECT_GE(levels.size(), 3u);
    EXPECT_EQ(px(img, 640 + 200, 360 + 0).r, 0);  // outside the sweep (angle 0 < 0.2)
    // Angle 1.4 is the middle of the sweep from 0.2 to 2.6, and the point at radius 200 is the
    // middle of the 8-pixel stroke, so it must be nearly full white.
    EXPECT_GT(px(img, int(640 + 200 * std::cos(1.4)), int(360 + 200 * std::sin(1.4))).r, 200);
}

TEST_F(RenderTest, FallbackSymbolsDrawTheirOwnGlyphs) {
    Font font = Font::default_font();
    const char* symbols[] = {"★", "☆", "•", "‹", "›", "…", "✓", "▶"};
    const char* missing = "\xF4\x8F\xBF\xBD";  // U+10FFFD: no face has it
    paint([&](CanvasItem& c) {
        for (int i = 0; i < 8; ++i) c.draw_string(font, {40.0 + i * 120, 200}, symbols[i], 48, WHITE);
        c.draw_string(font, {40, 400}, missing, 48, WHITE);
    });
    Image img = shot("fallback_symbols");
    // Reduces a glyph to its ink size followed by its pixels in four grey steps (0 to 3), so equal
    // vectors mean the same shape wherever it was drawn. The 110-pixel window is narrower than the
    // 120-pixel spacing, which keeps a neighbour's cell out.
    auto crop = [&](int x0, int y0) {
        Rect2 box = ink_box(img, not_black, x0, y0, x0 + 110, y0 + 110);
        std::vector<int> v{int(box.size.x), int(box.size.y)};
        for (int y = int(box.top()); y < int(box.bottom()); ++y)
            for (int x = int(box.left()); x < int(box.right()); ++x) v.push_back(px(img, x, y).r / 64);
        return v;
    };
    // The reference shape: what the font draws for a character no face has. The window sits 10
    // left of and 70 above the pen, as it does for the symbols, so the crops compare like with
    // like.
    auto box = crop(30, 330);
    for (int i = 0; i < 8; ++i) {
        auto g = crop(30 + i * 120, 130);
        // The two size entries are there even for an empty crop; anything beyond them is a pixel
        // of ink.
        EXPECT_GT(g.size(), 2u) << symbols[i] << " left no ink";
        EXPECT_NE(g, box) << symbols[i] << " drew the missing-glyph box";
    }
}

TEST_F(RenderTest, MeasuredInkMatchesDrawnGlyphs) {
    Font font = Font::default_font();
    const char* texts[] = {"Hello", "Koin ★ 120", "Level 3 • Selesai", "‹ Kembali", "Lanjut ›",
                           "Memuat…", "Siap ✓", "▶ Main", "Pipolo Zan", "gypsum jq"};
    std::vector<std::tuple<std::string, double, double>> cases;
    for (int i = 0; i < 50; ++i) {
        double size = 12 + (i * 7) % 33;  // 12 .. 44
        // Outlines repeat every 3 cases and texts every 10, so the first 30 cases already pair
        // each text with each outline.
        double outline = (i % 3 == 0) ? 0 : (i % 3 == 1 ? 2 : 3.5);
        cases.emplace_back(texts[i % 10], size, outline);
    }
    // Measured first, with no window involved, as layout does headless.
    std::vector<Rect2> measured;
    for (auto& [t, s, o] : cases) measured.push_back(font.ink_bounds(t, s, o));
    // Five cases share one picture, which takes ten screenshots instead of fifty. The items of the
    // previous batch are freed first so their ink cannot be measured again.
    for (size_t i = 0; i < cases.size(); i += 5) {
        tree->root()->free_children();
        paint([&, i](CanvasItem& c) {
            for (size_t k = 0; k < 5; ++k) {
                auto& [t, s, o] = cases[i + k];
                c.draw_string(font, {40, 100.0 + 130 * k}, t, s, WHITE, o, RED);
            }
        });
        Image img = shot("metric_parity");
        for (size_t k = 0; k < 5; ++k) {
            auto& [t, s, o] = cases[i + k];
            int row = int(100 + 130 * k);
            // Baselines are 130 apart and each band reaches 65 either way, so the bands meet
            // without overlapping: 35 to 165, then 165 to 295. Ink taller than its band would be
            // cut off and counted for the next line.
            Rect2 drawn = ink_box(img, not_black, 0, row - 65, 1280, row + 65);
            Rect2 want = measured[i + k];
            // The measured box is relative to the pen, so it is moved to where the line was drawn
            // before the edges are compared.
            want.position += Vec2{40, double(row)};
            SCOPED_TRACE(t + " size " + std::to_string(s) + " outline " + std::to_string(o));
            EXPECT_NEAR(drawn.left(), want.left(), 0.5);
            EXPECT_NEAR(drawn.top(), want.top(), 0.5);
            EXPECT_NEAR(drawn.right(), want.right(), 0.5);
            EXPECT_NEAR(drawn.bottom(), want.bottom(), 0.5);
        }
    }
}

TEST_F(RenderTest, ShapesTexturesAndMaterialsDraw) {
    Image checker = Image::blank(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) checker.set_pixel(x, y, ((x + y) & 1) ? 0xFF0000FFu : 0x00FF00FFu);
    // Nearest filtering keeps each enlarged texel one flat colour. Eight texels at scale 10 make
    // 80 pixels centred on the sprite, so the one at (100, 100) spans 60 to 140 and the probe at
    // (65, 65) hits the middle of texel (0, 0).
    auto tex = Texture::from_image(checker, TextureFilter::Nearest);
    auto* sprite = add<Sprite2D>("Sprite", tex);
    sprite->set_position({100, 100});
    sprite->set_scale(10.0);
    // A material that turns every texel blue, keeping its alpha.
    auto mat = ShaderMaterial::make("uniform vec4 tint;\nvec4 shade() { vec4 t = texture2D(pz_texture, pz_uv); return vec4(tint.rgb, t.a); }");
    mat->set_uniform("tint", Color(0, 0, 1, 1));
    auto* tinted = add<Sprite2D>("Tinted", tex);
    tinted->set_position({300, 100});
    tinted->set_scale(10.0);
    tinted->set_material(mat);
    paint([](CanvasItem& c) {
        c.draw_circle({600, 100}, 40, WHITE);
        c.draw_polygon({{700, 50}, {800, 50}, {750, 100}, {800, 150}, {700, 150}}, {GREEN});  // concave
        c.draw_polyline({{850, 50}, {950, 150}, {1050, 50}}, WHITE, 6, true, LineJoint::Round);
        c.draw_multiline_string(Font(), {100, 300}, "Dua baris\nteks", 32, WHITE);
    });
    auto* add_item = paint([](CanvasItem& c) { c.draw_rect({600, 400, 100, 100}, Color(0.5f, 0, 0, 1)); });
    // The two squares overlap from x = 650 to 700. Plain blending of this opaque colour would
    // leave 128 there; adding gives about 255. At x = 720 only this item lies over black, so it
    // stays at 128.
    paint([](CanvasItem& c) { c.draw_rect({650, 400, 100, 100}, Color(0.5f, 0, 0, 1)); })->set_blend_mode(BlendMode::Add);
    (void)add_item;
    Image img = shot("shapes_textures_materials");
    EXPECT_TRUE(is_green(px(img, 100 - 40 + 5, 100 - 40 + 5)));  // checker texel (0, 0)
    EXPECT_TRUE(is_red(px(img, 100 - 40 + 15, 100 - 40 + 5)));   // texel (1, 0)
    EXPECT_TRUE(is_blue(px(img, 300 - 40 + 5, 100 - 40 + 5)));
    EXPECT_TRUE(is_blue(px(img, 300 - 40 + 15, 100 - 40 + 5)));
    EXPECT_GT(px(img, 600, 100).r, 250);
    EXPECT_TRUE(is_green(px(img, 720, 100)));
    // At y = 100 the outline runs only from x = 700 to its inward corner at 750, so a fill of the
    // convex hull would wrongly ink x = 790.
    EXPECT_EQ(px(img, 790, 100).g, 0);  // the notch of the concave polygon stays empty
    EXPECT_NEAR(px(img, 675, 450).r, 255, 2);  // 0.5 + 0.5 added
    EXPECT_NEAR(px(img, 720, 450).r, 128, 2);
    EXPECT_GT(ink_box(img, not_black, 90, 250, 500, 360).size.y, 50);  // two lines of text
}

TEST_F(RenderTest, ParallaxRepeatsAcrossTheView) {
    auto* cam = add<Camera2D>();
    cam->set_position({5000, 360});
    cam->make_current();
    auto* layer = add<ParallaxLayer>("Far", Vec2{0.3, 1.0}, 400.0);
    paint([](CanvasItem& c) { c.draw_rect({0, 300, 100, 100}, RED); }, layer);
    Image img = shot("parallax_repeat");
    // Camera x 5000 moves the layer by 5000 × 0.3 = 1500, so tiles sit at
    // screen x = 640 + (k·400 − 1500), one every 400 px.
    int seen = 0;
    // Counts left edges, where red follows a pixel that is not red. Tiles start at -60, 340, 740
    // and 1140: the first shows only its tail and has no edge in view, which leaves the three
    // expected below.
    for (int x = 1; x < 1280; ++x)
        if (is_red(px(img, x, 350)) && !is_red(px(img, x - 1, 350))) {
            ++seen;
            // For x = 340 the sum is 1200, exactly three tiles, so the remainder is 0; an edge one
            // pixel off would leave 1 or 399.
            EXPECT_EQ(((x - 640 + 1500) % 400 + 400) % 400, 0) << x;
        }
    EXPECT_GE(seen, 3);
}

}  // namespace
}  // namespace pz::test

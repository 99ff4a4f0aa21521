// The canvas without a window: viewport, camera, items, draw lists, order,
// clipping, batching and geometry, as the headless backend sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/canvas/camera_2d.hpp"
#include "engine/canvas/canvas_layer.hpp"
#include "engine/canvas/canvas_renderer.hpp"
#include "engine/canvas/fill_stats.hpp"
#include "engine/canvas/parallax_layer.hpp"
#include "engine/canvas/sprite_2d.hpp"
#include "engine/canvas/triangulate.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/scene_tree.hpp"

namespace pz {
namespace {

class Painter : public CanvasItem {
public:
    explicit Painter(std::function<void(CanvasItem&)> fn = {}) : CanvasItem("Painter"), fn_(std::move(fn)) {}
    void _draw() override { ++draws; if (fn_) fn_(*this); }
    int draws = 0;

private:
    std::function<void(CanvasItem&)> fn_;
};

TEST(ViewportTest, ScalesTheDesignSpaceAndExpandsTheRoomierAxis) {
    struct Case { int w, h; double vw, vh, scale; };
    const Case cases[] = {
        {1280, 720, 1280, 720, 1.0}, {2400, 1080, 1600, 720, 1.5}, {1920, 1080, 1280, 720, 1.5},
        {1024, 768, 1280, 960, 0.8}, {640, 720, 1280, 1440, 0.5}, {2560, 1440, 1280, 720, 2.0},
    };
    for (const Case& c : cases) {
        Viewport vp(c.w, c.h);
        EXPECT_NEAR(vp.visible_size().x, c.vw, 1e-6) << c.w << "x" << c.h;
        EXPECT_NEAR(vp.visible_size().y, c.vh, 1e-6) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(vp.scale(), c.scale);
        EXPECT_EQ(vp.window_size(), Vec2(c.w, c.h));
        EXPECT_EQ(vp.to_units({double(c.w), double(c.h)}), vp.visible_size());
    }
    Viewport vp(1280, 720);
    int changed = 0;
    vp.size_changed.connect([&] { ++changed; });
    vp.set_window_size(1920, 1080);  // same units, only sharper
    EXPECT_EQ(changed, 0);
    vp.set_window_size(2400, 1080);
    EXPECT_EQ(changed, 1);
    vp.set_window_size(0, -5);  // a minimised window never divides by zero
    EXPECT_GT(vp.scale(), 0);
}

TEST(ViewportTest, SafeAreaIsTheWholeViewUnlessInsetsApply) {
    Viewport vp(2400, 1080);
    EXPECT_EQ(vp.safe_rect(), Rect2(0, 0, 1600, 720));
    vp.set_device_insets(40, 0, 40, 0);
    EXPECT_EQ(vp.safe_rect(), Rect2(40, 0, 1520, 720));
    vp.set_safe_override(10, 20, 30, 40);  // the override wins over the device
    EXPECT_EQ(vp.safe_rect(), Rect2(10, 20, 1560, 660));
    vp.set_safe_override(0, 0, 0, 0);
    EXPECT_EQ(vp.safe_rect(), Rect2(40, 0, 1520, 720));
    vp.set_device_insets(0, 0, 0, 0);
    vp.set_safe_override(2000, 0, 0, 0);
    EXPECT_EQ(vp.safe_rect().size.x, 0);  // never negative
}

class SceneTest : public ::testing::Test {
protected:
    SceneTest() { vp.attach(tree); }
    template <class T = Painter, class... A>
    T* add(A&&... a) { return tree.root()->add<T>(std::forward<A>(a)...); }
    std::vector<const CanvasItem*> order() { return renderer.draw_order(tree, vp); }
    FakeClock clock;
    SceneTree tree{clock};
    Viewport vp{1280, 720};
    CanvasRenderer renderer;
};

TEST_F(SceneTest, CameraCentresZoomsAndKeepsToItsLimits) {
    auto* cam = add<Camera2D>();
    EXPECT_EQ(vp.world_transform(), Transform2D{});  // no camera: the world is the screen
    cam->set_position({500, 300});
    cam->set_zoom(2.0);
    cam->make_current();
    EXPECT_TRUE(cam->is_current());
    Transform2D t = vp.world_transform();
    EXPECT_EQ(t.xform({500, 300}), Vec2(640, 360));
    EXPECT_EQ(t.xform({520, 310}), Vec2(680, 380));
    cam->set_offset({0, 10});
    EXPECT_EQ(cam->screen_center(), Vec2(500, 310));
    cam->set_offset({});

    struct Case { Vec2 pos; double zoom; Vec2 centre; };
    cam->set_limits(0, 0, 2000, 720);
    const Case cases[] = {
        {{100, 100}, 2.0, {320, 180}},    // held off the left and top edges
        {{1990, 700}, 2.0, {1680, 540}},  // and off the right and bottom
        {{1000, 360}, 1.0, {1000, 360}},
        {{1000, 360}, 0.5, {1280, 720}},  // wider than the limits: left and top win
    };
    for (const Case& c : cases) {
        cam->set_position(c.pos);
        cam->set_zoom(c.zoom);
        EXPECT_EQ(cam->screen_center(), c.centre) << c.pos.x << "," << c.pos.y << " zoom " << c.zoom;
    }
    auto* other = add<Camera2D>();
    other->make_current();
    EXPECT_FALSE(cam->is_current());
    other->free_now();
    EXPECT_EQ(vp.camera(), nullptr);  // a freed camera leaves no dangling view
}

TEST_F(SceneTest, ItemsRedrawOnlyWhenAsked) {
    auto* p = add<Painter>([](CanvasItem& c) { c.draw_rect({1, 2, 3, 4}, Color(1, 0, 0)); });
    tree.step(0.016);  // no backend: nothing recorded yet
    update_draw_lists(tree.root());
    EXPECT_EQ(p->draws, 1);
    ASSERT_EQ(p->draw_list().size(), 1u);
    const auto* r = p->draw_list().get<draw::Rect>(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->rect, Rect2(1, 2, 3, 4));
    EXPECT_TRUE(r->filled);
    update_draw_lists(tree.root());
    EXPECT_EQ(p->draws, 1);  // retained
    p->queue_redraw();
    p->hide();
    update_draw_lists(tree.root());
    EXPECT_EQ(p->draws, 1);  // hidden items wait
    p->show();
    int extra = 0;
    p->draw.connect([&] { ++extra; p->draw_circle({0, 0}, 5, Color()); });
    p->queue_redraw();
    update_draw_lists(tree.root());
    EXPECT_EQ(p->draws, 2);
    EXPECT_EQ(extra, 1);
    EXPECT_EQ(p->draw_list().count<draw::Rect>(), 1);
    EXPECT_EQ(p->draw_list().count<draw::Circle>(), 1);
    // Values no renderer could use are not recorded.
    p->draw_rect({NAN, 0, 1, 1}, Color());
    p->draw_circle({0, 0}, -1, Color());
    p->draw_polygon({{0, 0}, {1, 1}}, {Color()});
    EXPECT_EQ(p->draw_list().size(), 2u);
}

TEST_F(SceneTest, DrawOrderIsLayerThenZThenTreeOrder) {
    auto* a = add();
    auto* b = add();
    auto* a_child = a->add<Painter>();
    auto* back = add<CanvasLayer>("Back", -1);
    auto* bg = back->add<Painter>();
    auto* front = add<CanvasLayer>("Front", 2);
    auto* hud = front->add<Painter>();
    auto* same = add<CanvasLayer>("Zero", 0);
    auto* zero = same->add<Painter>();
    for (auto* p : {a, b, a_child, bg, hud, zero})
        p->draw.connect([p] { p->draw_rect({0, 0, 10, 10}, Color()); });
    using V = std::vector<const CanvasItem*>;
    EXPECT_EQ(order(), (V{bg, a, a_child, b, zero, hud}));
    a->set_z_index(1);  // the child follows its relative z
    EXPECT_EQ(order(), (V{bg, b, a, a_child, zero, hud}));
    a_child->set_z_as_relative(false);
    EXPECT_EQ(order(), (V{bg, a_child, b, a, zero, hud}));
    b->set_z_index(-2);
    b->hide();
    EXPECT_EQ(order(), (V{bg, a_child, a, zero, hud}));
    a->set_z_index(99999);
    EXPECT_EQ(a->z_index(), CanvasItem::Z_MAX);
}

TEST_F(SceneTest, ModulateIsInheritedAndSelfModulateIsNot) {
    auto* parent = add([](CanvasItem& c) { c.draw_rect({0, 0, 1, 1}, Color(1, 1, 1, 1)); });
    auto* child = parent->add<Painter>([](CanvasItem& c) { c.draw_rect({0, 0, 1, 1}, Color(1, 0.5f, 1, 1)); });
    parent->set_modulate(Color(0.5f, 1, 1, 1));
    parent->set_self_modulate(Color(1, 1, 0, 1));
    child->set_self_modulate(Color(1, 1, 1, 0.5f));
    CanvasFrame f;
    renderer.build(tree, vp, f);
    ASSERT_EQ(f.vertices.size(), 8u);
    const CanvasVertex& pv = f.vertices[0];
    EXPECT_EQ((std::array<int, 4>{pv.r, pv.g, pv.b, pv.a}), (std::array<int, 4>{128, 255, 0, 255}));
    const CanvasVertex& cv = f.vertices[4];
    EXPECT_EQ((std::array<int, 4>{cv.r, cv.g, cv.b, cv.a}), (std::array<int, 4>{128, 128, 255, 128}));
    EXPECT_EQ(child->inherited_modulate(), Color(0.5f, 1, 1, 1));
}

TEST_F(SceneTest, ClipsNestByIntersectionAndHideWhatFallsOutside) {
    // Each draws inside its clip (what lies wholly outside is left out).
    auto* outer = add([](CanvasItem& c) { c.draw_rect({100, 100, 50, 50}, Color()); });
    outer->set_clip_rect(Rect2{100, 100, 200, 200});
    auto* inner = outer->add<Painter>([](CanvasItem& c) { c.draw_rect({100, 100, 50, 50}, Color()); });
    inner->set_position({50, 50});
    inner->set_clip_rect(Rect2{100, 100, 300, 300});  // local: (150, 150) on screen
    auto* gone = outer->add<Painter>([](CanvasItem& c) { c.draw_rect({0, 0, 50, 50}, Color()); });
    gone->set_clip_rect(Rect2{500, 500, 10, 10});
    vp.set_window_size(2560, 1440);  // clips are in window pixels
    CanvasFrame f;
    renderer.build(tree, vp, f);
    ASSERT_EQ(f.batches.size(), 2u);
    EXPECT_EQ(f.batches[0].clip, (PixelRect{200, 200, 400, 400}));
    EXPECT_EQ(f.batches[1].clip, (PixelRect{300, 300, 300, 300}));
    EXPECT_EQ(f.items_drawn, 2);
}

TEST_F(SceneTest, ManyItemsWithAFewTexturesMakeFewBatches) {
    std::vector<TexturePtr> tex;
    for (int i = 0; i < 9; ++i) tex.push_back(Texture::from_image(Image::blank(4, 4, 0xFFFFFFFFu)));
    Font font;
    for (int i = 0; i < 400; ++i) {
        auto* p = add([&, i](CanvasItem& c) {
            switch (i % 4) {
                case 0: c.draw_rect({double(i), 10, 20, 20}, Color()); break;
                case 1: c.draw_texture(tex[i % 4], {double(i), 40}); break;
                case 2: c.draw_string(font, {double(i), 80}, "Koin 12", 16, Color()); break;
                default: c.draw_circle({double(i), 120}, 8, Color()); break;
            }
        });
        p->set_z_index(i % 5);
    }
    CanvasFrame f;
    renderer.build(tree, vp, f);
    EXPECT_EQ(f.items_drawn, 400);
    EXPECT_EQ(f.batches.size(), 1u);
    // Nine textures in a row overflow one batch's slots.
    tree.root()->free_children();
    for (int i = 0; i < 9; ++i) add([&, i](CanvasItem& c) { c.draw_texture(tex[i], {0, 0}); });
    renderer.build(tree, vp, f);
    EXPECT_EQ(f.batches.size(), 2u);
    int slots = 0;
    for (auto& b : f.batches) slots += b.texture_count;
    EXPECT_EQ(slots, 9);
    // One item with all nine is split inside itself.
    tree.root()->free_children();
    add([&](CanvasItem& c) { for (auto& t : tex) c.draw_texture(t, {0, 0}); });
    renderer.build(tree, vp, f);
    EXPECT_EQ(f.batches.size(), 2u);
    EXPECT_EQ(f.indices.size(), 9u * 6);
}

// One triangle as the driver gets it: its corners, the picture they read
// (by identity: slots differ once other items are left out) and its clip.
struct SentTriangle {
    CanvasVertex v[3];
    const Texture* texture = nullptr;
    std::optional<PixelRect> clip;
    const void* item = nullptr;
    bool same(const SentTriangle& o) const {
        return std::memcmp(v, o.v, sizeof v) == 0 && texture == o.texture && clip == o.clip && item == o.item;
    }
};

std::vector<SentTriangle> sent_triangles(const CanvasFrame& f) {
    std::vector<SentTriangle> out;
    size_t span = 0;
    for (const CanvasBatch& b : f.batches)
        for (uint32_t i = b.first_index; i + 3 <= b.first_index + b.index_count; i += 3) {
            SentTriangle t;
            for (int k = 0; k < 3; ++k) {
                t.v[k] = f.vertices[f.indices[i + k]];
                if (t.v[k].slot >= 1 && t.v[k].slot <= CanvasBatch::MAX_TEXTURE_SLOTS) {
                    t.texture = b.textures[t.v[k].slot - 1];
                    t.v[k].slot = 1;
                }
            }
            t.clip = b.clip;
            while (span < f.spans.size() && f.spans[span].first_index + f.spans[span].index_count <= i) ++span;
            if (span < f.spans.size()) t.item = f.spans[span].item;
            out.push_back(t);
        }
    return out;
}

// Whether a triangle lies wholly outside the window (within its clip).
bool misses_window(const SentTriangle& t, int w, int h) {
    double x0 = 0, y0 = 0, x1 = w, y1 = h;
    if (t.clip) {
        x0 = std::max(x0, double(t.clip->x));
        y0 = std::max(y0, double(t.clip->y));
        x1 = std::min(x1, double(t.clip->x + t.clip->w));
        y1 = std::min(y1, double(t.clip->y + t.clip->h));
    }
    float lx = INFINITY, ly = INFINITY, hx = -INFINITY, hy = -INFINITY;
    for (const CanvasVertex& v : t.v) {
        lx = std::min(lx, v.x);
        ly = std::min(ly, v.y);
        hx = std::max(hx, v.x);
        hy = std::max(hy, v.y);
    }
    return hx <= x0 || lx >= x1 || hy <= y0 || ly >= y1;
}

TEST_F(SceneTest, GeometryThatCannotReachTheWindowIsLeftOutAndNothingElse) {
    Font font;
    // A row of 96 quads 40 wide every 50 from x = -1600: as scenery draws,
    // many triangles in one item reaching far past both edges.
    auto row = [](CanvasItem& c) {
        for (int i = 0; i < 96; ++i) c.draw_rect({-1600.0 + 50 * i, 600, 40, 40}, Color(0.3f, 0.6f, 0.2f, 1));
    };
    struct Case {
        const char* name;
        std::function<void(CanvasItem&)> draw;
        std::function<void(Painter&)> place;
        int culled;  // triangles left out; -1: all of them, as many as it has
    };
    const Case cases[] = {
        {"inside", [](CanvasItem& c) { c.draw_rect({100, 100, 50, 50}, Color()); }, {}, 0},
        {"left of it", [](CanvasItem& c) { c.draw_rect({-500, 100, 400, 50}, Color()); }, {}, -1},
        {"disc below", [](CanvasItem& c) { c.draw_circle({640, 800}, 50, Color()); }, {}, -1},
        // Its quad's pixel of room for the soft rim reaches into the first column.
        {"disc's rim over the edge", [](CanvasItem& c) { c.draw_circle({-50.5, 300}, 50, Color()); }, {}, 0},
        {"fringe over the edge",
         [](CanvasItem& c) { c.draw_colored_polygon({{-80, 320}, {-0.25, 320}, {-0.25, 360}, {-80, 360}}, Color(), true); },
         {}, 0},
        {"stroke over the edge", [](CanvasItem& c) { c.draw_line({-1.2, 380}, {-1.2, 420}, Color(), 2, true); }, {}, 0},
        {"flipped out", [](CanvasItem& c) { c.draw_rect({20, 0, 100, 50}, Color()); },
         [](Painter& p) { p.set_position({10, 10}); p.set_scale(Vec2{-1, 1}); }, -1},
        {"turned in", [](CanvasItem& c) { c.draw_rect({0, 0, 100, 50}, Color()); },
         [](Painter& p) { p.set_position({1300, 300}); p.set_rotation(PI); }, 0},
        {"skewed", [](CanvasItem& c) { c.draw_rect({0, 0, 100, 100}, Color()); },
         [](Painter& p) { p.set_position({-60, 450}); p.set_skew(0.6); }, 0},
        {"text past the right", [&font](CanvasItem& c) { c.draw_string(font, {1400, 100}, "Koin 12", 24, Color()); }, {}, -1},
        {"row", row, {}, 128},
        // Half as large: x from -800 to 1600, runs of 16 triangles 200 wide.
        {"row at half size", row, [](Painter& p) { p.set_scale(0.5); p.set_position({0, 300}); }, 80},
    };
    std::vector<Painter*> items;
    for (const Case& c : cases) {
        Painter* p = add(c.draw);
        p->set_name(c.name);
        if (c.place) c.place(*p);
        items.push_back(p);
    }
    // Clipped away: its clip (window pixels, at no transform) misses what it
    // draws; its child draws inside the clip.
    Painter* clipped = add([](CanvasItem& c) { c.draw_rect({0, 0, 50, 50}, Color()); });
    clipped->set_clip_rect(Rect2{600, 600, 100, 100});
    Painter* in_clip = clipped->add<Painter>([](CanvasItem& c) { c.draw_rect({620, 620, 20, 20}, Color()); });

    CanvasFrame all, culled;
    renderer.set_culling(false);
    renderer.build(tree, vp, all);
    EXPECT_EQ(all.items_culled, 0);
    EXPECT_EQ(all.triangles_culled, 0u);
    renderer.set_culling(true);
    renderer.build(tree, vp, culled);

    const std::vector<SentTriangle> every = sent_triangles(all), sent = sent_triangles(culled);
    // What is sent is every triangle in order, less some that miss the window.
    std::map<const void*, int> left_out;
    size_t j = 0;
    for (const SentTriangle& t : every) {
        if (j < sent.size() && sent[j].same(t)) {
            ++j;
            continue;
        }
        ++left_out[t.item];
        EXPECT_TRUE(misses_window(t, 1280, 720)) << static_cast<const CanvasItem*>(t.item)->name();
    }
    EXPECT_EQ(j, sent.size()) << "a triangle sent that the whole frame does not hold";
    uint32_t total = 0;
    int whole = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const int mine = int(std::count_if(every.begin(), every.end(), [&](auto& t) { return t.item == items[i]; }));
        ASSERT_GT(mine, 0);
        const int want = cases[i].culled < 0 ? mine : cases[i].culled;
        EXPECT_EQ(left_out[items[i]], want);
        total += uint32_t(want);
        whole += want == mine ? 1 : 0;
    }
    EXPECT_EQ(left_out[clipped], 2);
    EXPECT_EQ(left_out[in_clip], 0);
    EXPECT_EQ(culled.items_culled, whole + 1);
    EXPECT_EQ(culled.triangles_culled, total + 2);
    EXPECT_EQ(culled.items_drawn + culled.items_culled, all.items_drawn);

    // The geometry is made once; what is left out follows the item's place
    // in each frame.
    items[1]->set_position({600, 0});
    items[10]->set_position({1600, 0});  // the row now spans 0 to 4800
    renderer.build(tree, vp, culled);
    const std::vector<SentTriangle> moved = sent_triangles(culled);
    auto count_of = [&](const void* item) {
        return std::count_if(moved.begin(), moved.end(), [&](auto& t) { return t.item == item; });
    };
    EXPECT_EQ(count_of(items[1]), 2);
    EXPECT_EQ(count_of(items[10]), 64);  // its runs from 0 to 1600
}

TEST(FillMeter, TriangleAreaIsClippedToTheRectangle) {
    struct Case {
        const char* what;
        float x[3], y[3];
        PixelRect r;
        double area;
    };
    const Case cases[] = {
        {"inside", {10, 110, 10}, {10, 10, 60}, {0, 0, 200, 200}, 2500},
        {"half past the right edge", {0, 100, 0}, {0, 0, 100}, {0, 0, 50, 200}, 5000 - 1250},
        {"cut on all four sides", {-100, 300, -100}, {-100, -100, 300}, {0, 0, 100, 100}, 10000},
        {"a corner of it only", {0, 100, 0}, {0, 0, 100}, {90, 0, 100, 100}, 50},
        {"outside", {300, 400, 300}, {0, 0, 100}, {0, 0, 200, 200}, 0},
        {"an empty rectangle", {0, 100, 0}, {0, 0, 100}, {10, 10, 0, 50}, 0},
        {"upside down winding", {10, 10, 110}, {10, 60, 10}, {0, 0, 200, 200}, 2500},
    };
    for (const Case& c : cases) EXPECT_NEAR(triangle_area_in(c.x, c.y, c.r), c.area, 1e-6) << c.what;
    EXPECT_EQ(overlap({0, 0, 100, 100}, {50, 60, 100, 100}), (PixelRect{50, 60, 50, 40}));
    EXPECT_EQ(overlap({0, 0, 10, 10}, {20, 20, 5, 5}).w, 0);
}

TEST(FillMeter, TrianglesShadeTheFourByFourBlocksTheirPixelsFallIn) {
    struct Case {
        const char* what;
        float x[3], y[3];
        PixelRect r;
        int pixels, blocks;
    };
    const PixelRect window{0, 0, 1280, 720};
    const Case cases[] = {
        // Half of a 16 x 16 square on the grid: the blocks on its diagonal are shaded by both halves.
        {"half a square, one side", {0, 16, 16}, {0, 0, 16}, window, 136, 10},
        {"half a square, the other", {0, 16, 0}, {0, 16, 16}, window, 120, 10},
        {"upside down winding", {0, 0, 16}, {0, 16, 16}, window, 120, 10},
        // A sliver fills 6.4 pixels' area and shades 32 pixels' run in 8 blocks.
        {"sliver", {0, 64, 0}, {0.4f, 0.6f, 0.6f}, window, 32, 8},
        {"between pixel centres", {0.1f, 0.4f, 0.1f}, {0.1f, 0.1f, 0.4f}, window, 0, 0},
        {"off the grid", {2, 6, 6}, {2, 2, 6}, window, 10, 3},
        {"clipped to a rectangle on the grid", {-100, 300, -100}, {-100, -100, 300}, {0, 0, 8, 8}, 64, 4},
        // Blocks lie on the window's grid, not the clip rectangle's.
        {"clipped off the grid", {-100, 300, -100}, {-100, -100, 300}, {2, 2, 4, 4}, 16, 4},
        {"outside", {-50, -10, -50}, {0, 0, 40}, window, 0, 0},
        // Flatter than a pixel a row: its rows' runs (pixels 5, 15-16, 25-27, 35-38) miss the blocks between.
        {"a sliver that skips blocks", {0, 40.2f, 44.2f}, {0, 4, 4}, window, 10, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int pixels = 0;
        triangle_spans_in(c.x, c.y, c.r, [&](int y, int x0, int x1) {
            EXPECT_GE(y, c.r.y);
            EXPECT_LT(y, c.r.y + c.r.h);
            EXPECT_GE(x0, c.r.x);
            EXPECT_LE(x1, c.r.x + c.r.w);
            EXPECT_LT(x0, x1);
            pixels += x1 - x0;
        });
        EXPECT_EQ(pixels, c.pixels);
        EXPECT_EQ(triangle_blocks_in(c.x, c.y, c.r), c.blocks);
    }
}

TEST_F(SceneTest, FillMeterCountsEachItemsPixelsAndWhatIsBlended) {
    const TexturePtr solid = Texture::from_image(Image::blank(4, 4, 0x336699FFu));
    const TexturePtr glass = Texture::from_image(Image::blank(4, 4, 0x33669980u));
    auto* sky = add([](CanvasItem& c) { c.draw_rect({0, 0, 1280, 720}, Color(0.2f, 0.4f, 0.8f, 1)); });
    sky->set_name("Sky");
    for (int i = 0; i < 3; ++i) {
        // Siblings of one name are "Coin", "Coin2", "Coin3": one row.
        auto* coin = add([i](CanvasItem& c) { c.draw_rect({100.0 * i, 100, 50, 40}, Color(1, 1, 0, 0.5f)); });
        coin->set_name("Coin");
    }
    auto* off = add([&](CanvasItem& c) { c.draw_texture_rect(solid, {1230, 0, 100, 10}); });
    off->set_name("Edge");  // half of it past the window's right edge
    auto* pane = add([&](CanvasItem& c) { c.draw_texture_rect(glass, {0, 0, 100, 100}); });
    pane->set_name("Pane");
    pane->set_clip_rect(Rect2{0, 0, 100, 30});
    auto* ghost = add([](CanvasItem& c) { c.draw_rect({0, 0, 200, 100}, Color(1, 1, 1, 0)); });
    ghost->set_name("Ghost");
    // Wholly outside: left out before GL, still one of its row.
    add([](CanvasItem& c) { c.draw_rect({-300, 0, 200, 100}, Color(1, 0, 0, 1)); })->set_name("Away");
    auto* hud = add<CanvasLayer>("Hud", 3);
    hud->add<Painter>([](CanvasItem& c) { c.draw_rect({0, 0, 640, 720}, Color(0, 0, 0, 1)); })->set_name("Bar");

    std::vector<FillSpan> spans;
    renderer.record_spans(&spans);
    CanvasFrame f;
    renderer.build(tree, vp, f);
    FillMeter meter;
    const FillStats st = meter.measure(f, spans).per_frame();
    struct Want {
        const char* label;
        int layer;
        double items, pixels, blended, invisible, pictured;
    };
    const Want want[] = {
        {"/root/Sky", 0, 1, 1280.0 * 720, 0, 0, 0},
        {"/root/Hud/Bar", 3, 1, 640.0 * 720, 0, 0, 0},
        {"/root/Ghost", 0, 1, 20000, 20000, 20000, 0},
        {"/root/Coin", 0, 3, 3 * 2000, 3 * 2000, 0, 0},
        {"/root/Pane", 0, 1, 3000, 3000, 0, 3000},
        {"/root/Edge", 0, 1, 500, 0, 0, 0},
        {"/root/Away", 0, 1, 0, 0, 0, 0},
    };
    ASSERT_EQ(st.rows.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const FillRow& r = st.rows[i];
        SCOPED_TRACE(want[i].label);
        EXPECT_EQ(r.label, want[i].label);  // biggest first
        EXPECT_EQ(r.layer, want[i].layer);
        EXPECT_DOUBLE_EQ(r.items, want[i].items);
        EXPECT_NEAR(r.pixels, want[i].pixels, 1e-3);
        EXPECT_NEAR(r.blended, want[i].blended, 1e-3);
        EXPECT_NEAR(r.invisible, want[i].invisible, 1e-3);
        EXPECT_NEAR(r.pictured, want[i].pictured, 1e-3);
    }
    const double all = 1280.0 * 720 + 640.0 * 720 + 20000 + 6000 + 3000 + 500;
    EXPECT_NEAR(st.pixels, all, 1e-2);
    EXPECT_NEAR(st.blended, 29000, 1e-3);
    EXPECT_NEAR(st.pictured, 3000, 1e-3);
    EXPECT_NEAR(st.screens(), all / (1280.0 * 720), 1e-9);
    ASSERT_EQ(st.layers.size(), 2u);
    EXPECT_NEAR(st.layers.at(3).pixels, 640.0 * 720, 1e-3);
    EXPECT_DOUBLE_EQ(st.culled_items, 1);
    EXPECT_DOUBLE_EQ(st.culled_triangles, 2);
    // The bar's two halves share the blocks on their diagonal: it shades more than it fills, the
    // whole screen at most one block a row more.
    const double bar = st.layers.at(3).shaded;
    EXPECT_GT(bar, 640.0 * 720);
    EXPECT_LT(bar, 640.0 * 720 + 16 * 720 / 4 * 2);
    EXPECT_GE(st.shaded, st.pixels);
    EXPECT_DOUBLE_EQ(st.idle_triangles, 0);
    {
        // Sent all the same, the item away fills nothing: the same figures
        // but for what is left out and what is sent idle.
        CanvasFrame every;
        renderer.set_culling(false);
        renderer.build(tree, vp, every);
        renderer.set_culling(true);
        const FillStats sent = meter.measure(every, spans).per_frame();
        EXPECT_DOUBLE_EQ(sent.culled_triangles, 0);
        EXPECT_DOUBLE_EQ(sent.idle_triangles, 2);
        EXPECT_NEAR(sent.pixels, st.pixels, 1e-6);
        ASSERT_EQ(sent.rows.size(), st.rows.size());
        for (size_t i = 0; i < st.rows.size(); ++i) {
            EXPECT_EQ(sent.rows[i].label, st.rows[i].label);
            EXPECT_DOUBLE_EQ(sent.rows[i].items, st.rows[i].items);
            EXPECT_NEAR(sent.rows[i].pixels, st.rows[i].pixels, 1e-6);
        }
        renderer.build(tree, vp, f);
    }

    // Timed runs share their CPU among the items by the pixels they drew in
    // them: one run of the sky alone, one from the second coin through the
    // edge (coins of 2000 pixels, the edge of 500).
    ASSERT_EQ(spans.size(), 9u);
    const std::vector<TimedRun> runs = {
        {spans[0].first_index, spans[0].first_index + spans[0].index_count, 0.004},
        {spans[2].first_index, spans[4].first_index + spans[4].index_count, 0.003},
    };
    const FillStats timed = meter.measure(f, spans, runs).per_frame();
    auto cpu_of = [&](const std::string& label) {
        for (const FillRow& r : timed.rows)
            if (r.label == label) return r.cpu_ms;
        return -1.0;
    };
    EXPECT_NEAR(cpu_of("/root/Sky"), 4, 1e-9);
    EXPECT_NEAR(cpu_of("/root/Coin"), 3 * 4000.0 / 4500, 1e-9);
    EXPECT_NEAR(cpu_of("/root/Edge"), 3 * 500.0 / 4500, 1e-9);
    EXPECT_NEAR(cpu_of("/root/Pane"), 0, 1e-9);
    EXPECT_NEAR(timed.cpu_ms, 7, 1e-9);
    EXPECT_NEAR(timed.layers.at(0).cpu_ms, 7, 1e-9);

    // Frames add up and average back; a stopped recorder leaves its list alone.
    FillStats two = meter.measure(f, spans);
    two.add(meter.measure(f, spans));
    EXPECT_NEAR(two.per_frame().pixels, all, 1e-2);
    EXPECT_NEAR(two.per_frame().rows[0].items, 1, 1e-9);
    EXPECT_NE(two.table().find("/root/Coin"), std::string::npos);
    renderer.record_spans(nullptr);
    renderer.build(tree, vp, f);
    EXPECT_EQ(spans.size(), 9u);
}

TEST(FillStatsTest, EveryFigureAddsUpOverFramesAndAveragesBack) {
    // Each figure its own number: one left out of the sum or the average shows in the table.
    const FillRow coin{"/root/Coin", 2, 3, 1000, 300, 100, 200, 1.25, 4000};
    FillStats one;
    one.frames = 1;
    one.screen = 1000;
    one.pixels = 2500;
    one.blended = 500;
    one.invisible = 100;
    one.pictured = 250;
    one.cpu_ms = 1.5;
    one.drawn = 2000;
    one.drawn_blended = 400;
    one.uploaded_bytes = 2048;
    one.present_ms = 0.75;
    one.rect_pixels = 1500;
    one.rect_tile_pixels = 1200;
    one.fast_pixels = 600;
    one.culled_items = 2;
    one.culled_triangles = 300;
    one.shaded = 5000;
    one.idle_triangles = 40;
    one.rows = {coin};
    one.layers = {{2, coin}};
    const std::string table =
        "fill a frame: 2.50 screens, 0.50 blended (0.25 of pictures), 0.10 invisible (a screen is 1000 pixels)\n"
        "GL drew: 2.00 screens, 0.40 blended; timed runs 1.50 ms of CPU, showing the frame 0.75 ms; 2.0 KB of texels "
        "sent\n"
        "shaded in 4x4 blocks: 5.00 screens, 2.00 times what is filled\n"
        "rectangles: 1.50 screens, 1.20 in rectangle-only tiles, 0.60 of them with an 8-bit shader\n"
        "left out before GL: 2.0 items, 300 triangles; sent filling no pixel: 40\n"
        "  screens  blended  pictures  invisible  shaded  x fill  cpu ms  items  layer  item\n"
        "    1.000    0.300     0.200      0.100   4.000    4.00    1.25    3.0      2  /root/Coin\n"
        "    1.000    0.300     0.200      0.100   4.000    4.00    1.25    3.0      2  (the whole layer)\n";
    EXPECT_EQ(one.table(), table);
    FillStats three;
    for (int i = 0; i < 3; ++i) three.add(one);
    EXPECT_DOUBLE_EQ(three.frames, 3);
    EXPECT_DOUBLE_EQ(three.uploaded_bytes, 3 * 2048);
    EXPECT_DOUBLE_EQ(three.rows.at(0).items, 9);
    EXPECT_EQ(three.table(), table);
}

TEST_F(SceneTest, ParallaxShiftsByTheCameraAndRepeatsItsTile) {
    auto* cam = add<Camera2D>();
    cam->set_position({1000, 400});
    cam->make_current();
    auto* far = add<ParallaxLayer>("Far", Vec2{0.3, 0.9}, 1600.0);
    auto* hill = far->add<Painter>([](CanvasItem& c) { c.draw_rect({0, 0, 100, 100}, Color()); });
    auto near = [](Vec2 a, Vec2 b) { return a.distance_to(b) < 1e-9; };
    EXPECT_TRUE(near(far->global_position(), Vec2(1000 * 0.7, 400 * 0.1)));
    EXPECT_TRUE(near(hill->global_position(), Vec2(700, 40)));
    // Tiles every 1600 units cover the 1280-unit view with a margin on each side.
    auto o = order();
    EXPECT_GE(std::count(o.begin(), o.end(), hill), 2);
    EXPECT_LE(std::count(o.begin(), o.end(), hill), 4);
    // Pointer math goes through the same shift.
    Vec2 screen = hill->to_viewport({0, 0});
    EXPECT_TRUE(near(screen, Vec2(640 + (700 - 1000), 360 + (40 - 400))));
}

TEST(Triangulate, EarClippingCoversTheWholePolygonOnce) {
    using P = std::vector<Vec2>;
    struct Case { const char* name; P pts; size_t triangles; };
    const Case cases[] = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2},
        {"square the other way", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 2},
        {"L shape", {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, 4},
        {"arrow notch", {{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}}, 3},
        {"star", {{5, 0}, {6, 4}, {10, 4}, {7, 6}, {8, 10}, {5, 7}, {2, 10}, {3, 6}, {0, 4}, {4, 4}}, 8},
        {"repeated point", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 2},
        {"collinear", {{0, 0}, {5, 0}, {10, 0}}, 0},
        {"two points", {{0, 0}, {1, 1}}, 0},
    };
    for (const Case& c : cases) {
        auto idx = triangulate_polygon(c.pts);
        ASSERT_EQ(idx.size(), c.triangles * 3) << c.name;
        double area = 0;
        for (size_t i = 0; i < idx.size(); i += 3) {
            Vec2 a = c.pts[idx[i]], b = c.pts[idx[i + 1]], d = c.pts[idx[i + 2]];
            area += std::abs((b - a).cross(d - a)) * 0.5;
        }
        EXPECT_NEAR(area, std::abs(polygon_signed_area2(c.pts)) * 0.5, 1e-9) << c.name;
    }
    EXPECT_TRUE(polygon_is_convex({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    EXPECT_FALSE(polygon_is_convex({{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}}));
}

// How often the cut `idx` of `pts` takes each pixel of a 256 x 256 window,
// as software GL decides it, and the 4 x 4 blocks it shades.
struct Cover {
    std::vector<int> times = std::vector<int>(256 * 256, 0);
    int blocks = 0;
};
Cover cover(const std::vector<Vec2>& pts, const std::vector<int>& idx) {
    Cover c;
    const PixelRect window{0, 0, 256, 256};
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        float x[3], y[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = float(pts[size_t(idx[i + k])].x);
            y[k] = float(pts[size_t(idx[i + k])].y);
        }
        triangle_spans_in(x, y, window, [&](int row, int x0, int x1) {
            for (int px = x0; px < x1; ++px) ++c.times[size_t(row) * 256 + px];
        });
        c.blocks += triangle_blocks_in(x, y, window);
    }
    return c;
}

double inner_edge_length(const std::vector<Vec2>& pts, const std::vector<int>& idx) {
    double sum = 0;
    const int n = int(pts.size());
    for (size_t i = 0; i < idx.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            const int a = idx[i + k], b = idx[i + (k + 1) % 3];
            if ((a + 1) % n != b && (b + 1) % n != a) sum += pts[size_t(a)].distance_to(pts[size_t(b)]) / 2;
        }
    return sum;
}

TEST(Triangulate, ShorterInnerEdgesTakeTheSamePixelsOnceAndShadeFewerBlocks) {
    using P = std::vector<Vec2>;
    P hill;  // a silhouette over a flat foot, as ear clipping cuts it into long fans
    for (int i = 0; i <= 40; ++i) hill.push_back({8.3 + i * 6.0, 120.6 - 50 * std::sin(i * 0.3) * std::sin(i * 0.07)});
    hill.insert(hill.end(), {{248.3, 200.4}, {8.3, 200.4}});
    P comb = {{10.2, 10.7}, {240.2, 10.7}, {240.2, 90.7}};
    for (int t = 0; t < 8; ++t) {
        const double x = 220.2 - t * 26.0;
        comb.insert(comb.end(), {{x, 90.7}, {x - 4.5, 40.2}, {x - 12.5, 40.2}, {x - 17, 90.7}});
    }
    comb.push_back({10.2, 90.7});
    P star;
    for (int i = 0; i < 18; ++i) {
        const double r = i % 2 ? 30 : 110;
        star.push_back({128.4 + r * std::cos(i * TAU / 18), 128.6 + r * std::sin(i * TAU / 18)});
    }
    P hill_back(hill.rbegin(), hill.rend());
    struct Case {
        const char* name;
        P pts;
        bool fewer;  // whether the shorter cut shades fewer blocks
    };
    const Case cases[] = {
        {"hill", hill, true},
        {"hill the other way round", hill_back, true},
        {"comb", comb, true},
        {"star", star, false},
        {"L shape", {{10, 10}, {200, 10}, {200, 40.5}, {40.5, 40.5}, {40.5, 230}, {10, 230}}, false},
        {"triangle", {{10, 10}, {200, 30}, {50, 220}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> ear = triangulate_polygon(c.pts);
        std::vector<int> cut = ear;
        shorten_inner_edges(c.pts, cut);
        ASSERT_EQ(cut.size(), ear.size());
        EXPECT_LE(inner_edge_length(c.pts, cut), inner_edge_length(c.pts, ear) + 1e-9);
        const Cover before = cover(c.pts, ear), after = cover(c.pts, cut);
        EXPECT_EQ(*std::max_element(after.times.begin(), after.times.end()), 1);
        EXPECT_TRUE(after.times == before.times) << "a pixel changed";
        if (c.fewer) EXPECT_LT(after.blocks, before.blocks) << before.blocks << " -> " << after.blocks;
        else EXPECT_LE(after.blocks, before.blocks);
        // Triangles keep the outline's turn.
        const double orient = polygon_signed_area2(c.pts) > 0 ? 1 : -1;
        for (size_t i = 0; i < cut.size(); i += 3) {
            const Vec2 a = c.pts[size_t(cut[i])], b = c.pts[size_t(cut[i + 1])], d = c.pts[size_t(cut[i + 2])];
            EXPECT_GT((b - a).cross(d - a) * orient, 0) << "triangle " << i / 3;
        }
    }
    // A convex ring cut by triangulate_convex takes its fan's pixels and shades fewer blocks.
    P disc;
    for (int i = 0; i < 64; ++i) disc.push_back({128.3 + 110 * std::cos(i * TAU / 64), 128.7 + 110 * std::sin(i * TAU / 64)});
    std::vector<int> fan;
    for (int i = 1; i + 1 < 64; ++i) fan.insert(fan.end(), {0, i, i + 1});
    const Cover by_fan = cover(disc, fan), by_cut = cover(disc, triangulate_convex(disc));
    EXPECT_TRUE(by_fan.times == by_cut.times);
    EXPECT_LT(by_cut.blocks, by_fan.blocks * 0.8);
    // A cut that does not cover its outline once (a bow tie crosses itself) is kept as it is.
    const P bow = {{10, 10}, {200, 200}, {200, 10}, {10, 200}};
    std::vector<int> tie = triangulate_polygon(bow);
    const std::vector<int> kept = tie;
    shorten_inner_edges(bow, tie);
    EXPECT_EQ(tie, kept);
}

// A rounded rectangle's outline as the style boxes make it: corners
// clockwise on screen from the top left, `seg` steps each (a repeated point
// each when the radius is 0), leaning by `skew` about its middle.
std::vector<Vec2> rounded_ring(double x0, double y0, double x1, double y1, double r, int seg, double skew = 0) {
    std::vector<Vec2> out;
    const double start[4] = {PI, 1.5 * PI, 0.0, 0.5 * PI};
    const double mid = (y0 + y1) / 2;
    for (int c = 0; c < 4; ++c) {
        const double cx = (c == 0 || c == 3) ? x0 + r : x1 - r, cy = (c == 0 || c == 1) ? y0 + r : y1 - r;
        for (int i = 0; i <= seg; ++i) {
            const double a = start[c] + 0.5 * PI * i / seg;
            const double x = cx + std::cos(a) * r, y = cy + std::sin(a) * r;
            out.push_back({x + skew * (mid - y), y});
        }
    }
    return out;
}

TEST(Triangulate, AConvexRingIsCutIntoARectangleAndCapsThatCoverItOnce) {
    using P = std::vector<Vec2>;
    P circle;
    for (int i = 0; i < 64; ++i) circle.push_back({50.3 + 40 * std::cos(i * TAU / 64), 40.7 + 40 * std::sin(i * TAU / 64)});
    P reversed = rounded_ring(10.25, 20.5, 150.25, 160.5, 66, 16);
    std::reverse(reversed.begin(), reversed.end());
    struct Case {
        const char* name;
        P ring;
        bool rectangle;  // whether the cut starts with an upright rectangle
    };
    const Case cases[] = {
        {"pad", rounded_ring(10.25, 20.5, 150.25, 160.5, 66, 16), true},
        {"the other way round", reversed, true},
        {"plate", rounded_ring(0.5, 0.5, 90.5, 43.5, 16, 8), true},
        {"round ends", rounded_ring(0, 0, 200, 44, 22, 9), true},
        {"corners of no radius", rounded_ring(3, 4, 60, 30, 0, 5), true},
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
        {"circle", circle, true},
        {"leaning", rounded_ring(0, 0, 170, 60, 20, 6, -0.15), false},
        {"triangle", {{0, 0}, {10, 2}, {3, 9}}, false},
        {"sliver", {{0, 0}, {300, 0.4}, {300, 0.9}, {0, 0.5}}, false},
        {"two points", {{0, 0}, {1, 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> idx = triangulate_convex(c.ring);
        ASSERT_EQ(idx.size() % 3, 0u);
        const double orient = polygon_signed_area2(c.ring) >= 0 ? 1 : -1;
        double area = 0;
        for (size_t i = 0; i < idx.size(); i += 3) {
            for (int k = 0; k < 3; ++k) ASSERT_LT(size_t(idx[i + k]), c.ring.size());
            const Vec2 a = c.ring[size_t(idx[i])], b = c.ring[size_t(idx[i + 1])], d = c.ring[size_t(idx[i + 2])];
            const double twice = (b - a).cross(d - a) * orient;
            // Every corner is a point of the ring, so a triangle turned over
            // would lie over another: with the areas adding up, none do.
            EXPECT_GT(twice, 0) << "triangle " << i / 3;
            area += twice / 2;
        }
        EXPECT_NEAR(area, std::abs(polygon_signed_area2(c.ring)) / 2, 1e-6);
        // The first two triangles, (a, b, c) and (a, c, d), make an upright rectangle.
        bool rect = idx.size() >= 6 && idx[3] == idx[0] && idx[4] == idx[2];
        if (rect) {
            const Vec2 a = c.ring[size_t(idx[0])], b = c.ring[size_t(idx[1])], d = c.ring[size_t(idx[2])],
                       e = c.ring[size_t(idx[5])];
            rect = (std::abs(a.y - b.y) < 1e-9 && std::abs(b.x - d.x) < 1e-9 && std::abs(d.y - e.y) < 1e-9 &&
                    std::abs(e.x - a.x) < 1e-9) ||
                   (std::abs(a.x - b.x) < 1e-9 && std::abs(b.y - d.y) < 1e-9 && std::abs(d.x - e.x) < 1e-9 &&
                    std::abs(e.y - a.y) < 1e-9);
        }
        EXPECT_EQ(rect, c.rectangle);
    }
}

TEST(Tessellate, OnlyFillsOfOneColourAreCutAnew) {
    std::vector<Vec2> hill;
    for (int i = 0; i <= 30; ++i) hill.push_back({8.3 + i * 8.0, 120.6 - 50 * std::sin(i * 0.3)});
    hill.insert(hill.end(), {{248.3, 200.4}, {8.3, 200.4}});
    std::vector<Vec2> disc;
    for (int i = 0; i < 40; ++i) disc.push_back({128.3 + 90 * std::cos(i * TAU / 40), 128.7 + 90 * std::sin(i * TAU / 40)});
    auto shades = [](size_t n) {
        std::vector<Color> c;
        for (size_t i = 0; i < n; ++i) c.push_back(Color(float(i) / float(n), 0.5f, 0.2f, 1));
        return c;
    };
    std::vector<int> shortened = triangulate_polygon(hill);
    shorten_inner_edges(hill, shortened);
    std::vector<int> fan;
    for (int i = 1; i + 1 < int(disc.size()); ++i) fan.insert(fan.end(), {0, i, i + 1});
    const std::vector<Vec2> uvs(hill.size(), Vec2{0.25, 0.5});
    std::vector<Vec2> moving_uvs = hill;
    std::vector<Vec2> pentagram;
    for (int i = 0; i < 5; ++i) pentagram.push_back({128.3 + 90 * std::cos(i * 2 * TAU / 5), 128.7 + 90 * std::sin(i * 2 * TAU / 5)});
    struct Case {
        const char* name;
        draw::Polygon polygon;
        std::vector<int> cut;
    };
    const Case cases[] = {
        {"hill of one colour", {hill, {Color(0.4f, 0.6f, 0.2f, 1)}, {}, nullptr, false}, shortened},
        {"hill of one colour and one picture place", {hill, {Color(0.4f, 0.6f, 0.2f, 1)}, uvs, nullptr, false}, shortened},
        // Colours or picture places that differ at the corners would interpolate differently.
        {"hill of many colours", {hill, shades(hill.size()), {}, nullptr, false}, triangulate_polygon(hill)},
        {"hill of moving picture places", {hill, {Color(1, 1, 1, 1)}, moving_uvs, nullptr, false},
         triangulate_polygon(hill)},
        {"disc of one colour", {disc, {Color(0.4f, 0.6f, 0.2f, 1)}, {}, nullptr, false}, triangulate_convex(disc)},
        {"disc of many colours", {disc, shades(disc.size()), {}, nullptr, false}, fan},
        // Turning one way twice round: any other cut than its fan would draw other pixels.
        {"pentagram", {pentagram, {Color(0.4f, 0.6f, 0.2f, 1)}, {}, nullptr, false}, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list;
        list.add(c.polygon);
        ItemGeometry g;
        tessellate(list, 1, g);
        ASSERT_EQ(g.vertices.size(), c.polygon.points.size());
        EXPECT_EQ(std::vector<int>(g.indices.begin(), g.indices.end()), c.cut);
    }
    // Antialiased, the inner ring is cut anew and its fringe stays: the hill's triangles plus two a side.
    DrawList soft;
    soft.add(draw::Polygon{hill, {Color(0.4f, 0.6f, 0.2f, 1)}, {}, nullptr, true});
    ItemGeometry g;
    tessellate(soft, 1, g);
    EXPECT_EQ(g.indices.size(), shortened.size() + hill.size() * 6);
}

TEST(Tessellate, StrokesHaveTheirWidthAndSoftEdgesWhenAntialiased) {
    struct Case { bool aa; double width; double ppu; };
    for (Case c : {Case{false, 4, 1}, Case{true, 4, 1}, Case{true, 4, 2}, Case{true, 0.5, 1}}) {
        DrawList list;
        list.add(draw::Line{{0, 0}, {100, 0}, Color(1, 1, 1, 1), c.width, c.aa});
        ItemGeometry g;
        tessellate(list, c.ppu, g);
        double lo = 1e9, hi = -1e9, reach = 0;
        int clear = 0, rimmed = 0;
        float max_alpha = 0;
        for (auto& v : g.vertices) {
            lo = std::min(lo, double(v.y));
            hi = std::max(hi, double(v.y));
            clear += v.color.a == 0;
            max_alpha = std::max(max_alpha, v.color.a);
            rimmed += v.texture == GEO_DISC_SMOOTH;
            reach = std::max(reach, std::abs(double(v.u)));
        }
        // Half a pixel of fringe outside each edge; a stroke under a pixel is one pixel of fade.
        double extent = !c.aa ? c.width : (c.width * c.ppu < 1 ? 1.0 / c.ppu : c.width + 1.0 / c.ppu);
        EXPECT_NEAR(hi - lo, extent, 1e-6) << c.aa << " " << c.width << " " << c.ppu;
        // The fringe fades either through clear outer vertices or through the
        // distance to the centre line that the fragment stage reads (1 at the
        // edge, so the outer vertices sit half a pixel past it).
        bool by_distance = rimmed == int(g.vertices.size()) &&
                           std::abs(reach - (c.width / 2 + 0.5 / c.ppu) / (c.width / 2)) < 1e-6;
        EXPECT_EQ(clear > 0 || by_distance, c.aa) << c.width << " " << c.ppu;
        // A stroke thinner than a pixel fades instead of vanishing.
        EXPECT_NEAR(max_alpha, c.width * c.ppu < 1 ? c.width * c.ppu : 1.0, 1e-6);
    }
}

TEST(Tessellate, TransformCommandMovesWhatFollowsAndTextUsesTheAtlas) {
    DrawList list;
    list.add(draw::Rect{{0, 0, 10, 10}, Color()});
    list.add(draw::SetTransform{Transform2D::make({100, 0}, 0, {2, 2})});
    list.add(draw::Rect{{0, 0, 10, 10}, Color()});
    draw::Text t;
    t.text = "Hi";
    t.position = {0, 20};
    list.add(t);
    ItemGeometry g;
    tessellate(list, 1.0, g);
    EXPECT_EQ(g.vertices[0].x, 0);
    EXPECT_EQ(g.vertices[4].x, 100);
    EXPECT_EQ(g.vertices[6].x, 120);
    ASSERT_EQ(g.textures.size(), 1u);
    EXPECT_TRUE(is_glyph_atlas_page(g.textures[0]));
    EXPECT_TRUE(g.has_text);
    EXPECT_EQ(g.indices.size(), 6u + 6u + 6u);  // the line "Hi" is one picture
}

TEST(Tessellate, ALineOfTextIsOnePictureForEachPass) {
    struct Case { std::string text; double outline; size_t quads; };
    const std::string wide(120, 'W');  // far wider than a line kept whole
    const Case cases[] = {
        {"Koin 1234567", 0, 1},
        {"Koin 1234567", 2, 2},          // outline, then fill
        {"i", 0, 1},                     // one glyph is drawn as itself
        {"★ Bintang ✓", 0, 1},           // fallback glyphs join the line
        {wide, 0, wide.size()},          // glyph by glyph
    };
    for (const Case& c : cases) {
        DrawList list;
        draw::Text t;
        t.text = c.text;
        t.size = 20;
        t.outline = c.outline;
        t.position = {10, 30};
        list.add(t);
        ItemGeometry g;
        tessellate(list, 1.0, g);
        EXPECT_EQ(g.indices.size(), c.quads * 6) << c.text << " outline " << c.outline;
    }
}

TEST(Tessellate, ALineLooksTheSameWhereverItIsDrawn) {
    // Its glyphs keep their places relative to one another at any position.
    auto uvs_at = [](Vec2 at) {
        DrawList list;
        draw::Text t;
        t.text = "Skor 90";
        t.size = 19;
        t.position = at;
        list.add(t);
        ItemGeometry g;
        tessellate(list, 1.0, g);
        std::vector<std::pair<float, float>> out;
        for (auto& v : g.vertices) out.push_back({v.u, v.v});
        return out;
    };
    auto first = uvs_at({10, 30});
    EXPECT_EQ(uvs_at({10.3, 30.4}), first);
    EXPECT_EQ(uvs_at({517.6, 2.5}), first);
}

TEST(TextureTest, UpdatesAreTrackedForUploadAndReleasesAnnounced) {
    std::vector<uint64_t> released;
    Texture::set_release_hook([&](uint64_t id) { released.push_back(id); });
    uint64_t id;
    {
        auto t = Texture::from_image(Image::blank(16, 16, 0xFF0000FFu));
        id = t->id();
        EXPECT_EQ(t->size(), Vec2(16, 16));
        EXPECT_TRUE(t->take_dirty().whole);
        uint64_t v = t->version();
        t->update_region(4, 2, Image::blank(4, 3, 0x00FF00FFu));
        t->update_region(0, 10, Image::blank(2, 2, 0x00FF00FFu));
        Texture::Dirty d = t->take_dirty();
        EXPECT_FALSE(d.whole);
        EXPECT_EQ(d.first_row, 2);
        EXPECT_EQ(d.row_count, 10);
        EXPECT_EQ(d.first_col, 0);
        EXPECT_EQ(d.col_count, 8);
        EXPECT_GT(t->version(), v);
        EXPECT_EQ(t->image().pixel(5, 3), 0x00FF00FFu);
        EXPECT_EQ(t->image().pixel(3, 3), 0xFF0000FFu);
        t->update_region(14, 14, Image::blank(8, 8, 0x0000FFFFu));  // clipped, not overrun
        EXPECT_EQ(t->image().pixel(15, 15), 0x0000FFFFu);
        t->update(Image::blank(32, 8));
        EXPECT_EQ(t->size(), Vec2(32, 8));
    }
    Texture::set_release_hook(nullptr);
    EXPECT_EQ(released, std::vector<uint64_t>{id});
    EXPECT_EQ(Texture::load("/nonexistent/picture.png"), nullptr);
}

TEST(SpriteTest, CentresItsTextureOrRegion) {
    auto tex = Texture::from_image(Image::blank(40, 20));
    Sprite2D s("S", tex);
    EXPECT_EQ(s.rect(), Rect2(-20, -10, 40, 20));
    s.set_region({10, 0, 10, 10});
    EXPECT_EQ(s.rect(), Rect2(-5, -5, 10, 10));
    s.set_centered(false);
    s.set_offset({3, 4});
    EXPECT_EQ(s.rect(), Rect2(3, 4, 10, 10));
    s.update_draw_list();
    const auto* cmd = s.draw_list().get<draw::TextureRect>(0);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->region, Rect2(10, 0, 10, 10));
}

}  // namespace
}  // namespace pz

// What changed between two frames and where, without a window: every change
// of an item damages what it covers (before and after), nothing else does,
// and the part drawn for the damage holds only what reaches into it.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/canvas/frame_damage.hpp"
#include "engine/canvas/shader_material.hpp"
#include "engine/canvas/texture.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/scene_tree.hpp"

namespace pz {
namespace {

// Draws its picture if it has one, otherwise a plain filled rectangle. The fields are plain data,
// so a test that writes to one calls queue_redraw() itself afterwards.
class Box : public CanvasItem {
public:
    Rect2 rect;
    Color colour;
    TexturePtr picture;
    Box(Rect2 r, Color c) : rect(r), colour(c) {}
    void _draw() override {
        if (picture) draw_texture_rect(picture, rect);
        else draw_rect(rect, colour);
    }
};

// Many small motes in one item, as a layer of dust draws them.
class Motes : public CanvasItem {
public:
    std::vector<Vec2> at;
    void _draw() override {
        for (Vec2 p : at) draw_circle(p, 4, Color(1, 1, 0.8f, 0.7f));
    }
};

// Counts for each pixel how many damage rectangles cover it, so coverage and overlap are checked
// pixel by pixel, however the damage was split. The constructor does not clip: rectangles must lie
// inside w by h, or the count is written out of bounds.
struct Mask {
    int w, h;
    std::vector<uint8_t> on;
    Mask(int w_, int h_, const FrameDamage& d) : w(w_), h(h_), on(size_t(w_) * h_, 0) {
        for (const PixelRect& r : d.rects)
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) ++on[size_t(y) * w + x];
    }
    // Only the part of r inside the mask is tested, so a rectangle wholly outside counts as
    // covered.
    bool covers(const PixelRect& r) const {
        for (int y = std::max(0, r.y); y < std::min(h, r.y + r.h); ++y)
            for (int x = std::max(0, r.x); x < std::min(w, r.x + r.w); ++x)
                if (!on[size_t(y) * w + x]) return false;
        return true;
    }
    // A count of 2 or more means that two rectangles share a pixel, which would then be drawn
    // twice.
    bool disjoint() const {
        for (uint8_t v : on)
            if (v > 1) return false;
        return true;
    }
};

// A page: a backdrop over the whole window, three cards, a picture, a
// highlight and a list row inside a clip.
struct Page : ::testing::Test {
    FakeClock clock;
    // Built from the clock, so it has to be declared after it: members are initialised in order of
    // declaration.
    SceneTree tree{clock};
    Viewport vp{1280, 720};
    CanvasRenderer renderer;
    Box *backdrop = nullptr, *highlight = nullptr, *picture = nullptr, *clipper = nullptr, *row = nullptr;
    Box* cards[3] = {};
    Motes* motes = nullptr;
    // Kept as members, not locals of change(), so that a case can rebuild the first frame halfway
    // through its change and a test can cut parts out of the second one.
    CanvasFrame before, after;
    std::vector<uint64_t> sig_before, sig_after;
    // Half the window, 460800 pixels. The backdrop covers 921600, so a change to it goes past the
    // limit, while a 204 by 204 card stays far below.
    static constexpr int64_t LIMIT = 1280 * 720 / 2;

    Page() { vp.attach(tree); }
    // Run again for each case of the table test, so it only adds items and points the members at
    // the new ones; the viewport is attached once, in the constructor.
    void SetUp() override {
        backdrop = tree.root()->add<Box>(Rect2{0, 0, 1280, 720}, Color(0.1f, 0.1f, 0.2f, 1));
        for (int i = 0; i < 3; ++i)
            cards[i] = tree.root()->add<Box>(Rect2{100.0 + 300 * i, 200, 200, 200}, Color(1, 1, 1, 1));
        picture = tree.root()->add<Box>(Rect2{1100, 50, 64, 64}, Color());
        picture->picture = Texture::from_image(Image::blank(8, 8, 0x00FF00FFu));
        highlight = tree.root()->add<Box>(Rect2{0, 0, 40, 10}, Color(1, 1, 0, 0.5f));
        highlight->set_position({110, 180});
        // The clipper's own rectangle has no area. It is there for its clip, y 500 to 600, which
        // applies to the row because the row is its child.
        clipper = tree.root()->add<Box>(Rect2{0, 0, 0, 0}, Color());
        clipper->set_clip_rect(Rect2{100, 500, 300, 100});
        row = clipper->add<Box>(Rect2{100, 520, 300, 40}, Color(0, 1, 1, 1));
        motes = tree.root()->add<Motes>();
        // Centres lie 90 pixels apart, from x 150 to 1140, so motes of radius 4 never touch and
        // one can move without reaching its neighbours.
        for (int i = 0; i < 12; ++i) motes->at.push_back({150.0 + 90 * i, 650});
    }
    void build(CanvasFrame& f, std::vector<uint64_t>& sig) {
        renderer.build(tree, vp, f);
        span_signatures(f, 0, sig);
    }
    // Builds a frame, applies the change, builds again and compares. The change must happen inside
    // the callback: anything done earlier is already in the first frame and gives no damage.
    FrameDamage change(const std::function<void()>& what) {
        build(before, sig_before);
        what();
        build(after, sig_after);
        return frame_damage(before, sig_before, after, sig_after, LIMIT);
    }
};

TEST_F(Page, EachChangeDamagesWhatItCoversBeforeAndAfter) {
    struct Case {
        const char* what;
        std::function<void(Page&)> apply;
        std::vector<PixelRect> covered;  // must be redrawn
        // The bound leaves a small margin for edges. The highlight goes from x 110..150, y
        // 180..190 to x 130..170, y 184..194: together 60 by 14, and with a pixel on each side 62
        // by 16.
        int64_t most;                    // pixels at most (-1: the whole window)
    };
    // The window's size comes last because SetUp() does not restore the viewport: a case after it
    // would run in a window 1000 wide.
    const Case cases[] = {
        {"nothing", [](Page&) {}, {}, 0},
        {"the highlight moves", [](Page& p) { p.highlight->set_position({130, 184}); },
         {{110, 180, 40, 10}, {130, 184, 40, 10}}, 62 * 16},
        {"a card's colour", [](Page& p) { p.cards[1]->colour = Color(1, 0, 0, 1); p.cards[1]->queue_redraw(); },
         {{400, 200, 200, 200}}, 204 * 204},
        {"the picture's pixels", [](Page& p) { p.picture->picture->update(Image::blank(8, 8, 0xFF0000FFu)); },
         {{1100, 50, 64, 64}}, 68 * 68},
        {"one mote of many moves",
         [](Page& p) { p.motes->at[5].y -= 6; p.motes->queue_redraw(); }, {{596, 640, 8, 14}}, 14 * 20},
        {"an item appears", [](Page& p) { p.tree.root()->add<Box>(Rect2{700, 600, 30, 30}, Color(1, 0, 1, 1)); },
         {{700, 600, 30, 30}}, 34 * 34},
        {"an item is hidden", [](Page& p) { p.cards[2]->set_visible(false); }, {{700, 200, 200, 200}}, 204 * 204},
        {"a card goes under the backdrop", [](Page& p) { p.cards[0]->set_z_index(-1); },
         {{100, 200, 200, 200}}, 204 * 204},
        {"a row moves inside its clip", [](Page& p) { p.row->set_position({0, 60}); },
         {{100, 520, 300, 40}, {100, 580, 300, 20}}, 300 * 100},
        {"a material's uniform",
         [](Page& p) {
             static MaterialPtr m = ShaderMaterial::make("vec4 shade() { return pz_color; }");
             p.cards[2]->set_material(m);
             // Rebuilds the first frame with the material already on the card, so the uniform is
             // the only difference left to find. Without this the new material alone would cause
             // the damage.
             p.build(p.before, p.sig_before);
             m->set_uniform("u_glow", 0.5);
         },
         {{700, 200, 200, 200}}, 204 * 204},
        {"the backdrop's colour", [](Page& p) { p.backdrop->colour = Color(0, 0, 0, 1); p.backdrop->queue_redraw(); },
         {}, -1},
        {"the window's size", [](Page& p) { p.vp.set_window_size(1000, 720); }, {}, -1},
    };
    for (const Case& c : cases) {
        SetUp();
        const FrameDamage d = change([&] { c.apply(*this); });
        if (c.most < 0) {
            EXPECT_TRUE(d.whole) << c.what;
        } else {
            EXPECT_FALSE(d.whole) << c.what;
            const Mask mask(1280, 720, d);
            EXPECT_TRUE(mask.disjoint()) << c.what;
            for (const PixelRect& r : c.covered) EXPECT_TRUE(mask.covers(r)) << c.what;
            EXPECT_LE(d.area(1280, 720), c.most) << c.what;
            EXPECT_EQ(d.empty(), c.most == 0) << c.what;
        }
        // Clears the page so that the next SetUp() does not stack a second one over items the last
        // case changed.
        tree.root()->free_children();
    }
}

TEST_F(Page, ChangesFarApartStaySeparateRectangles) {
    const FrameDamage d = change([&] {
        highlight->set_position({120, 180});
        picture->set_position({0, 8});
    });
    ASSERT_FALSE(d.whole);
    EXPECT_EQ(d.rects.size(), 2u);
    // One rectangle around both changes would span about 1054 by 140 pixels, some 147000, still
    // under LIMIT. The area bound of 7200 is what shows that they were not joined.
    EXPECT_LT(d.area(1280, 720), 80 * 20 + 70 * 80);
}

TEST_F(Page, AFrameBuiltAgainHasNoDamageAndMismatchedSignaturesAreNeverTrusted) {
    build(before, sig_before);
    build(after, sig_after);
    EXPECT_TRUE(frame_damage(before, sig_before, after, sig_after, LIMIT).empty());
    // A frame whose signatures do not match its spans is never trusted.
    sig_after.pop_back();
    EXPECT_TRUE(frame_damage(before, sig_before, after, sig_after, LIMIT).whole);
}

TEST_F(Page, TheDamagedPartHoldsOnlyWhatReachesIntoTheDamageClippedToIt) {
    const FrameDamage d = change([&] { highlight->set_position({130, 184}); });
    ASSERT_FALSE(d.rects.empty());
    CanvasFrame part;
    damaged_part(after, d, part);
    // The backdrop reaches into each rectangle, the highlight into those it
    // now covers (its quad and a pixel to spare); nothing else does.
    const PixelRect now{129, 183, 42, 12};
    // Worked out from the rectangles found, since their number depends on how the damage was
    // split. A quad is 6 indices: 6 where only the backdrop reaches, 12 where the highlight does
    // too.
    size_t expect = 0;
    for (const PixelRect& r : d.rects) {
        const bool covered = r.x < now.x + now.w && now.x < r.x + r.w && r.y < now.y + now.h && now.y < r.y + r.h;
        expect += covered ? 12 : 6;
    }
    EXPECT_EQ(part.indices.size(), expect);
    for (const CanvasBatch& b : part.batches) {
        ASSERT_TRUE(b.clip.has_value());
        bool inside = false;
        for (const PixelRect& r : d.rects)
            inside = inside || (b.clip->x >= r.x && b.clip->y >= r.y && b.clip->x + b.clip->w <= r.x + r.w &&
                                b.clip->y + b.clip->h <= r.y + r.h);
        EXPECT_TRUE(inside);
    }
    // Nothing changed: nothing to draw; the whole frame: all of it.
    damaged_part(after, FrameDamage{}, part);
    EXPECT_TRUE(part.indices.empty());
    FrameDamage whole;
    whole.whole = true;
    damaged_part(after, whole, part);
    EXPECT_EQ(part.indices, after.indices);
}

TEST_F(Page, AnItemOfManyTrianglesSendsOnlyThoseReachingTheDamage) {
    // One mote of twelve moves a little: the layer of motes reaches into
    // the damage, but only the moved mote's quad does (its neighbours lie
    // 90 pixels away), and the backdrop's.
    const FrameDamage d = change([&] {
        motes->at[3].x += 4;
        motes->queue_redraw();
    });
    ASSERT_FALSE(d.whole);
    ASSERT_FALSE(d.rects.empty());
    CanvasFrame part;
    damaged_part(after, d, part);
    EXPECT_EQ(part.indices.size(), d.rects.size() * 12);
    // Twelve motes are 24 triangles; 2 are sent for each rectangle and 22 left out. Cards and
    // other items that miss the damage entirely do not add to this count.
    EXPECT_EQ(part.triangles_culled, d.rects.size() * 22);
    // Each triangle sent reaches into its rectangle.
    for (const CanvasBatch& b : part.batches)
        for (uint32_t i = b.first_index; i + 3 <= b.first_index + b.index_count; i += 3) {
            float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
            for (uint32_t k = i; k < i + 3; ++k) {
                const CanvasVertex& v = part.vertices[part.indices[k]];
                x0 = std::min(x0, v.x);
                x1 = std::max(x1, v.x);
                y0 = std::min(y0, v.y);
                y1 = std::max(y1, v.y);
            }
            // Compares the triangle's bounding box with the clip. The comparisons are strict, so
            // sharing only an edge does not count as reaching in.
            EXPECT_TRUE(x1 > b.clip->x && x0 < b.clip->x + b.clip->w && y1 > b.clip->y && y0 < b.clip->y + b.clip->h);
        }
}

TEST(DamageRects, StayDisjointWithinTheirCapAndCoverEverythingAdded) {
    // A fixed seed gives the same rectangles on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    // With a cap of 1 all thirty rectangles must end up in a single one; the larger caps also test
    // keeping several apart.
    for (size_t cap : {size_t(1), size_t(3), size_t(8)}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<PixelRect> rects, added;
            for (int i = 0; i < 30; ++i) {
                // Right edges reach at most 1199 + 80 = 1279 and bottom edges 649 + 70 = 719,
                // which keeps them inside the 1280 by 720 mask. Widths and heights start at 1, so
                // none is empty.
                PixelRect r{int(rng() % 1200), int(rng() % 650), int(1 + rng() % 80), int(1 + rng() % 70)};
                added.push_back(r);
                add_damage_rect(rects, r, cap);
            }
            add_damage_rect(rects, PixelRect{5, 5, 0, 9}, cap);  // empty: nothing
            ASSERT_LE(rects.size(), cap);
            FrameDamage d;
            d.rects = rects;
            const Mask mask(1280, 720, d);
            EXPECT_TRUE(mask.disjoint()) << "cap " << cap;
            // Merging may grow the damage but must not lose a pixel of what was added.
            for (const PixelRect& r : added) EXPECT_TRUE(mask.covers(r)) << "cap " << cap;
        }
    }
}

}  // namespace
}  // namespace pz

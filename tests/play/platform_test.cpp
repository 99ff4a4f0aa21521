// Platforms: which look a size gets (slab or block, drips, lamps), what is
// solid, the catacombs' caps, both art variants and the shadow switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/physics/physics_world.hpp"
#include "play/platform.hpp"
#include "play/world_art_v126.hpp"

namespace pz {
namespace {

// Builds real Platform nodes in a bare scene tree and checks them through two outputs: the
// commands in their draw list and the solids in a shared physics world. Rig makes the platforms
// and refreshes each draw list, and the counting helpers then pick shapes out of that list by
// exact colour. Colours are therefore the link between a test and the drawing code. The art and
// shadow switches on WorldArt are static state that outlives a test, so whatever turns one off
// must have it turned on again.
const Color SHADOW(0.2f, 0.1f, 0.32f, 0.16f);

// Members are destroyed in reverse order, so solids goes before tree. The destructor frees the
// platforms first, while the physics world they point to still exists.
struct Rig {
    FakeClock clock;
    SceneTree tree{clock};
    PhysicsWorld solids;

    ~Rig() {
        tree.root()->free_children();
        WorldArt::enabled = true;
    }
    // The fields are filled in before add_child, because entering the tree is where the platform
    // starts to use them. The tree owns the node; the returned pointer is good until the root's
    // children are freed.
    Platform* add(Rect2 r, int world = 0, Color accent = Color::hex("72d65f")) {
        auto p = std::make_unique<Platform>();
        p->set_position(r.position);
        p->size = r.size;
        p->biome = world;
        p->accent = accent;
        p->physics = &solids;
        auto* out = static_cast<Platform*>(tree.root()->add_child(std::move(p)));
        out->update_draw_list();
        return out;
    }
};

// Looks at the first vertex colour alone, so a shaded polygon counts under the colour it starts
// with. The list is the one from the last update_draw_list; a queued redraw does not show yet.
int polygons_in(const Platform& p, Color c) {
    int n = 0;
    for (const draw::Polygon* poly : p.draw_list().all<draw::Polygon>()) n += !poly->colors.empty() && poly->colors[0] == c;
    return n;
}

int rects_in(const Platform& p, Color c) {
    int n = 0;
    for (const draw::Rect* r : p.draw_list().all<draw::Rect>()) n += r->color == c;
    return n;
}

TEST(Platform, SizeDecidesTheLook) {
    Rig rig;
    const Color accent = Color::hex("72d65f");
    // Heights 39 and 40 sit on both sides of the slab limit.
    Platform* slab = rig.add({0, 0, 200, 39});
    Platform* block = rig.add({0, 100, 200, 40});
    EXPECT_TRUE(slab->is_slab());
    EXPECT_FALSE(block->is_slab());
    // A slab: its crystal hangs below it, no contact shadow.
    EXPECT_GE(polygons_in(*slab, Color::hex(Platform::CRYSTAL[0])), 1);
    EXPECT_EQ(polygons_in(*slab, SHADOW), 0);
    EXPECT_GE(polygons_in(*block, SHADOW), 1);
    // Drips only on blocks taller than 45.
    const Color drip = accent.darkened(0.14f);
    EXPECT_EQ(polygons_in(*rig.add({0, 300, 200, 45}), drip), 0);
    // Drips start every 37 px from x = 9 up to w - 10, the last one reaching past it.
    struct DripCase {
        double w;
        int drips;
    };
    // At width 204 the starts are 9, 46, 83, 120, 157 and 194, and 194 equals 204 - 10, so the
    // limit is inclusive. At 203 the last start falls out, and at 18 even x = 9 lies past 8.
    for (const DripCase& c : {DripCase{200, 5}, DripCase{203, 5}, DripCase{204, 6}, DripCase{30, 1}, DripCase{18, 0}}) {
        Platform* p = rig.add({0, 400, c.w, 46});
        EXPECT_EQ(polygons_in(*p, drip), c.drips) << "width " << c.w;
    }
    // A lamp post only on blocks wider than 240 and taller than 80.
    const Color lantern = Color::hex("324957");
    // The two cases after this one miss a single limit each: 240 is not wide enough despite the
    // height, and 80 is not tall enough despite the width.
    EXPECT_EQ(polygons_in(*rig.add({0, 500, 241, 81}), lantern), 1);
    EXPECT_EQ(polygons_in(*rig.add({0, 700, 240, 200}), lantern), 0);
    EXPECT_EQ(polygons_in(*rig.add({0, 950, 400, 80}), lantern), 0);
    // The cap is the same for every block: the accent strip along the top edge.
    EXPECT_EQ(rects_in(*block, accent), 1);
    const draw::Rect* strip = nullptr;
    for (const draw::Rect* r : block->draw_list().all<draw::Rect>())
        if (r->color == accent) strip = r;
    ASSERT_TRUE(strip);
    // The block stands at y 100 but its strip starts at 0, since draw commands are in the
    // platform's own coordinates.
    EXPECT_EQ(strip->rect, Rect2(0, 0, 200, 8));
}

TEST(Platform, OnlyItsRectangleIsSolid) {
    Rig rig;
    rig.add({100, 500, 300, 60});
    rig.add({600, 300, 120, 20});
    EXPECT_EQ(rig.solids.solid_count(), 2);
    // The query spans y 490 to 500 and the platform starts at 500, so merely sharing an edge must
    // not count as a hit.
    EXPECT_TRUE(rig.solids.intersect_rect({150, 490, 10, 10}).empty()) << "the top face above is drawn only";
    EXPECT_FALSE(rig.solids.intersect_rect({150, 500, 10, 1}).empty());
    EXPECT_TRUE(rig.solids.intersect_rect({640, 321, 10, 30}).empty()) << "keel and crystal are drawn only";
    EXPECT_FALSE(rig.solids.intersect_rect({640, 310, 10, 5}).empty());
    rig.tree.root()->free_children();
    EXPECT_EQ(rig.solids.solid_count(), 0);
}

TEST(Platform, CatacombCapsAreCyanWithTheNewerArtOnly) {
    Rig rig;
    const Color given = Color::hex("a98bff"), cyan = Color::hex(Platform::CATACOMB_ACCENT);
    Platform* block = rig.add({0, 0, 200, 80}, 2, given);
    Platform* slab = rig.add({0, 200, 200, 20}, 2, given);
    // The platform replaces its own accent field, so code that looks for the cap's colour has to
    // read accent back and not reuse the value it passed in.
    EXPECT_EQ(block->accent, cyan);
    EXPECT_EQ(slab->accent, cyan);
    EXPECT_EQ(rects_in(*block, cyan), 1);
    WorldArt::enabled = false;
    Platform* plain = rig.add({0, 400, 200, 80}, 2, given);
    EXPECT_EQ(plain->accent, given);
    EXPECT_EQ(rects_in(*plain, given), 1);
}

TEST(Platform, BothArtVariantsPaintTheirOwnBase) {
    for (int world = 0; world < 5; ++world) {
        for (bool art : {true, false}) {
            Rig rig;
            // Must come before add, which builds and draws the platform. The rig's destructor at
            // the end of each round sets the switch back to true.
            WorldArt::enabled = art;
            Platform* block = rig.add({0, 0, 300, 120}, world);
            Platform* slab = rig.add({0, 300, 150, 20}, world);
            const size_t w = static_cast<size_t>(world);
            const Color base = Color::hex((art ? Platform::BASE_ART : Platform::BASE_PLAIN)[w]);
            const Color stone = Color::hex((art ? Platform::STONE_ART : Platform::STONE_PLAIN)[w]);
            EXPECT_EQ(polygons_in(*block, base), 1) << world << art;
            EXPECT_GE(polygons_in(*slab, stone), 1) << world << art;
            // The older art draws facets in the base lightened; the newer its world's material.
            const int facets = polygons_in(*block, base.lightened(0.025f)) + polygons_in(*block, base.lightened(0.065f));
            if (art) {
                EXPECT_EQ(facets, 0) << world;
            } else {
                EXPECT_GE(facets, 3) << world;
            }
        }
    }
}

TEST(Platform, TheEdgeLineLiesUnderTheFacePattern) {
    for (int world = 0; world < 5; ++world) {
        for (bool art : {true, false}) {
            Rig rig;
            WorldArt::enabled = art;
            Platform* block = rig.add({0, 0, 300, 120}, world);
            const Color base = Color::hex((art ? Platform::BASE_ART : Platform::BASE_PLAIN)[static_cast<size_t>(world)]);
            const DrawList& list = block->draw_list();
            // list.size() stands for not found, which the two ASSERT_LT checks below turn into a
            // failure. body keeps the first match, edge the last.
            size_t body = list.size(), edge = list.size();
            for (size_t i = 0; i < list.size(); ++i) {
                const auto* poly = list.get<draw::Polygon>(i);
                if (poly && body == list.size() && !poly->colors.empty() && poly->colors[0] == base) body = i;
                const auto* line = list.get<draw::Polyline>(i);
                if (line && line->closed && line->width == 3 && line->colors[0] == base.darkened(0.32f)) edge = i;
            }
            ASSERT_LT(body, list.size()) << world << art;
            ASSERT_LT(edge, list.size()) << world << art;
            // The pattern, then the cap, come after the edge.
            EXPECT_EQ(edge, body + 1) << world << art;
            EXPECT_GT(list.size(), edge + 2) << world << art;
        }
    }
}

// Inside a convex polygon (either winding), edges included.
bool inside(const std::vector<Vec2>& p, Vec2 q) {
    int sign = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2 a = p[i], b = p[(i + 1) % p.size()];
        // The cross product's sign tells on which side of edge a-b the point lies. For a point
        // inside, the sign is the same along the whole outline.
        const double c = (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
        // A point on the edge's line gives no side, so the other edges decide.
        if (std::abs(c) < 1e-9) continue;
        if (sign == 0) sign = c > 0 ? 1 : -1;
        else if ((c > 0 ? 1 : -1) != sign) return false;
    }
    return true;
}

TEST(Platform, TheContactShadowIsDrawnOnlyWhereTheBodyLeavesItVisible) {
    Rig rig;
    // Wide, narrow (the bevels take their share) and flat blocks.
    for (Vec2 size : {Vec2{300, 200}, Vec2{30, 60}, Vec2{120, 40}}) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        Platform* block = rig.add({{0, 0}, size});
        // The bevel shrinks with the block: 300 x 200 gives bh 14 and bw 24, 30 x 60 gives 14 and
        // 6, 120 x 40 gives 10 and 24.
        const double w = size.x, h = size.y, bh = std::min(14.0, h * 0.25), bw = std::min(24.0, w * 0.2);
        const std::vector<Vec2> body = {{0, 0}, {w, 0}, {w, h - bh}, {w - bw, h}, {bw, h}, {0, h - bh}};
        std::vector<Vec2> shadow = body;
        for (Vec2& q : shadow) q += Vec2{9, 7};
        std::vector<const draw::Polygon*> pieces;
        for (const draw::Polygon* poly : block->draw_list().all<draw::Polygon>())
            if (!poly->colors.empty() && poly->colors[0] == SHADOW) pieces.push_back(poly);
        // The visible shadow bends around the body's corner, so it is not convex and needs at
        // least two convex pieces, which is also what inside can handle.
        ASSERT_GE(pieces.size(), 2u);
        // Sample points off every edge line: each one outside the body and
        // inside the shifted outline lies in exactly one piece, all others in none.
        int shown = 0;
        for (double y = -3.37; y < h + 12; y += 0.91)
            for (double x = -3.13; x < w + 14; x += 0.87) {
                const Vec2 q{x, y};
                const bool want = inside(shadow, q) && !inside(body, q);
                int in = 0;
                // Counting pieces catches overlaps as well as gaps: the shadow colour is
                // translucent, so a spot covered twice would come out darker.
                for (const draw::Polygon* poly : pieces) in += inside(poly->points, q);
                ASSERT_EQ(in, want ? 1 : 0) << "at " << x << ", " << y;
                shown += want;
            }
        EXPECT_GT(shown, 0);
    }
}

TEST(Platform, TheShadowSwitchRedrawsOnlyOnAChange) {
    Rig rig;
    Platform* block = rig.add({0, 0, 200, 80});
    EXPECT_FALSE(block->is_redraw_queued());
    block->set_visual_shadow(true);
    EXPECT_FALSE(block->is_redraw_queued());
    block->set_visual_shadow(false);
    EXPECT_TRUE(block->is_redraw_queued());
    block->update_draw_list();
    EXPECT_EQ(polygons_in(*block, SHADOW), 0);
    // The art pass's own switch also holds the shadow back.
    WorldArt::shadow_on = false;
    block->set_visual_shadow(true);
    block->update_draw_list();
    EXPECT_EQ(polygons_in(*block, SHADOW), 0);
    // Put back by hand, as the rig restores enabled but not shadow_on.
    WorldArt::shadow_on = true;
}

}  // namespace
}  // namespace pz

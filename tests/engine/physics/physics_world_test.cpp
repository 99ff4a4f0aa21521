// The world of solids: handles, the timing of moves and switches, queries and
// the broad phase measured against a plain scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/rng.hpp"
#include "engine/physics/overlap.hpp"
#include "engine/physics/physics_world.hpp"

namespace pz {
namespace {

TEST(SolidHandles, StaleHandlesAreIgnoredAfterRemovalAndReuse) {
    PhysicsWorld w;
    SolidId a = w.add_static({0, 0, 10, 10});
    ASSERT_TRUE(w.remove(a));
    SolidId b = w.add_static({50, 50, 10, 10});  // takes a's slot
    // Same index, different solid: a handle has to hold more than the index for the world to tell
    // a from b.
    EXPECT_EQ(a.index, b.index);
    EXPECT_FALSE(w.contains(a));
    EXPECT_FALSE(w.remove(a));
    // Going by the index alone, these calls would hit b. They are ignored, and reading through the
    // stale handle gives an empty Rect2.
    w.place(a, {999, 999});
    w.set_enabled(a, false);
    w.end_tick();
    EXPECT_EQ(w.rect(b), Rect2(50, 50, 10, 10));
    EXPECT_TRUE(w.is_enabled(b));
    EXPECT_EQ(w.rect(a), Rect2());
    EXPECT_EQ(w.solid_count(), 1);
    w.clear();
    EXPECT_FALSE(w.contains(b));
    EXPECT_EQ(w.solid_count(), 0);
    EXPECT_TRUE(w.intersect_rect({0, 0, 1000, 1000}).empty());
    EXPECT_FALSE(w.contains(SolidId{}));
}

TEST(SolidHandles, OwningHandleRemovesItsSolidAndSurvivesTheWorld) {
    PhysicsWorld w;
    {
        SolidHandle h(&w, w.add_static({0, 0, 10, 10}));
        EXPECT_TRUE(h);
        // Moving hands over the duty to remove the solid: h is left empty, and moved takes the
        // solid out at the end of the block.
        SolidHandle moved = std::move(h);
        EXPECT_FALSE(h);
        EXPECT_TRUE(moved);
    }
    EXPECT_EQ(w.solid_count(), 0);
    auto world = std::make_unique<PhysicsWorld>();
    SolidHandle late(world.get(), world->add_static({0, 0, 10, 10}));
    world.reset();
    EXPECT_EQ(late.world(), nullptr);
    late.reset();  // must not touch the freed world
}

TEST(SolidTiming, MovesAndSwitchesWaitForTheEndOfTheTick) {
    PhysicsWorld w;
    SolidId block = w.add_animatable({0, 0, 20, 20});
    SolidId wall = w.add_static({100, 0, 20, 20});
    EXPECT_FALSE(w.move_to(wall, {200, 0}));  // static solids are only placed
    EXPECT_TRUE(w.move_to(block, {5, 0}));
    EXPECT_TRUE(w.move_to(block, {8, -2}));   // the last target wins
    w.set_enabled(wall, false);
    // Until end_tick, queries and getters answer with the old state, so whatever acts within one
    // tick meets the same world.
    EXPECT_EQ(w.rect(block).position, Vec2(0, 0));
    EXPECT_TRUE(w.is_enabled(wall));
    EXPECT_EQ(w.intersect_rect({100, 0, 5, 5}).size(), 1u);
    w.end_tick();
    EXPECT_EQ(w.rect(block).position, Vec2(8, -2));
    // travel is the move made by the last end_tick, and drawing runs along it: a quarter of 8 px
    // is 2.
    EXPECT_EQ(w.travel(block), Vec2(8, -2));
    EXPECT_NEAR(w.draw_position(block, 0.25).x, 2.0, 1e-12);
    EXPECT_FALSE(w.is_enabled(wall));
    EXPECT_TRUE(w.intersect_rect({100, 0, 5, 5}).empty());
    w.end_tick();  // nothing asked: the travel is spent
    EXPECT_EQ(w.travel(block), Vec2(0, 0));
    EXPECT_EQ(w.draw_position(block, 0.25), Vec2(8, -2));
    w.place(block, {50, 50});  // placing acts at once and carries nothing
    EXPECT_EQ(w.rect(block).position, Vec2(50, 50));
    EXPECT_EQ(w.draw_position(block, 0.5), Vec2(50, 50));
    // move_by builds on the target already asked for, so two of them add up to 2 px, whereas a
    // second move_to replaces the first.
    w.move_by(block, {1, 1});
    w.move_by(block, {1, 1});
    w.end_tick();
    EXPECT_EQ(w.rect(block).position, Vec2(52, 52));
}

struct OverlapCase {
    const char* what;
    Rect2 a, b;
    bool overlap;
};

// Touching is not overlapping: a box resting on a floor shares an edge with it and must not be
// reported. A rectangle of zero width has no area to share, even in the middle of another.
TEST(RectOverlap, NeedsASharedAreaOfPositiveSize) {
    const OverlapCase cases[] = {
        {"crossing", {0, 0, 10, 10}, {5, 5, 10, 10}, true},
        {"sharing an edge", {0, 0, 10, 10}, {10, 0, 10, 10}, false},
        {"sharing a corner", {0, 0, 10, 10}, {10, 10, 5, 5}, false},
        {"one inside the other", {0, 0, 10, 10}, {2, 2, 1, 1}, true},
        {"a line through it", {0, 0, 10, 10}, {5, -5, 0, 20}, false},
        {"apart", {0, 0, 10, 10}, {30, 0, 10, 10}, false},
        {"a hair of overlap", {0, 0, 10, 10}, {9.999, 0, 10, 10}, true},
    };
    // The world's query is held to the same table as rects_overlap, so the two cannot come to
    // differ on edges or zero sizes. Clearing it for each case leaves c.b as the one solid to
    // find.
    PhysicsWorld w;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rects_overlap(c.a, c.b), c.overlap);
        EXPECT_EQ(rects_overlap(c.b, c.a), c.overlap);
        w.clear();
        w.add_static(c.b);
        EXPECT_EQ(w.intersect_rect(c.a).size(), c.overlap ? 1u : 0u);
    }
}

TEST(RectOverlap, BodyBoxStandsOnTheFeet) {
    // The box spans x 87 to 113 and y 258 to 300. It is not the default capsule's outline, which
    // is 28 px wide and ends 2 px above the feet.
    EXPECT_EQ(body_box({100, 300}), Rect2(87, 258, 26, 42));
    EXPECT_TRUE(overlaps_body_box({100, 300}, {112, 299, 5, 5}));
    EXPECT_FALSE(overlaps_body_box({100, 300}, {113, 280, 5, 5}));  // touches the right side only
    EXPECT_FALSE(overlaps_body_box({100, 300}, {80, 300, 40, 10}));  // the floor under the feet
    EXPECT_FALSE(overlaps_body_box({100, 300}, {80, 250, 40, 8}));   // ends on the top of the box
}

TEST(WorldQueries, LayersAndMasksSelectSolids) {
    PhysicsWorld w;
    SolidId ground = w.add_static({0, 0, 100, 100}, 1);
    SolidId other = w.add_static({0, 0, 100, 100}, 4);
    EXPECT_EQ(w.intersect_rect({10, 10, 5, 5}, 1), std::vector<SolidId>{ground});
    EXPECT_EQ(w.intersect_rect({10, 10, 5, 5}, 4), std::vector<SolidId>{other});
    // 5 is 1 | 4: a solid is found when its layer shares a bit with the mask.
    EXPECT_EQ(w.intersect_rect({10, 10, 5, 5}, 5).size(), 2u);
    EXPECT_TRUE(w.intersect_rect({10, 10, 5, 5}, 2).empty());
    w.set_layers(other, 2, 0);
    EXPECT_EQ(w.intersect_rect({10, 10, 5, 5}, 2), std::vector<SolidId>{other});
    EXPECT_FALSE(w.capsule_free(Capsule{}, {50, 50}, 1));
    // The last argument leaves one solid out of the search. The other one is on layer 2 by now, so
    // with mask 1 nothing is in the way.
    EXPECT_TRUE(w.capsule_free(Capsule{}, {50, 50}, 1, ground));
}

TEST(WorldQueries, OutsideValuesAreMadeSafe) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    PhysicsWorld w;
    SolidId a = w.add_static({nan, 10, 20, inf});
    // Components that are not finite become 0, which leaves this solid without height.
    EXPECT_EQ(w.rect(a), Rect2(0, 10, 20, 0));
    SolidId flipped = w.add_static({50, 50, -10, -10});
    // A negative size is turned round to the same area with a positive one: 50 - 10 = 40.
    EXPECT_EQ(w.rect(flipped), Rect2(40, 40, 10, 10));
    SolidId far = w.add_animatable({1e300, -1e300, 10, 10});
    w.move_to(far, {inf, nan});
    w.end_tick();
    EXPECT_EQ(w.rect(far).position, Vec2(0, 0));
    EXPECT_EQ(w.intersect_rect({-inf, -inf, inf, inf}).size(), 0u);  // a query of no finite size
    EXPECT_EQ(w.intersect_rect({-1e12, -1e12, 2e12, 2e12}).size(), 2u);  // the no-area solid never counts
}

// The grid must answer exactly what a plain scan answers, also for solids
// that move across cells, vast ones and queries of every size.
TEST(WorldQueries, BroadPhaseMatchesAPlainScan) {
    Rng rng(7);
    PhysicsWorld w;
    std::vector<SolidId> ids;
    for (int i = 0; i < 300; ++i) {
        double x = rng.randf_range(-2000, 6000), y = rng.randf_range(-500, 1500);
        // One solid in fifty is far wider than the range of positions, so it crosses a great many
        // cells.
        double sw = i % 50 == 0 ? 40000 : rng.randf_range(1, 400);
        ids.push_back(i % 3 ? w.add_static({x, y, sw, rng.randf_range(1, 200)})
                            : w.add_animatable({x, y, sw, rng.randf_range(1, 200)}));
    }
    for (int round = 0; round < 40; ++round) {
        // Steps of 3 match the i % 3 above, so these are the animatable solids. ids[3] and ids[24]
        // get removed along the way, and later moves through their stale handles do nothing.
        for (size_t i = 0; i < ids.size(); i += 3) w.move_by(ids[i], {rng.randf_range(-300, 300), rng.randf_range(-90, 90)});
        if (round % 7 == 3) w.remove(ids[static_cast<size_t>(round)]);
        // The moves take effect here, and the grid has to follow solids that changed cells before
        // the queries below.
        w.end_tick();
        for (int q = 0; q < 50; ++q) {
            double qw = q % 10 == 0 ? 50000 : rng.randf_range(0.5, 600);
            Rect2 area{rng.randf_range(-3000, 7000), rng.randf_range(-800, 1800), qw, rng.randf_range(0.5, 300)};
            std::vector<SolidId> expected;
            for (SolidId id : ids)
                if (w.contains(id) && rects_overlap(w.rect(id), area)) expected.push_back(id);
            std::vector<SolidId> got = w.intersect_rect(area);
            auto by_index = [](SolidId a, SolidId b) { return a.index < b.index; };
            // Just the expected list is sorted: intersect_rect has to return index order by
            // itself, and to name a solid once even when it lies in many cells.
            std::sort(expected.begin(), expected.end(), by_index);
            ASSERT_EQ(got, expected) << "round " << round << " query " << q;
        }
    }
}

}  // namespace
}  // namespace pz

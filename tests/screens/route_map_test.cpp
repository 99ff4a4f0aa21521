// The older levels page's route map: how often it redraws, where the pin
// stands, which bridges are open, and what it draws before it knows its stops.
#include <gtest/gtest.h>

#include <variant>

#include "engine/canvas/draw_list.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "screens/route_map.hpp"

namespace pz {
namespace {

// Runs the route map in a small scene on a fake clock and checks its redraw count, pin, bridges
// and draw commands. Rig fills in the map's fields by hand, places the pin and makes one draw
// pass, so a test starts from a finished first picture. After that, frames() moves the clock and
// the tree by the same step and then updates the draw lists, in that order.
struct Rig {
    FakeClock clock;
    SceneTree tree{clock};
    RouteMap* map = nullptr;
    Control* pin = nullptr;
    explicit Rig(bool motion, int unlocked = 2) {
        map = tree.root()->add<RouteMap>();
        map->set_anchors_preset(LayoutPreset::TopLeft);
        map->set_size({1000, 400});
        map->motion = motion;
        map->unlocked = unlocked;
        map->points = RouteMap::zigzag(map->size());
        pin = map->add<Control>("Pin");
        map->pin = NodeRef<Control>(pin);
        map->_place_pin();
        update_draw_lists(tree.root());
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance(1.0 / 60);
            tree.step(1.0 / 60);
            update_draw_lists(tree.root());
        }
    }
};

TEST(RouteMap, RedrawsAtMostThirtyTimesASecondAndNeverWhenStill) {
    {
        Rig rig(true);
        const int before = rig.map->redraws();
        rig.frames(60);
        // Sixty steps of 1/60 s make one second, so 30 redraws means every second frame. The
        // baseline is read after Rig's own draw pass, which must not count.
        EXPECT_EQ(rig.map->redraws() - before, 30);
        // At a slow frame rate every frame redraws, no more.
        const int mid = rig.map->redraws();
        // A 0.1 s step spans three redraw intervals of 1/30 s, yet ten steps give ten redraws:
        // missed intervals are not made up.
        for (int i = 0; i < 10; ++i) {
            rig.clock.advance(0.1);
            rig.tree.step(0.1);
            update_draw_lists(rig.tree.root());
        }
        EXPECT_EQ(rig.map->redraws() - mid, 10);
    }
    {
        Rig rig(false);
        const int before = rig.map->redraws();
        const Vec2 pin = rig.pin->position();
        rig.frames(60);
        EXPECT_EQ(rig.map->redraws(), before);
        EXPECT_EQ(rig.map->time(), 0);
        EXPECT_EQ(rig.pin->position(), pin);
    }
}

TEST(RouteMap, ThePinStandsOverTheHighestUnlockedStop) {
    struct Case { int unlocked, stop; };
    // Stops count from 0 and the pin halts at the last: 6 and 9 unlocked both give stop 5.
    for (Case c : {Case{0, 0}, Case{2, 2}, Case{6, 5}, Case{9, 5}}) {
        Rig rig(false, c.unlocked);
        EXPECT_EQ(rig.pin->position(), rig.map->points[static_cast<size_t>(c.stop)] + Vec2(34, -128)) << c.unlocked;
    }
    // Moving, it bobs 5 px about that spot.
    Rig rig(true, 1);
    // Two seconds of samples catch both ends of the bob; the 0.1 px tolerance covers a frame that
    // falls just beside a peak.
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i < 120; ++i) {
        rig.frames(1);
        lo = std::min(lo, rig.pin->position().y);
        hi = std::max(hi, rig.pin->position().y);
    }
    const double rest = rig.map->points[1].y - 128;
    EXPECT_NEAR(lo, rest - 5, 0.1);
    EXPECT_NEAR(hi, rest + 5, 0.1);
}

TEST(RouteMap, BridgesBeforeTheUnlockedStopAreOpen) {
    struct Case { int unlocked; int open; };
    for (Case c : {Case{0, 0}, Case{3, 3}, Case{6, 5}}) {
        Rig rig(false, c.unlocked);
        int open = 0;
        for (int i = 0; i < 5; ++i) open += rig.map->bridge_open(i) ? 1 : 0;
        EXPECT_EQ(open, c.open) << c.unlocked;
    }
    // The rope sags 67.5 below its stops' deck line at the middle: 48 + 3/4 of the 26 handles.
    Rig rig(false);
    // Two pieces give three points, so path[1] is the middle of the rope.
    const auto path = rig.map->bridge_path(0, 2);
    const Vec2 mid = (rig.map->points[0] + rig.map->points[1]) * 0.5;
    EXPECT_NEAR(path[1].x, mid.x, 1e-9);
    EXPECT_NEAR(path[1].y, mid.y + 67.5, 1e-9);
}

TEST(RouteMap, NothingIsDrawnBeforeTwoStopsAreKnown) {
    Rig rig(false);
    // Rig has already made a draw pass with the full zigzag, so an empty list here means the
    // redraw cleared it.
    rig.map->points = {{100, 100}};
    rig.map->queue_redraw();
    rig.map->update_draw_list();
    EXPECT_TRUE(rig.map->draw_list().commands().empty());
    rig.map->points = RouteMap::zigzag(rig.map->size());
    rig.map->queue_redraw();
    rig.map->update_draw_list();
    EXPECT_FALSE(rig.map->draw_list().commands().empty());
}

}  // namespace
}  // namespace pz

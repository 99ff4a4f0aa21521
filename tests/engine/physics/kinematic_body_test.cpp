// The capsule body in scripted ticks: landing, resting, walls and ceilings,
// floor snap and ledges, moving floors, switched shapes, push-out and
// drawing between ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/rng.hpp"
#include "engine/physics/kinematic_body.hpp"

namespace pz {
namespace {

// The fixed step in seconds: a speed divided by 60 is one tick's travel, so 1050 px/s is 17.5 px
// and 600 px/s is 10 px.
constexpr double DT = 1.0 / 60.0;

// How far the default capsule (core segment x, y-30..y-16, radius 14)
// reaches into a rectangle, worked out from the segment's side: 100 for a
// core inside it.
double reach_into(Vec2 feet, const Rect2& r) {
    // The 0 wins when the spans meet on that axis. Feet at y 503 over a slab at y 500 put the
    // core's lower end at 487, so dy is 13 and the reach 1; at y 502 the reach is 0.
    double dx = std::max({r.left() - feet.x, 0.0, feet.x - r.right()});
    double dy = std::max({r.top() - (feet.y - 16.0), 0.0, (feet.y - 30.0) - r.bottom()});
    // Distance zero no longer tells how deep the core is, so a value far above the radius is
    // returned, which fails the tolerances used below.
    if (dx == 0.0 && dy == 0.0) return 100.0;
    return std::max(0.0, 14.0 - std::sqrt(dx * dx + dy * dy));
}

// The world is declared first because the body takes its address, and because members are
// destroyed in reverse order: the body goes before the world it points to.
struct Stage {
    PhysicsWorld world;
    KinematicBody body{&world};
    Stage() {
        body.collision_layer = 2;
        body.collision_mask = 1;
    }
    // The platformer's way: gravity only in the air, capped at 1050 px/s.
    void fall_tick(double gravity = 1700.0) {
        // One tick adds 1700 / 60 = 28.3 px/s. On the floor velocity.y is left alone, and staying
        // down is up to the body's own floor snap.
        if (!body.is_on_floor()) body.velocity.y = std::min(body.velocity.y + gravity * DT, 1050.0);
        tick();
    }
    // The body steps against the solids where they stand; end_tick then applies the queued moves
    // and switches, and carries or pushes the body. A test queues its moves before calling this.
    void tick() {
        body.move_and_slide(DT);
        world.end_tick();
    }
    // The deepest overlap with a solid near the body, 0 for a mere touch. reach_into has the
    // default capsule's numbers built in, so the result holds only while body.shape is unchanged.
    double worst_reach() const {
        double worst = 0.0;
        for (SolidId id : world.intersect_rect(body.shape.bounds(body.position()).grow(1.0)))
            worst = std::max(worst, reach_into(body.position(), world.rect(id)));
        return worst;
    }
};

// A step of 17.5 px is longer than the capsule's radius, so a body that moved first and looked
// afterwards could have its core in the slab or past it. The exact 502 demands a stop at first
// touch, whatever part of the step is left.
TEST(BodyLanding, FallingAtTopSpeedLandsOnASlabFromEverySubPixelPhase) {
    for (double thickness : {16.0, 4.0, 1.0}) {
        for (int phase = 0; phase < 175; ++phase) {
            Stage s;
            s.world.add_static({0, 500, 400, thickness});
            s.body.teleport({200, 300 + phase * 0.1});  // one tick of travel (17.5 px) in 0.1 px steps
            // The 202 px from y 300 take 12 ticks, so 20 is a bound that ends the loop if the body
            // falls through.
            for (int i = 0; i < 20 && !s.body.is_on_floor(); ++i) {
                s.body.velocity = {0, 1050};
                s.tick();
            }
            ASSERT_TRUE(s.body.is_on_floor()) << thickness << " px, phase " << phase;
            EXPECT_EQ(s.body.position().y, 502.0);
            EXPECT_EQ(s.body.velocity.y, 0.0);
        }
    }
}

TEST(BodyLanding, RestingBodyStaysExactlyOnTheFloor) {
    struct Mode {
        const char* what;
        bool gravity_on_floor;
    };
    for (Mode m : {Mode{"gravity only in the air", false}, Mode{"gravity every tick", true}}) {
        SCOPED_TRACE(m.what);
        Stage s;
        s.world.add_static({0, 560, 1000, 200});
        s.body.teleport({300, 560});
        for (int i = 0; i < 10; ++i) s.fall_tick();  // settle from 2 px above
        for (int i = 0; i < 120; ++i) {
            // fall_tick adds no gravity on the floor, so this mode presses 28.3 px/s into it here,
            // 0.47 px of travel that the contact has to absorb.
            if (m.gravity_on_floor) s.body.velocity.y += 1700 * DT;
            s.fall_tick();
            // Compared exactly: an error that crept in each tick would add up, and a tolerance
            // could hide it.
            ASSERT_EQ(s.body.position().y, 562.0) << "tick " << i;
            ASSERT_TRUE(s.body.is_on_floor()) << "tick " << i;
            ASSERT_EQ(s.body.floor_normal(), Vec2(0, -1));
        }
    }
}

// One solid, one tick and the single contact expected from it. The normal points from the solid
// towards the body, and y grows downwards, so a floor's is (0, -1).
struct ContactCase {
    const char* what;
    Rect2 solid;
    Vec2 start, velocity;
    Vec2 velocity_after;
    ContactKind kind;
    Vec2 normal;
};

// The start points leave a gap shorter than the tick's travel. In the landing the capsule ends at
// y 493, 7 px above the slab, and 600 px/s would take it 10 px; the first wall is 4 px away for 5
// px of travel.
TEST(BodyContacts, OnlyTheSpeedIntoTheSurfaceIsLost) {
    const ContactCase cases[] = {
        {"a landing keeps vx", {0, 500, 1000, 50}, {300, 495}, {200, 600}, {200, 0}, ContactKind::Floor, {0, -1}},
        {"a wall keeps vy", {400, 0, 50, 1000}, {382, 300}, {300, 150}, {0, 150}, ContactKind::Wall, {-1, 0}},
        {"a wall on the left keeps vy", {400, 0, 50, 1000}, {468, 300}, {-300, -150}, {0, -150}, ContactKind::Wall,
         {1, 0}},
        {"a ceiling keeps vx", {0, 100, 1000, 50}, {300, 200}, {50, -400}, {50, 0}, ContactKind::Ceiling, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Stage s;
        s.world.add_static(c.solid);
        s.body.teleport(c.start);
        s.body.velocity = c.velocity;
        s.tick();
        EXPECT_EQ(s.body.velocity, c.velocity_after);
        ASSERT_EQ(s.body.contacts().size(), 1u);
        EXPECT_EQ(s.body.contacts()[0].kind, c.kind);
        EXPECT_EQ(s.body.contacts()[0].normal, c.normal);
        EXPECT_EQ(s.body.is_on_floor(), c.kind == ContactKind::Floor);
        EXPECT_EQ(s.body.is_on_wall(), c.kind == ContactKind::Wall);
        EXPECT_EQ(s.body.is_on_ceiling(), c.kind == ContactKind::Ceiling);
        EXPECT_LE(s.worst_reach(), 1e-9);
        // The body slid on by the rest of its tick along the surface.
        Vec2 p = s.body.position();
        // The capsule ends 2 px above the feet, its top is 44 px above them and its sides are 14
        // px out. The coordinate across the surface is exact; the one along it gets a tolerance
        // for rounding.
        switch (c.kind) {
            case ContactKind::Floor: EXPECT_EQ(p.y, c.solid.top() + 2); EXPECT_NEAR(p.x, 300 + 200 * DT, 1e-9); break;
            case ContactKind::Ceiling: EXPECT_EQ(p.y - 44, c.solid.bottom()); EXPECT_NEAR(p.x, 300 + 50 * DT, 1e-9); break;
            case ContactKind::Wall:
                EXPECT_EQ(p.x, c.normal.x < 0 ? c.solid.left() - 14 : c.solid.right() + 14);
                EXPECT_NEAR(p.y, c.start.y + c.velocity.y * DT, 1e-9);
                break;
        }
    }
}

// Both axes are cut short within one tick of 15 px: the wall is 6 px away, the floor 12 px. After
// the wall has taken vx, the rest of the tick must still bring the body down to the floor.
TEST(BodyContacts, CornerBetweenFloorAndWallStopsBoth) {
    Stage s;
    s.world.add_static({0, 500, 1000, 50});
    s.world.add_static({400, 0, 50, 500});
    s.body.teleport({380, 490});
    s.body.velocity = {900, 900};
    s.tick();
    EXPECT_EQ(s.body.position(), Vec2(386, 502));
    EXPECT_EQ(s.body.velocity, Vec2(0, 0));
    EXPECT_TRUE(s.body.is_on_floor());
    EXPECT_TRUE(s.body.is_on_wall());
}

struct StepCase {
    const char* what;
    double drop;        // the lower floor lies this far below the upper one
    bool always_on_floor;
};

// At 320 px/s the body covers 5.33 px a tick, so the phases, all below that, vary where in a
// stride it passes the edge at x 300. A drop of 8 px must not cost a single tick on the floor; 14
// px must.
TEST(BodySnap, KeepsTheFloorDownSmallStepsButNotDownALedge) {
    const StepCase cases[] = {
        {"3 px step", 3, true}, {"6 px step", 6, true}, {"8 px step", 8, true}, {"14 px drop", 14, false},
    };
    for (const auto& c : cases) {
        for (double phase : {0.0, 1.3, 2.9, 4.4}) {
            SCOPED_TRACE(testing::Message() << c.what << ", phase " << phase);
            Stage s;
            s.world.add_static({0, 500, 300, 100});
            s.world.add_static({300, 500 + c.drop, 600, 100});
            s.body.teleport({250 + phase, 502});
            s.body.velocity = {320, 0};
            // Left out of the tally below: a teleport forgets the floor, so the body has yet to
            // find it.
            s.tick();
            bool always = true;
            for (int i = 0; i < 40; ++i) {
                s.fall_tick();
                // Set afresh for the next tick, so the walk goes on at the same speed whatever a
                // contact took from it.
                s.body.velocity.x = 320;
                always = always && s.body.is_on_floor();
            }
            EXPECT_EQ(always, c.always_on_floor);
            EXPECT_TRUE(s.body.is_on_floor());
            EXPECT_EQ(s.body.position().y, 502 + c.drop);
            EXPECT_LE(s.worst_reach(), 1e-9);
        }
    }
}

// If the snap also ran after an upward step, a slow jump would be pulled straight back down.
TEST(BodySnap, NoSnapOnATickThatMovesUpward) {
    Stage s;
    s.world.add_static({0, 500, 1000, 100});
    s.body.teleport({300, 502});
    // A slight push down makes the first tick touch the floor. Without it, a body just teleported
    // has neither a contact nor an earlier floor to snap from.
    s.body.velocity = {0, 10};
    s.tick();
    ASSERT_TRUE(s.body.is_on_floor());
    s.body.velocity = {0, -60};  // one px up this tick, well within the snap's reach
    s.tick();
    EXPECT_FALSE(s.body.is_on_floor());
    EXPECT_NEAR(s.body.position().y, 501, 1e-9);
    s.body.velocity = {0, 0};    // level again: nothing to snap from, the body is in the air
    s.tick();
    EXPECT_FALSE(s.body.is_on_floor());
    EXPECT_NEAR(s.body.position().y, 501, 1e-9);
}

// The capsule's lower end is a circle of radius 14 resting on the corner (300, 500). With the
// centre d px past the edge, the contact leans by asin(d / 14), which is 45 degrees at d = 9.9:
// 9.5 stands and 10.5 rolls off.
TEST(BodyLedge, StandsOnTheCornerUntilItsCentreIsTooFarOut) {
    // Upper floor ends at x = 300 with a deep drop below it.
    struct LedgeCase {
        double past_edge;
        bool stands;
    };
    for (LedgeCase c : {LedgeCase{0, true}, LedgeCase{4, true}, LedgeCase{9.5, true}, LedgeCase{10.5, false},
                        LedgeCase{13, false}}) {
        SCOPED_TRACE(testing::Message() << c.past_edge << " px past the edge");
        Stage s;
        s.world.add_static({0, 500, 300, 100});
        // How far the round end sinks when it rests on the corner: for 9.5 px it is 14 - sqrt(196
        // - 90.25) = 3.72, so the body starts at y 505.72, already touching.
        double sink = 14.0 - std::sqrt(196.0 - c.past_edge * c.past_edge);
        s.body.teleport({300 + c.past_edge, 502 + sink});
        for (int i = 0; i < 60; ++i) s.fall_tick();
        EXPECT_EQ(s.body.is_on_floor(), c.stands);
        EXPECT_LE(s.worst_reach(), 1e-9);
        if (c.stands) {
            double d = s.body.position().x - 300;
            // The body may creep by up to half a px, so its height is checked against where it is
            // now, not where it began.
            EXPECT_NEAR(d, c.past_edge, 0.5);
            EXPECT_NEAR(s.body.position().y, 502 + 14.0 - std::sqrt(196.0 - d * d), 1e-6);
        } else {
            EXPECT_GT(s.body.position().y, 600);
            EXPECT_GE(s.body.position().x, 314);  // rolled clear of the corner
        }
    }
}

TEST(BodyLedge, WalkingOffLeavesTheFloorOnceTheCornerIsSteeperThan45Degrees) {
    Stage s;
    s.world.add_static({0, 500, 300, 100});
    s.body.teleport({290, 502});
    double last_on_floor = 0, first_in_air = 0;
    s.fall_tick();
    // 0 doubles as "not in the air yet", which works because the body starts at x 290 and walks
    // right. The 20 px to the limit need about 40 of the 200 ticks.
    for (int i = 0; i < 200 && first_in_air == 0; ++i) {
        s.body.velocity.x = 30;  // half a px a tick
        s.fall_tick();
        if (s.body.is_on_floor()) last_on_floor = s.body.position().x;
        else first_in_air = s.body.position().x;
    }
    // The limit is x 309.9. The last place on the floor may fall short of it by one step of 0.5
    // px, with 0.1 px to spare, and the first place in the air must lie beyond it.
    const double limit = 300 + 14 * std::sin(PI / 4);
    EXPECT_LE(last_on_floor, limit);
    EXPECT_GT(last_on_floor, limit - 0.6);
    EXPECT_GT(first_in_air, limit);
}

// In the middle of a 24 px gap the centre is 12 px from both corners, more than the 9.9 px at
// which one corner alone stops being a floor. Wedged between the two, the body has nowhere to go
// and must count as standing.
TEST(BodyLedge, AGapNarrowerThanTheBodyIsANotchToStandIn) {
    struct NotchCase {
        const char* what;
        double gap, far_side_higher;
    };
    for (NotchCase c : {NotchCase{"between two corners", 24, 0}, NotchCase{"against a higher block's side", 24, 12},
                        NotchCase{"a narrow crack", 12, 0}}) {
        SCOPED_TRACE(c.what);
        Stage s;
        s.world.add_static({0, 500, 300, 100});
        // The block's bottom stays at y 600 while its top rises. With the top at y 488 the round
        // end meets the block's side, not its corner, and rests 10 px from the left corner with
        // its centre at y 490.2.
        s.world.add_static({300 + c.gap, 500 - c.far_side_higher, 300, 100 + c.far_side_higher});
        s.body.teleport({300 + c.gap / 2, 450});
        for (int i = 0; i < 30; ++i) s.fall_tick();
        EXPECT_TRUE(s.body.is_on_floor());
        EXPECT_EQ(s.body.velocity.y, 0.0);
        EXPECT_LE(s.worst_reach(), 1e-9);
        const Vec2 resting = s.body.position();
        // Sunk in but held: between corners 24 px apart it rests at 502 + 14 - sqrt(196 - 144) =
        // 508.8. At 516 the centre would be level with the corners.
        EXPECT_GT(resting.y, 502);
        EXPECT_LT(resting.y, 502 + 14);
        s.fall_tick();
        EXPECT_EQ(s.body.position(), resting);
        s.body.velocity.y = -300;  // and it can leave again
        s.tick();
        EXPECT_FALSE(s.body.is_on_floor());
    }
}

struct StepUpCase {
    double height;
    bool rides_up;
};

// The step's corner lies 14 - h px below the centre of the round end, and the contact is a floor
// while (14 - h) / 14 is at least cos 45 = 0.707. A 4 px step gives 0.714 and is ridden over; 6 px
// gives 0.571 and acts as a wall.
TEST(BodyLedge, LowStepsAreRiddenOverTallerOnesStopTheBody) {
    for (StepUpCase c : {StepUpCase{2, true}, StepUpCase{4, true}, StepUpCase{6, false}, StepUpCase{12, false}}) {
        SCOPED_TRACE(testing::Message() << c.height << " px step");
        Stage s;
        s.world.add_static({0, 500, 300, 100});
        s.world.add_static({300, 500 - c.height, 300, 100 + c.height});
        s.body.teleport({250, 502});
        s.fall_tick();
        for (int i = 0; i < 60; ++i) {
            s.body.velocity.x = 200;
            s.fall_tick();
            ASSERT_TRUE(s.body.is_on_floor()) << "tick " << i;
            // Riding up may leave upward speed, but no downward speed may gather on the floor.
            ASSERT_LE(s.body.velocity.y, 0.0);
        }
        if (c.rides_up) {
            EXPECT_EQ(s.body.position().y, 502 - c.height);
            EXPECT_GT(s.body.position().x, 400);
        } else {
            EXPECT_EQ(s.body.position().y, 502);
            // Where the round end touches the corner: for 6 px the centre stops sqrt(196 - 64) =
            // 11.5 px before the edge, at x 288.5, closer than the 14 px of a flat wall.
            EXPECT_NEAR(s.body.position().x, 300 - std::sqrt(196 - (14 - c.height) * (14 - c.height)), 1e-6);
            EXPECT_EQ(s.body.velocity.x, 0.0);
        }
    }
}

TEST(BodyLedge, ARisingHeadSlidesRoundACornerItOnlyClips) {
    // A block overhead whose left edge the capsule overlaps by `overlap` px.
    struct HeadCase {
        double overlap;
        bool keeps_rising;
    };
    // With 3 px of overlap the head's centre is 11 px outside the block's edge, so the corner
    // pushes mostly sideways and the body slips past. With 8 px it is 6 px outside, and the corner
    // pushes mostly down, as a ceiling does.
    for (HeadCase c : {HeadCase{3, true}, HeadCase{8, false}}) {
        SCOPED_TRACE(testing::Message() << c.overlap << " px under the block");
        Stage s;
        const Rect2 block{300, 300, 200, 40};
        s.world.add_static(block);
        s.body.teleport({300 - 14 + c.overlap, 400});
        s.body.velocity = {0, -500};
        // Ten ticks are 83 px of rise, enough to take the head from y 356 past the block's top at
        // 300 if nothing stops it.
        for (int i = 0; i < 10; ++i) s.tick();
        EXPECT_LE(s.worst_reach(), 1e-9);
        if (c.keeps_rising) {
            EXPECT_EQ(s.body.velocity.y, -500);
            EXPECT_LT(s.body.position().y - 44, block.top());
            EXPECT_LE(s.body.position().x, 286);
        } else {
            EXPECT_EQ(s.body.velocity.y, 0);
            // The round head may rise a little beside the corner, but by less than its radius: its
            // top stops near y 338.7, against an underside at 340.
            EXPECT_GT(s.body.position().y - 44, block.bottom() - 14);
        }
    }
}

// A tick of a platform body that goes wherever it is sent.
void random_velocity(Rng& rng, Vec2& v) {
    // A speed of 2e5 px/s is 3333 px in one tick, right across the field of solids. Some cases
    // change just one component, so what earlier ticks left behind stays in play.
    switch (rng.randi_range(0, 5)) {
        case 0: v = {rng.randf_range(-2000, 2000), rng.randf_range(-2000, 2000)}; break;
        case 1: v = {rng.randf_range(-2e5, 2e5), rng.randf_range(-2e5, 2e5)}; break;
        case 2: v.x = rng.randf_range(-400, 400); break;
        case 3: v = {0, 1050}; break;
        default: v.y = std::min(v.y + 1700 * DT, 1050.0); break;
    }
}

TEST(BodyRobustness, TenThousandRandomRunsNeverEndInsideASolid) {
    Rng rng(2024);
    for (int run = 0; run < 10000; ++run) {
        Stage s;
        int n = rng.randi_range(3, 12);
        for (int i = 0; i < n; ++i) {
            // Snapped to a 0.25 grid half the time, so exact touching and shared edges occur.
            double x = rng.randf_range(0, 800), y = rng.randf_range(0, 600);
            double w = rng.randf_range(1, 250), h = rng.randf_range(1, 120);
            if (i % 2) { x = std::round(x * 4) / 4; y = std::round(y * 4) / 4; w = std::ceil(w); h = std::ceil(h); }
            s.world.add_static({x, y, w, h});
        }
        Vec2 start;
        // Drawn again until the capsule fits, because the claim under test is that a body which
        // starts free stays free.
        do start = {rng.randf_range(0, 800), rng.randf_range(0, 650)};
        while (!s.world.capsule_free(s.body.shape, start, 1));
        s.body.teleport(start);
        for (int t = 0; t < 30; ++t) {
            random_velocity(rng, s.body.velocity);
            s.tick();
            // Looser than the 1e-9 of the scripted tests, yet a core inside a solid reads 100 and
            // fails.
            ASSERT_LE(s.worst_reach(), 0.01) << "run " << run << " tick " << t;
            ASSERT_FALSE(s.body.squeezed());
        }
    }
}

TEST(BodyRobustness, MovingSolidsLeaveTheBodyOutsideUnlessItIsSqueezed) {
    Rng rng(99);
    for (int run = 0; run < 2000; ++run) {
        Stage s;
        std::vector<SolidId> movers;
        for (int i = 0; i < 8; ++i) {
            Rect2 r{rng.randf_range(0, 800), rng.randf_range(0, 600), rng.randf_range(5, 200), rng.randf_range(5, 80)};
            if (i < 3) movers.push_back(s.world.add_animatable(r));
            else s.world.add_static(r);
        }
        Vec2 start;
        do start = {rng.randf_range(0, 800), rng.randf_range(0, 650)};
        while (!s.world.capsule_free(s.body.shape, start, 1));
        s.body.teleport(start);
        for (int t = 0; t < 30; ++t) {
            // Queued before the body's step and carried out after it, so the body has moved
            // against the old places when a shift of up to 12 px per axis comes at it.
            for (SolidId m : movers) s.world.move_by(m, {rng.randf_range(-12, 12), rng.randf_range(-12, 12)});
            random_velocity(rng, s.body.velocity);
            s.tick();
            // Without room between solids an overlap cannot be avoided; the body then has to
            // report it through squeezed().
            if (!s.body.squeezed()) {
                ASSERT_LE(s.worst_reach(), 0.01) << "run " << run << " tick " << t;
            }
        }
    }
}

TEST(BodyRobustness, NonFiniteInputAndAVanishedWorldAreHarmless) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Held by pointer so that the world can be destroyed before the body.
    auto world = std::make_unique<PhysicsWorld>();
    world->add_static({0, 500, 1000, 100});
    KinematicBody body(world.get());
    body.teleport({100, 502});
    body.velocity = {nan, std::numeric_limits<double>::infinity()};
    body.move_and_slide(DT);
    EXPECT_EQ(body.position(), Vec2(100, 502));
    body.move_and_slide(nan);
    EXPECT_EQ(body.position(), Vec2(100, 502));
    world.reset();
    EXPECT_EQ(body.world(), nullptr);
    body.velocity = {60, 0};
    body.move_and_slide(DT);  // free flight without a world
    EXPECT_EQ(body.position(), Vec2(101, 502));
}

struct RiderCase {
    const char* what;
    Vec2 block_velocity;
};

TEST(BodyCarry, AMovingFloorCarriesItsRiderEveryTick) {
    const RiderCase cases[] = {
        {"down at 100 px/s", {0, 100}},
        {"up at 100 px/s", {0, -100}},
        {"sideways at 120 px/s", {120, 0}},
        {"diagonally", {-90, 70}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Stage s;
        SolidId block = s.world.add_animatable({200, 500, 120, 20});
        s.body.teleport({260, 502});
        s.fall_tick();
        ASSERT_TRUE(s.body.is_on_floor());
        const Vec2 start = s.body.position();
        const Vec2 block_start = s.world.rect(block).position;
        // The rider steps on the block's old place, then end_tick moves both. If the carrying came
        // a tick late, the check after end_tick would be off by one tick's travel, 1.67 px at 100
        // px/s.
        for (int i = 0; i < 120; ++i) {
            s.world.move_by(block, c.block_velocity * DT);  // by the block's own tick, after the rider's step
            s.body.move_and_slide(DT);
            if (!s.body.is_on_floor()) s.body.velocity.y += 1700 * DT;
            ASSERT_TRUE(s.body.is_on_floor()) << "tick " << i;
            s.world.end_tick();
            ASSERT_NEAR(s.body.position().y, s.world.rect(block).top() + 2, 1e-9) << "tick " << i;
        }
        Vec2 travel = s.world.rect(block).position - block_start;
        EXPECT_NEAR(s.body.position().x - start.x, travel.x, 0.5);
        EXPECT_NEAR(s.body.position().y - start.y, travel.y, 1e-9);
        // 120 ticks are two seconds. This makes sure the block really moved, since a rider on a
        // still block would pass the checks above.
        EXPECT_NEAR(travel.length(), (c.block_velocity * 2.0).length(), 1e-6);
    }
}

TEST(BodyCarry, ACarriedRiderStopsAtAWallAndIsNotDraggedThroughIt) {
    Stage s;
    SolidId block = s.world.add_animatable({100, 500, 400, 20});
    s.world.add_static({320, 300, 40, 190});  // hangs down to 10 px above the block
    s.body.teleport({260, 502});
    s.fall_tick();
    // The rider meets the wall after 46 px, 23 ticks at 2 px; for the other 37 the block slides on
    // beneath it. The block ends at x 220 to 620, so there is still floor under the rider.
    for (int i = 0; i < 60; ++i) {
        s.world.move_by(block, {2, 0});
        s.fall_tick();
        ASSERT_LE(s.worst_reach(), 1e-9);
    }
    EXPECT_EQ(s.body.position().x, 320 - 14);
    EXPECT_TRUE(s.body.is_on_floor());
}

TEST(BodyCarry, AFrozenBodyIsNeitherCarriedNorPushed) {
    Stage s;
    SolidId lift = s.world.add_animatable({0, 500, 400, 20});
    SolidId pusher = s.world.add_animatable({100, 400, 60, 90});
    s.body.teleport({300, 502});
    s.fall_tick();
    s.body.frozen = true;
    // The lift rises 30 px in all and the pusher's right side comes to x 310, so both end up
    // overlapping the body, which must not budge while frozen.
    for (int i = 0; i < 10; ++i) {
        s.world.move_by(lift, {0, -3});
        s.world.move_by(pusher, {15, 0});
        s.world.end_tick();
    }
    EXPECT_EQ(s.body.position(), Vec2(300, 502));
    s.body.frozen = false;
    s.body.move_and_slide(DT);  // the next step puts it right: out of the pusher, along its travel
    EXPECT_EQ(s.body.position().x, s.world.rect(pusher).right() + 14);
    EXPECT_LE(s.worst_reach(), 1e-9);
}

TEST(BodySwitch, AShapeSwitchedOffMidTickHoldsUntilTheTickEnds) {
    Stage s;
    SolidId gate = s.world.add_static({0, 500, 400, 40});
    KinematicBody second(&s.world);
    s.body.teleport({100, 502});
    second.teleport({300, 502});
    for (int i = 0; i < 3; ++i) {
        // Both bodies step before the one end_tick. Stage::tick would end the tick between them.
        s.body.move_and_slide(DT);
        second.move_and_slide(DT);
        s.world.end_tick();
    }
    // Mid-tick: the first body has stepped, then the gate opens.
    s.body.velocity = {0, 50};
    s.body.move_and_slide(DT);
    // If this acted at once, the first body would have stood on the gate and the second fallen
    // through it in the same tick, just because of their order.
    s.world.set_enabled(gate, false);
    EXPECT_EQ(s.world.intersect_rect({0, 500, 10, 10}).size(), 1u);
    second.velocity = {0, 50};
    second.move_and_slide(DT);  // a later node in the same tick still stands on it
    EXPECT_TRUE(second.is_on_floor());
    EXPECT_EQ(second.position().y, 502);
    s.world.end_tick();
    EXPECT_TRUE(s.world.intersect_rect({0, 500, 10, 10}).empty());
    s.body.velocity = {0, 50};
    s.body.move_and_slide(DT);
    EXPECT_FALSE(s.body.is_on_floor());
    // One tick at 50 px/s is 0.83 px, so the gate comes back around the capsule's lower end and
    // has to lift it by that much.
    EXPECT_GT(s.body.position().y, 502);
    // Switched on again around the falling body: pushed out by the shortest way.
    s.world.set_enabled(gate, true);
    s.world.end_tick();
    EXPECT_LE(s.worst_reach(), 1e-9);
    EXPECT_EQ(s.body.position().y, 502);
}

struct PushCase {
    const char* what;
    Rect2 appears;  // a solid that appears around the body at the end of a tick
    Vec2 pushed_to;
    bool squeezed;
};

// Reaching in by 314 - 310 = 4 px moves the body to x 296. Out of the solid that covers it, left
// and right both cost 28 px, and the tie goes left to 286 - 14 = 272.
TEST(BodyPushOut, ASolidAppearingInsideThrowsTheBodyOutTheShortestWay) {
    // The body stands at (300, 502) on a floor from y 500: its capsule spans x 286..314, y 458..500.
    const PushCase cases[] = {
        {"4 px in from the right", {310, 400, 50, 100}, {296, 502}, false},
        {"4 px in from the left", {250, 400, 40, 100}, {304, 502}, false},
        {"covering the body: out through a side, left on a tie", {286, 455, 28, 46}, {272, 502}, false},
        {"a slab 2 px into the head, floor below", {200, 440, 200, 20}, {300, 502}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Stage s;
        s.world.add_static({0, 500, 1000, 100});
        s.body.teleport({300, 502});
        s.fall_tick();
        s.world.add_static(c.appears);
        // The push comes from end_tick alone; the body takes no step between the solid's arrival
        // and the checks.
        s.world.end_tick();
        EXPECT_EQ(s.body.squeezed(), c.squeezed);
        if (c.squeezed) continue;
        EXPECT_NEAR(s.body.position().x, c.pushed_to.x, 1e-9);
        EXPECT_NEAR(s.body.position().y, c.pushed_to.y, 1e-9);
        EXPECT_LE(s.worst_reach(), 1e-9);
        s.fall_tick();  // and it stands where it was put
        EXPECT_TRUE(s.body.is_on_floor());
        EXPECT_NEAR(s.body.position().x, c.pushed_to.x, 1e-9);
    }
}

// A solid that does not push out (another player's body) leaves an
// overlapping body where it is; the body walks out and is blocked by it again
// once apart, and can still stand on it.
TEST(BodyPushOut, ASolidThatDoesNotPushOutIsLeftFreelyAndBlocksOnceApart) {
    Stage s;
    s.world.add_static({0, 500, 1000, 100});
    s.body.teleport({300, 502});
    s.fall_tick();
    const SolidId other = s.world.add_animatable({286, 458, 28, 42});
    s.world.set_pushes_out(other, false);
    EXPECT_FALSE(s.world.pushes_out(other));
    s.world.end_tick();
    EXPECT_NEAR(s.body.position().x, 300, 1e-9);
    EXPECT_FALSE(s.body.squeezed());

    s.body.velocity = {240, 0};  // out to the right, unhindered
    // 30 ticks of 4 px lead from x 300 to 420 if the solid takes nothing from the speed. The same
    // way back would end at 300 again, but is cut off at the solid's right side plus the radius.
    for (int t = 0; t < 30; ++t) s.fall_tick();
    EXPECT_NEAR(s.body.position().x, 420, 1e-6);
    s.body.velocity = {-240, 0};  // and back: the solid's right side stops it
    for (int t = 0; t < 30; ++t) s.fall_tick();
    EXPECT_NEAR(s.body.position().x, 314 + 14, 0.05);

    // Cleared by hand, because a teleport keeps the velocity.
    s.body.velocity = {};
    s.body.teleport({300, 440});  // dropped on top: it stands there
    for (int t = 0; t < 20; ++t) s.fall_tick();
    EXPECT_TRUE(s.body.is_on_floor());
    EXPECT_NEAR(s.body.position().y, 460, 0.05);  // the capsule ends 2 px above the feet
}

struct ShoveCase {
    const char* what;
    Rect2 block;
    Vec2 per_tick;
    bool body_in_air;
};

// The block's travel decides the way out, not the shortest distance. The thin block's first tick
// leaves the body at x 329 and its second puts the block at 320 to 350: left is 23 px away and
// right 35, yet the body must go right or the block would pass through it.
TEST(BodyPushOut, AMovingBlockShovesTheBodyAheadOfItself) {
    const ShoveCase cases[] = {
        {"sideways at 10 px a tick", {200, 440, 80, 60}, {10, 0}, false},
        {"sideways at 40 px a tick, deeper than half the body", {200, 440, 80, 60}, {40, 0}, false},
        {"a thin block whose middle passes the body's in one tick", {250, 380, 30, 120}, {35, 0}, false},
        {"from the other side", {320, 440, 80, 60}, {-10, 0}, false},
        {"up from below a hovering body", {250, 460, 100, 30}, {0, -10}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Stage s;
        s.world.add_static({0, 500, 3000, 100});
        SolidId block = s.world.add_animatable(c.block);
        s.body.teleport(c.body_in_air ? Vec2{300, 400} : Vec2{300, 502});
        for (int i = 0; i < 20; ++i) {
            s.world.move_by(block, c.per_tick);
            if (c.body_in_air) s.tick();
            else s.fall_tick();
            ASSERT_LE(s.worst_reach(), 1e-9) << "tick " << i;
            ASSERT_FALSE(s.body.squeezed());
        }
        Rect2 r = s.world.rect(block);
        Vec2 p = s.body.position();
        double expected_x = c.per_tick.x > 0 ? r.right() + 14 : (c.per_tick.x < 0 ? r.left() - 14 : 300);
        EXPECT_EQ(p.x, expected_x);
        EXPECT_EQ(p.y, c.per_tick.y < 0 ? r.top() + 2 : 502);
        // Being pushed up by the rising block does not count as standing on it.
        EXPECT_EQ(s.body.is_on_floor(), !c.body_in_air);
    }
}

TEST(BodyDrawing, DrawsBetweenTicksAndATeleportShowsTheNewPlaceAtOnce) {
    Stage s;
    s.body.teleport({100, 100});
    EXPECT_EQ(s.body.draw_position(0.5), Vec2(100, 100));
    s.body.velocity = {600, 0};
    s.tick();
    // Fraction 0 is where the tick began and 1 where it ended, here x 100 and 110.
    EXPECT_EQ(s.body.draw_position(0.0), Vec2(100, 100));
    EXPECT_EQ(s.body.draw_position(0.5), Vec2(105, 100));
    EXPECT_EQ(s.body.draw_position(1.0), Vec2(110, 100));
    s.body.teleport({900, 50});
    for (double f : {0.0, 0.3, 0.99}) EXPECT_EQ(s.body.draw_position(f), Vec2(900, 50));
    // The teleport left the velocity at 600 px/s, so this tick goes 10 px on from the new place.
    s.tick();
    EXPECT_EQ(s.body.draw_position(0.0), Vec2(900, 50));
    EXPECT_EQ(s.body.draw_position(1.0), Vec2(910, 50));
    // A plain set_position is drawn travelling there over the next tick.
    s.body.velocity = {};
    s.body.set_position({1000, 50});
    s.tick();
    EXPECT_EQ(s.body.draw_position(0.5), Vec2(955, 50));
    // A teleport forgets the old floor: the body is no longer carried by it.
    Stage r;
    SolidId lift = r.world.add_animatable({0, 500, 400, 20});
    r.body.teleport({100, 502});
    r.fall_tick();
    ASSERT_TRUE(r.body.is_on_floor());
    r.body.teleport({100, 200});
    // A body still carried by the lift would follow it to x 150.
    r.world.move_by(lift, {50, 0});
    r.world.end_tick();
    EXPECT_EQ(r.body.position(), Vec2(100, 200));
}

}  // namespace
}  // namespace pz

// The lobby ambience: what each setting shows, the paced dust, the push and
// its decay, and the shared ellipse.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "engine/canvas/draw_list.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/scene_tree.hpp"
#include "screens/lobby_fx.hpp"

namespace pz {
namespace {

// Runs the lobby ambience on a fake clock and checks its layers, dust and push. A test builds a
// Rig, calls configure() with tier, effects, detail, motion and cover, and then steps frames. Each
// frame advances the clock, steps the tree and rebuilds the draw lists, in that order, so dust
// redraws can be counted per frame. The settings decide whether time runs at all, and the push and
// the wisps' drift depend on that.
struct Rig {
    FakeClock clock;
    // The tree is built on the clock, so the clock must be declared first; it is then also
    // destroyed last.
    SceneTree tree{clock};
    LobbyFx* fx = nullptr;
    Rig() {
        fx = tree.root()->add<LobbyFx>();
        // Top-left anchors leave the size to set_size(), here the 1280 × 720 design canvas, so the
        // stage scale is 1.
        fx->set_anchors_preset(LayoutPreset::TopLeft);
        fx->set_size({1280, 720});
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance(1.0 / 60);
            tree.step(1.0 / 60);
            update_draw_lists(tree.root());
        }
    }
    // Counts the circles with a radius under 5 on the dust layer, which leaves out larger ones.
    // The list is brought up to date first, so this also works before a frame has run.
    int motes() {
        fx->dust_layer()->update_draw_list();
        int n = 0;
        for (const auto& c : fx->dust_layer()->draw_list().commands())
            if (auto* d = std::get_if<draw::Circle>(&c); d && d->radius < 5) ++n;
        return n;
    }
};

TEST(LobbyFx, SettingsDecideWhatShowsAndHowOftenItMoves) {
    // `quality` and `effects` go in along with the two flags; the rest is expected. The far wisps
    // need tier 1, the near ones tier 2, and effects at 0 remove the dust but not the wisps.
    struct Case {
        int quality, effects;
        bool detailed, motion;
        bool far, near;
        int dust, rate;
    };
    const Case cases[] = {
        {2, 2, false, true, false, false, 0, 0},  // background not "high"
        {0, 2, true, true, false, false, 0, 0},   // tier 0
        {1, 2, true, true, true, false, 7, 16},   // effects capped by the tier
        {1, 1, true, true, true, false, 7, 16},
        {1, 0, true, true, true, false, 0, 0},
        {2, 2, true, true, true, true, 14, 24},
        {2, 1, true, true, true, true, 7, 16},
        {2, 0, true, true, true, true, 0, 0},
        {2, 2, true, false, true, true, 0, 0},    // motion off: still wisps, no motes
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.fx->configure(c.quality, c.effects, c.detailed, c.motion, false);
        SCOPED_TRACE(testing::Message() << c.quality << "/" << c.effects << "/" << c.detailed << "/" << c.motion);
        EXPECT_EQ(rig.fx->far_layer()->is_visible(), c.far);
        EXPECT_EQ(rig.fx->near_layer()->is_visible(), c.near);
        EXPECT_EQ(rig.fx->dust_count(), c.dust);
        EXPECT_EQ(rig.fx->rate(), c.rate);
        EXPECT_EQ(rig.fx->dust_layer()->is_visible(), c.dust > 0);
        EXPECT_EQ(rig.motes(), c.dust);
        rig.frames(30);
        // With a rate of 0 the effect's own time does not move, even over 30 frames.
        EXPECT_EQ(rig.fx->elapsed() > 0, c.rate > 0);
    }
}

TEST(LobbyFx, DustIsRedrawnEveryThirdOrFourthFrame) {
    // A rate of 16 means 62.5 ms between redraws, first reached on the 4th frame of 16.7 ms; 24
    // means 41.7 ms, reached on the 3rd. Time left over is not carried on, or 30 frames at 24
    // would give 12 redraws instead of 10.
    for (auto [effects, every] : {std::pair{1, 4}, std::pair{2, 3}}) {
        Rig rig;
        rig.fx->configure(2, effects, true, true, false);
        // One frame first takes the initial drawing out of the count.
        rig.frames(1);
        const int before = rig.fx->dust_draws();
        rig.frames(every * 10);
        EXPECT_EQ(rig.fx->dust_draws() - before, 10) << effects;
    }
}

TEST(LobbyFx, SeedsAreFixedAndInRange) {
    const auto& s = LobbyFx::dust_seeds();
    Rng rng(1137);
    // Fixes both the seed and the order of draws: x of the first mote is the generator's first
    // number. Another draw placed before it would change the dust.
    EXPECT_DOUBLE_EQ(s[0].x, rng.randf_range(140, 1140));
    for (const auto& d : s) {
        EXPECT_GE(d.x, 140);
        EXPECT_LT(d.x, 1140);
        EXPECT_GE(d.phase, 0);
        EXPECT_LT(d.phase, 345);
        EXPECT_GE(d.speed, 7);
        EXPECT_LT(d.speed, 16);
        EXPECT_GE(d.angle, 0);
        EXPECT_LT(d.angle, TAU);
    }
}

TEST(LobbyFx, PushSwingsTheWispsAndHalvesInAboutAThirdOfASecond) {
    Rig rig;
    rig.fx->configure(2, 2, true, true, false);
    rig.frames(3);
    rig.fx->react(5);  // clamped to one full push
    EXPECT_EQ(rig.fx->bias(), Vec2(18, -4));
    // 21 frames are 0.35 s, in which the push falls from 18 to about 9.
    rig.frames(21);  // 0.35 s
    EXPECT_NEAR(rig.fx->bias().x, 9, 0.3);
    // The near layer moves against the push, harder than the far one.
    const double e = rig.fx->elapsed();
    const Vec2 b = rig.fx->bias();
    // Time and push are read after the same frame that placed the layers, so the formulas hold
    // exactly. With a push of 9 the far layer shifts by about 2.5 and the near one by about -5.6,
    // on top of their slow swing.
    EXPECT_NEAR(rig.fx->far_layer()->position().x, 9 * std::sin(0.22 * e) + 0.28 * b.x, 1e-9);
    EXPECT_NEAR(rig.fx->near_layer()->position().x, -14 * std::sin(0.16 * e + 1.7) - 0.62 * b.x, 1e-9);
}

TEST(LobbyFx, PushWhileStillIsIgnored) {
    struct Case { int quality, effects; bool motion, covered; };
    // Each row has one reason to stand still: covered, motion off, no effects, and tier 0.
    for (Case c : {Case{2, 2, true, true}, Case{2, 2, false, false}, Case{2, 0, true, false}, Case{0, 2, true, false}}) {
        Rig rig;
        rig.fx->configure(c.quality, c.effects, true, c.motion, c.covered);
        rig.fx->react(1);
        EXPECT_EQ(rig.fx->bias(), Vec2()) << c.quality << c.effects << c.motion << c.covered;
    }
}

TEST(LobbyFx, CoveredStandsStillAndRunsOnFromTheSameTime) {
    Rig rig;
    rig.fx->configure(2, 2, true, true, false);
    rig.frames(30);
    const double t = rig.fx->elapsed();
    rig.fx->configure(2, 2, true, true, true);
    rig.frames(30);
    // The 30 covered frames add nothing, though the clock ran on for 0.5 s. After uncovering, 6
    // frames add 0.1 s to the old time, so the wisps continue without a jump.
    EXPECT_EQ(rig.fx->elapsed(), t);
    rig.fx->configure(2, 2, true, true, false);
    rig.frames(6);
    EXPECT_NEAR(rig.fx->elapsed(), t + 0.1, 1e-9);
    // Hiding stops the time as well, without another configure().
    rig.fx->hide();
    rig.frames(6);
    EXPECT_NEAR(rig.fx->elapsed(), t + 0.1, 1e-9);
}

TEST(LobbyFx, MotionOffPutsTheWispsBackAtRest) {
    Rig rig;
    rig.fx->configure(2, 2, true, true, false);
    rig.frames(40);
    rig.fx->react(-1);
    // No frame runs between this call and the checks, so configure() itself has to clear the push
    // and both offsets.
    rig.fx->configure(2, 0, true, false, false);
    EXPECT_EQ(rig.fx->bias(), Vec2());
    EXPECT_EQ(rig.fx->far_layer()->position(), Vec2());
    EXPECT_EQ(rig.fx->near_layer()->position(), Vec2());
}

TEST(LobbyFx, DesignCanvasStretchesOnEachAxis) {
    Rig rig;
    rig.fx->set_size({1600, 1200});
    // The frame lets the new size reach the stage, which scales by 1600 / 1280 = 1.25 across and
    // 1200 / 720 down.
    rig.frames(1);
    EXPECT_EQ(rig.fx->stage()->scale(), Vec2(1.25, 1200.0 / 720));
}

TEST(LobbyFx, EllipseIsASquashedCircleAndResetsTheTransform) {
    CanvasItem c;
    LobbyFx::ellipse(c, {100, 50}, {40, 10}, Color(1, 0, 0, 1));
    const auto& cmds = c.draw_list().commands();
    // The three commands are a transform, a circle and a reset. The transform moves to the centre
    // and squashes y by 10 / 40 = 0.25, so a circle of radius 40 ends up 10 high. Without the
    // reset, later drawing on the same item would be moved and squashed too.
    ASSERT_EQ(cmds.size(), 3u);
    const auto* t = std::get_if<draw::SetTransform>(&cmds[0]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->transform.origin, Vec2(100, 50));
    EXPECT_DOUBLE_EQ(t->transform.y.y, 0.25);
    const auto* circle = std::get_if<draw::Circle>(&cmds[1]);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->radius, 40);
    EXPECT_TRUE(circle->antialiased);
    const auto* reset = std::get_if<draw::SetTransform>(&cmds[2]);
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->transform.origin, Vec2());
    EXPECT_EQ(reset->transform.y.y, 1);
}

}  // namespace
}  // namespace pz

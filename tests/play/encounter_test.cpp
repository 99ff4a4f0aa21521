// Encounters with the real hub and player body at 60 Hz: the pursuer's wake,
// warning, chase, stomp, kill and give-up, and its monster's render pacing;
// the pendulum's swing and reach; the geyser's cycle; and what a record may
// get wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/canvas/sprite_2d.hpp"
#include "engine/view3d/view_server.hpp"
#include "heroes/monster_view.hpp"
#include "play/encounter.hpp"
#include "shell/play_fixture.hpp"

namespace pz {
namespace {

using testing::PlayRig;

constexpr double TICK = 1.0 / 60.0;
constexpr double FLOOR = 560;
// A body on that floor rests with its feet 2 px lower (its capsule on the top).
constexpr double FEET = FLOOR + 2;

// One long floor at y 560 (and a low floor in a pit from x 2000 on), no
// hazards but the encounters given.
Json arena(const Json& encounters) {
    Json l = testing::small_level();
    l["traps"] = Json::array();
    l["coins"] = Json::array();
    l["stars"] = Json::array();
    l["width"] = 4000;
    l["finish"] = {3800, 560};
    l["platforms"] = Json::parse("[[0, 560, 2000, 240], [2000, 790, 2000, 10]]");
    l["encounters"] = encounters;
    return l;
}

// A pursuer sleeping on the floor at x 600, waking between x 700 and 1300.
Json pursuer(double x = 600, double trigger = 700, double end = 1300) {
    return Json{{"kind", "pursuer"}, {"x", x}, {"y", FLOOR - 28}, {"trigger_x", trigger}, {"end_x", end}, {"speed", 175}};
}

struct Arena : PlayRig {
    explicit Arena(const Json& encounters) : PlayRig(Json::array({arena(encounters)})) {
        views.attach(*rig->tree);  // counts the monster's renders
        start();
        e = g->encounter_nodes.empty() ? nullptr : dynamic_cast<Encounter*>(g->encounter_nodes[0]);
    }
    ViewServer views;
    Encounter* e = nullptr;
    bool dying() const { return player().is_dying(); }
    // Awake and past its warning, at `at`.
    void chasing_at(Vec2 at) {
        e->armed = true;
        e->phase = 5.0;
        e->set_position(at);
    }
    // How one tick moves a body that starts at `feet` with vertical velocity `vy`
    // in open air (measured far from everything): (dy, dvy).
    std::pair<double, double> fall_step(Vec2 feet, double vy) {
        player().teleport(feet);
        player().velocity = {0, vy};
        run(1);
        return {player().position().y - feet.y, player().velocity.y - vy};
    }
};

TEST(Pursuer, WakesOnlyBetweenItsTriggerAndItsEnd) {
    struct Case {
        double x;
        bool wakes;
    };
    for (const Case c : {Case{699, false}, Case{700, false}, Case{701, true}, Case{1299, true}, Case{1300, false},
                         Case{1301, false}}) {
        Arena a(Json::array({pursuer()}));
        a.place({c.x, FEET});
        a.run(3);
        EXPECT_EQ(a.e->armed, c.wakes) << c.x;
        EXPECT_EQ(a.count_sound("trap"), c.wakes ? 1 : 0) << c.x;
        if (c.wakes) {
            EXPECT_EQ(a.g->toast_message, Encounter::WAKE_TOAST);
            EXPECT_GT(a.g->toast_time, Encounter::WAKE_TOAST_SECONDS - 0.1);
        }
    }
}

TEST(Pursuer, IsStillAndHarmlessDuringItsWarningThenChasesAndKills) {
    Arena a(Json::array({pursuer(600, 500, 1300)}));
    // Standing right on it wakes it: 1.2 s of warning (72 ticks), safe.
    a.place({600, FEET});  // the waking tick
    ASSERT_TRUE(a.e->armed);
    a.run(70);
    EXPECT_TRUE(a.e->warning);
    EXPECT_FALSE(a.dying()) << "touching it during the warning is safe";
    EXPECT_EQ(a.e->position(), Vec2(600, FLOOR - 28)) << "it does not move while it wakes";
    a.run(2);
    EXPECT_FALSE(a.e->warning);
    EXPECT_TRUE(a.dying());
    EXPECT_EQ(a.g->toast_message, Encounter::PURSUER_REASON);
}

TEST(Pursuer, ChasesAtItsSpeedAlongXAndSlowlyTowardTheFeet) {
    Arena a(Json::array({pursuer(600, 500, 1900)}));
    a.place({900, FEET});
    a.chasing_at({600, 400});
    a.run(1);
    EXPECT_NEAR(a.e->position().x, 600 + 175 * TICK, 1e-9);
    EXPECT_NEAR(a.e->position().y, 400 + 75 * TICK, 1e-9);
    // It stops on the aim, 28 px above the feet.
    a.e->set_position({900.5, FEET - 28.5});
    a.run(1);
    EXPECT_EQ(a.e->position(), Vec2(900, FEET - 28));
}

TEST(Pursuer, LandingOnItFastEnoughAboveItsCentreStompsAnyOtherTouchKills) {
    struct Case {
        const char* name;
        double fall;        // vertical speed after the tick
        double above;       // feet above the monster's centre after the tick
        bool stomps;
    };
    const Case cases[] = {
        {"71 px/s, 4 px above", 71, 4, true},
        {"69 px/s, 4 px above", 69, 4, false},
        {"71 px/s, 2 px above", 71, 2, false},
        {"400 px/s, 20 px above", 400, 20, true},
    };
    for (const Case& c : cases) {
        // Its trigger lies past the body: only the test wakes it.
        Arena a(Json::array({pursuer(600, 1100, 1900)}));
        const Vec2 from{1000, 300};
        a.fall_step(from, 0);  // in the air from here on
        const double dvy = a.fall_step(from, c.fall).second;
        const double v0 = c.fall - dvy;
        const auto [dy0, dvy0] = a.fall_step(from, v0);
        ASSERT_NEAR(dvy0, dvy, 1e-9);
        // After the tick the feet are at from.y + dy0; the monster climbs
        // 1.25 px toward them in the same tick.
        const double feet_y = from.y + dy0;
        a.chasing_at({from.x, feet_y + c.above + 75 * TICK});
        const int64_t coins = a.g->store.data.coins;
        a.player().teleport(from);
        a.player().velocity = {0, v0};
        a.run(1);
        ASSERT_NEAR(a.player().position().y, feet_y, 1e-9) << c.name;
        ASSERT_NEAR(a.e->position().y - feet_y, c.above, 1e-9) << c.name;
        EXPECT_EQ(a.e->spent, c.stomps) << c.name;
        EXPECT_EQ(a.dying(), !c.stomps) << c.name;
        if (c.stomps) {
            EXPECT_EQ(a.g->store.data.coins, coins + Game::STOMP_COINS) << c.name;
            EXPECT_DOUBLE_EQ(a.player().velocity.y, Encounter::STOMP_BOUNCE) << c.name;
            EXPECT_FALSE(a.e->sprite->is_visible()) << c.name;
            EXPECT_EQ(a.g->toast_message, Encounter::STOMP_TOAST) << c.name;
            EXPECT_EQ(a.count_sound("trap"), 1) << c.name;
        } else {
            EXPECT_EQ(a.g->store.data.coins, coins) << c.name;
            EXPECT_EQ(a.g->toast_message, Encounter::PURSUER_REASON) << c.name;
        }
    }
    // From the side, on the floor.
    Arena a(Json::array({pursuer(600, 500, 1900)}));
    a.place({1000, FEET});
    a.chasing_at({1000 - 13 - 24 + 1, FLOOR - 28});
    a.run(1);
    EXPECT_TRUE(a.dying());
}

TEST(Pursuer, ADeathOrARespawnAfterAGiveUpPutsItAsleepAtItsOriginFullyShown) {
    for (const bool stomped : {true, false}) {
        Arena a(Json::array({pursuer(600, 500, 1300)}));
        a.place({900, FEET});
        a.chasing_at({800, 500});
        if (stomped) {
            a.e->spent = true;
            a.e->sprite->hide();
        } else {
            a.place({1350, FEET});  // past its end: it gives up
            ASSERT_TRUE(a.e->spent);
            EXPECT_FLOAT_EQ(a.e->sprite->modulate().a, Encounter::GAVE_UP_OPACITY);
        }
        a.g->kill_player("x");
        a.finish_death();
        EXPECT_FALSE(a.e->armed);
        EXPECT_FALSE(a.e->spent);
        EXPECT_EQ(a.e->position(), Vec2(600, FLOOR - 28));
        EXPECT_TRUE(a.e->sprite->is_visible());
        EXPECT_FLOAT_EQ(a.e->sprite->modulate().a, 1.0f);
        // And it wakes again.
        a.place({550, FEET});
        EXPECT_TRUE(a.e->armed);
    }
}

TEST(Pursuer, GivesUpOnlyAfterItsWarningAndWhenItSinksBelow740) {
    // Past its end during the warning: still awake after it.
    {
        Arena a(Json::array({pursuer(600, 500, 1300)}));
        a.place({560, FEET});
        a.place({1400, FEET});
        EXPECT_FALSE(a.e->spent) << "the give-up test waits for the warning";
        a.run(72);
        EXPECT_TRUE(a.e->spent);
    }
    // Chased into a pit, far to the side of the player: one tick either side of y 740.
    for (const double start : {738.0, 739.5}) {
        Arena a(Json::array({pursuer(600, 500, 3900)}));
        a.place({3000, 792});
        ASSERT_FALSE(a.dying());
        a.chasing_at({2400, start});
        a.run(1);
        const bool below = a.e->position().y > 740;
        EXPECT_EQ(below, start > 739) << start;
        EXPECT_EQ(a.e->spent, below) << start;
        EXPECT_FLOAT_EQ(a.e->sprite->modulate().a, below ? Encounter::GAVE_UP_OPACITY : 1.0f) << start;
        EXPECT_FALSE(a.dying());
    }
}

TEST(Pursuer, TheMonsterRendersThirtyTimesASecondOnlyWhileNearAndNotSpent) {
    struct Case {
        const char* name;
        double player_x;
        bool spent;
        int renders;
    };
    const Case cases[] = {
        {"near", 300, false, 30},
        {"849 px away", 600 + 849, false, 30},
        {"850 px away", 600 + 850, false, 0},
        {"spent", 300, true, 0},
    };
    for (const Case& c : cases) {
        // Woken by nothing: its trigger lies beyond the level.
        Arena a(Json::array({pursuer(600, 5000, 6000)}));
        a.place({c.player_x, FEET});
        a.run(2);  // the render of the setup is done
        a.e->spent = c.spent;
        a.e->visual_clock = 0.0;
        const uint64_t before = a.e->view->draw_count();
        a.run(60);
        EXPECT_EQ(int(a.e->view->draw_count() - before), c.renders) << c.name;
        if (!c.renders) {
            EXPECT_EQ(a.e->view->update_mode(), UpdateMode::Never) << c.name;
        }
    }
}

TEST(Pursuer, TheSpriteShowsTheWorldsMonsterAtItsSize) {
    Json l = arena(Json::array({pursuer()}));
    l["world"] = 3;
    PlayRig p(Json::array({l}));
    p.start();
    auto* e = dynamic_cast<Encounter*>(p.g->encounter_nodes.at(0));
    ASSERT_TRUE(e && e->view && e->sprite);
    EXPECT_EQ(e->view->width(), 160);
    EXPECT_EQ(e->view->msaa(), 0) << "the pursuer turns smoothing off";
    EXPECT_EQ(e->sprite->scale(), Vec2(0.58, 0.58));
    EXPECT_EQ(e->sprite->position(), Vec2(0, 0));
    EXPECT_TRUE(e->sprite->centered());
    // The body sphere carries world 3's colour.
    bool found = false;
    for (const auto& c : e->view->rig->children())
        if (auto* m = dynamic_cast<MeshNode*>(c.get()); m && m->material() &&
                                                       m->material()->albedo == Color::hex(MonsterView::BODY_COLORS[3]))
            found = true;
    EXPECT_TRUE(found);
}

TEST(Pendulum, TheWeightSwingsOnItsRopeAndKillsWithinNineteenPixelsOfTheBody) {
    struct Swing {
        double at;  // the angle's argument after the probe tick
        Vec2 bob;
    };
    for (const Swing s : {Swing{0, {0, 155}}, Swing{PI / 2, {121.42, 96.35}}, Swing{-PI / 2, {-121.42, 96.35}}}) {
        const double phase = s.at - Encounter::SWING_RATE * TICK;
        Arena a(Json::array({Json{{"kind", "pendulum"}, {"x", 1500}, {"y", 200}, {"phase", phase}}}));
        a.e->reset();
        a.run(1);
        EXPECT_NEAR(a.e->bob.x, s.bob.x, 0.01) << s.at;
        EXPECT_NEAR(a.e->bob.y, s.bob.y, 0.01) << s.at;
    }
    // The weight hangs at (1500, 535) on the probe tick; the body box's right
    // edge lies `gap` px left of it.
    struct Reach {
        double gap;
        bool kills;
    };
    for (const Reach r : {Reach{18, true}, Reach{20, false}, Reach{-5, true}}) {
        Arena a(Json::array({Json{{"kind", "pendulum"}, {"x", 1500}, {"y", FLOOR - 20 - 155},
                                   {"phase", -Encounter::SWING_RATE * TICK}}}));
        a.place({1000, FEET});
        a.e->reset();
        a.player().teleport({1500 - r.gap - 13, FEET});
        a.run(1);
        ASSERT_NEAR(a.e->bob.x, 0, 1e-9);
        EXPECT_EQ(a.dying(), r.kills) << r.gap;
        if (r.kills) {
            EXPECT_EQ(a.g->toast_message, Encounter::PENDULUM_REASON);
        }
    }
}

// The lamp colour the geyser drew last.
Color lamp_of(Encounter& e) {
    e.update_draw_list();
    for (const DrawCommand& c : e.draw_list().commands())
        if (auto* d = std::get_if<draw::Circle>(&c); d && d->radius == 6 && d->center == Vec2(-43, 5)) return d->color;
    return Color::transparent();
}

TEST(Geyser, ErruptsFrom3Point2To4Point4SecondsOfEveryCycleAfterAWarmLamp) {
    enum State { QUIET, WARNING, HOT };
    struct Edge {
        double at;  // seconds after the reset, with phase 0
        State before, after;
    };
    const Edge edges[] = {{2.3, QUIET, WARNING}, {3.2, WARNING, HOT}, {4.4, HOT, QUIET},
                          {6.7, QUIET, WARNING}, {7.6, WARNING, HOT}, {8.8, HOT, QUIET}};
    const Color warm = Color::hex("ef9970"), green = Color::hex("9acbaf");
    for (const double phase : {0.0, 1.0}) {
        Arena a(Json::array({Json{{"kind", "geyser"}, {"x", 600}, {"y", FLOOR}, {"phase", phase}}}));
        a.e->reset();
        int ticks = 0;
        auto run_to = [&](int tick) {
            a.run(tick - ticks);
            ticks = tick;
        };
        auto expect = [&](State s, const std::string& where) {
            EXPECT_EQ(a.e->warning, s == WARNING) << where;
            EXPECT_EQ(a.e->hot, s == HOT) << where;
            EXPECT_EQ(lamp_of(*a.e), s == QUIET ? green : warm) << where;
        };
        for (const Edge& edge : edges) {
            // `phase` seconds are added to the clock: every edge comes that much earlier.
            const int tick = static_cast<int>(std::lround((edge.at - phase) * 60));
            const std::string where = "phase " + std::to_string(phase) + ", edge " + std::to_string(edge.at);
            run_to(tick - 1);
            expect(edge.before, where + " - 1 tick");
            run_to(tick + 1);
            expect(edge.after, where + " + 1 tick");
        }
    }
}

TEST(Geyser, TheJetKillsOnlyWhileHotAndTheCycleRestartsAtARespawn) {
    Arena a(Json::array({Json{{"kind", "geyser"}, {"x", 1500}, {"y", FLOOR}}}));
    a.e->reset();
    a.player().teleport({1500 + 13 + 25 - 1, FEET});  // the box overlaps the jet by 1 px
    a.run(190);  // warning, not hot
    ASSERT_TRUE(a.e->warning);
    EXPECT_FALSE(a.dying());
    a.run(3);
    EXPECT_TRUE(a.dying());
    EXPECT_EQ(a.g->toast_message, Encounter::GEYSER_REASON);
    a.finish_death();
    EXPECT_LT(a.e->t, 2 * TICK) << "the respawn restarts the cycle";
    EXPECT_FALSE(a.e->hot);
    // Beside the jet it never harms.
    a.player().teleport({1500 + 13 + 25, FEET});
    a.run(300);
    EXPECT_FALSE(a.dying());
}

TEST(Encounter, RecordFaultsFallBackToSafeValues) {
    testing::LogCapture logs;
    Arena a(Json::parse(R"([
        {"kind": "pursuer", "x": 600, "y": 532, "speed": -4},
        {"kind": "pendulum", "x": "1", "y": 200},
        {"kind": "geyser", "y": 560},
        {"kind": "pursuer", "x": 700, "y": 532, "trigger_x": 5000, "end_x": 6000, "speed": 0},
        {"kind": "geyser", "x": 900, "y": 560, "phase": "soon"},
        {"kind": "wisp", "x": 1000, "y": 560}])"));
    Game& g = *a.g;
    ASSERT_EQ(g.encounter_nodes.size(), 4u) << "records without numeric x and y are left out";
    EXPECT_EQ(logs.count("encounter entry 1 is malformed"), 1);
    EXPECT_EQ(logs.count("encounter entry 2 is malformed"), 1);
    auto* sleeper = dynamic_cast<Encounter*>(g.encounter_nodes[0]);
    auto* runner = dynamic_cast<Encounter*>(g.encounter_nodes[1]);
    auto* geyser = dynamic_cast<Encounter*>(g.encounter_nodes[2]);
    auto* vent = dynamic_cast<Encounter*>(g.encounter_nodes[3]);
    EXPECT_FALSE(sleeper->can_wake());
    EXPECT_EQ(logs.count("never wakes"), 1);
    EXPECT_EQ(sleeper->speed(), Encounter::DEFAULT_SPEED);
    EXPECT_EQ(runner->speed(), Encounter::DEFAULT_SPEED);
    EXPECT_EQ(geyser->record_phase(), 0.0);
    EXPECT_EQ(vent->form, Encounter::Form::Vent);
    EXPECT_EQ(logs.count("wisp"), 1);
    // The sleeper never wakes; the idle vent never harms.
    a.place({1000, FEET});
    a.run(400);
    EXPECT_FALSE(sleeper->armed);
    EXPECT_FALSE(vent->hot || vent->warning);
    EXPECT_EQ(lamp_of(*vent), Color::hex("9acbaf"));
}

TEST(Encounter, FarEncountersAreNotRedrawn) {
    // The lamp turns warm at 2.3 s; 1100 px away the drawing keeps it green.
    Arena a(Json::array({Json{{"kind", "geyser"}, {"x", 1500}, {"y", FLOOR}}}));
    a.place({1500 - 1100, FEET});
    a.e->reset();
    lamp_of(*a.e);  // drawn at the reset
    a.run(150);
    ASSERT_TRUE(a.e->warning);
    EXPECT_EQ(lamp_of(*a.e), Color::hex("9acbaf"));
    a.place({1500 - 1099, FEET});
    EXPECT_EQ(lamp_of(*a.e), Color::hex("ef9970"));
}

}  // namespace
}  // namespace pz

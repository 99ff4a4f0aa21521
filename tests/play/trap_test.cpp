// Every trap kind through its cycle on small levels, with the real hub and
// player body at 60 Hz. Time boundaries are probed one tick either side: the
// tick that lands on a boundary depends on how the floats summed. Counts are
// ticks since the trap sprang, the springing tick being tick 1.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/physics/overlap.hpp"
#include "engine/physics/physics_world_node.hpp"
#include "play/trap.hpp"
#include "shell/play_fixture.hpp"

namespace pz {
namespace {

using testing::LogCapture;
using testing::PlayRig;

constexpr double DT = 1.0 / 60.0;
constexpr double GROUND = 562;  // where feet rest on the ground (its top is y 560)

// A long flat ground, the finish far away, and the given traps.
Json bench_level(const Json& traps) {
    Json l = testing::small_level();
    l["width"] = 3000;
    l["finish"] = {2900, 560};
    l["platforms"] = Json::parse("[[0, 560, 3000, 240]]");
    l["coins"] = Json::parse("[[2000, 400], [2040, 400], [2080, 400], [2120, 400], [2160, 400]]");
    l["stars"] = Json::parse("[[2300, 400]]");
    l["traps"] = traps;
    return l;
}

struct Bench {
    explicit Bench(const Json& traps, bool boss = false) : p(levels(traps, boss)), g(*p.g) { p.start(); }
    static Json levels(const Json& traps, bool boss) {
        Json l = bench_level(traps);
        if (boss) l["boss"] = true;
        return Json::array({l});
    }
    PlayRig p;
    Game& g;

    Trap& trap(size_t i = 0) const { return *dynamic_cast<Trap*>(g.trap_nodes.at(i)); }
    ZempPlayer& pl() const { return p.player(); }
    PhysicsWorld& solids() const { return g.level_physics->world(); }
    bool dead() const { return g.run_deaths > 0; }
    // A fresh run of the same level.
    void restart() { p.start(); }
    // Whole ticks with the feet put at `feet` (velocity `v`) before each.
    void hold(Vec2 feet, int ticks = 1, Vec2 v = {}) {
        for (int i = 0; i < ticks; ++i) {
            pl().teleport(feet);
            pl().velocity = v;
            p.run(1);
        }
    }
    // Holds until the trap springs; true when it did within `limit` ticks.
    // That tick is tick 1 of `since`.
    bool spring(Vec2 feet, size_t i = 0, int limit = 5) {
        for (int n = 0; n < limit; ++n) {
            hold(feet);
            if (trap(i).armed) {
                since = 1;
                return true;
            }
        }
        return false;
    }
    // Holds the feet at `feet` until tick `n` since the spring has run.
    void hold_until(Vec2 feet, int n, Vec2 v = {}) {
        while (since < n) {
            hold(feet, 1, v);
            ++since;
        }
    }
    // Plain ticks until tick `n` since the spring.
    void run_until(int n) {
        while (since < n) {
            p.run(1);
            ++since;
        }
    }
    int since = 1;  // ticks since the spring, or since the level start (its first tick ran in start())
    // One tick of trap `i` alone, with the player's feet and velocity set
    // exactly (the body does not move first).
    void probe(Vec2 feet, Vec2 v, size_t i = 0) {
        pl().teleport(feet);
        pl().velocity = v;
        trap(i)._physics_process(DT);
    }
};

int ticks(double seconds) { return static_cast<int>(std::lround(seconds / DT)); }

// ---- pop-up spikes ---------------------------------------------------------------------------------

TEST(Traps, PopUpSpikesSpringNearTheirRectangleOrOnTouch) {
    struct Case {
        const char* kind;
        double quiet_x, spring_x;  // feet x just outside / inside the trigger zone
    };
    // The rectangle starts at x 500: the zone is 100 px wider, or 8 for the touch kinds.
    for (const Case& c : {Case{"hidden_spike", 387, 387.5}, Case{"bait_coin", 387, 387.5},
                          Case{"fake_checkpoint", 387, 387.5}, Case{"trap_button", 479, 479.5},
                          Case{"fake_safe_zone", 479, 479.5}, Case{"fake_finish", 479, 479.5},
                          Case{"trap_button", 437, 479.5}}) {
        Bench b(Json::array({Json{{"kind", c.kind}, {"x", 500}, {"y", 528}}}));
        b.hold({c.quiet_x, GROUND}, 3);
        EXPECT_FALSE(b.trap().armed) << c.kind << " at " << c.quiet_x;
        b.hold({c.spring_x, GROUND});
        EXPECT_TRUE(b.trap().armed) << c.kind << " at " << c.spring_x;
        EXPECT_TRUE(b.trap().warning);
    }
}

TEST(Traps, PopUpSpikesKillOnTheirBottomStripWhileHotAndSpringAgainLater) {
    const Json spike = Json::array({Json{{"kind", "hidden_spike"}, {"x", 500}, {"y", 528}}});
    const Vec2 zone{420, GROUND}, strip{530, GROUND};
    // Hot from 0.55 to 1.40 s after springing.
    struct Probe {
        int tick;
        bool kills;
    };
    for (const Probe& pr : {Probe{ticks(0.55) - 1, false}, Probe{ticks(0.55) + 1, true},
                            Probe{ticks(1.40) - 1, true}, Probe{ticks(1.40) + 1, false}}) {
        Bench b(spike);
        ASSERT_TRUE(b.spring(zone));
        b.hold_until(zone, pr.tick - 1);
        b.hold_until(strip, pr.tick);
        EXPECT_EQ(b.dead(), pr.kills) << "tick " << pr.tick;
        // Spent whenever not hot, the warning included.
        if (pr.kills) {
            EXPECT_EQ(b.g.toast_message, "Terlihat aman bukan berarti aman.");
        } else {
            EXPECT_TRUE(b.trap().spent);
        }
    }
    // Still in the zone, it springs again 2.8 s after it sprang.
    Bench b(spike);
    ASSERT_TRUE(b.spring(zone));
    EXPECT_TRUE(b.trap().spent) << "warning: spent, so the music hears no danger yet";
    b.hold_until(zone, ticks(2.8) - 1);
    EXPECT_TRUE(b.trap().armed);
    b.hold_until(zone, ticks(2.8) + 1);
    EXPECT_FALSE(b.trap().armed) << "reset on the tick past 2.8 s";
    b.hold_until(zone, ticks(2.8) + 2);
    EXPECT_TRUE(b.trap().armed);
    EXPECT_NEAR(b.trap().phase, DT, 1e-9);
    EXPECT_FALSE(b.dead());
}

TEST(Traps, ACoinTriggerSpringsOnlyOnItsCoinWithTheCoinHint) {
    Bench b(Json::parse(R"([
        {"kind": "hidden_spike", "x": 500, "y": 528, "trigger": "coin", "collect_index": 4},
        {"kind": "moving_saw", "x": 900, "y": 500, "trigger": "coin", "collect_index": 4},
        {"kind": "chasing_wall", "x": 1500, "y": 460, "w": 40, "h": 100, "trigger": "star", "collect_index": 0}])"));
    b.hold({530, GROUND}, 10);  // right on it: no proximity trigger
    EXPECT_FALSE(b.trap(0).armed);
    b.hold({860, GROUND - 200}, 1);  // the saw springs by proximity (in the air, out of its reach)
    ASSERT_TRUE(b.trap(1).armed);
    b.hold({2000, GROUND}, 1);
    b.g.pickup("coin", 3, {2000, 400});
    EXPECT_FALSE(b.trap(0).armed);
    b.g.pickup("coin", 4, {2160, 400});
    EXPECT_TRUE(b.trap(0).armed);
    EXPECT_EQ(b.g.toast_message, "Koinnya ternyata sakelar duri. Lihat kilatan di depan!");
    EXPECT_EQ(b.p.count_sound("spike"), 1);
    // The wall never wakes by proximity; its star wakes it with its own hint.
    b.hold({1480, GROUND}, 5);
    EXPECT_FALSE(b.trap(2).armed);
    b.g.pickup("star", 0, {2300, 400});
    EXPECT_TRUE(b.trap(2).armed);
    EXPECT_EQ(b.g.toast_message, "Bintangnya membangunkan dinding. Terus maju!");
}

TEST(Traps, AChallengeFakeFinishAnnouncesOnceAndSpringsItsChain) {
    Bench b(Json::parse(R"([
        {"kind": "hidden_spike", "x": 400, "y": 528, "trigger": "fake_finish"},
        {"kind": "fake_finish", "x": 600, "y": 500, "w": 60, "h": 60, "challenge": true},
        {"kind": "hidden_spike", "x": 900, "y": 528, "trigger": "fake_finish"}])"));
    b.hold({420, GROUND}, 5);
    EXPECT_FALSE(b.trap(0).armed) << "a chained trap never springs by proximity";
    b.hold({590, GROUND});
    ASSERT_TRUE(b.trap(1).armed);
    EXPECT_TRUE(b.trap(1).challenge_sent);
    EXPECT_TRUE(b.trap(0).armed && b.trap(2).armed);
    EXPECT_EQ(b.g.toast_message, "Gerbang palsu! Duri baru menyala setelah kilatan merah.");
    // Springing again before a reset says nothing.
    b.g.toast("-");
    b.trap(1).armed = false;
    b.trap(1).spent = false;
    b.trap(1).activate();
    EXPECT_EQ(b.g.toast_message, "-");
    // After a reset it is announced again.
    b.trap(1).reset();
    b.trap(1).activate();
    EXPECT_EQ(b.g.toast_message, "Gerbang palsu! Duri baru menyala setelah kilatan merah.");
}

// ---- acting platforms ------------------------------------------------------------------------------

TEST(Traps, FakePlatformsAndBridgesCollapseUnderfootAndComeBack) {
    for (const char* kind : {"fake_platform", "disappearing_bridge"}) {
        Bench b(Json::array({Json{{"kind", kind}, {"x", 500}, {"y", 480}, {"w", 96}, {"h", 20}}}));
        Trap& f = b.trap();
        // Reach: the width widened by 12 px and 10 px about the top.
        b.probe({487.5, 480}, {});
        EXPECT_FALSE(f.armed) << kind;
        b.probe({520, 469.5}, {});
        EXPECT_FALSE(f.armed) << kind;
        b.probe({489, 471}, {});
        EXPECT_TRUE(f.armed) << kind;
        EXPECT_EQ(b.p.count_sound("trap"), 1);
        EXPECT_EQ(b.pl().surprise_time(), 0.0) << "no surprise";
        b.hold({1000, GROUND});
        f.reset();
        b.p.run(1);
        // Standing on it: 0.48 s is tick 28.8, so tick 28 holds and tick 29 gives way.
        const Vec2 on{540, 482};
        ASSERT_TRUE(b.spring(on));
        b.hold_until(on, 28);
        EXPECT_FALSE(f.spent);
        EXPECT_EQ(b.pl().position().y, 482);
        b.run_until(29);
        EXPECT_TRUE(f.spent);
        EXPECT_FALSE(b.solids().is_enabled(f.solid()));
        b.run_until(32);
        EXPECT_GT(b.pl().position().y, 482.5) << "the body falls through";
        b.run_until(ticks(3.2) - 1);
        EXPECT_TRUE(f.spent);
        b.run_until(ticks(3.2) + 1);
        EXPECT_FALSE(f.spent || f.armed);
        EXPECT_TRUE(b.solids().is_enabled(f.solid()));
        // A respawn brings it back at once.
        ASSERT_TRUE(b.spring(on));
        b.hold(on, 40);
        ASSERT_TRUE(f.spent);
        b.g.kill_player("x");
        b.p.finish_death();
        EXPECT_FALSE(f.spent || f.armed);
        b.p.run(1);
        EXPECT_TRUE(b.solids().is_enabled(f.solid()));
    }
}

TEST(Traps, ARevealPlatformTurnsSolidAfterStandingStill) {
    Bench b(Json::parse(R"([{"kind": "reveal_platform", "x": 560, "y": 470, "w": 96, "h": 16}])"));
    Trap& r = b.trap();
    EXPECT_FALSE(b.solids().is_enabled(r.solid())) << "hidden from the first tick";
    const Vec2 still{500, GROUND};
    b.hold(still, 20);
    b.hold(still, 1, {200, 0});  // a step
    EXPECT_EQ(r.still_time, 0.0);
    b.since = 0;
    b.hold_until(still, ticks(0.45) - 1);
    EXPECT_FALSE(r.armed);
    b.hold_until(still, ticks(0.45) + 1);
    EXPECT_TRUE(r.armed);
    EXPECT_TRUE(b.solids().is_enabled(r.solid()));
    EXPECT_EQ(b.g.toast_message, "Diam sebentar… pijakan rahasianya muncul!");
    // Too far from its middle: no count.
    r.reset();
    b.hold({608 + 146, GROUND}, 60);
    EXPECT_FALSE(r.armed);
}

TEST(Traps, ARevealPlatformAppearingAroundTheBodyPushesItOut) {
    // A step rising under the feet: its top 20 px above the ground.
    Bench b(Json::parse(R"([{"kind": "reveal_platform", "x": 470, "y": 540, "w": 80, "h": 16}])"));
    Trap& r = b.trap();
    b.hold({500, GROUND}, 40);
    ASSERT_TRUE(r.armed);
    b.p.run(2);
    const Rect2 solid = b.solids().rect(r.solid());
    ASSERT_TRUE(b.solids().is_enabled(r.solid()));
    EXPECT_FALSE(b.pl().body().squeezed());
    const Vec2 feet = b.pl().position();
    EXPECT_TRUE(b.solids().capsule_free(b.pl().body().shape, feet))
        << "the body at " << feet.x << ", " << feet.y << " overlaps the solid from y " << solid.top();
    EXPECT_EQ(feet.y, 542) << "standing on the step";
}

TEST(Traps, AMovingBlockCarriesItsRiderToItsTargetAndResetsWithoutCarrying) {
    Bench b(Json::parse(R"([{"kind": "moving_block", "x": 500, "y": 480, "w": 96, "h": 20}])"));
    Trap& m = b.trap();
    ASSERT_TRUE(b.spring({540, 482}));
    b.run_until(ticks(0.8) - 1);
    EXPECT_LT(m.position().x, 580);
    b.run_until(ticks(0.8) + 1);
    EXPECT_EQ(m.position(), Vec2(580, 480));
    EXPECT_EQ(b.solids().rect(m.solid()).position, Vec2(580, 480));
    EXPECT_NEAR(b.pl().position().x, 620, 0.5) << "the rider went along";
    EXPECT_NEAR(b.pl().position().y, 482, 0.5);
    b.p.run(30);
    EXPECT_EQ(m.position(), Vec2(580, 480)) << "it stays at its target";
    // A respawn puts it back at once; the rider is not taken along.
    b.g.kill_player("x");
    b.p.finish_death();
    EXPECT_EQ(b.solids().rect(m.solid()).position, Vec2(500, 480));
    EXPECT_FALSE(m.armed);
}

// ---- timed hazards -----------------------------------------------------------------------------------

TEST(Traps, AMovingSawSwingsFromTheFirstTickAndKillsInsideItsShrunkRect) {
    Bench b(Json::parse(R"([{"kind": "moving_saw", "x": 1000, "y": 500, "w": 40, "h": 40},
                            {"kind": "moving_saw", "x": 500, "y": 500, "w": 40, "h": 40, "speed": 0}])"));
    Trap& saw = b.trap(0);
    for (int n = 1; n <= 30; ++n) {
        b.p.run(1);
        EXPECT_NEAR(saw.position().x, 1000 + 55 * std::sin(1.8 * saw.t), 1e-9);
    }
    EXPECT_NEAR(saw.t, 31 * DT, 1e-9);  // one tick ran at the start
    EXPECT_FALSE(saw.armed);
    // A still saw: its rectangle shrunk by 6 px on every side kills.
    b.probe({500 + 6 - 13, GROUND}, {}, 1);
    EXPECT_TRUE(b.trap(1).armed);
    EXPECT_FALSE(b.dead());
    b.probe({500 + 6 - 13 + 0.5, GROUND}, {}, 1);
    EXPECT_TRUE(b.dead());
    EXPECT_EQ(b.g.toast_message, "Gergajinya punya jadwal sendiri.");
    EXPECT_EQ(b.p.count_sound("saw"), 1);
}

TEST(Traps, AFallingCeilingWaitsSilentlyThenFallsAndRests) {
    const Json ceiling = Json::parse(R"([{"kind": "falling_ceiling", "x": 500, "y": 300, "w": 64, "h": 40}])");
    Bench b(ceiling);
    Trap& c = b.trap();
    const Vec2 beside{620, GROUND};
    ASSERT_TRUE(b.spring(beside));
    EXPECT_EQ(b.p.count_sound("trap"), 0);
    EXPECT_EQ(b.pl().surprise_time(), 0.0);
    b.hold_until(beside, ticks(0.7) - 1);
    EXPECT_TRUE(c.warning);
    EXPECT_EQ(c.position().y, 300);
    b.hold_until(beside, ticks(0.7) + 1);
    EXPECT_FALSE(c.warning);
    EXPECT_GT(c.position().y, 300);
    EXPECT_LT(c.position().y, 300 + 650 * 2 * DT);
    b.hold_until(beside, ticks(0.7) + 40);
    EXPECT_EQ(c.position().y + c.size.y, 300 + 235) << "rests 235 px below its first top";
    b.hold_until(beside, ticks(2.5) - 1);
    EXPECT_TRUE(c.armed);
    b.hold_until(beside, ticks(2.5) + 1);
    EXPECT_FALSE(c.armed) << "back up after 2.5 s";
    EXPECT_FALSE(b.dead());

    // Harmless during the warning, deadly after it.
    b.hold_until(beside, ticks(2.5) + 2);
    ASSERT_TRUE(c.armed);
    b.probe({530, 340}, {});  // inside its rectangle
    EXPECT_FALSE(b.dead());
    b.hold(beside, ticks(0.7));
    b.probe({530, 400}, {});
    EXPECT_TRUE(b.dead());
    EXPECT_EQ(b.g.toast_message, "Langit-langit juga ingin ikut bermain.");
}

TEST(Traps, AChasingWallWaitsThenRunsItsRangeAndResets) {
    const Json wall = Json::parse(R"([{"kind": "chasing_wall", "x": 300, "y": 460, "w": 40, "h": 100}])");
    Bench b(wall);
    Trap& w = b.trap();
    ASSERT_TRUE(b.spring({420, GROUND}));
    const Vec2 away{1500, GROUND};
    b.probe({320, GROUND}, {});  // inside it while it waits
    EXPECT_FALSE(b.dead());
    b.since = 2;
    b.hold_until(away, ticks(0.7) - 1);
    EXPECT_EQ(w.position().x, 300);
    b.hold_until(away, ticks(0.7) + 1);
    EXPECT_NEAR(w.position().x, 300 + 170 * (w.phase - 0.7), 1e-9);
    EXPECT_GT(w.position().x, 300);
    b.hold_until(away, ticks(4.0));
    EXPECT_EQ(w.position().x, 300 + 340);
    b.hold_until(away, ticks(7.0) - 1);
    EXPECT_TRUE(w.armed);
    b.hold_until(away, ticks(7.0) + 1);
    EXPECT_FALSE(w.armed);
    EXPECT_EQ(w.position().x, 300);
    // Once moving, its rectangle kills.
    ASSERT_TRUE(b.spring({420, GROUND}));
    b.hold({1500, GROUND}, ticks(1.0));
    b.probe({w.position().x + 20, GROUND}, {});
    EXPECT_TRUE(b.dead());
    EXPECT_EQ(b.g.toast_message, "Jangan menunggu dinding menyusul.");
}

TEST(Traps, ATimedDoorRunsItsCycleOnItsClock) {
    const Json door = Json::parse(R"([{"kind": "timed_door", "x": 1000, "y": 430, "w": 30, "h": 130}])");
    Bench b(door);
    Trap& d = b.trap();
    // Its clock counts from the level start.
    b.run_until(ticks(1.2) - 1);
    EXPECT_TRUE(d.spent && !d.warning);
    b.run_until(ticks(1.2) + 1);
    EXPECT_TRUE(d.spent && d.warning);
    b.run_until(ticks(1.7) - 1);
    EXPECT_TRUE(d.spent && d.door_open());
    b.run_until(ticks(1.7) + 1);
    EXPECT_FALSE(d.spent || d.warning || d.door_open());
    b.run_until(ticks(3.4) - 1);
    EXPECT_FALSE(d.spent);
    b.run_until(ticks(3.4) + 1);
    EXPECT_TRUE(d.spent);
    EXPECT_FALSE(d.armed) << "a door never springs";
    // Standing in it: safe while open, killed when it closes.
    b.restart();
    b.since = 1;
    b.hold_until({1015, GROUND}, ticks(1.7) - 1);
    EXPECT_FALSE(b.dead());
    b.hold_until({1015, GROUND}, ticks(1.7) + 1);
    EXPECT_TRUE(b.dead());
    EXPECT_EQ(b.g.toast_message, "Amati ritme pintu: hijau berarti aman.");
    b.p.finish_death();
    EXPECT_EQ(b.trap().t, 0.0);
    EXPECT_TRUE(b.trap().door_open()) << "a respawn restarts the cycle at open";
}

// ---- movers and zones --------------------------------------------------------------------------------

TEST(Traps, ATeleportRestsAfterTheStartAndAfterEachUse) {
    Bench b(Json::parse(R"([{"kind": "teleport_trap", "x": 500, "y": 520, "w": 40, "h": 40},
                            {"kind": "teleport_trap", "x": 900, "y": 520, "w": 40, "h": 40,
                             "target": [1200, 400], "secret": true}])"));
    const Vec2 in{520, GROUND};
    b.hold_until(in, ticks(0.9) - 1);
    EXPECT_EQ(b.pl().position().x, in.x);
    b.run_until(ticks(0.9) + 1);  // standing in it
    EXPECT_EQ(b.pl().position().x, 660) << "the default target";
    EXPECT_EQ(b.p.count_sound("trap"), 1);
    EXPECT_EQ(b.g.toast_message, "Jalan pintas… atau jalan pulang?");
    // Exactly: velocity 0 and drawn there at once.
    b.trap().t = 1.0;
    b.probe(in, {200, -300});
    EXPECT_EQ(b.pl().position(), Vec2(660, 520));
    EXPECT_EQ(b.pl().velocity, Vec2());
    EXPECT_EQ(static_cast<const CanvasItem&>(b.pl()).position(), Vec2(660, 520));
    // Back in at once: not again for 0.9 s.
    b.since = 0;
    b.hold_until(in, ticks(0.9) - 1);
    EXPECT_EQ(b.pl().position().x, in.x);
    b.run_until(ticks(0.9) + 1);
    EXPECT_EQ(b.pl().position().x, 660);
    // The secret one, and a respawn's rest.
    b.hold({920, GROUND});
    b.p.run(ticks(1.0));
    EXPECT_NEAR(b.pl().position().x, 1200, 1e-9);
    EXPECT_EQ(b.g.toast_message, "Lorong rahasia! Koin bonus menunggu di atas.");
    b.g.kill_player("x");
    b.p.finish_death();
    b.hold(in, ticks(0.9) - 1);
    EXPECT_EQ(b.pl().position().x, in.x);
}

TEST(Traps, ASpringThrowsOnlyAFallingOrStandingBodyAfterItsRest) {
    Bench b(Json::parse(R"([{"kind": "spring_trap", "x": 500, "y": 536, "w": 56, "h": 24}])"));
    const Vec2 on{528, GROUND};
    b.hold_until(on, ticks(0.7) - 1);
    EXPECT_GE(b.pl().velocity.y, 0);
    b.run_until(ticks(0.7) + 1);  // standing on it
    EXPECT_LT(b.pl().velocity.y, -700) << "thrown (the release clip then cuts the rise)";
    EXPECT_EQ(b.p.count_sound("jump"), 1);
    EXPECT_LT(b.trap().t, 2 * DT);
    b.trap().t = 1.0;
    b.probe(on, {0, -10});
    EXPECT_EQ(b.pl().velocity.y, -10) << "not while rising";
    b.probe(on, {0, 0});
    EXPECT_EQ(b.pl().velocity.y, -830);
}

TEST(Traps, ControlZonesActOnEachTickOfOverlapOnly) {
    Bench b(Json::parse(R"([{"kind": "reverse_control", "x": 500, "y": 400, "w": 100, "h": 160},
                            {"kind": "gravity_zone", "x": 800, "y": 400, "w": 100, "h": 160}])"));
    b.hold({550, GROUND});
    EXPECT_TRUE(b.pl().reverse_controls);
    b.hold({700, GROUND});
    EXPECT_FALSE(b.pl().reverse_controls);
    b.hold({850, GROUND});
    EXPECT_EQ(b.pl().gravity_scale, 0.5);
    b.hold({700, GROUND});
    EXPECT_EQ(b.pl().gravity_scale, 1.0);
    // The trap's own test repeats the hub's.
    b.pl().reverse_controls = false;
    b.probe({550, GROUND}, {}, 0);
    EXPECT_TRUE(b.pl().reverse_controls);
}

// ---- enemies -----------------------------------------------------------------------------------------

TEST(Traps, EnemiesWarnThenMoveByModeOnTheTrapClock) {
    struct Case {
        const char* mode;
        double warn;
        std::function<Vec2(double)> motion;  // offset from the origin at clock t
    };
    const auto swing = [](double rate) { return [rate](double t) { return Vec2{std::sin(rate * t) * 30, 0}; }; };
    for (const Case& c : {Case{"ambush", 0.55, swing(1.6)}, Case{"patrol", 0.55, swing(1.6)},
                          Case{"wobble", 0.55, swing(1.6)}, Case{"rhythm", 0.55, swing(3.5)},
                          Case{"sleep", 0.9, swing(1.6)},
                          Case{"fly", 0.55, [](double t) { return Vec2{std::sin(2 * t) * 30, -16 + std::sin(3 * t) * 12}; }}}) {
        Bench b(Json::array({Json{{"kind", "mimic_block"}, {"x", 500}, {"y", 400}, {"w", 46}, {"h", 40}, {"mode", c.mode}}}));
        Trap& e = b.trap();
        b.hold({1200, GROUND}, 30);  // a late waker
        const Vec2 near{600, GROUND};
        ASSERT_TRUE(b.spring(near)) << c.mode;
        b.probe({523, 440}, {});  // touching it while it warns
        EXPECT_FALSE(b.dead()) << c.mode << ": harmless while warning";
        b.since = 2;
        b.hold_until(near, ticks(c.warn) - 1);
        EXPECT_TRUE(e.warning) << c.mode;
        EXPECT_EQ(e.position(), Vec2(500, 400)) << c.mode;
        b.hold_until(near, ticks(c.warn) + 1);
        EXPECT_FALSE(e.warning) << c.mode;
        const Vec2 want = Vec2(500, 400) + c.motion(e.t);
        EXPECT_NEAR(e.position().x, want.x, 1e-9) << c.mode;
        EXPECT_NEAR(e.position().y, want.y, 1e-9) << c.mode;
    }
}

TEST(Traps, AChasingEnemyStaysWithinItsRange) {
    Bench b(Json::parse(R"([{"kind": "enemy_ambush", "x": 500, "y": 400, "w": 48, "h": 30, "mode": "chase", "range": 30}])"));
    Trap& e = b.trap();
    ASSERT_TRUE(b.spring({640, GROUND}));
    double most = 0;
    for (int i = 0; i < 120; ++i) {
        b.hold({640, GROUND});
        most = std::max(most, e.position().x);
    }
    EXPECT_EQ(most, 530);
    for (int i = 0; i < 120; ++i) b.hold({390, GROUND});
    EXPECT_EQ(e.position().x, 470);
}

TEST(Traps, AShooterFiresOnItsScheduleAndItsShotsVanishWhenBeaten) {
    Bench b(Json::parse(R"([{"kind": "enemy_ambush", "x": 500, "y": 400, "w": 48, "h": 30, "mode": "shooter"}])"));
    Trap& e = b.trap();
    const Vec2 below{600, GROUND};  // near, under the line of fire
    ASSERT_TRUE(b.spring(below));
    for (auto [at, before] : {std::pair{1.2, 0}, std::pair{3.4, 1}, std::pair{5.6, 2}}) {
        b.hold_until(below, ticks(at) - 1);
        EXPECT_EQ(e.shots, before) << at;
        b.hold_until(below, ticks(at) + 1);
        EXPECT_EQ(e.shots, before + 1) << at;
    }
    ASSERT_EQ(e.bullets.size(), 2u) << "the first shot's 3.5 s ran out";
    const Trap::Bullet& last = e.bullets.back();
    EXPECT_EQ(last.v, Vec2(160, 0)) << "toward the player";
    EXPECT_NEAR(last.p.y, e.position().y + 12, 1e-9);
    EXPECT_NEAR(last.life, 3.5 - DT, 1e-9);
    EXPECT_FALSE(b.dead());
    // Its shot kills (and stays in flight).
    const Vec2 shot = e.bullets.front().p;
    b.probe({shot.x + 13 + 6.5, shot.y + 7 + 42 - 1}, {});
    EXPECT_TRUE(b.dead());
    EXPECT_EQ(b.g.toast_message, "Proyektilnya selalu memberi jeda.");
    EXPECT_EQ(e.bullets.size(), 2u);
    b.p.finish_death();
    // A stomp beats it, and its shots are gone at once.
    ASSERT_TRUE(b.spring(below));
    b.hold(below, ticks(4.5));  // both shots well away from it
    ASSERT_EQ(e.bullets.size(), 2u);
    ASSERT_FALSE(b.pl().frozen) << b.g.toast_message;
    b.probe({e.position().x + 24, e.position().y + 10}, {0, 200});
    EXPECT_TRUE(e.spent);
    EXPECT_TRUE(e.bullets.empty());
}

TEST(Traps, AStompNeedsAFastFallAndFeetInTheTopOfTheEnemy) {
    struct Case {
        double vy, feet_below_top;
        bool stomps;
    };
    for (const Case& c : {Case{91, 17, true}, Case{89, 17, false}, Case{91, 19, false}}) {
        Bench b(Json::parse(R"([{"kind": "mimic_block", "x": 500, "y": 460, "w": 46, "h": 40, "range": 0}])"));
        Trap& e = b.trap();
        ASSERT_TRUE(b.spring({600, GROUND}));
        b.hold({600, GROUND}, ticks(0.6));
        const int stomps = static_cast<int>(b.g.store.data.stomps);
        b.probe({523, 460 + c.feet_below_top}, {0, c.vy});
        EXPECT_EQ(e.spent, c.stomps) << c.vy << " " << c.feet_below_top;
        EXPECT_EQ(b.dead(), !c.stomps);
        if (c.stomps) {
            EXPECT_EQ(b.pl().velocity.y, -470);
            EXPECT_EQ(b.g.store.data.stomps, stomps + 1);
            EXPECT_FALSE(b.g.particles.empty()) << "the burst";
            // Beaten: still and harmless.
            const Vec2 at = e.position();
            b.hold({523, GROUND}, 30);
            EXPECT_EQ(e.position(), at);
            EXPECT_FALSE(b.dead());
        } else {
            EXPECT_EQ(b.g.toast_message, "Coba mendarat di kepala si penyamar.");
        }
    }
}

// ---- the boss ----------------------------------------------------------------------------------------

struct BossBench : Bench {
    BossBench() : Bench(Json::array(), true) {}
    Trap& boss() const { return *dynamic_cast<Trap*>(g.trap_nodes.back()); }
    // A fall onto the middle of its head.
    void hit() { probe({boss().position().x, boss().boss_head().top() + 11}, {0, 200}, g.trap_nodes.size() - 1); }
};

TEST(Traps, TheBossTakesOneHitPer12SecondsAndThreeOpenTheFinish) {
    BossBench b;
    Trap& k = b.boss();
    ASSERT_EQ(k.origin, Vec2(2900 - 220, 450));
    // The finish is refused until it is beaten.
    b.hold({2900, GROUND});
    EXPECT_EQ(b.g.page, "game");
    EXPECT_EQ(b.g.toast_message, "Gerbang terkunci. Pijak kepala Raja Troll tiga kali!");
    b.hold({2300, GROUND});
    b.hit();
    EXPECT_EQ(k.hp, 2);
    EXPECT_EQ(k.invincible, 1.2);
    EXPECT_EQ(b.pl().velocity.y, -700);
    EXPECT_EQ(b.g.toast_message, "Raja Troll: 2 / 3");
    EXPECT_FALSE(b.dead());
    // Invincible: no hit and no body kill.
    for (int i = 0; i < ticks(1.2) - 2; ++i) b.hit();
    EXPECT_EQ(k.hp, 2);
    EXPECT_FALSE(b.dead());
    b.hit();
    b.hit();
    EXPECT_EQ(k.hp, 1);
    EXPECT_EQ(b.g.toast_message, "Raja Troll: 1 / 3");
    for (int i = 0; i < ticks(1.2) + 1; ++i) b.hit();
    EXPECT_EQ(k.hp, 0);
    EXPECT_TRUE(b.g.boss_defeated);
    EXPECT_EQ(b.g.toast_message, "Mahkotanya jatuh. Gerbang terbuka!");
    EXPECT_EQ(b.p.count_sound("boss"), 3);
    EXPECT_EQ(b.g.store.data.stomps, 3);
    EXPECT_FALSE(b.dead());
    b.hold({2900, GROUND});
    EXPECT_EQ(b.g.page, "complete");
}

TEST(Traps, TheBossBodyKillsOnlyWhileNotInvincibleAndADeathRestoresItsHitPoints) {
    BossBench b;
    Trap& k = b.boss();
    b.hold({2300, GROUND});
    b.hit();
    ASSERT_EQ(k.hp, 2);
    b.probe(k.position() + Vec2{0, 30}, {}, b.g.trap_nodes.size() - 1);
    EXPECT_FALSE(b.dead());
    k.invincible = 0;
    b.probe(k.position() + Vec2{0, 30}, {}, b.g.trap_nodes.size() - 1);
    EXPECT_TRUE(b.dead());
    EXPECT_EQ(b.g.toast_message, "Pijak kepala raja saat ia melayang rendah.");
    b.p.finish_death();
    EXPECT_EQ(k.hp, 3) << "a death after one hit restores the boss";
}

TEST(Traps, TheBossStrikesTheGroundMoreOftenAndWiderAsItWeakens) {
    // At 1 hit point: three zones 130 px apart, every 2.1 s, live 0.4 s after 0.7 s of warning.
    struct Probe {
        int from, to;  // ticks of the boss clock the player stands in the third zone
        bool dies;
    };
    for (const Probe& pr : {Probe{1, ticks(0.7) - 1, false}, Probe{1, ticks(0.7) + 1, true},
                            Probe{ticks(1.1) + 1, ticks(2.8) - 1, false}, Probe{ticks(1.1) + 1, ticks(2.8) + 1, true}}) {
        BossBench b;
        Trap& k = b.boss();
        k.hp = 1;
        k.t = 0;
        const auto zones = k.strike_zones();
        ASSERT_EQ(zones.size(), 3u);
        EXPECT_EQ(zones[0], Rect2(2680 - 170, 530, 65, 30));
        EXPECT_EQ(zones[2].left() - zones[1].left(), 130);
        EXPECT_NEAR(k.strike_period(), 2.1, 1e-12);
        const Vec2 in{zones[2].center().x, GROUND}, out{2200, GROUND};
        for (int n = 1; n <= pr.to && !b.dead(); ++n) b.hold(n >= pr.from ? in : out);
        EXPECT_EQ(b.dead(), pr.dies) << pr.from << ".." << pr.to;
        if (pr.dies) {
            EXPECT_EQ(b.g.toast_message, "Cahaya merah menandai serangan berikutnya.");
        }
    }
    // At 3 hit points one zone; strikes kill while it is invincible too.
    BossBench b;
    Trap& k = b.boss();
    EXPECT_EQ(k.strike_zones().size(), 1u);
    EXPECT_NEAR(k.strike_period(), 2.7, 1e-12);
    b.hold({2300, GROUND});
    b.hit();
    ASSERT_GT(k.invincible, 0);
    ASSERT_EQ(k.strike_zones().size(), 2u);
    k.t = 0.75;
    b.hold({k.strike_zones()[1].center().x, GROUND});
    EXPECT_TRUE(b.dead());
}

// ---- common rules --------------------------------------------------------------------------------------

TEST(Traps, NothingMovesOrCountsDuringTheDeathPose) {
    Bench b(Json::parse(R"([{"kind": "moving_saw", "x": 1000, "y": 500},
                            {"kind": "hidden_spike", "x": 500, "y": 528},
                            {"kind": "enemy_ambush", "x": 300, "y": 400, "mode": "fly"}])"));
    ASSERT_TRUE(b.spring({420, GROUND}, 1));
    b.hold({420, GROUND}, 10);
    b.g.kill_player("x");
    struct Snap {
        double t, phase;
        Vec2 at;
    };
    std::vector<Snap> before;
    for (Node* n : b.g.trap_nodes) {
        auto* tr = dynamic_cast<Trap*>(n);
        before.push_back({tr->t, tr->phase, tr->position()});
    }
    for (int i = 0; i < 15; ++i) {
        b.p.run(1);
        ASSERT_TRUE(b.pl().is_dying());
        for (size_t j = 0; j < before.size(); ++j) {
            const Trap& tr = b.trap(j);
            EXPECT_EQ(tr.t, before[j].t);
            EXPECT_EQ(tr.phase, before[j].phase);
            EXPECT_EQ(tr.position(), before[j].at);
        }
    }
    // Paused: the same.
    b.p.finish_death();
    b.hold({420, GROUND}, 3);
    b.g.pause_game();
    const double t = b.trap(0).t;
    b.p.run(10);
    EXPECT_EQ(b.trap(0).t, t);
}

TEST(Traps, TrapsFartherThan1100PxKeepTheirLastPicture) {
    // Saws swing 55 px either way: their rectangles span x 545..701 and 1445..1601.
    Bench b(Json::parse(R"([{"kind": "moving_saw", "x": 600, "y": 400, "w": 46, "h": 46},
                            {"kind": "moving_saw", "x": 1500, "y": 400, "w": 46, "h": 46}])"));
    auto drawn = [&] {
        for (size_t i = 0; i < 2; ++i) b.trap(i).update_draw_list();
    };
    drawn();
    b.hold({100, GROUND});
    EXPECT_TRUE(b.trap(0).is_redraw_queued());
    EXPECT_FALSE(b.trap(1).is_redraw_queued()) << "more than 1100 px from the player";
    drawn();
    b.hold({440, GROUND});
    EXPECT_TRUE(b.trap(1).is_redraw_queued()) << "within 1100 px of its left edge";
    // A reset always asks for a picture.
    drawn();
    b.hold({100, GROUND});
    drawn();
    b.trap(1).reset();
    EXPECT_TRUE(b.trap(1).is_redraw_queued());
}

TEST(Traps, BadRecordValuesReadAsTheKindsDefaults) {
    LogCapture logs;
    Bench b(Json::parse(R"([
        {"kind": "hidden_spike", "x": 500, "y": 528, "delay": "soon", "w": 0, "h": -5},
        {"kind": "hidden_spike", "x": 700, "y": 528, "delay": -1},
        {"kind": "moving_saw", "x": 900, "y": 500, "speed": [1], "range": true},
        {"kind": "moving_block", "x": 1100, "y": 480, "target": [1, "a"], "speed": -3},
        {"kind": "teleport_trap", "x": 1300, "y": 480, "target": "up"},
        {"kind": "chasing_wall", "y": 400},
        {"kind": "falling_ceiling", "x": "9", "y": 400},
        {"kind": "trap_button", "x": 1500, "y": 528, "trigger": 5, "challenge": "yes", "secret": 3},
        {"kind": "laser_grid", "x": 1700, "y": 528},
        {"kind": "laser_grid", "x": 1900, "y": 528}])"));
    ASSERT_EQ(b.g.trap_nodes.size(), 8u) << "records without numeric x and y are left out";
    EXPECT_EQ(logs.count("no numeric x and y"), 2);
    EXPECT_EQ(b.trap(0).size, Vec2(64, 32));
    EXPECT_EQ(b.trap(0).delay(), 0.55);
    EXPECT_EQ(b.trap(1).delay(), 0.55);
    EXPECT_EQ(b.trap(2).speed(), 1.8);
    EXPECT_EQ(b.trap(2).range(), 55);
    EXPECT_EQ(b.trap(3).speed(), 100);
    EXPECT_EQ(b.trap(3).target(), Vec2(1180, 480));
    EXPECT_EQ(b.trap(4).target(), Vec2(1460, 480));
    EXPECT_EQ(b.trap(5).trigger(), "near");
    // A kind this build does not know pops up as spikes, logged once.
    EXPECT_EQ(b.trap(6).rule, Trap::Rule::PopUpSpike);
    EXPECT_EQ(b.trap(7).rule, Trap::Rule::PopUpSpike);
    EXPECT_EQ(logs.count("\"laser_grid\" is unknown"), 1);
    b.hold({1750, GROUND});
    EXPECT_TRUE(b.trap(6).armed);
    // One line per kind and key, however often it is read.
    b.p.run(30);
    EXPECT_EQ(logs.count("\"hidden_spike\": delay"), 1);
    EXPECT_EQ(logs.count("\"moving_saw\": speed"), 1);
    EXPECT_EQ(logs.count("\"moving_saw\": range"), 1);
    EXPECT_EQ(logs.count("\"moving_block\": speed"), 1);
    // A NaN written by code reads as the default too.
    b.trap(0).info["delay"] = std::nan("");
    EXPECT_EQ(b.trap(0).delay(), 0.55);
}

}  // namespace
}  // namespace pz

// The level objective with the real hub and player body at 60 Hz: when touch
// points and plates count as near, how charge gathers and drains, what an
// activation plays and says, the locked finish, what a record may get wrong,
// and the plates of the packaged levels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "play/level_objective.hpp"
#include "shell/play_fixture.hpp"

namespace pz {
namespace {

using testing::PlayRig;

constexpr double TICK = 1.0 / 60.0;
// A body on the floor at y 560 rests with its feet 2 px lower (its capsule on the top).
constexpr double FEET = 562;

// One long floor at y 560, no hazards, the objective given.
Json gate_level(const Json& objective, int world = 0) {
    Json l = testing::small_level(world);
    l["traps"] = Json::array();
    l["coins"] = Json::array();
    l["stars"] = Json::array();
    l["platforms"] = Json::parse("[[0, 560, 1600, 240]]");
    l["objective"] = objective;
    return l;
}

Json plates(double hold = 1.0) {
    return Json{{"points", {{300, 560}, {600, 560}}}, {"mode", "pad"}, {"hold", hold}, {"label", "Pelat"}};
}

LevelObjective& objective_of(PlayRig& p) {
    auto* o = dynamic_cast<LevelObjective*>(p.g->objective);
    EXPECT_NE(o, nullptr);
    return *o;
}

// Texts the objective drew.
std::vector<std::string> drawn_texts(LevelObjective& o) {
    o.update_draw_list();
    std::vector<std::string> out;
    for (const DrawCommand& c : o.draw_list().commands())
        if (auto* t = std::get_if<draw::Text>(&c)) out.push_back(t->text);
    return out;
}

TEST(Objective, ATouchPointCountsFromTheSecondTickOfContactAndWithinThirtyNinePixels) {
    // The touch point sits 23 px above the feet of a body resting at x 300.
    struct Case {
        double dx;
        bool near;
    };
    for (const Case c : {Case{0, true}, Case{38, true}, Case{-38, true}, Case{40, false}, Case{-40, false}}) {
        PlayRig p(Json::array({gate_level({{"points", {{300, 539}}}, {"label", "Rune"}})}));
        p.start();
        LevelObjective& o = objective_of(p);
        p.place({300 + c.dx, FEET});  // the first tick of contact
        EXPECT_FALSE(o.activated[0]) << c.dx;
        EXPECT_NEAR(o.charge[0], c.near ? TICK : 0.0, 1e-9) << c.dx;
        p.run(1);
        EXPECT_EQ(o.activated[0], c.near) << c.dx;
        p.run(30);
        EXPECT_EQ(o.activated[0], c.near) << c.dx;
        if (!c.near) {
            EXPECT_EQ(o.charge[0], 0.0) << "far away a touch point gathers nothing";
        }
    }
}

TEST(Objective, ATouchPointKeepsItsChargeBetweenTouches) {
    PlayRig p(Json::array({gate_level({{"points", {{300, 539}}}, {"hold", 0.1}, {"label", "Rune"}})}));
    p.start();
    LevelObjective& o = objective_of(p);
    p.place({300, FEET});
    p.run(2);
    p.place({500, FEET});
    p.run(20);
    EXPECT_NEAR(o.charge[0], 3 * TICK, 1e-9);
    p.place({300, FEET});
    p.run(2);
    EXPECT_TRUE(o.activated[0]) << "six ticks in all make 0.1 s";
}

TEST(Objective, APlateChargesOnlyUnderFeetOnTheFloorNearItsMiddle) {
    struct Case {
        double dx;
        bool charges;
    };
    for (const Case c : {Case{29, true}, Case{-29, true}, Case{31, false}, Case{-31, false}}) {
        PlayRig p(Json::array({gate_level(plates())}));
        p.start();
        LevelObjective& o = objective_of(p);
        p.place({300 + c.dx, FEET});
        p.run(9);
        EXPECT_NEAR(o.charge[0], c.charges ? 10 * TICK : 0.0, 1e-9) << c.dx;
    }
    // Brushing it in the air, and jumping over it, charge nothing.
    PlayRig p(Json::array({gate_level(plates())}));
    p.start();
    LevelObjective& o = objective_of(p);
    p.player().teleport({300, FEET - 4});
    p.player().velocity = {0, -100};
    p.run(1);
    ASSERT_FALSE(p.player().is_on_floor());
    EXPECT_EQ(o.charge[0], 0.0) << "feet 4 px off the plate, rising";
    p.player().teleport({200, FEET});
    p.player().velocity = {320, -600};
    p.g->touch[0] = "right";
    for (int i = 0; i < 40 && !p.player().is_on_floor(); ++i) {
        p.run(1);
        if (!p.player().is_on_floor()) {
            EXPECT_EQ(o.charge[0], 0.0) << "tick " << i << " at x " << p.player().position().x;
        }
    }
    EXPECT_GT(p.player().position().x, 330) << "the jump went over the plate";
}

TEST(Objective, APlateFillsInItsHoldAndDrainsTwiceAsFast) {
    PlayRig p(Json::array({gate_level(plates())}));
    p.start();
    LevelObjective& o = objective_of(p);
    // 0.5 s on, 0.1 s off.
    p.player().teleport({300, FEET});
    p.run(30);
    EXPECT_NEAR(o.charge[0], 0.5, 1e-9);
    p.player().teleport({450, FEET});
    p.run(6);
    EXPECT_NEAR(o.charge[0], 0.3, 1e-9);
    // Drained to nothing, never below.
    p.run(60);
    EXPECT_EQ(o.charge[0], 0.0);
    // 1.0 s of standing: active on the 60th tick, not the 59th.
    p.player().teleport({300, FEET});
    p.run(59);
    EXPECT_FALSE(o.activated[0]);
    p.run(1);
    EXPECT_TRUE(o.activated[0]);
    // An active plate stays full off it.
    p.player().teleport({450, FEET});
    p.run(30);
    EXPECT_TRUE(o.activated[0]);
}

TEST(Objective, NothingChargesOrDrainsWhileDyingOrPausedAndDeathsKeepActivePoints) {
    PlayRig p(Json::array({gate_level(plates())}));
    Game& g = *p.g;
    p.start();
    LevelObjective& o = objective_of(p);
    p.player().teleport({300, FEET});
    p.run(30);
    ASSERT_NEAR(o.charge[0], 0.5, 1e-9);
    const double clock = o.clock;
    // Dying on the plate: no charge.
    g.kill_player("x");
    p.run(10);
    EXPECT_NEAR(o.charge[0], 0.5, 1e-9);
    EXPECT_EQ(o.clock, clock);
    p.finish_death();
    // Paused off the plate: no drain.
    p.place({450, FEET});
    const double before = o.charge[0];
    g.pause_game();
    p.run(30);
    EXPECT_EQ(o.charge[0], before);
    g.resume_game();
    p.run(1);
    EXPECT_LT(o.charge[0], before);

    // An active point survives a death and its respawn.
    p.player().teleport({300, FEET});
    p.run(61);
    ASSERT_TRUE(o.activated[0]);
    g.kill_player("y");
    p.finish_death();
    EXPECT_TRUE(o.activated[0]);
    EXPECT_FALSE(o.activated[1]);
}

TEST(Objective, ActivationsToastTheCountThenTheOpenGateAndTheFinishWaitsForIt) {
    PlayRig p(Json::array({gate_level(plates())}));
    Game& g = *p.g;
    p.start();
    LevelObjective& o = objective_of(p);
    EXPECT_EQ(drawn_texts(o), std::vector<std::string>{"0/2"});

    p.player().teleport({300, FEET});
    p.run(60);
    ASSERT_TRUE(o.activated[0]);
    EXPECT_EQ(g.toast_message, "Pelat 1/2");
    EXPECT_NEAR(g.toast_time, LevelObjective::TOAST_SECONDS, 2 * TICK);
    EXPECT_EQ(p.count_sound("checkpoint"), 1);
    EXPECT_FALSE(o.is_open());
    EXPECT_EQ(o.status(), "Pelat 1/2");
    EXPECT_EQ(drawn_texts(o), std::vector<std::string>{"1/2"});

    // At the finish: refused, and the hint waits for the toast to run down.
    p.player().teleport({1400, FEET});
    int frames = 0;
    while (g.toast_message == "Pelat 1/2" && frames < 300) {
        p.run(1);
        ++frames;
    }
    EXPECT_EQ(g.toast_message, "Buka gerbang: Pelat 1/2");
    EXPECT_GE(frames, int((LevelObjective::TOAST_SECONDS - Game::HINT_GUARD) * 60) - 2);
    EXPECT_EQ(g.page, "game");
    EXPECT_TRUE(g.playing);

    // The last point opens the gate; the finish is taken then.
    p.player().teleport({600, FEET});
    p.run(60);
    ASSERT_TRUE(o.activated[1]);
    EXPECT_TRUE(o.is_open());
    EXPECT_EQ(g.toast_message, "Gerbang terbuka!");
    EXPECT_EQ(p.count_sound("checkpoint"), 2);
    EXPECT_EQ(drawn_texts(o), std::vector<std::string>{"OK"});
    p.player().teleport({1400, FEET});
    p.run(2);
    EXPECT_FALSE(g.playing);
    EXPECT_EQ(p.count_sound("checkpoint"), 2);
}

TEST(Objective, AnObjectiveWithoutPointsIsOpenAndShowsOk) {
    PlayRig p(Json::array({gate_level({{"points", Json::array()}, {"label", "Rune"}})}));
    Game& g = *p.g;
    p.start();
    LevelObjective& o = objective_of(p);
    EXPECT_TRUE(o.is_open());
    EXPECT_EQ(drawn_texts(o), std::vector<std::string>{"OK"});
    p.player().teleport({1400, FEET});
    p.run(2);
    EXPECT_FALSE(g.playing) << "the finish is taken";
}

TEST(Objective, RecordFaultsFallBackToSafeValues) {
    struct Case {
        const char* name;
        const char* record;
        size_t points;
        double hold;
        int log_lines;
        const char* status;
    };
    const Case cases[] = {
        {"bad points skipped", R"({"points": [[1, 2], [3], "x", [4, "y"], [5, 6, 7]], "label": "Rune"})", 2, 0.02, 0,
         "Rune 0/2"},
        {"pad without hold", R"({"points": [[1, 2]], "mode": "pad", "label": "Pelat"})", 1, 0.02, 1, "Pelat 0/1"},
        {"pad hold 0", R"({"points": [[1, 2]], "mode": "pad", "hold": 0, "label": "Pelat"})", 1, 0.02, 1, "Pelat 0/1"},
        {"pad hold negative", R"({"points": [[1, 2]], "mode": "pad", "hold": -3})", 1, 0.02, 1, " 0/1"},
        {"pad hold text", R"({"points": [[1, 2]], "mode": "pad", "hold": "1"})", 1, 0.02, 1, " 0/1"},
        {"pad hold given", R"({"points": [[1, 2]], "mode": "pad", "hold": 1.2})", 1, 1.2, 0, " 0/1"},
        {"touch hold absent", R"({"points": [[1, 2]], "label": "Kunci"})", 1, 0.02, 0, "Kunci 0/1"},
        {"points not a list", R"({"points": 5})", 0, 0.02, 0, " 0/0"},
    };
    for (const Case& c : cases) {
        testing::LogCapture logs;
        LevelObjective o;
        o.configure(Json::parse(c.record), nullptr, 1);
        EXPECT_EQ(o.points.size(), c.points) << c.name;
        EXPECT_DOUBLE_EQ(o.hold(), c.hold) << c.name;
        EXPECT_EQ(logs.count("hold"), c.log_lines) << c.name;
        EXPECT_EQ(o.status(), c.status) << c.name;
        EXPECT_EQ(o.activated.size(), c.points);
        o.update_draw_list();  // draws without a hub or a finish
    }
    // At most 64 points are kept.
    Json many = Json::array();
    for (int i = 0; i < 100; ++i) many.push_back({i, 2});
    LevelObjective o;
    o.configure(Json{{"points", many}}, nullptr, 9);
    EXPECT_EQ(o.points.size(), 64u);
    EXPECT_EQ(o.world, 4);
}

TEST(Objective, EveryPackagedPlateLiesOnAPlatformTopAndFillsInItsHold) {
    int checked = 0;
    for (int index : {6, 7, 8, 9, 10, 11, 18, 19, 20, 21, 22, 23}) {
        PlayRig p;
        Game& g = *p.g;
        p.start(index);
        ASSERT_TRUE(g.player) << index;
        LevelObjective& o = objective_of(p);
        ASSERT_TRUE(o.is_pad()) << index;
        for (size_t i = 0; i < o.points.size(); ++i) {
            const Vec2 at = o.points[i];
            // Set down a little above the point, it settles on the top.
            p.player().teleport(at - Vec2{0, 6});
            p.player().velocity = {};
            int ticks = 0;
            while (!p.player().is_on_floor() && ticks < 30) {
                p.run(1);
                ++ticks;
            }
            ASSERT_TRUE(p.player().is_on_floor()) << "level " << index + 1 << " plate " << i;
            const Vec2 feet = p.player().position();
            EXPECT_LE(std::abs(feet.y - at.y), LevelObjective::PLATE_REACH_Y) << "level " << index + 1 << " plate " << i;
            EXPECT_LE(std::abs(feet.x - at.x), 1.0) << "level " << index + 1 << " plate " << i;
            p.run(static_cast<int>(std::ceil(o.hold() * 60)) + 1);
            EXPECT_TRUE(o.activated[i]) << "level " << index + 1 << " plate " << i << " charge " << o.charge[i]
                                        << (p.player().is_dying() ? " (the player died: " + g.toast_message + ")" : "");
            ++checked;
            if (p.player().is_dying()) p.finish_death();
        }
        EXPECT_TRUE(o.is_open()) << index;
    }
    EXPECT_EQ(checked, 24);
}

}  // namespace
}  // namespace pz

// Deaths, lives, respawns and the pause of a level in play: what a death
// costs and shows, the respawn at the last checkpoint, the out-of-lives
// state, the death pose across a pause, and the hazards that cost nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/canvas/sprite_2d.hpp"
#include "screens/ui_icon.hpp"
#include "play/encounter.hpp"
#include "play/trap.hpp"
#include "shell/play_fixture.hpp"

namespace pz {
namespace {

using testing::PlayRig;

// A level without hazards of its own, with a checkpoint at x 900.
Json quiet_level() {
    // Starts from the shared small level and empties its trap list, so the deaths in these tests
    // come from the calls and placements they make themselves.
    Json l = testing::small_level();
    l["traps"] = Json::array();
    l["checkpoint"] = {900, 560};
    return l;
}

// Walks one run from three lives to none. Each death is followed by finish_death(), which plays
// the pose out, so the checks before it see the dying state and the checks after it see the
// outcome.
TEST(Lives, TwoDeathsRespawnAtTheLastCheckpointAndTheThirdRunsOut) {
    PlayRig p(Json::array({quiet_level()}));
    Game& g = *p.g;
    p.start();
    ASSERT_TRUE(g.player);
    // The first death comes before any checkpoint: back to the spawn.
    p.place({300, 560});
    // A held pad is planted here so that the empty table below shows the death itself dropped it;
    // no frame runs in between.
    g.touch[0] = "right";
    g.kill_player("Aduh!");
    EXPECT_EQ(g.lives, 2);
    EXPECT_EQ(g.run_deaths, 1);
    EXPECT_EQ(g.store.data.deaths, 1);
    EXPECT_EQ(g.store.data.level_stats["1"].deaths, 1);
    // The death only queues the save. The counters in store.data have already changed by now.
    EXPECT_TRUE(g.store.save_pending());
    EXPECT_TRUE(g.touch.empty());
    EXPECT_EQ(g.toast_message, "Aduh!");
    EXPECT_DOUBLE_EQ(g.toast_time, Game::TOAST_SECONDS);
    EXPECT_FALSE(g.ui->exclamation().empty());
    EXPECT_TRUE(p.player().is_dying());
    p.finish_death();
    EXPECT_FALSE(p.player().is_dying());
    EXPECT_FALSE(p.player().frozen);
    EXPECT_EQ(p.player().position(), Vec2(100, 560));

    // Then a checkpoint is taken; a second hazard during the death pose costs nothing.
    p.place({900, 560});
    ASSERT_TRUE(g.checkpoint_used);
    p.place({1000, 560});
    // Two lives remain here. The first call takes one and starts the pose, and the second finds
    // the player dying and returns without effect, so lives stay at 1 and the first toast stands.
    g.kill_player("Lagi!");
    g.kill_player("Dan lagi!");
    EXPECT_EQ(g.lives, 1);
    EXPECT_EQ(g.run_deaths, 2);
    EXPECT_EQ(g.toast_message, "Lagi!");
    p.finish_death();
    EXPECT_EQ(p.player().position(), Vec2(900, 560));
    // The camera's ground height has to follow the respawn point as well as the body.
    EXPECT_EQ(g.camera_ground_y, 560);

    // The third death leads to the out-of-lives dialog, the player frozen where it fell.
    p.place({1100, 560});
    g.kill_player("Habis");
    p.finish_death();
    // The extra frames show that the state holds: no respawn follows, and the body stays within
    // one unit of where it died.
    p.run(30);
    EXPECT_TRUE(g.exhausted);
    EXPECT_TRUE(g.paused);
    // Running out of lives is its own state: the run still counts as playing while exhausted and
    // paused are both set.
    EXPECT_TRUE(g.playing);
    EXPECT_EQ(g.lives, 0);
    EXPECT_TRUE(p.player().frozen);
    EXPECT_FALSE(p.player().is_processing());
    EXPECT_FALSE(p.player().is_physics_processing());
    EXPECT_NEAR(p.player().position().x, 1100, 1);
    EXPECT_TRUE(g.audio->is_paused());
    EXPECT_EQ(g.ui->modal_kind, "lives");
    EXPECT_TRUE(p.shows("Nyawa Habis"));
    EXPECT_TRUE(p.shows("ULANGI"));
    // No advert is offered while none can be shown.
    for (const std::string& t : g.ui->shown_texts()) EXPECT_EQ(t.find("IKLAN"), std::string::npos) << t;
}

// The sound numbers match the run's death count modulo three: deaths 1, 2 and 3 give death1,
// death2 and death0. A new run counts from one again, so its first death gives death1.
TEST(Lives, DeathSoundsTakeTurnsOverARunAndStartAgainWithTheNextRun) {
    PlayRig p(Json::array({quiet_level()}));
    Game& g = *p.g;
    p.start();
    for (int i = 0; i < 3; ++i) {
        g.kill_player("x");
        EXPECT_EQ(g.audio->desired(), "death");
        p.finish_death();
        // The third death uses up the last life, so no respawn follows and the level's music is
        // not expected back.
        if (i < 2) {
            EXPECT_EQ(g.audio->desired(), "world0") << "back to the level's music after respawn " << i;
        }
    }
    EXPECT_EQ(p.sounds("death"), (std::vector<std::string>{"death1", "death2", "death0"}));
    g.start_level(0);
    p.run(1);
    g.kill_player("x");
    EXPECT_EQ(p.sounds("death").back(), "death1");
}

TEST(Lives, ShakeAndHitTintFollowTheFeedbackTier) {
    struct Case {
        int tier;
        double shake;
        bool tinted;
    };
    // Tier -1 turns both effects off, and tier 2 shakes no harder than tier 1.
    const Case cases[] = {{-1, 0.0, false}, {0, 0.9, true}, {1, 1.7, true}, {2, 1.7, true}};
    for (const Case& c : cases) {
        PlayRig p(Json::array({quiet_level()}));
        Game& g = *p.g;
        p.start();
        g.feedback_level = c.tier;
        g.kill_player("x");
        EXPECT_DOUBLE_EQ(g.shake, c.shake) << "tier " << c.tier;
        Sprite2D* sprite = p.player().visual_sprite;
        ASSERT_NE(sprite, nullptr);
        // Read before any frame runs, so this is the tint at full strength: green 0.82 and blue
        // 0.88 when the tier tints.
        const Color m = sprite->modulate();
        if (c.tinted) {
            EXPECT_FLOAT_EQ(m.g, 1.0f - 0.18f) << "tier " << c.tier;
            EXPECT_FLOAT_EQ(m.b, 1.0f - 0.12f) << "tier " << c.tier;
        } else {
            EXPECT_EQ(m, Color(1, 1, 1, 1)) << "tier " << c.tier;
        }
        // The body, and with it the contact shadow and the outfit's effects, keeps its colour.
        EXPECT_EQ(p.player().modulate(), Color(1, 1, 1, 1)) << "tier " << c.tier;
        // The flash fades with the frames while the death fade lowers the opacity it keeps.
        p.run(4);
        // Green may only rise back towards white. The small slack is for the untinted tier, where
        // it stays at 1 and a strict comparison would fail.
        EXPECT_GT(sprite->modulate().g, m.g - 1e-6f) << "tier " << c.tier;
        // Two effects share this one colour: the flash sets the tint and the death fade sets the
        // opacity. Neither may overwrite the other's part.
        EXPECT_FLOAT_EQ(sprite->modulate().a, float(p.player().sprite_opacity())) << "tier " << c.tier;
        EXPECT_LT(sprite->modulate().a, 1.0f) << "tier " << c.tier;
        p.finish_death();
        EXPECT_EQ(sprite->modulate(), Color(1, 1, 1, 1)) << "tier " << c.tier;
        EXPECT_DOUBLE_EQ(g._hit_flash_time, 0.0) << "tier " << c.tier;
    }
}

// A pause has to stop the pose's clock, and the resume must not unfreeze a body that the death
// froze. The respawn then comes from the pose ending, at the cost of the one life already taken.
TEST(Lives, APauseDuringTheDeathPoseResumesIntoTheRestOfIt) {
    PlayRig p(Json::array({quiet_level()}));
    Game& g = *p.g;
    p.start();
    g.kill_player("x");
    // Ten frames of a sixtieth of a second are about 0.17 s, which puts the pause well inside the
    // pose.
    p.run(10);
    const double pose = p.player().death_time();
    ASSERT_GT(pose, 0.1);
    g.pause_game();
    EXPECT_TRUE(g.paused);
    EXPECT_EQ(g.ui->modal_kind, "pause");
    p.run(120);
    EXPECT_DOUBLE_EQ(p.player().death_time(), pose);
    EXPECT_TRUE(p.player().is_dying());
    EXPECT_EQ(g.lives, 2);
    g.resume_game();
    EXPECT_FALSE(g.paused);
    EXPECT_TRUE(p.player().frozen) << "still in its death pose";
    p.finish_death();
    EXPECT_FALSE(p.player().is_dying());
    EXPECT_FALSE(p.player().frozen);
    EXPECT_EQ(p.player().position(), Vec2(100, 560));
    EXPECT_EQ(g.lives, 2);
}

TEST(Lives, APauseKeepsTheFrozenStateItFound) {
    PlayRig p(Json::array({quiet_level()}));
    Game& g = *p.g;
    p.start();
    const Vec2 before = p.player().position();
    // The key goes down before the pause and stays down, so a body that still moved would show it,
    // and the same press drives the player after the resume.
    p.key(Key::Right, true);
    g.pause_game();
    p.run(60);
    EXPECT_EQ(p.player().position(), before) << "nothing moves in a pause";
    // One frame was counted before the pause; the sixty paused frames add nothing.
    EXPECT_DOUBLE_EQ(g.elapsed, 1.0 / 60.0);
    g.resume_game();
    EXPECT_FALSE(p.player().frozen);
    EXPECT_TRUE(p.player().is_physics_processing());
    p.run(30);
    EXPECT_GT(p.player().position().x, before.x);
    p.key(Key::Right, false);
    // A resume with no pause before it leaves a frozen body frozen.
    p.player().frozen = true;
    g.resume_game();
    EXPECT_TRUE(p.player().frozen);
}

TEST(Lives, HazardsTheRunCannotTakeCostNothing) {
    struct Case {
        const char* what;
        void (*set)(Game&);
    };
    const Case cases[] = {
        {"paused", [](Game& g) { g.pause_game(); }},
        {"out of lives", [](Game& g) { g.exhausted = true; }},
        {"not playing", [](Game& g) { g.playing = false; }},
        {"celebrating", [](Game& g) { g.player->celebrate(); }},
        {"dying", [](Game& g) { g.player->die("first"); }},
    };
    for (const Case& c : cases) {
        PlayRig p(Json::array({quiet_level()}));
        Game& g = *p.g;
        p.start();
        c.set(g);
        // Counted after the state is set up, because entering that state may play sounds of its
        // own.
        const size_t sounds = g.audio->played.size();
        g.kill_player("second");
        // Lives stay at 3 even when out of lives, since that case sets only the flag, and in the
        // dying case, since die() on the player bypasses the game's own count.
        EXPECT_EQ(g.lives, 3) << c.what;
        EXPECT_EQ(g.store.data.deaths, 0) << c.what;
        EXPECT_NE(g.toast_message, "second") << c.what;
        EXPECT_EQ(p.sounds("death").size(), 0u) << c.what;
        EXPECT_LE(g.audio->played.size(), sounds + 1) << c.what;  // the player's own voice at most
    }
}

TEST(Lives, FallingBelowTheLineKills) {
    PlayRig p(Json::array({quiet_level()}));
    Game& g = *p.g;
    p.start();
    // The killing line lies between the two heights: 790 costs nothing and 801 costs a life.
    p.place({650, 790});
    EXPECT_EQ(g.lives, 3);
    p.place({650, 801});
    EXPECT_EQ(g.lives, 2);
    EXPECT_EQ(g.toast_message, "Mau menjelajahi dasar jurang?");
}

TEST(Lives, TrapsAndEncountersAreResetByARespawnButABeatenBossStaysBeaten) {
    Json l = quiet_level();
    // The flag alone adds a boss to the trap nodes, after the listed saw, which gives two nodes
    // with the boss second.
    l["boss"] = true;
    l["traps"] = Json::parse(R"([{"kind": "moving_saw", "x": 500, "y": 520}])");
    l["encounters"] = Json::parse(R"([{"kind": "pursuer", "x": 300, "y": 560}])");
    PlayRig p(Json::array({l}));
    Game& g = *p.g;
    p.start();
    ASSERT_EQ(g.trap_nodes.size(), 2u);
    // The casts give null for a node of another type, so the assertion below must come before any
    // of these pointers is used.
    auto* saw = dynamic_cast<Trap*>(g.trap_nodes[0]);
    auto* boss = dynamic_cast<Trap*>(g.trap_nodes[1]);
    auto* pursuer = dynamic_cast<Encounter*>(g.encounter_nodes.at(0));
    ASSERT_TRUE(saw && boss && pursuer);
    ASSERT_EQ(boss->rule, Trap::Rule::Boss);
    saw->armed = true;
    pursuer->armed = true;
    // One point left means hurt but not beaten, so the respawn must bring back the full BOSS_HP.
    boss->hp = 1;
    g.kill_player("x");
    p.finish_death();
    EXPECT_FALSE(saw->armed);
    EXPECT_FALSE(pursuer->armed);
    EXPECT_EQ(boss->hp, Trap::BOSS_HP) << "an unbeaten boss comes back whole";

    boss->hp = 0;
    // The zero health and the flag are set together to stand for a won fight. This second death
    // still leaves a life, so a respawn does run and could have restored the boss.
    g.boss_defeated = true;
    g.kill_player("y");
    p.finish_death();
    EXPECT_EQ(boss->hp, 0);
}

TEST(Lives, NinetyNineLivesShowThreeLitHearts) {
    // A heart that is missing or of another type reads as transparent black. If all were missing
    // they would compare equal, and the check for an unlit third heart would fail.
    auto hearts = [](Game& g) {
        std::vector<Color> out;
        for (int i = 0; i < 3; ++i) {
            auto* h = dynamic_cast<UiIcon*>(g.ui->ref("heart" + std::to_string(i)));
            out.push_back(h ? h->color : Color(0, 0, 0, 0));
        }
        return out;
    };
    PlayRig p(Json::array({quiet_level()}));
    Game& g = *p.g;
    p.start(0);
    // Taken with all three lives left, so the first heart gives the lit colour for both runs.
    const Color lit = hearts(g)[0];
    g.kill_player("x");
    p.finish_death();
    p.run(2);
    EXPECT_EQ(hearts(g)[1], lit);
    EXPECT_NE(hearts(g)[2], lit) << "two lives light two hearts";

    // This start gives 99 lives, far more than there are hearts, so the display has to stop at
    // three.
    p.start(Game::COOP_BASE);
    ASSERT_EQ(g.lives, 99);
    p.run(2);
    EXPECT_EQ(hearts(g), (std::vector<Color>{lit, lit, lit}));
}

}  // namespace
}  // namespace pz

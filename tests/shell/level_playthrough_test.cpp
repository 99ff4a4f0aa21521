// Level 1 played from its spawn to its finish with keys pressed the way a
// player would (run right; jump at gaps and steps), and the saved file
// checked afterwards: what the run paid, recorded and unlocked. Level 30
// likewise: past its enemies and door, then three jumps on the troll king.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "engine/loader/loader.hpp"
#include "engine/physics/overlap.hpp"
#include "play/trap.hpp"
#include "shell/asset_depot.hpp"
#include "play/tutorials.hpp"
#include "shell/play_fixture.hpp"
#include "shell/profile_fx.hpp"
#include "shell/level_one_route.hpp"
#include "shell/floor_probe.hpp"

namespace pz {
namespace {

using testing::LevelOneRoute;
using testing::PlayRig;

// The coins the combo adds for pickups at these times.
int combo_coins(const std::vector<double>& times) {
    int chain = 0, paid = 0;
    double last = -10;
    for (double t : times) {
        chain = t - last < Game::COMBO_WINDOW ? chain + 1 : 1;
        last = t;
        paid += chain % 3 == 0;
    }
    return paid;
}

TEST(Playthrough, LevelOneFromSpawnToFinishPaysAndSavesTheClear) {
    PlayRig p;  // the packaged levels
    Game& g = *p.g;
    p.start(0);
    ASSERT_TRUE(g.playing);
    LevelOneRoute route(*g.current);
    Vec2 finish;
    ASSERT_TRUE(Game::record_point(*g.current, "finish", finish));

    p.key(Key::Right, true);
    std::vector<double> coin_times;
    size_t picked = 0;
    int writes_before_finish = -1;
    for (int frame = 0; frame < 60 * 240 && g.playing; ++frame) {
        route.steer(g);
        writes_before_finish = p.writes;
        p.run(1);
        if (g.store.data.picked.size() > picked) {
            for (size_t i = picked; i < g.store.data.picked.size(); ++i) coin_times.push_back(g.elapsed);
            picked = g.store.data.picked.size();
        }
    }
    LevelOneRoute::release();
    const double furthest = route.furthest;
    ASSERT_EQ(g.page, "complete") << "the run ended at x " << g.player->position().x << " (furthest " << furthest
                                  << ", finish at " << finish.x << "), deaths " << g.run_deaths;
    EXPECT_GT(furthest, finish.x - Game::REACH_RADIUS - 1);
    EXPECT_GT(picked, 10u) << "a run along the ground takes most of the ground coins";

    // One immediate save wrote the clear, and nothing waits in the queue.
    EXPECT_EQ(p.writes, writes_before_finish + 1);
    EXPECT_FALSE(g.store.save_pending());

    const Json s = p.saved();
    const int stars = g.stars;
    const int64_t pieces = static_cast<int64_t>(g.store.data.token_picked.size());
    const int64_t stomps = g.store.data.stomps;
    EXPECT_EQ(json_int(s, "coins"), 100 + static_cast<int64_t>(picked) + combo_coins(coin_times) + 20 +
                                        Game::BONUS_COIN * pieces + Game::STOMP_COINS * stomps);
    EXPECT_EQ(json_int(s, "tokens"), 105);
    EXPECT_EQ(json_int(s, "xp"), 60 + 10 * stars);
    EXPECT_EQ(json_int(s, "unlocked"), 2);
    EXPECT_EQ(json_int(s, "completed"), 1);
    EXPECT_EQ(json_int(json_obj(s, "stars"), "1"), stars);
    EXPECT_NEAR(json_num(json_obj(s, "best_times"), "1"), g.elapsed, 1e-6);
    EXPECT_EQ(json_int(json_obj(json_obj(s, "level_stats"), "1"), "clears"), 1);
    EXPECT_EQ(json_obj(s, "picked").size(), picked);
    EXPECT_EQ(g.last_reward, 20);
    EXPECT_EQ(g.last_tokens, 5);
    EXPECT_EQ(g.ui->modal_kind, "victory");
    std::printf("level 1: %zu coins, %d stars, %.1f s\n", picked, stars, g.elapsed);
}


// ---- level 30: the troll king ------------------------------------------------------------------------

// Keys held now, so that each change is pressed or released once.
struct Keys {
    std::map<Key, bool> down;
    void set(Key k, bool on) {
        if (down[k] == on) return;
        down[k] = on;
        PlayRig::key(k, on);
    }
    void release_all() {
        for (auto& [k, on] : down) set(k, false);
    }
};

// Left, right or neither, to come to rest at `target` (in the air as on the floor).
int steer(double x, double vx, double target) {
    const double d = target - x, stopping = vx * vx / (2 * ZempPlayer::BRAKING) + 3;
    if (d > 0) return vx > 0 && stopping >= d ? 0 : 1;
    if (d < 0) return vx < 0 && stopping >= -d ? 0 : -1;
    return 0;
}

// Above an enemy: come down on its middle. Below its top: keep clear of its sides.
double stomp_target(const Trap& e, Vec2 feet) {
    const Rect2 r = e.rect();
    if (feet.y < r.top() - 2) return r.center().x;
    return feet.x < r.center().x ? r.left() - 30 : r.right() + 30;
}

TEST(Playthrough, LevelThirtyIsWonOnTheTrollKingsHead) {
    std::vector<std::string> toasts;  // outlives the hub that fills it
    PlayRig p;  // the packaged levels
    Game& g = *p.g;
    g.store.data.unlocked = 30;
    g.request_start_level(29);
    for (int i = 0; i < 60 && !g.playing; ++i) {
        if (g.assets) g.assets->loader().wait_all();
        p.run(1);
    }
    ASSERT_TRUE(g.playing);
    ASSERT_EQ(g.level_index, 29);
    g.toasted.connect([&](const std::string& text) { toasts.push_back(text); });

    Trap *fly = nullptr, *door = nullptr, *mimic = nullptr, *boss = nullptr;
    for (Node* n : g.trap_nodes) {
        auto* t = dynamic_cast<Trap*>(n);
        if (t->kind == "enemy_ambush") fly = t;
        if (t->kind == "timed_door") door = t;
        if (t->kind == "mimic_block") mimic = t;
        if (t->kind == "boss") boss = t;
    }
    ASSERT_TRUE(fly && door && mimic && boss);
    ASSERT_EQ(boss, g.trap_nodes.back()) << "the boss ticks last";
    const testing::FloorProbe route(*g.current);
    const Rect2 step{2180, 470, 100, 20}, balcony{2320, 370, 150, 20};

    Keys keys;
    enum class Leg { Walk, Ground, ToStep, Step, ToBalcony, Balcony, Attack, Back } leg = Leg::Walk;
    int hold = 0, hp_before = boss->hp;
    double furthest = 0;
    for (int frame = 0; frame < 60 * 300 && g.playing; ++frame) {
        ZempPlayer& pl = p.player();
        const Vec2 feet = pl.position();
        const double vx = pl.velocity.x;
        const bool floor = pl.is_on_floor() && !pl.frozen;
        furthest = std::max(furthest, feet.x);
        int dir = 1;
        bool jump = false;
        if (hold > 0 && --hold == 0) keys.set(Key::Space, false);

        const int hp = boss->hp;
        if (hp <= 0 && feet.x > step.left()) {
            dir = 1;  // the gate is open
        } else if (leg != Leg::Walk || feet.x > step.left() - 80) {
            // The climb to the balcony, then jumps on the king's head from it.
            const bool high = feet.y < balcony.bottom(), on_step = !high && feet.y < step.bottom();
            if (floor && leg != Leg::Walk) leg = high ? Leg::Balcony : on_step ? Leg::Step : Leg::Ground;
            if (leg == Leg::Walk) leg = Leg::Ground;
            const double foot = step.left() - 30, kick = step.center().x + 5, edge = balcony.right() - 25;
            switch (leg) {
                case Leg::Walk:
                case Leg::Ground:
                    dir = steer(feet.x, vx, foot);
                    if (floor && std::abs(feet.x - foot) < 12) jump = true, leg = Leg::ToStep;
                    break;
                case Leg::ToStep: dir = steer(feet.x, vx, step.center().x); break;
                case Leg::Step:
                    dir = steer(feet.x, vx, kick);
                    if (floor && std::abs(feet.x - kick) < 12) jump = true, leg = Leg::ToBalcony;
                    break;
                case Leg::ToBalcony:
                case Leg::Back: dir = steer(feet.x, vx, balcony.center().x); break;
                case Leg::Balcony:
                    dir = steer(feet.x, vx, edge);
                    if (floor && boss->invincible <= 0 && std::abs(feet.x - edge) < 12) jump = true, leg = Leg::Attack;
                    break;
                case Leg::Attack:
                    // Down on its head with the jump held, so the bounce carries back up.
                    dir = steer(feet.x, vx, boss->position().x);
                    if (hp < hp_before) leg = Leg::Back;
                    break;
            }
            if (leg == Leg::Attack || leg == Leg::Back) hold = std::max(hold, 2);
        } else {
            const Trap* enemy = !fly->spent && feet.x < 1040 ? fly : !mimic->spent && feet.x > 1500 ? mimic : nullptr;
            const Rect2 d = door->rect();
            if (enemy && feet.x > enemy->rect().left() - 180) {
                dir = steer(feet.x, vx, stomp_target(*enemy, feet));
                jump = floor && (enemy == fly ? feet.x > 735 : feet.x > enemy->rect().left() - 110);
                if (!jump && floor && dir == 0) dir = 1;
            } else if (feet.x > d.left() - 160 && feet.x < d.right() + 14) {
                // Through the door only on green, with time to spare.
                const double c = std::fmod(door->t, Trap::DOOR_CYCLE);
                const double pass = (d.right() + 15 - feet.x) / ZempPlayer::SPEED + 0.15;
                const bool go = feet.x > d.left() - 14 || (c < Trap::DOOR_OPEN && c + pass < Trap::DOOR_OPEN - 0.05);
                dir = go ? 1 : steer(feet.x, vx, d.left() - 55);
            }
            if (floor && dir == 1) {
                const bool gap = !route.floor_at(feet.x + 34, feet.y, 48);
                const bool wall = route.wall_ahead(feet, 26);
                jump = jump || gap || wall;
            }
        }
        if (jump && floor) {
            keys.set(Key::Space, true);
            hold = std::max(hold, 24);  // a full jump
        }
        hp_before = boss->hp;
        keys.set(Key::Right, dir > 0);
        keys.set(Key::Left, dir < 0);
        p.run(1);
    }
    keys.release_all();
    ASSERT_EQ(g.page, "complete") << "the run ended at x " << g.player->position().x << " (furthest " << furthest
                                  << "), deaths " << g.run_deaths << ", king at " << boss->hp;
    std::vector<std::string> fight;
    for (const std::string& t : toasts)
        if (t.rfind("Raja Troll", 0) == 0 || t.rfind("Mahkota", 0) == 0) fight.push_back(t);
    EXPECT_EQ(fight, (std::vector<std::string>{"Raja Troll: 2 / 3", "Raja Troll: 1 / 3", "Raja Troll: 0 / 3",
                                               "Mahkotanya jatuh. Gerbang terbuka!"}));
    EXPECT_EQ(p.count_sound("boss"), 3);
    EXPECT_TRUE(g.boss_defeated);
    const Json s = p.saved();
    EXPECT_EQ(json_int(json_obj(json_obj(s, "level_stats"), "30"), "clears"), 1);
    EXPECT_GE(json_int(json_obj(s, "stars"), "30"), 1);
    EXPECT_EQ(g.ui->modal_kind, "victory");
    std::printf("level 30: %d deaths, %.1f s\n", g.run_deaths, g.elapsed);
}

// The profiler plays its levels through the keys, prints one line of
// figures each, saves its own progress file and ends the program with 0.
TEST(Playthrough, ProfilerPlaysEachListedLevelAndReportsIt) {
    PlayRig p(Json(), {"--profile_fx", "--bot=1,2", "--seconds=1"});
    Game& g = *p.g;
    ASSERT_NE(g.find_child("ProfileFx"), nullptr);
    ::testing::internal::CaptureStdout();
    double furthest = 0, at_focus_loss = -1, after_focus_loss = 0;
    bool jumped = false;
    for (int frame = 0; frame < 60 * 12 && p.rig->host.quit_calls == 0; ++frame) {
        // The window system takes the focus away once (which lets go of every
        // key): the run plays on, uncapped, its keys pressed again.
        if (frame == 200) Input::main().push_focus(false);
        p.run(1);
        if (frame == 200 && g.player) at_focus_loss = g.player->position().x;
        if (frame > 200 && frame < 340 && g.player) after_focus_loss = std::max(after_focus_loss, g.player->position().x);
        if (frame > 200 && frame < 340) {  // level 2, before its measuring ends
            EXPECT_FALSE(g.paused) << "frame " << frame;
            EXPECT_EQ(p.rig->host.fps, 0) << "frame " << frame;
        }
        if (g.playing && g.player) {
            EXPECT_FALSE(g.tutorials && g.tutorials->enabled);
            furthest = std::max(furthest, g.player->position().x);
            jumped = jumped || Input::main().is_key_pressed(Key::Space);
        }
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    std::fputs(out.c_str(), stdout);
    EXPECT_EQ(p.rig->host.quit_code, 0) << out;
    EXPECT_EQ(g.level_index, 1);
    EXPECT_GE(g.lives, PilotedRun::LIVES - 1);
    EXPECT_GT(furthest, 400) << "the pilot ran right";
    EXPECT_GT(after_focus_loss - at_focus_loss, 100) << "the pilot steers again after the focus loss";
    EXPECT_TRUE(jumped) << "the pilot jumped";
    for (const char* level : {"level 1: ", "level 2: "}) {
        const size_t at = out.find(level);
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_NE(out.find("wall p50/p95/p99", at), std::string::npos);
        EXPECT_NE(out.find("VmHWM", at), std::string::npos);
    }
    EXPECT_EQ(p.rig->host.fps, 60) << "the frame cap comes back";
    EXPECT_TRUE(std::filesystem::exists(io::user_dir() / "qa_progress.json"));
    EXPECT_FALSE(std::filesystem::exists(io::user_dir() / "progress.json"));
}

}  // namespace
}  // namespace pz

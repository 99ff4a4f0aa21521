// Level 1 played from its spawn to its finish with keys pressed the way a
// player would (run right; jump at gaps and steps), and the saved file
// checked afterwards: what the run paid, recorded and unlocked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "engine/physics/overlap.hpp"
#include "play/trap.hpp"
#include "shell/play_fixture.hpp"

namespace pz {
namespace {

using testing::PlayRig;

struct Route {
    std::vector<Rect2> floors;

    explicit Route(const Json& level) {
        const Json& list = json_arr(level, "platforms");
        for (const Json& p : list)
            if (p.is_array() && p.size() >= 4) floors.push_back({as_num(p[0]), as_num(p[1]), as_num(p[2]), as_num(p[3])});
    }
    // Some floor under x within `drop` px below the feet (or a little above them).
    bool floor_at(double x, double feet_y, double drop) const {
        for (const Rect2& r : floors)
            if (x >= r.left() && x <= r.right() && r.top() >= feet_y - 6 && r.top() <= feet_y + drop) return true;
        return false;
    }
    // A block in the way of a body moving right from `feet`.
    bool wall_ahead(Vec2 feet, double ahead) const {
        const Rect2 box{feet.x + 8, feet.y - 40, ahead, 34};
        for (const Rect2& r : floors)
            if (r.intersects(box)) return true;
        return false;
    }
};

// Whether the body, leaving `feet` now and speeding up to full speed, meets
// a swinging saw's deadly part within `horizon` seconds when it jumps on reaching
// `jump_x` (never, for infinity). The saws swing on their own clocks, so the
// route backs up and waits for a clear moment before a saw.
bool saw_in_the_way(const Game& g, Vec2 feet, double vx, double jump_x, double horizon = 1.2) {
    constexpr double step = 1.0 / 60.0;
    for (Node* n : g.trap_nodes) {
        auto* t = dynamic_cast<Trap*>(n);
        if (!t || t->rule != Trap::Rule::Saw || t->origin.x + 200 < feet.x || t->origin.x > feet.x + 450) continue;
        Vec2 at = feet;
        double v = vx, air = -1;
        for (double tau = step; tau < horizon; tau += step) {
            v = std::min(ZempPlayer::SPEED, v + ZempPlayer::ACCELERATION * step);
            at.x += v * step;
            if (air < 0 && at.x >= jump_x) air = 0;
            if (air >= 0) {
                air += step;
                at.y = std::min(feet.y, feet.y + ZempPlayer::JUMP_SPEED * air + ZempPlayer::GRAVITY / 2 * air * air);
            }
            const double x = t->origin.x + std::sin((t->t + tau) * t->speed()) * t->range();
            const Rect2 blade{x + Trap::SAW_SHRINK, t->origin.y + Trap::SAW_SHRINK, t->size.x - 2 * Trap::SAW_SHRINK,
                              t->size.y - 2 * Trap::SAW_SHRINK};
            if (rects_overlap(body_box(at), blade)) return true;
        }
    }
    return false;
}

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
    const Route route(*g.current);
    Vec2 finish;
    ASSERT_TRUE(Game::record_point(*g.current, "finish", finish));

    p.key(Key::Right, true);
    std::vector<double> coin_times;
    size_t picked = 0;
    int hold = 0, writes_before_finish = -1;
    // Before a saw the route may back up, wait, and run at its jump point again.
    enum class Pace { Run, Back, Wait } pace = Pace::Run;
    double jump_x = 0, commit_x = 1e9;
    double furthest = 0;
    for (int frame = 0; frame < 60 * 240 && g.playing; ++frame) {
        ZempPlayer& pl = p.player();
        const Vec2 feet = pl.position();
        furthest = std::max(furthest, feet.x);
        if (hold > 0 && --hold == 0) p.key(Key::Space, false);
        if (hold == 0 && pl.is_on_floor() && !pl.frozen) {
            const bool gap = !route.floor_at(feet.x + 34, feet.y, 24);
            const bool step = route.wall_ahead(feet, 26);
            const bool saw = pace == Pace::Run && saw_in_the_way(g, feet, pl.velocity.x, 1e9, 0.2);
            const bool jump_here = gap || step || saw || feet.x >= commit_x;
            if (pace == Pace::Run && jump_here) {
                if (feet.x < commit_x && saw_in_the_way(g, feet, pl.velocity.x, feet.x)) {
                    pace = Pace::Back;
                    jump_x = feet.x;
                } else {
                    p.key(Key::Space, true);
                    hold = 24;  // a full jump
                    commit_x = 1e9;
                }
            }
            if (pace == Pace::Back && feet.x < jump_x - 70) pace = Pace::Wait;
            if (pace == Pace::Wait && !saw_in_the_way(g, feet, pl.velocity.x, jump_x)) {
                pace = Pace::Run;
                commit_x = jump_x;
            }
            p.key(Key::Right, pace == Pace::Run);
            p.key(Key::Left, pace == Pace::Back);
        }
        writes_before_finish = p.writes;
        p.run(1);
        if (g.store.data.picked.size() > picked) {
            for (size_t i = picked; i < g.store.data.picked.size(); ++i) coin_times.push_back(g.elapsed);
            picked = g.store.data.picked.size();
        }
    }
    p.key(Key::Right, false);
    p.key(Key::Left, false);
    p.key(Key::Space, false);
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

}  // namespace
}  // namespace pz

#pragma once
// The scripted way through level 1 with keys pressed as a player would: run
// right, jump at gaps and steps, and before a swinging saw back up, wait
// for a clear moment and take the jump again. One call per frame decides
// that frame's keys; the caller runs the frame.
#include <algorithm>
#include <cmath>

#include "engine/physics/overlap.hpp"
#include "play/player.hpp"
#include "play/trap.hpp"
#include "shell/main.hpp"
#include "shell/play_fixture.hpp"
#include "shell/floor_probe.hpp"

namespace pz::testing {

// Whether the body, leaving `feet` now and speeding up to full speed, meets
// a swinging saw's deadly part within `horizon` seconds when it jumps on reaching
// `jump_x` (never, for infinity). The saws swing on their own clocks, so the
// route backs up and waits for a clear moment before a saw.
inline bool saw_in_the_way(const Game& g, Vec2 feet, double vx, double jump_x, double horizon = 1.2) {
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

class LevelOneRoute {
public:
    explicit LevelOneRoute(const Json& level) : pilot_(level) {}

    // This frame's keys for the player of `g`.
    void steer(Game& g) {
        ZempPlayer& pl = *g.player;
        const Vec2 feet = pl.position();
        furthest = std::max(furthest, feet.x);
        if (hold_ > 0 && --hold_ == 0) PlayRig::key(Key::Space, false);
        if (hold_ != 0 || !pl.is_on_floor() || pl.frozen) return;
        const bool gap = !pilot_.floor_at(feet.x + 34, feet.y, 24);
        const bool step = pilot_.wall_ahead(feet, 26);
        const bool saw = pace_ == Pace::Run && saw_in_the_way(g, feet, pl.velocity.x, 1e9, 0.2);
        const bool jump_here = gap || step || saw || feet.x >= commit_x_;
        if (pace_ == Pace::Run && jump_here) {
            if (feet.x < commit_x_ && saw_in_the_way(g, feet, pl.velocity.x, feet.x)) {
                pace_ = Pace::Back;
                jump_x_ = feet.x;
            } else {
                PlayRig::key(Key::Space, true);
                hold_ = FULL_JUMP_TICKS;
                commit_x_ = 1e9;
            }
        }
        if (pace_ == Pace::Back && feet.x < jump_x_ - 70) pace_ = Pace::Wait;
        if (pace_ == Pace::Wait && !saw_in_the_way(g, feet, pl.velocity.x, jump_x_)) {
            pace_ = Pace::Run;
            commit_x_ = jump_x_;
        }
        PlayRig::key(Key::Right, pace_ == Pace::Run);
        PlayRig::key(Key::Left, pace_ == Pace::Back);
    }
    // Lets go of every key the route may hold.
    static void release() {
        PlayRig::key(Key::Right, false);
        PlayRig::key(Key::Left, false);
        PlayRig::key(Key::Space, false);
    }

    double furthest = 0;

private:
    enum class Pace { Run, Back, Wait };
    static constexpr int FULL_JUMP_TICKS = 24;  // ticks the jump stays held
    FloorProbe pilot_;
    Pace pace_ = Pace::Run;
    int hold_ = 0;
    double jump_x_ = 0, commit_x_ = 1e9;
};

}  // namespace pz::testing

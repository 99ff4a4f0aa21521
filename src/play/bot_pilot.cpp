#include "play/bot_pilot.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "play/jump_model.hpp"
#include "shell/main.hpp"

namespace pz {

std::string BotPilot::text(const Rect2& p) {
    return strf("[%d, %d, %d, %d]", static_cast<int>(std::lround(p.left())), static_cast<int>(std::lround(p.top())),
                static_cast<int>(std::lround(p.size.x)), static_cast<int>(std::lround(p.size.y)));
}

BotPilot::BotPilot(const Json& level, bool sky, double start_x) : sky_(sky), best_x_(start_x) {
    if (level.is_object())
        for (const Json& p : json_arr(level, "platforms"))
            if (p.is_array() && p.size() >= 4 && is_number(p[0]) && is_number(p[1]) && is_number(p[2]) && is_number(p[3]) &&
                as_num(p[2]) >= MIN_WIDTH)
                plats_.push_back({as_num(p[0]), as_num(p[1]), as_num(p[2]), as_num(p[3])});
    stood_.assign(plats_.size(), false);
    if (!level.is_object() || !Game::record_point(level, "finish", goal_)) {
        give_up(State::NoPath, "tak ada jalur dari platform []");
        return;
    }
    finish_plat_ = jump_model::on(plats_, goal_);
}

void BotPilot::give_up(State state, std::string why) {
    state_ = state;
    why_ = std::move(why);
    out_ = {};
}

BotControls BotPilot::tick(const BotSight& s) {
    out_.jump_request = false;
    under_ = -1;
    // Held bodies take no control; what was held stays held.
    if (state_ != State::Steering || s.held) return out_;
    const Vec2 feet = s.feet;
    // Progress: further right than ever by more than 4 px, else the stall clock runs.
    if (feet.x > best_x_ + 4) {
        best_x_ = feet.x;
        stall_ = 0;
    } else if ((stall_ += TICK) > STALL_SECONDS) {
        give_up(State::Stuck, strf("macet di x=%d", static_cast<int>(std::lround(feet.x))));
        return out_;
    }
    const int under = s.on_floor ? jump_model::on(plats_, feet) : -1;
    under_ = under;
    if (under >= 0) {
        current_plat_ = under;
        if (jump_model::sky_step(plats_[static_cast<size_t>(under)])) stood_[static_cast<size_t>(under)] = true;
        if (step_ + 1 < static_cast<int>(path_.size()) && path_[static_cast<size_t>(step_ + 1)] == under) ++step_;
        // In sky mode a leg may end short of the finish: its end plans the next one.
        const bool leg_over = step_ + 1 >= static_cast<int>(path_.size()) && under != finish_plat_;
        // Off the route (a fall, a respawn) or at its end: a new route from here.
        if (path_.empty() || leg_over || step_ >= static_cast<int>(path_.size()) ||
            path_[static_cast<size_t>(step_)] != under) {
            path_ = sky_ ? jump_model::sky_leg(plats_, under, finish_plat_, stood_)
                         : jump_model::path(plats_, under, finish_plat_, false);
            step_ = 0;
            if (path_.empty()) {
                give_up(State::NoPath, "tak ada jalur dari platform " + text(plats_[static_cast<size_t>(under)]));
                return out_;
            }
        }
    }
    // In the air before the first plan: on to the right.
    if (path_.empty()) {
        out_.axis = 1;
        return out_;
    }
    // The last platform: to the finish, which is taken within reach.
    if (current_plat_ == finish_plat_ || step_ + 1 >= static_cast<int>(path_.size())) {
        out_.axis = std::abs(goal_.x - feet.x) < 4 ? 0.0 : (goal_.x > feet.x ? 1.0 : -1.0);
        out_.jump_held = false;
        return out_;
    }
    const Rect2& a = plats_[static_cast<size_t>(path_[static_cast<size_t>(step_)])];
    const int next = path_[static_cast<size_t>(step_ + 1)];
    const Rect2& b = plats_[static_cast<size_t>(next)];
    const double dir = b.center().x >= feet.x ? 1.0 : -1.0;
    if (s.on_floor) {
        // Off the edge toward b, or up from under its edge; no jump onto a floor level with this one.
        bool need_jump = true;
        double take_off;
        if (b.left() >= a.right()) take_off = a.right() - 16;
        else if (b.right() <= a.left()) take_off = a.left() + 16;
        else if (a.top() - b.top() <= 6) need_jump = false, take_off = feet.x;
        else take_off = dir > 0 ? std::max(a.left() + 10, b.left() - 70) : std::min(a.right() - 10, b.right() + 70);
        out_.axis = dir;
        const bool there = dir > 0 ? feet.x >= take_off : feet.x <= take_off;
        out_.jump_held = need_jump && there;
        out_.jump_request = out_.jump_held;
    } else {
        // Full-height jumps, then come down on b clear of its edges.
        out_.jump_held = s.velocity.y < 0;
        const double land = std::clamp(feet.x, b.left() + 22, std::max(b.left() + 22, b.right() - 22));
        out_.axis = std::abs(feet.x - land) <= 8 ? 0.0 : (land > feet.x ? 1.0 : -1.0);
        if (jump_model::on(plats_, feet) == next) ++step_;
    }
    return out_;
}

}  // namespace pz

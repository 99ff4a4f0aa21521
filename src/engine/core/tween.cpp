/*
 * Turns frame time into eased progress and walks a tween through its groups of steps. ease_value
 * clamps the ends and picks a curve, and property steps feed the result to their setters.
 * Tween::advance starts a group, steps its unfinished members and hands the time left over to the
 * next group, so a long frame can cross several groups or loops. Setters, callbacks and signal
 * handlers run inside it and may kill the tween, so advance keeps rechecking whether it is over.
 */
#include "engine/core/tween.hpp"

#include <cmath>

#include "engine/core/log.hpp"

namespace pz {

namespace {

constexpr double BACK_OVERSHOOT = 1.70158;
constexpr double BACK_OVERSHOOT_IN_OUT = BACK_OVERSHOOT * 1.525;

// Four parabolas that meet at height 1. The square of 2.75 is 7.5625, so the first arc reaches 1
// at t = 1 / 2.75; the later ones dip to 0.75, 0.9375 and 0.984375 at their centres.
double bounce_out(double t) {
    constexpr double n1 = 7.5625, d1 = 2.75;
    if (t < 1.0 / d1) return n1 * t * t;
    if (t < 2.0 / d1) { t -= 1.5 / d1; return n1 * t * t + 0.75; }
    if (t < 2.5 / d1) { t -= 2.25 / d1; return n1 * t * t + 0.9375; }
    t -= 2.625 / d1;
    return n1 * t * t + 0.984375;
}

// The In curve of each transition; Out and the halves derive from it.
double ease_in(Trans trans, double t) {
    switch (trans) {
        case Trans::Linear: return t;
        case Trans::Sine: return 1.0 - std::cos(t * PI / 2.0);
        case Trans::Quad: return t * t;
        case Trans::Cubic: return t * t * t;
        case Trans::Quart: return t * t * t * t;
        case Trans::Quint: return t * t * t * t * t;
        // At t = 0 the power is still 2^-10, about 0.001, hence the separate zero.
        case Trans::Expo: return t <= 0.0 ? 0.0 : std::pow(2.0, 10.0 * t - 10.0);
        case Trans::Circ: return 1.0 - std::sqrt(std::max(0.0, 1.0 - t * t));
        // Dips below zero first: about -0.088 at t = 0.5, so setters see values outside the range.
        case Trans::Back: return (BACK_OVERSHOOT + 1.0) * t * t * t - BACK_OVERSHOOT * t * t;
        case Trans::Elastic:
            if (t <= 0.0) return 0.0;
            if (t >= 1.0) return 1.0;
            return -std::pow(2.0, 10.0 * t - 10.0) * std::sin((10.0 * t - 10.75) * (TAU / 3.0));
        case Trans::Bounce: return 1.0 - bounce_out(1.0 - t);
    }
    return t;
}

double ease_out(Trans trans, double t) {
    if (trans == Trans::Bounce) return bounce_out(t);
    return 1.0 - ease_in(trans, 1.0 - t);
}

double ease_in_out(Trans trans, double t) {
    if (trans == Trans::Back) {
        constexpr double c = BACK_OVERSHOOT_IN_OUT;
        if (t < 0.5) return (2 * t) * (2 * t) * ((c + 1) * 2 * t - c) / 2;
        double u = 2 * t - 2;
        return (u * u * ((c + 1) * u + c) + 2) / 2;
    }
    if (trans == Trans::Elastic) {
        if (t <= 0.0) return 0.0;
        if (t >= 1.0) return 1.0;
        constexpr double c = TAU / 4.5;
        if (t < 0.5) return -(std::pow(2.0, 20 * t - 10) * std::sin((20 * t - 11.125) * c)) / 2;
        return std::pow(2.0, -20 * t + 10) * std::sin((20 * t - 11.125) * c) / 2 + 1;
    }
    // Two half-size copies of the In curve, the second one mirrored: Quad gives 0.125 at t = 0.25
    // and 0.875 at 0.75.
    if (t < 0.5) return ease_in(trans, 2 * t) / 2;
    return 1.0 - ease_in(trans, 2 - 2 * t) / 2;
}

}  // namespace

double ease_value(Trans trans, Ease ease, double t) {
    if (!(t > 0.0)) return 0.0;  // also NaN
    if (t >= 1.0) return 1.0;
    switch (ease) {
        case Ease::In: return ease_in(trans, t);
        case Ease::Out: return ease_out(trans, t);
        case Ease::InOut: return ease_in_out(trans, t);
        case Ease::OutIn:
            if (t < 0.5) return ease_out(trans, 2 * t) / 2;
            return ease_in(trans, 2 * t - 1) / 2 + 0.5;
    }
    return t;
}

// Keeps group_done_ as long as the group, since advance uses one index for both. The steps read
// their start values here, not when they were added.
void Tween::start_group(size_t g) {
    started_group_ = true;
    group_done_.assign(groups_[g].size(), false);
    // Index loop: a starting step may add steps to this very group.
    for (size_t i = 0; i < groups_[g].size(); ++i) {
        if (i >= group_done_.size()) group_done_.push_back(false);
        groups_[g][i]->start();
    }
}

bool Tween::advance(double dt) {
    if (killed_ || finished_) return false;
    if (!bound_owner_alive()) {
        kill();
        return false;
    }
    if (!running_) return true;
    if (groups_.empty()) {
        log::warn_once("a tween with no steps ended at once");
        finished_ = true;
        running_ = false;
        return false;
    }
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    // A zero, negative or non-finite speed freezes time, yet steps with no duration still finish,
    // as they are stepped with 0.
    dt *= std::isfinite(speed_) && speed_ > 0 ? speed_ : 0.0;
    // Keep this tween alive while handlers drop their references to it.
    std::shared_ptr<Tween> self;
    try { self = shared_from_this(); } catch (const std::bad_weak_ptr&) {}
    auto over = [this] { return killed_ || !bound_owner_alive(); };

    bool loop_used_time = false;
    for (;;) {
        if (current_ >= groups_.size()) current_ = 0;
        if (!started_group_) {
            start_group(current_);
            if (over()) { killed_ = true; running_ = false; return false; }
        }
        // Run every unfinished step of the group; the group ends when all have.
        double left_over = -1.0;
        bool all_done = true;
        for (size_t i = 0; i < groups_[current_].size(); ++i) {
            if (i >= group_done_.size()) {
                group_done_.push_back(false);
                groups_[current_][i]->start();
            }
            if (group_done_[i]) continue;
            double rest = groups_[current_][i]->step(dt);
            if (over()) { killed_ = true; running_ = false; return false; }
            if (rest >= 0) {
                group_done_[i] = true;
                // The smallest remainder belongs to the step that ended last: steps of 0.1 and 0.3
                // s given 0.4 s leave 0.3 and 0.1, and 0.1 is passed on.
                left_over = left_over < 0 ? rest : std::min(left_over, rest);
            } else {
                all_done = false;
            }
        }
        if (!all_done) return true;
        if (left_over < dt) loop_used_time = true;
        dt = std::max(0.0, left_over);
        int finished_group = static_cast<int>(current_);
        // Move on before emitting, so handlers run with the tween already between groups.
        started_group_ = false;
        ++current_;
        step_finished.emit(finished_group);
        if (over()) { killed_ = true; running_ = false; return false; }
        if (current_ < groups_.size()) continue;

        ++loops_done_;
        current_ = 0;
        loop_finished.emit(loops_done_);
        if (over()) { killed_ = true; running_ = false; return false; }
        if (loops_ > 0 && loops_done_ >= loops_) {
            finished_ = true;
            running_ = false;
            finished.emit();
            return false;
        }
        // An endless loop of steps that take no time would spin forever: one round a frame.
        if (!loop_used_time) return true;
        // The next round must use time of its own to go on. A 0.1 s loop given 0.25 s ends two
        // rounds and stops 0.05 s into the third.
        loop_used_time = false;
    }
}

}  // namespace pz

#include "engine/core/timer.hpp"

#include <cmath>

#include "engine/core/scene_tree.hpp"

namespace pz {

namespace {
// Sums of frame times fall a hair short of round figures (three 1/30 s frames
// against 0.1 s); a timer this close to zero has run out.
constexpr double TIME_EPSILON = 1e-9;

double sane_seconds(double s) { return std::isfinite(s) && s > 0 ? s : 0.0; }
}  // namespace

Timer::Timer() : Timer(1.0) {}

Timer::Timer(double wait_seconds, bool one_shot_, bool autostart_)
    : Node("Timer"), wait_time(sane_seconds(wait_seconds)), one_shot(one_shot_), autostart(autostart_) {
    // Always listed: starting and stopping a timer must not rebuild the tree's lists.
    set_process(true);
}

void Timer::start(double wait_seconds) {
    if (wait_seconds >= 0) wait_time = sane_seconds(wait_seconds);
    left_ = sane_seconds(wait_time);
    stopped_ = false;
    started_frame_ = tree() ? tree()->frame_count() : 0;
}

void Timer::stop() {
    stopped_ = true;
    left_ = 0.0;
}

void Timer::_ready() {
    if (autostart && stopped_) start();
}

void Timer::_process(double dt) {
    if (stopped_ || paused_) return;
    // Started during this frame: counting begins with the next one.
    if (tree() && tree()->frame_count() <= started_frame_) return;
    left_ -= dt;
    if (left_ > TIME_EPSILON) return;
    if (one_shot) {
        stopped_ = true;
        left_ = 0.0;
    } else {
        double wait = sane_seconds(wait_time);
        left_ += wait;
        if (left_ <= TIME_EPSILON) left_ = wait;  // a long frame: fire once, start afresh
    }
    timeout.emit();
}

bool SceneTreeTimer::advance(double dt) {
    if (done_) return true;
    left_ -= dt;
    if (left_ > TIME_EPSILON) return false;
    left_ = 0.0;
    done_ = true;
    timeout.emit();
    return true;
}

}  // namespace pz

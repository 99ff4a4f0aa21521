/*
 * Plays one timed gesture on top of a figure's pose. start() picks the gesture, and then each
 * frame calls prepare_face() before the figure is posed and apply() after it. prepare_face() is
 * what moves the clock; apply() turns the elapsed time into a 0 to 1 progress, adds the gesture
 * and the smile, and ends the reaction at 1. The small helpers add to the current rotation,
 * position or scale, so they rely on a fresh pose each frame, and they skip null pivots.
 */
#include "heroes/zuzu_tap_reactions.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/math.hpp"

namespace pz {

// Eases from 0 at `a` to 1 at `b`, flat at both ends; smooth(0.08, 0.30, 0.19) has t = 0.5 and
// gives 0.5. `a` and `b` must differ.
double ZuzuReactions::smooth(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

void ZuzuReactions::arms_up(AnimalModel& f, double pitch_by, double roll_out) {
    for (size_t i = 0; i < f.arms.size() && i < 2; ++i) {
        pitch(f.arms[i], pitch_by);
        roll(f.arms[i], i == 0 ? roll_out : -roll_out);
    }
}

bool ZuzuReactions::start(int requested) {
    if (active) return false;
    // A request above 2 is clamped: 5 plays gesture 2, and the cycle then goes on with 0. An
    // explicit request moves the cycle too.
    index = requested < 0 ? next_index : std::clamp(requested, 0, 2);
    next_index = (index + 1) % 3;
    elapsed = 0.0;
    active = true;
    return true;
}

void ZuzuReactions::cancel() {
    active = false;
    elapsed = 0.0;
    index = -1;
}

void ZuzuReactions::advance(double delta) {
    // A NaN, infinite or negative step counts as no time. The cap below lets a long frame land
    // exactly on the duration; `index` must be 0 to 2 here, so prepare_face() checks `active`
    // first.
    if (!std::isfinite(delta) || delta < 0.0) delta = 0.0;
    elapsed = std::min(elapsed + delta, DURATIONS[size_t(index)]);
}

void ZuzuReactions::prepare_face(AnimalModel& f, double delta) {
    if (!active) return;
    advance(delta);
    if (index == 0 && elapsed >= 0.13 && elapsed <= 0.25) {
        // max() only ever lengthens a blink under way or postpones the next one; it never cuts
        // either short.
        f._blink_t = std::max(f._blink_t, 0.055);
        f._next_blink = std::max(f._next_blink, 1.2);
    }
}

void ZuzuReactions::roll(Pivot* p, double a) {
    if (p) p->set_rotation(p->rotation() + glm::vec3(0, 0, float(a)));
}
void ZuzuReactions::pitch(Pivot* p, double a) {
    if (p) p->set_rotation(p->rotation() + glm::vec3(float(a), 0, 0));
}
void ZuzuReactions::yaw(Pivot* p, double a) {
    if (p) p->set_rotation(p->rotation() + glm::vec3(0, float(a), 0));
}
void ZuzuReactions::lift(Pivot* p, double dy) {
    if (p) p->set_position(p->position() + glm::vec3(0, float(dy), 0));
}
void ZuzuReactions::squash(Pivot* p, double x, double y, double z) {
    if (p) p->set_scale(p->scale() * glm::vec3(float(x), float(y), float(z)));
}
double ZuzuReactions::hop(double u) {
    // Off the ground from 20% to 75% of the gesture, with the peak at u = 0.475. Squaring the sine
    // makes take-off and touch-down start and end with no speed.
    if (u < 0.20 || u >= 0.75) return 0.0;
    const double v = std::sin(kPi * (u - 0.20) / 0.55);
    return v * v;
}
// The crouch peaks at u = 0.13 and the landing at 0.84; both overlap the ends of the hop, so the
// phases blend.
double ZuzuReactions::crouch(double u) { return std::sin(kPi * std::clamp(u / 0.26, 0.0, 1.0)); }
double ZuzuReactions::landing(double u) { return std::sin(kPi * std::clamp((u - 0.68) / 0.32, 0.0, 1.0)); }

void ZuzuReactions::tilted_blink(AnimalModel& f, const Sample& k, double head_roll, double head_pitch,
                                 double ear_pitch) {
    const double u = k.u, e = k.e, s = k.s;
    roll(f.head, head_roll * e * s);
    pitch(f.head, head_pitch * e * s);
    for (Pivot* ear : f.ears) pitch(ear, ear_pitch * std::sin(2 * kPi * (u - 0.10)) * e * s);
}

void ZuzuReactions::wobble(AnimalModel& f, const Sample& k, double rig_roll, double head_roll, double squash_by) {
    const double u = k.u, e = k.e, s = k.s;
    const double w = std::sin(3 * kPi * u) * e * s;
    roll(f.rig, rig_roll * w);
    roll(f.head, head_roll * w);
    // Positive q flattens and widens, negative q stretches: q = 0.1 scales by 1.06, 0.9 and 1.025.
    // The sign flips halfway through.
    const double q = std::sin(2 * kPi * u) * e * squash_by * s;
    squash(f.rig, 1 + 0.6 * q, 1 - q, 1 + 0.25 * q);
}

void ZuzuReactions::gesture(AnimalModel& f, const Sample& k) {
    const double u = k.u, e = k.e, s = k.s;
    Pivot* arm0 = f.arms.empty() ? nullptr : f.arms[0];
    switch (index) {
    case 0:
        roll(f.head, -0.13 * e * s);
        for (Pivot* ear : f.ears) pitch(ear, std::sin(2.5 * kPi * u) * e * 0.13 * s);
        break;
    case 1: {
        // At u = 0.475 with full motion h is 1 and q is 0, so the rig stands 0.14 higher and 2.5%
        // taller.
        const double h = hop(u), q = (0.055 * crouch(u) + 0.045 * landing(u)) * s;
        lift(f.rig, 0.14 * h * s);
        squash(f.rig, 1 + 0.65 * q, 1 - q + 0.025 * h * s, 1 + 0.25 * q);
        roll(f.tail, std::sin(2 * kPi * (u - 0.15)) * e * 0.18 * s);
        pitch(f.head, -0.04 * h * s);
        break;
    }
    default:
        roll(f.head, 0.14 * e * s);
        pitch(f.head, 0.045 * e * s);
        roll(arm0, -0.25 * e * s);
        pitch(arm0, -0.16 * e * s);
        roll(f.tail, std::sin(2 * kPi * u) * e * 0.16 * s);
        pitch(f.tail, -0.08 * e * s);
        break;
    }
}

void ZuzuReactions::apply(AnimalModel& f, bool reduced_motion) {
    if (!active) return;
    const double duration = DURATIONS[size_t(index)];
    const double u = std::clamp(elapsed / duration, 0.0, 1.0);
    const double sn = std::sin(kPi * u);
    // The squared sine is 0 at both ends and 1 in the middle, so offsets multiplied by it fade in
    // and out without a jump. Reduced motion keeps 22% of the gesture.
    const Sample k{u, sn * sn, reduced_motion ? 0.22 : 1.0};
    gesture(f, k);

    // The finishing smile, the same for every hero.
    const double smile = smooth(0.08, 0.30, u) * (1.0 - smooth(0.66, 0.92, u));
    // The smile grows until u = 0.30, holds until 0.66 and is gone at 0.92. Only this head tilt
    // shrinks with reduced motion; brows, eyes and mouth keep their full change.
    pitch(f.head, -0.031 * smile * k.s);
    for (size_t i = 0; i < f.brow_pivots.size(); ++i) {
        lift(f.brow_pivots[i], (i == 0 ? 0.016 : 0.010) * smile);
        // The brow is already lifted here; just the eye squash is skipped, for atlas eyes or when
        // this side has no eye.
        if (f.has_atlas_eyes() || i >= f.eyeballs.size() || i >= f.eyes.size()) continue;
        const bool arc = i < f.happy_arcs.size() && f.happy_arcs[i] && f.happy_arcs[i]->is_visible();
        if (f.eyeballs[i] && f.eyeballs[i]->is_visible() && !arc) squash(f.eyes[i], 1, 1 - 0.055 * smile, 1);
    }
    std::string mouth = smile > 0.72 ? "wide" : smile > 0.23 ? "grin" : f.base_mouth;
    if (f.soft_preview_smile && f.mouths.count("happy_soft")) mouth = smile > 0.23 ? "happy_soft" : "card_soft";
    if (mouth != f._mouth_now) {
        // A mouth the figure lacks leaves the current one visible, rather than hiding them all.
        if (auto it = f.mouths.find(mouth); it != f.mouths.end() && it->second) {
            for (auto& [name, node] : f.mouths)
                if (node) node->set_visible(name == mouth);
            f._mouth_now = mouth;
        }
    }
    // Ending after the pose means the last frame runs at u = 1, where the smile is 0 and the mouth
    // choice has gone back to its resting shape.
    if (elapsed >= duration) {
        active = false;
        index = -1;
    }
}

}  // namespace pz

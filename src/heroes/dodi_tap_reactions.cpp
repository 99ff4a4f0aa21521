/*
 * Turns a running tap reaction into motion: prepare_face advances the clock and sets the wink, and
 * gesture poses the rig, head, tail and ears from one sample. Both read index to tell which
 * gesture is playing.
 */
#include "heroes/dodi_tap_reactions.hpp"

#include <algorithm>
#include <cmath>

#include "heroes/dodi_cute_model.hpp"

namespace pz {

void DodiReactions::prepare_face(AnimalModel& f, double delta) {
    if (!active) return;
    advance(delta);
    // The wink rises from 0.08 to 0.18, holds until 0.27 and is gone by 0.43. Other gestures write
    // 0, which clears a leftover wink.
    if (auto* dodi = dynamic_cast<DodiModel*>(&f))
        dodi->tap_wink = index == 0 ? smooth(0.08, 0.18, elapsed) * (1.0 - smooth(0.27, 0.43, elapsed)) : 0.0;
    if (index == 0) {
        // Holds off the ordinary blink while the wink plays.
        f._blink_t = 0.0;
        f._next_blink = std::max(f._next_blink, 1.0);
    }
}

void DodiReactions::gesture(AnimalModel& f, const Sample& k) {
    const double u = k.u, e = k.e, s = k.s;
    switch (index) {
    case 0:
        roll(f.head, -0.085 * e * s);
        yaw(f.head, 0.035 * e * s);
        break;
    case 1:
        yaw(f.rig, 0.14 * std::sin(kPi * u) * e * s);
        roll(f.tail, 0.32 * std::sin(2 * kPi * (u - 0.16)) * e * s);
        pitch(f.tail, -0.08 * std::sin(2 * kPi * (u - 0.20)) * e * s);
        for (Pivot* ear : f.ears) pitch(ear, 0.075 * std::sin(2 * kPi * (u - 0.10)) * e * s);
        break;
    default: {
        const double h = hop(u), q = (0.045 * crouch(u) + 0.04 * landing(u)) * s;
        lift(f.rig, 0.13 * h * s);
        // A larger q widens and flattens the body: with h 0 and q 0.04 the scales are 1.024, 0.96
        // and 1.01.
        squash(f.rig, 1 + 0.6 * q, 1 - q + 0.018 * h * s, 1 + 0.25 * q);
        roll(f.tail, 0.16 * std::sin(2 * kPi * (u - 0.15)) * e * s);
        for (Pivot* ear : f.ears) pitch(ear, 0.08 * std::sin(2 * kPi * (u - 0.18)) * e * s);
        break;
    }
    }
}

}  // namespace pz

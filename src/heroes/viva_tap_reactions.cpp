/*
 * Poses the figure from a reaction sample, by index; any index other than 0 or 1 plays the third
 * gesture.
 */
#include "heroes/viva_tap_reactions.hpp"

#include <algorithm>
#include <cmath>

namespace pz {

void VivaReactions::gesture(AnimalModel& f, const Sample& k) {
    const double u = k.u, s = k.s;
    switch (index) {
    case 0:
        tilted_blink(f, k, -0.065, 0.02, 0.065);
        break;
    case 1:
        wobble(f, k, 0.075, -0.035, 0.032);
        break;
    default: {
        const double g = smooth(0.12, 0.42, u) * (1 - smooth(0.70, 1.0, u));
        // The clamp keeps the lift at zero until u is 0.15 and again from 0.85, with the peak at
        // 0.5; squaring softens both ends.
        const double bs = std::sin(kPi * std::clamp((u - 0.15) / 0.70, 0.0, 1.0));
        const double b = bs * bs;
        const double a = std::sin(kPi * std::clamp(u / 0.28, 0.0, 1.0)) * 0.025 * s;
        lift(f.rig, 0.065 * b * s);
        squash(f.rig, 1 + 0.5 * a, 1 - a, 1 + 0.2 * a);
        pitch(f.head, -0.025 * b * s);
        arms_up(f, -1.55 * g * s, 0.36 * g * s);
        break;
    }
    }
}

}  // namespace pz

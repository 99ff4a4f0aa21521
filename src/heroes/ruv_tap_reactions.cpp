/*
 * Turns a reaction sample into one of three gestures chosen by index; any index other than 0 or 1
 * plays the last one.
 */
#include "heroes/ruv_tap_reactions.hpp"

namespace pz {

void RuvReactions::gesture(AnimalModel& f, const Sample& k) {
    const double e = k.e, s = k.s;
    switch (index) {
    case 0:
        tilted_blink(f, k, -0.065, 0.025, 0.040);
        break;
    case 1:
        wobble(f, k, 0.09, -0.045, 0.035);
        arms_up(f, 0.0, -0.12 * e * s);
        break;
    default:
        roll(f.head, 0.10 * e * s);
        pitch(f.head, 0.04 * e * s);
        arms_up(f, -2.05 * e * s, 0.10 * e * s);
        break;
    }
}

}  // namespace pz

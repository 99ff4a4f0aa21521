/*
 * Poses the figure for the tap gesture that index selects. Each offset contains the factor s, so
 * an s of 0 adds nothing to the pose.
 */
#include "heroes/dudi_tap_reactions.hpp"

#include <algorithm>
#include <cmath>


namespace pz {

void DudiReactions::gesture(AnimalModel& f, const Sample& k) {
    const double u = k.u, e = k.e, s = k.s;
    switch (index) {
    case 0:
        roll(f.head, -0.085 * e * s);
        for (Pivot* ear : f.ears) pitch(ear, 0.13 * e * s);
        for (Pivot* tip : f.ear_tips) pitch(tip, std::sin(2 * kPi * u - 0.4) * e * 0.15 * s);
        break;
    case 1: {
        const double h = hop(u), q = (0.05 * crouch(u) + 0.04 * landing(u)) * s;
        lift(f.rig, 0.16 * h * s);
        squash(f.rig, 1 + 0.55 * q, 1 - q + 0.018 * h * s, 1 + 0.25 * q);
        pitch(f.head, -0.035 * h * s);
        for (Pivot* ear : f.ears) pitch(ear, std::sin(2 * kPi * (u - 0.18)) * e * 0.17 * s);
        // The tips use a phase of 0.28 against 0.18 for the ears, so they trail by a tenth of a
        // cycle.
        for (Pivot* tip : f.ear_tips) pitch(tip, std::sin(2 * kPi * (u - 0.28)) * e * 0.22 * s);
        break;
    }
    default:
        roll(f.head, 0.12 * e * s);
        pitch(f.head, 0.035 * e * s);
        // Only the first ear and tip fold, which makes the pose lopsided; the checks cover a
        // figure that has none.
        if (!f.ears.empty()) pitch(f.ears[0], 0.24 * e * s);
        if (!f.ear_tips.empty()) pitch(f.ear_tips[0], 0.22 * e * s);
        arms_up(f, -1.05 * e * s, 0.48 * e * s);
        break;
    }
}

}  // namespace pz

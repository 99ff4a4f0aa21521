#include "heroes/ruv_tap_reactions.hpp"

#include <algorithm>
#include <cmath>


namespace pz {

void RuvReactions::gesture(AnimalModel& f, const Sample& k) {
    const double u = k.u, e = k.e, s = k.s;
    const double w = std::sin(3 * kPi * u) * e * s;
    switch (index) {
    case 0:
        roll(f.head, -0.065 * e * s);
        pitch(f.head, 0.025 * e * s);
        for (Pivot* ear : f.ears) pitch(ear, 0.040 * std::sin(2 * kPi * (u - 0.10)) * e * s);
        break;
    case 1: {
        roll(f.rig, 0.09 * w);
        roll(f.head, -0.045 * w);
        const double q = std::sin(2 * kPi * u) * e * 0.035 * s;
        squash(f.rig, 1 + 0.6 * q, 1 - q, 1 + 0.25 * q);
        arms_up(f, 0.0, -0.12 * e * s);
        break;
    }
    default:
        roll(f.head, 0.10 * e * s);
        pitch(f.head, 0.04 * e * s);
        arms_up(f, -2.05 * e * s, 0.10 * e * s);
        break;
    }
}

}  // namespace pz

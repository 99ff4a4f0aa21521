#include "heroes/viva_tap_reactions.hpp"

#include <algorithm>
#include <cmath>


namespace pz {

void VivaReactions::gesture(AnimalModel& f, const Sample& k) {
    const double u = k.u, e = k.e, s = k.s;
    const double w = std::sin(3 * kPi * u) * e * s;
    switch (index) {
    case 0:
        roll(f.head, -0.065 * e * s);
        pitch(f.head, 0.02 * e * s);
        for (Pivot* ear : f.ears) pitch(ear, 0.065 * std::sin(2 * kPi * (u - 0.10)) * e * s);
        break;
    case 1: {
        roll(f.rig, 0.075 * w);
        roll(f.head, -0.035 * w);
        const double q = std::sin(2 * kPi * u) * e * 0.032 * s;
        squash(f.rig, 1 + 0.6 * q, 1 - q, 1 + 0.25 * q);
        break;
    }
    default: {
        const double g = smooth(0.12, 0.42, u) * (1 - smooth(0.70, 1.0, u));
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

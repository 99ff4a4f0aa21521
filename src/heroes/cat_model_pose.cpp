// Posing of AnimalModel: channel targets from the state's base pose and the
// personality layers, then one damped spring per channel moves the pivots.
#include <algorithm>
#include <cmath>

#include "engine/core/math.hpp"
#include "heroes/cat_model.hpp"

namespace pz {

namespace {

// Smoothstep from 0 at a to 1 at b. The two early returns cover everything outside the open range,
// so the division is reached only when b is above a. For example, smooth(3.8, 4.1, 3.95) has u =
// 0.5 and gives 0.5.
double smooth(double a, double b, double x) {
    if (x <= a) return 0.0;
    if (x >= b) return 1.0;
    const double u = (x - a) / (b - a);
    return u * u * (3.0 - 2.0 * u);
}

double lerp(double a, double b, double f) { return a + (b - a) * f; }

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Into -pi..pi.
double wrap_pi(double a) {
    // Shifting by pi first lets the remainder do the wrapping. fmod keeps the sign of its input,
    // so a negative remainder needs one more turn. An angle of 4.0 becomes 7.14, then 0.86, and
    // returns as -2.28.
    a = std::fmod(a + PI, 2.0 * PI);
    if (a < 0) a += 2.0 * PI;
    return a - PI;
}

// Non-negative remainder.
double cycle(double v, double period) {
    // fmod alone would give -1 for v = -1, which lies outside the phase windows the callers test.
    // With a period of 6 this returns 5.
    double c = std::fmod(v, period);
    if (c < 0) c += period;
    return c;
}

// Stiffness k and damping d for a unit mass. Critical damping would be 2 * sqrt(k), and every set
// below stays under it, so each channel overshoots a little. TAIL has 6 against about 16.7 and
// swings loosely, while SQUASH has 34 against about 45.6 and settles fast.
struct ChannelSpring {
    double k, d;
};
constexpr ChannelSpring BODY_Y{260, 20}, LEAN{170, 15}, SCALE{300, 12}, HEAD_XZ{120, 11}, HEAD_Y{60, 9}, TAIL{70, 6},
    EAR{90, 7}, ARM{220, 16}, FOOT_X{260, 18}, FOOT_Y{300, 20}, SQUASH{520, 34};

}  // namespace

// ---- springs --------------------------------------------------------------------------------

double AnimalModel::_sp(const std::string& key, double target, double dt, double k, double d) {
    // The spring state lives on between frames, so a single NaN target would stay in position and
    // velocity for good.
    if (!std::isfinite(target)) target = 0.0;
    // A channel seen for the first time starts at its target with no speed, so a new figure
    // appears already posed instead of swinging in from zero.
    auto [it, fresh] = _springs.try_emplace(key, Spring{target, 0.0});
    Spring& s = it->second;
    if (fresh) return s.position;
    // Long frames are split into steps of about a sixtieth of a second so that the stiff springs
    // stay stable. The longest step pose() passes, 0.05, becomes three. The lower bound of one
    // keeps h finite when dt is zero.
    const int steps = std::max(1, int(std::ceil(dt / 0.0167)));
    const double h = dt / steps;
    for (int i = 0; i < steps; ++i) {
        // Velocity is updated first and position then uses the new value. This semi-implicit order
        // keeps a stiff spring from gaining energy; moving the position first would make it less
        // stable.
        s.velocity += ((target - s.position) * k - s.velocity * d) * h;
        s.position += s.velocity * h;
    }
    return s.position;
}

// Yaw spin has two modes sharing one "spin" spring. Targets within half a turn are sprung like
// other channels. Larger ones come from angles that grow with time, which a spring would trail
// behind, so they are wrapped and shown directly.
double AnimalModel::_spin(double target, double dt) {
    if (!std::isfinite(target)) target = 0.0;
    if (std::abs(target) > PI) {
        // A continuous spin: shown as it comes, its speed kept for the way back.
        const double wrapped = wrap_pi(target);
        auto [it, fresh] = _springs.try_emplace("spin", Spring{wrapped, 0.0});
        Spring& s = it->second;
        if (!fresh) {
            // The speed is estimated from the last shown angle, so the spring carries on from it
            // when the target drops back. At the wrap the angle falls by almost 2 pi, which even
            // at dt = 0.05 reads as over 100 rad/s and is dropped by the limit of 40.
            double v = (wrapped - s.position) / std::max(dt, 0.001);
            if (std::abs(v) > 40.0) v = 0.0;  // the jump across the wrap
            s.velocity = v;
        }
        s.position = wrapped;
        return wrapped;
    }
    // Overshoot can carry the sprung angle past half a turn. Wrapping it before the next step
    // makes the figure return the short way round.
    if (auto it = _springs.find("spin"); it != _springs.end() && std::abs(it->second.position) > PI)
        it->second.position = wrap_pi(it->second.position);
    return _sp("spin", target, dt, 60.0, 10.0);
}

// Looks the channel up without creating it. Inserting an entry here would defeat the
// start-at-target rule in _sp(). A channel that has never run, such as "hz" on a figure without a
// head, reads as zero.
double AnimalModel::_spv(const std::string& key) const {
    auto it = _springs.find(key);
    return it == _springs.end() ? 0.0 : it->second.velocity;
}

// ---- base poses -----------------------------------------------------------------------------

void AnimalModel::base_pose(double t, const std::string& state, PoseTargets& g) {
    // Stride phase at 15 radians per second, so a full left-right stride takes about 0.42 s. Terms
    // in |sin(p)| peak twice per stride, once per foot.
    const double p = 15.0 * t;
    if (state == "run") {
        const double sp = std::sin(p);
        g.y = 0.13 * std::abs(sp);
        g.lean = 0.2;
        g.roll = 0.07 * sp;
        g.sx = 1 + 0.04 * std::abs(std::cos(p));
        g.sy = 1 - 0.04 * std::abs(std::cos(p));
        g.hz = -0.06 * sp;
        g.hx = 0.05 * std::sin(2 * p) - 0.05;
        // Each arm swings against the foot with the same index: a0x and f0x have opposite signs,
        // as do a1x and f1x.
        g.a0x = 0.95 * sp;
        g.a1x = -0.95 * sp;
        g.a0z = -0.18;
        g.a1z = 0.18;
        g.f0x = -0.95 * sp;
        g.f1x = 0.95 * sp;
        // max() lifts a foot only during its own half of the stride, so one foot stays down while
        // the other is up.
        g.f0y = 0.14 * std::max(0.0, sp);
        g.f1y = 0.14 * std::max(0.0, -sp);
        g.tz = 0.35 * std::sin(p / 2) + 0.2;
        g.tx = -0.3;
        g.ex = 0.45;
    } else if (state == "jump") {
        g.sx = 0.9;
        g.sy = 1.12;
        g.lean = -0.06;
        g.y = 0.05;
        g.a0z = -1.25;
        g.a1z = 1.25;
        g.a0x = -0.3;
        g.a1x = -0.3;
        g.f0x = -0.55;
        g.f1x = 0.35;
        g.f0y = 0.1;
        g.f1y = 0.04;
        g.hx = -0.12;
        g.tz = -0.4;
        g.ex = 0.55;
    } else if (state == "fall" || state == "surprise") {
        const double w = std::sin(13 * t);
        g.sx = 0.97;
        g.sy = 1.05;
        // Both arms swing the same way: a flail, not a flap.
        g.a0z = -1.05 - 0.35 * w;
        g.a1z = 1.05 - 0.35 * w;
        g.a0x = 0.4 * w;
        g.a1x = -0.4 * w;
        g.f0x = 0.6 * w;
        g.f1x = -0.6 * w;
        g.hz = 0.07 * std::sin(9 * t);
        g.hx = 0.1;
        g.tz = 0.4 * std::sin(10 * t);
        g.ex = -0.35;
    } else if (state == "win") {
        g.y = 0.25 * std::abs(std::sin(6 * t));
        g.roll = 0.1 * std::sin(6 * t);
        g.a0z = -1.6 - 0.3 * std::sin(12 * t);
        g.a1z = 1.6 + 0.3 * std::sin(12 * t);
        g.sx = 1 + 0.06 * std::abs(std::cos(6 * t));
        g.sy = 1 - 0.06 * std::abs(std::cos(6 * t));
        g.hz = 0.12 * std::sin(6 * t);
        g.tz = 0.5 * std::sin(12 * t);
        g.ex = -0.2;
    } else if (state == "death") {
        g.roll = 0.25 * std::sin(22 * t);
        g.sx = 1.17;
        g.sy = 0.78;
        g.hz = 0.2 * std::sin(17 * t);
        g.hx = 0.28;
        // Grows without limit. Once it passes pi, _spin() stops springing it and shows the wrapped
        // angle.
        g.spin = 5 * t;
        g.a0z = -1.1 + 0.4 * std::sin(11 * t);
        g.a1z = 1.1 - 0.4 * std::sin(11 * t);
        g.tz = 0.7 * std::sin(8 * t);
    } else if (state == "tumble") {
        const double w = std::sin(16 * t);
        g.roll = 0.55 * std::sin(7 * t);
        g.lean = -0.2;
        g.sx = 0.95;
        g.sy = 1.06;
        g.a0z = -2.2 - 0.5 * w;
        g.a1z = 2.2 + 0.5 * w;
        g.a0x = 0.6 * w;
        g.a1x = -0.6 * w;
        g.f0x = 0.9 * w;
        g.f1x = -0.9 * w;
        g.hz = 0.15 * std::sin(12 * t);
        g.tz = 0.8 * w;
        g.ex = -0.4;
    } else if (state == "recover") {
        g.sx = 1.1;
        g.sy = 0.9;
        g.hz = 0.22 * std::sin(18 * t);
        g.roll = 0.08 * std::sin(9 * t);
        g.a0z = -0.5;
        g.a1z = 0.5;
        g.ex = -0.3;
        g.tz = 0.4 * std::sin(9 * t);
    } else if (state == "hello") {
        g.a1z = 2.45;  // the side +1 arm waves
        g.a1x = 0.35 * std::sin(14 * t);
        g.a0z = -0.25;
        g.hz = -0.16 + 0.04 * std::sin(7 * t);
        g.roll = -0.05;
        g.y = 0.06 * std::abs(std::sin(5 * t));
        g.tz = 0.6 * std::sin(6 * t);
        g.ex = 0.3;
        g.lean = -0.04;
    } else if (state == "angry") {
        // The negative half of the sine is cut off, so the foot rests for half of each beat. Only
        // foot 0 stomps, and the body squashes with it.
        const double stomp = std::max(0.0, std::sin(14 * t));
        g.hx = 0.16;
        g.lean = 0.1;
        g.sx = 1.04 + 0.03 * stomp;
        g.sy = 0.96 - 0.03 * stomp;
        g.roll = 0.03 * std::sin(28 * t);
        g.f0y = 0.12 * stomp;
        g.f0x = -0.3 * stomp;
        g.a0z = -0.35;
        g.a1z = 0.35;
        g.a0x = 0.45;
        g.a1x = 0.45;
        g.ex = 0.65;
        g.tz = 0.7 * std::sin(20 * t);
        g.hz = 0.05 * std::sin(14 * t);
    } else {
        // Fallback for "idle", both card states and any name not matched above. Width and height
        // move in opposite directions on the same breath.
        const double breath = std::sin(2.4 * t);
        g.y = 0.035 * breath;
        g.sx = 1 + 0.022 * breath;
        g.sy = 1 - 0.022 * breath;
        g.roll = 0.045 * std::sin(1.25 * t);
        g.hz = 0.09 * std::sin(1.1 * t) + 0.025 * std::sin(2.9 * t);
        // The slow second sine gates the sideways look. The head turns only while |sin(0.27 t)| is
        // above 0.3, so there are spells of looking straight ahead between glances.
        g.hy = 0.25 * std::sin(0.55 * t) * smooth(0.3, 0.9, std::abs(std::sin(0.27 * t)));
        g.hx = 0.03 * std::sin(1.6 * t);
        g.a0x = 0.06 * std::sin(2 * t);
        g.a1x = 0.06 * std::sin(2 * t + 1);
        g.a0z = -0.06 - 0.03 * breath;
        g.a1z = 0.06 + 0.03 * breath;
        g.tz = 0.35 * std::sin(2.3 * t);
        g.tx = 0.15 * std::sin(1.7 * t);
    }
}

// ---- personality layers ---------------------------------------------------------------------

void AnimalModel::_hero_motion(double t, const std::string& state, PoseTargets& g) {
    if (look.empty()) return;
    const std::string& hero = look.hero;
    // Six-second clock, shifted by 0.7 s per skin_id so that figures standing together don't act
    // in unison.
    const double cyc = cycle(t + 0.7 * skin_id, 6.0);
    // Envelope of the idle act: it rises from 3.8 to 4.1, holds at 1 until 5.2 and is gone by 5.6.
    // With skin_id 2 and t = 3 the clock reads 4.4, so the act is at full strength.
    const double act = smooth(3.8, 4.1, cyc) * (1.0 - smooth(5.2, 5.6, cyc));
    if (state == "idle" && act > 0) {
        if (hero == "Zuzu") {
            // Blending with lerp starts from the base arm angle, so the arm doesn't jump as the
            // act fades in. Channels assigned outright below lose their small idle sway at once,
            // and the springs in pose() hide that step.
            g.a1z = lerp(g.a1z, 2.5, act);
            g.a1x = 0.3 * act * std::sin(18 * t);
            g.hz = lerp(g.hz, -0.2, act);
            g.roll -= 0.06 * act;
        } else if (hero == "Dudi") {
            g.y += 0.26 * act * std::abs(std::sin(11 * t));
            g.sy -= 0.08 * act * std::abs(std::cos(11 * t));
            g.ex = 0.4 * act * std::sin(22 * t);
        } else if (hero == "Ruv") {
            g.sx += act * (0.08 + 0.05 * std::sin(16 * t));
            g.sy -= 0.06 * act;
            g.a0x = g.a1x = -1.3 * act;
            g.hx = 0.12 * act;
        } else if (hero == "Dodi") {
            g.tz = 0.9 * act * std::sin(9 * t);
            g.roll = 0.14 * act;
            g.hz = 0.24 * act;
            g.a1z = 0.5 * act;
        } else if (hero == "Viva") {
            g.a0z = lerp(g.a0z, -2.7, act);
            g.a1z = lerp(g.a1z, 2.7, act);
            g.sy += 0.08 * act;
            g.sx -= 0.04 * act;
            g.hx = -0.2 * act;
        }
    } else if (state == "win") {
        if (hero == "Zuzu") {
            g.a1z = 2.7;
            g.a0z = -0.5;
            g.hz = -0.25;
        } else if (hero == "Dudi") {
            g.spin = 7 * t;
        } else if (hero == "Ruv") {
            g.a0x = -1.3 + 0.4 * std::sin(20 * t);
            g.a1x = -1.3 - 0.4 * std::sin(20 * t);
            g.a0z = 0.2;
            g.a1z = -0.2;
        } else if (hero == "Dodi") {
            g.lean = 0.4 * std::abs(std::sin(3 * t));
            g.a1z = 1.0;
        } else if (hero == "Viva") {
            g.a0z = -1.9;
            g.a1z = 1.9;
            g.a0x = -0.6;
            g.a1x = -0.6;
            g.sx += 0.06;
        }
    } else if (state == "run") {
        if (hero == "Dudi") g.ex = 0.7;
        else if (hero == "Dodi") g.tz = 0.55 * std::sin(14 * t);
        else if (hero == "Viva") g.roll *= 1.6;
    }
}

void AnimalModel::_species_motion(double t, const std::string& state, PoseTargets& g) {
    const std::string& sp = species;
    if (state == "run") {
        if (sp == "duck" || sp == "penguin") {
            // Both terms share the phase of the base roll, so they add up to a waddle: 2.2 * 0.07
            // + 0.08 gives a swing of about 0.23.
            g.roll = 2.2 * g.roll + 0.08 * std::sin(15 * t);
            g.y *= 0.6;
        } else if (sp == "bunny") {
            g.y *= 1.6;
            g.ex = 0.2 + 0.25 * std::sin(15 * t);
        } else if (sp == "frog") {
            g.y *= 1.5;
            g.sy -= 0.03;
        } else if (sp == "bear" || sp == "panda") {
            g.sx += 0.03;
            g.roll *= 1.4;
        } else if (sp == "fox") {
            g.lean += 0.08;
            g.tz = 0.6 * std::sin(7.5 * t);
        } else if (sp == "koala") {
            g.y *= 0.8;
            g.hz += 0.06 * std::sin(7.5 * t);
        }
        return;
    }
    // Figures with a look get their win motion from the hero layers, so species wins are only for
    // figures without one.
    if (state == "win" && look.empty()) {
        if (sp == "bunny") {
            g.y = 0.4 * std::abs(std::sin(9 * t));
            g.ex = 0.5 * std::sin(18 * t);
        } else if (sp == "panda") {
            g.a0x = -1 + 0.4 * std::sin(12 * t);
            g.a1x = -1 - 0.4 * std::sin(12 * t);
            g.a0z = 0.2;
            g.a1z = -0.2;
            g.roll = 0.15 * std::sin(3 * t);
        } else if (sp == "duck" || sp == "penguin") {
            g.a0z = -1.2 - 0.8 * std::abs(std::sin(16 * t));
            g.a1z = 1.2 + 0.8 * std::abs(std::sin(16 * t));
            g.roll = 0.12 * std::sin(8 * t);
        } else if (sp == "frog") {
            g.y = 0.5 * std::abs(std::sin(5 * t));
            // Switches between just two shapes, wide and low (1.12 by 0.88) or narrow and tall
            // (0.94 by 1.06). The scale springs turn the hard switch into a bounce.
            g.sx = std::sin(5 * t) < 0.2 ? 1.12 : 0.94;
            g.sy = 2 - g.sx;
        } else if (sp == "koala") {
            g.spin = 0.6 * std::sin(2 * t);
            g.a0z = -2;
            g.a1z = 2;
        } else if (sp == "fox") {
            g.lean = 0.3 * std::abs(std::sin(3 * t));
            g.tz = std::sin(10 * t);
        } else if (sp == "bear") {
            g.a0z = -2.6;
            g.a1z = 2.6;
            g.sy += 0.05;
        } else {
            g.spin = 6 * t;
        }
        return;
    }
    if (state != "idle") return;
    if (!look.empty()) {
        // The hero act owns this window.
        const double hero_clock = cycle(t + 0.7 * skin_id, 6.0);
        // Wider than the hero act's own 3.8 to 5.6, so the species motion has let go before the
        // act starts and returns only after it has ended.
        if (hero_clock > 3.5 && hero_clock < 5.8) return;
    }
    // The clock runs at 0.9 speed, so its 7 units last about 7.8 s. Being out of step with the
    // hero clock, the two layers meet at varying points.
    const double cyc = cycle(0.9 * t + 1.3 * skin_id, 7.0);
    const double act = smooth(0.5, 0.8, cyc) * (1.0 - smooth(2.0, 2.3, cyc));
    // Set before the early return below, so it holds between acts too and not only while act is
    // above zero.
    if (sp == "koala") g.sleepy = true;
    if (act <= 0) return;
    if (sp == "cat") {
        g.tz = 0.8 * act * std::sin(6 * t);
        g.hz += 0.18 * act;
    } else if (sp == "bunny") {
        g.y += 0.18 * act * std::abs(std::sin(12 * t));
        g.ex = 0.5 * act * std::sin(25 * t);
    } else if (sp == "fox") {
        g.tz = act * std::sin(7 * t);
        g.hx = act * (0.2 + 0.05 * std::sin(20 * t));
        g.lean = 0.12 * act;
    } else if (sp == "panda") {
        g.roll = 0.12 * act * std::sin(3 * t);
        g.a0x = act * (-0.9 + 0.3 * std::sin(10 * t));
        g.a1x = act * (-0.9 - 0.3 * std::sin(10 * t));
    } else if (sp == "duck") {
        g.roll = 0.16 * act * std::sin(8 * t);
        g.hx = 0.12 * act * std::sin(16 * t);
    } else if (sp == "penguin") {
        g.a0z = lerp(g.a0z, -0.9 - 0.5 * std::sin(20 * t), act);
        g.a1z = lerp(g.a1z, 0.9 + 0.5 * std::sin(20 * t), act);
    } else if (sp == "frog") {
        g.sy -= 0.1 * act;
        g.sx += 0.06 * act;
        g.y += 0.22 * act * std::abs(std::sin(6 * t));
    } else if (sp == "koala") {
        g.hx = 0.25 * act * (0.5 + 0.5 * std::sin(1.5 * t));
        g.roll = 0.05 * act * std::sin(1.2 * t);
    } else if (sp == "bear") {
        g.a0z = lerp(g.a0z, -2.6, act);
        g.a1z = lerp(g.a1z, 2.6, act);
        g.sy += 0.06 * act;
        g.hx = -0.15 * act;
    }
}

// Extra layer that pose() applies to mesh figures after the hero and species layers. It mostly
// assigns rather than adds, so what earlier layers wrote to the same channels is replaced.
// Channels it leaves alone, such as g.ex in a run, keep their earlier values.
void AnimalModel::_v126_motion(double t, const std::string& state, PoseTargets& g) {
    const double p = 15.0 * t;
    if (state == "run") {
        // Lowest with a foot planted, highest in the flight phase.
        const double sn = std::sin(p), cs = std::cos(p), contact = std::pow(std::abs(sn), 6);
        g.y = 0.12 * (1 - std::abs(sn));
        // The sixth power narrows the squash to the moment of contact: at |sin| = 0.8 it is only
        // about 0.26, at 1 it is full.
        g.sx = 1 + 0.05 * contact;
        g.sy = 1 - 0.07 * contact;
        g.roll = 0.06 * sn;
        g.lean = 0.22;
        // The head tilts back by half the body roll, which keeps it steadier than the body. It
        // must follow the line that sets g.roll.
        g.hz = -0.5 * g.roll;
        g.hx = -0.04 - 0.05 * (1 - std::abs(sn));
        g.a0x = 0.9 * sn;
        g.a1x = -0.9 * sn;
        g.a0z = -0.22 - 0.12 * std::abs(sn);
        g.a1z = 0.22 + 0.12 * std::abs(sn);
        g.f0z = 0.11 * sn;
        g.f1z = -0.11 * sn;
        // Foot lift follows the cosine, a quarter stride off the body roll, so both feet are down
        // when |sin| is 1 and the body is lowest.
        g.f0y = 0.16 * std::max(0.0, cs);
        g.f1y = 0.16 * std::max(0.0, -cs);
        // A foot swings to -0.5 while lifted and to 0.22 while the other foot is up. At cos = 1
        // foot 0 is at -0.5 and foot 1 at 0.22.
        g.f0x = -0.5 * std::max(0.0, cs) + 0.22 * std::max(0.0, -cs);
        g.f1x = -0.5 * std::max(0.0, -cs) + 0.22 * std::max(0.0, cs);
        g.tz = 0.45 * std::sin(p / 2 - 0.6) + 0.15;
    } else if (state == "jump") {
        g.f0y = 0.14;
        g.f1y = 0.05;
        g.f0x = -0.35;
        g.f1x = 0.25;
        g.f0z = 0.06;
        g.f1z = -0.05;
        g.a0x = -0.5;
        g.a1x = -0.5;
    } else if (state == "win" && look.hero == "Zuzu") {
        const double hop = std::abs(std::sin(6 * t));
        g.y = 0.28 * hop;
        // Stretches to 1.05 at the top of the hop and squashes to 0.96 at the bottom. Width is 2
        // minus height, so it gives way by the same amount.
        g.sy = 1 + 0.05 * hop - 0.04 * (1 - hop);
        g.sx = 2 - g.sy;
        g.f0y = g.f1y = 0.08 * hop;
        // A fist pump out to the side and forward, where the big head does not hide it.
        g.a1z = 2.05 + 0.22 * std::sin(12 * t);
        g.a1x = -0.45;
        g.a0z = -0.45;
    }
    _v126_hero_motion(t, state, g);
}

// Runs last of the motion layers and relies on that. Several branches scale what is already in g,
// such as the 0.55 on g.y, which turns the mesh run's bounce of 0.12 into about 0.07. Moved
// earlier, those factors would be overwritten.
void AnimalModel::_v126_hero_motion(double t, const std::string& state, PoseTargets& g) {
    const std::string& hero = look.hero;
    const double p = 15.0 * t, sn = std::sin(p);
    const bool fall = state == "fall" || state == "surprise";
    if (hero == "Dudi") {
        if (state == "run") {
            // Half the stride rate under abs() gives one hop per stride instead of two bounces, to
            // suit feet that move together.
            const double hop = std::abs(std::sin(p / 2));
            g.y = 0.3 * hop;
            g.sy = 1 + 0.06 * hop - 0.08 * (1 - hop);
            g.sx = 2 - g.sy;
            g.f0x = 0.2 - 0.6 * hop;
            g.f1x = g.f0x - 0.1;  // feet together, hare-like
            g.f0y = g.f1y = 0.12 * hop;
            g.lean = 0.16;
            g.ex = -0.25;
        } else if (state == "jump") {
            g.f0x = -0.8;
            g.f1x = -0.7;
            g.f0y = 0.1;
            g.f1y = 0.1;
            g.a0z = -1.6;
            g.a1z = 1.6;
            g.ex = -0.5;
        } else if (state == "win") {
            const double turns = 0.8 * t, hop = std::abs(std::sin(5 * t));
            g.y = 0.42 * hop;
            g.sy = 1 + 0.08 * hop;
            g.sx = 2 - g.sy;
            // An eased full twirl, then a pause.
            const double whole = std::floor(turns);
            // One turn takes 1.25 s: the first 55 percent eases through the twirl and the rest
            // holds still. Keeping the whole turns in the sum avoids a rewind at each new turn. At
            // t = 1.5, turns is 1.2 and the angle is about 1.3 turns, or 8.17 rad, which _spin()
            // wraps to 1.89.
            g.spin = (whole + smooth(0, 0.55, turns - whole)) * 2 * PI;
            g.a0z = -2.3;
            g.a1z = 2.3;
            g.a0x = -0.2;
            g.a1x = -0.2;
            g.ex = 0.4 * std::sin(9 * t);
        } else if (state == "idle") {
            g.ex += 0.08 * std::sin(3.1 * t);
        }
    } else if (hero == "Ruv") {
        if (state == "run") {
            g.roll = 0.16 * sn;
            g.y *= 0.55;
            g.lean = 0.08;
            g.sx = 1 + 0.07 * std::abs(sn);
            g.sy = 1 - 0.07 * std::abs(sn);
            g.f0x *= 0.55;
            g.f1x *= 0.55;
            g.a0x *= 0.5;
            g.a1x *= 0.5;
            g.a0z = -0.45;
            g.a1z = 0.45;
            g.hz = -0.1 * sn;
        } else if (state == "jump") {
            g.sx = 1.08;
            g.sy = 0.98;
            g.a0z = -1;
            g.a1z = 1;
        } else if (fall) {
            g.roll = 0.18 * std::sin(9 * t);
        } else if (state == "win") {
            const double drum = std::sin(14 * t);
            g.a0x = -1.15 + 0.35 * drum;
            g.a1x = -1.15 - 0.35 * drum;
            g.a0z = 0.25;
            g.a1z = -0.25;
            g.sx = 1 + 0.06 * std::abs(drum);
            g.sy = 1 - 0.05 * std::abs(drum);
            g.roll = 0.14 * std::sin(3 * t);
            g.y = 0.1 * std::abs(std::sin(3 * t));
            g.hx = -0.1;
            g.spin = 0;
        } else if (state == "idle") {
            g.sleepy = true;
            g.hz *= 1.4;
        }
    } else if (hero == "Dodi") {
        if (state == "run") {
            g.lean = 0.34;
            g.y *= 1.1;
            g.tz = 0.25 * std::sin(p / 2) - 0.35;
            g.tx = -0.55;
            g.hx = -0.12;
            g.ex = 0.35;
        } else if (state == "jump") {
            g.lean = 0.25;
            g.tx = -0.8;
            g.tz = -0.6;
        } else if (state == "win") {
            g.lean = -0.12;
            g.roll = 0.12;
            g.hz = 0.22;
            g.y = 0.14 * std::abs(std::sin(4.5 * t));
            g.a1z = 2.2;
            g.a1x = -0.6;
            g.a0z = -0.35;
            g.a0x = 0.35;
            g.tz = 1.1 * std::sin(9 * t);
            g.tx = -0.3;
            g.spin = 0;
        }
    } else if (hero == "Viva") {
        if (state == "run") {
            const double c = std::pow(std::abs(sn), 4);
            g.sx = 1 + 0.09 * c;
            g.sy = 1 - 0.11 * c;
            g.y *= 0.8;
            g.roll = 0.1 * sn + 0.03 * std::sin(2.3 * t);
            g.lean = 0.14;
        } else if (state == "jump") {
            g.a0z = -1.5;
            g.a1z = 1.5;
            g.sy = 1.04;
        } else if (fall) {
            g.a0z = -2.3;
            g.a1z = 2.3;
        } else if (state == "win") {
            const double sway = std::sin(5 * t);
            g.roll = 0.2 * sway;
            g.y = 0.12 * std::abs(sway);
            g.hz = -0.15 * sway;
            // Only one arm dips at a time. A positive sway brings arm 0 from -2.4 to at most -1.9,
            // and a negative sway does the same for arm 1 on its side.
            g.a0z = -2.4 + 0.5 * std::max(0.0, sway);
            g.a1z = 2.4 + 0.5 * std::min(0.0, sway);
            g.f0y = 0.1 * std::max(0.0, sway);
            g.f1y = 0.1 * std::max(0.0, -sway);
            g.spin = 0;
        } else if (state == "idle") {
            g.roll *= 1.5;
        }
    }
}

// Replaces only arm angles, so the rest of the card pose stays as base_pose() left it. Skin ids
// not listed keep the idle arms.
void AnimalModel::_card_gesture(PoseTargets& g) {
    if (skin_id == 24 || skin_id == 42) {
        g.a1x = -0.62;
        g.a1z = 1.92;
    } else if (skin_id == 30 || skin_id == 36 || skin_id == 48) {
        g.a0x = g.a1x = -0.65;
        g.a0z = -1.82;
        g.a1z = 1.82;
    }
}

// ---- pose -----------------------------------------------------------------------------------

void AnimalModel::pose(double t_in, const std::string& state_in, double squash, double facing, double delta) {
    // 1. Nothing before the figure exists.
    if (!rig) return;
    const double t = finite_or(t_in, 0.0);
    // Squash and facing are cleaned up before use because facing feeds turn, which carries over
    // between frames and would never recover from a NaN.
    squash = finite_or(squash, 0.0);
    facing = finite_or(facing, 0.0);
    // 2. Card poses need a face that has card expressions.
    std::string state = state_in;
    const bool card_face = has_atlas_eyes() || legacy_face != nullptr;
    // The substitution happens before any layer runs, so the idle-only parts, such as the species
    // act and the ear flick, apply to the figure as well.
    if ((state == "card" || state == "card_still") && !card_face) state = "idle";
    const bool card = state == "card" || state == "card_still";
    const bool still = state == "card_still";
    // 3. The step and the turn.
    const double dt = std::clamp(finite_or(delta, 0.0), 0.001, 0.05);
    // The exponential makes the turn independent of frame rate, as two half steps land where one
    // full step does. At 60 frames per second about 15 percent of the remaining angle is closed
    // per frame.
    turn += (facing - turn) * (1.0 - std::exp(-10.0 * dt));
    // 4. The base pose; 5. the layers; 6. the card gesture.
    PoseTargets g;
    base_pose(t, state, g);
    _hero_motion(t, state, g);
    _species_motion(t, state, g);
    const bool mesh = is_mesh_figure();
    if (mesh) _v126_motion(t, state, g);
    if (card && !legacy_face) _card_gesture(g);
    // 7. A portrait holds the body neutral.
    if (still) {
        // Arm angles are left out on purpose of the pose: the card gesture set just above has to
        // survive this reset.
        g.y = g.lean = g.roll = g.hz = g.hx = g.hy = g.tz = g.tx = g.ex = 0;
        g.sx = g.sy = 1;
    }
    // 8. Calm mode cuts bounce, roll, head, tail and spins to 30 %.
    if (calm) {
        // Runs after all layers so that nothing can restore the full motion. Scale rests at 1 and
        // not 0, so only its distance from 1 is cut: 1.12 becomes 1.036. Lean, arms, feet and ears
        // keep their full targets.
        for (double* v : {&g.y, &g.roll, &g.hz, &g.hx, &g.hy, &g.tz, &g.tx, &g.spin}) *v *= 0.3;
        g.sx = 1 + 0.3 * (g.sx - 1);
        g.sy = 1 + 0.3 * (g.sy - 1);
    }
    // 9. The body and the head.
    const double y = _sp("y", g.y, dt, BODY_Y.k, BODY_Y.d);
    // The body shows three quarters of the turn plus a fixed offset of -0.18, with any spin on
    // top. A turn of 1.0 without spin gives 0.57.
    const double yaw = 0.75 * turn - 0.18 + _spin(g.spin, dt);
    const double lean = _sp("lean", g.lean, dt, LEAN.k, LEAN.d);
    const double roll = _sp("roll", g.roll, dt, LEAN.k, LEAN.d);
    const double sq = _sp("sq", squash, dt, SQUASH.k, SQUASH.d);
    const double sx = _sp("sx", g.sx, dt, SCALE.k, SCALE.d), sy = _sp("sy", g.sy, dt, SCALE.k, SCALE.d);
    // Only the height is driven here, so the position is read first to preserve x and z.
    glm::vec3 rp = rig->position();
    rp.y = float(y);
    rig->set_position(rp);
    rig->set_rotation({float(lean), float(yaw), float(roll)});
    // The squash is added on top of the sprung pose scale. At sq = 0.5 the figure is 0.1 wider,
    // 0.11 lower and 0.05 deeper.
    rig->set_scale({float(sx + 0.2 * sq), float(sy - 0.22 * sq), float(1.0 + 0.1 * sq)});
    if (head) {
        const double hz = _sp("hz", g.hz, dt, HEAD_XZ.k, HEAD_XZ.d);
        const double hx = _sp("hx", g.hx, dt, HEAD_XZ.k, HEAD_XZ.d);
        const double hy = _sp("hy", g.hy, dt, HEAD_Y.k, HEAD_Y.d);
        head->set_rotation({float(hx), float(hy), float(hz)});
    }
    // Head and body speeds are read after their springs have stepped, so the tail and ears below
    // react to this frame's motion.
    const double hz_v = _spv("hz");
    // 10. The tail lags the body's roll and, on sculpted figures, its bounce.
    const double vy = mesh ? _spv("y") : 0.0;
    if (tail) {
        // Uses the sprung roll, not its target, so the tail swings against what the body really
        // does. A roll of 0.1 shifts the tail target by -0.15.
        const double tz = _sp("tz", g.tz - 1.5 * roll, dt, TAIL.k, TAIL.d);
        const double tx = _sp("tx", g.tx + 0.09 * vy, dt, TAIL.k, TAIL.d);
        tail->set_rotation({float(tx), 0.0f, float(tz)});
    }
    // 11. Arms and feet.
    const double ax[2] = {g.a0x, g.a1x}, az[2] = {g.a0z, g.a1z};
    const double fx[2] = {g.f0x, g.f1x}, fy[2] = {g.f0y, g.f1y}, fz[2] = {g.f0z, g.f1z};
    static const std::string ARM_X[2] = {"a0x", "a1x"}, ARM_Z[2] = {"a0z", "a1z"};
    static const std::string FOOT_XK[2] = {"f0x", "f1x"}, FOOT_YK[2] = {"f0y", "f1y"}, FOOT_ZK[2] = {"f0z", "f1z"};
    for (size_t i = 0; i < arms.size() && i < 2; ++i) {
        double rx = _sp(ARM_X[i], ax[i], dt, ARM.k, ARM.d);
        double rz = _sp(ARM_Z[i], az[i], dt, ARM.k, ARM.d);
        // A still portrait takes its arm angles at once, as it can't wait for springs to settle.
        // The springs are stepped all the same.
        if (still) {
            rx = ax[i];
            rz = az[i];
        }
        glm::vec3 r = arms[i]->rotation();
        arms[i]->set_rotation({float(rx), r.y, float(rz)});
    }
    // Read once before the loop, while the flag is set after it, so that both feet get recorded on
    // the first pose.
    const bool first = !_feet_recorded;
    for (size_t i = 0; i < feet.size() && i < 2; ++i) {
        Pivot* f = feet[i];
        if (first) {
            // The rest height has to be taken before the first lift is written. Recording it later
            // would count the lift as part of the rest position, and the foot would creep away
            // from it.
            _foot_base[int(i)] = f->position().y;
            if (mesh) _foot_base_z[int(i)] = f->position().z;
        }
        const double rx = _sp(FOOT_XK[i], fx[i], dt, FOOT_X.k, FOOT_X.d);
        const double lift = _sp(FOOT_YK[i], fy[i], dt, FOOT_Y.k, FOOT_Y.d);
        glm::vec3 r = f->rotation();
        f->set_rotation({float(rx), r.y, r.z});
        glm::vec3 p = f->position();
        p.y = float(_foot_base[int(i)] + lift);
        if (mesh) {
            // Covers a figure that was first posed while not a mesh: its heights are already
            // recorded but its depth is not.
            if (!_foot_base_z.count(int(i))) _foot_base_z[int(i)] = p.z;
            p.z = float(_foot_base_z[int(i)] + _sp(FOOT_ZK[i], fz[i], dt, FOOT_Y.k, FOOT_Y.d));
        }
        f->set_position(p);
    }
    _feet_recorded = true;
    // 12. Ears, with an idle flick now and then.
    for (size_t k = 0; k < ears.size(); ++k) {
        // The sine has to exceed 0.85 before anything shows, which makes a short twitch about
        // every 4.8 s. The peak is 0.15 * 2.2 = 0.33, halved below. The 2.1 offset per ear keeps
        // them from flicking together.
        const double flick = state == "idle" ? std::max(0.0, std::sin(1.3 * t + 2.1 * double(k)) - 0.85) * 2.2 : 0.0;
        const double ex = _sp("ear" + std::to_string(k), g.ex + 0.5 * flick - 0.05 * hz_v - 0.1 * vy, dt, EAR.k, EAR.d);
        glm::vec3 r = ears[k]->rotation();
        ears[k]->set_rotation({float(ex), r.y, r.z});
    }
    // 13. Ear tips trail the ear and the body.
    for (size_t k = 0; k < ear_tips.size(); ++k) {
        // Needs the ear springs stepped in the loop above. A tip without a matching ear reads a
        // speed of zero and follows only the body.
        const double lag = 0.05 * _spv("ear" + std::to_string(k)) + 0.16 * vy;
        double droop = (k == 0 && state == "idle") ? 0.42 : 0.12;
        if (state == "run") droop = -0.35 + 0.12 * std::sin(15 * t + double(k));
        else if (state == "jump") droop = -0.55;
        else if (state == "fall" || state == "surprise" || state == "tumble") droop = 0.6;
        else if (state == "win") droop = 0.45 * std::sin(12 * t + 1.7 * double(k));
        const std::string key = "tip" + std::to_string(k);
        const double rx = _sp(key + "x", droop - lag, dt, 45.0, 4.0);
        // The first tip splays one way and the others the opposite way, and a fast head tilt
        // widens or narrows that spread.
        const double rz = _sp(key + "z", (k == 0 ? 1.0 : -1.0) * (0.1 + 0.04 * hz_v), dt, 40.0, 4.0);
        glm::vec3 r = ear_tips[k]->rotation();
        ear_tips[k]->set_rotation({float(rx), r.y, float(rz)});
    }
    // 14. The face.
    _update_face(t, state, dt, g);
    if (mesh) _v126_face(state);
    // 15. Wings flap directly, without springs.
    if (wing_pivots.size() == 2) {
        // Handled only when there are exactly two wings, since the angles below are written as a
        // mirrored pair. The 0.22 is the rest opening, which remains when the flap is zero.
        double flap = 0.16 * std::sin(3.8 * t);
        if (state == "jump" || state == "fall" || state == "surprise") flap = 0.38 * std::sin(14 * t);
        else if (state == "run") flap = 0.24 * std::sin(9 * t);
        else if (state == "win") flap = 0.3 * std::sin(6 * t);
        else if (state == "death") flap = 0.0;
        if (calm) flap *= 0.3;
        wing_pivots[0]->set_rotation({0.0f, float(-(0.22 + flap)), float(-0.55 * flap)});
        wing_pivots[1]->set_rotation({0.0f, float(0.22 + flap), float(0.55 * flap)});
    }
    // 16. The floating effect group turns and bobs.
    if (fx_node) {
        // Driven straight from t, so it keeps turning at a steady rate whatever the state or calm
        // mode. The bob replaces the node's own height, while x and z are kept.
        fx_node->set_rotation({0.0f, float(0.9 * t), 0.0f});
        glm::vec3 p = fx_node->position();
        p.y = float(0.05 * std::sin(2.2 * t));
        fx_node->set_position(p);
    }
}

}  // namespace pz

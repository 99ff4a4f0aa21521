// The hub's own world drawing (the finish gate, the checkpoint flags, the
// burst dots) and the one particle pool of world sparkle: bursts, feedback
// bits, their caps and their ageing.
#include <algorithm>
#include <cmath>

#include "engine/io/json.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

constexpr int BURST_CAP_LOW = 72, BURST_CAP = 128;         // effects level 1, otherwise
// Measured against the whole pool, burst dots included, and not against feedback bits alone.
constexpr int FEEDBACK_CAP_LOW = 8, FEEDBACK_CAP = 28;     // feedback tiers -1 and 0, tiers 1 and 2
constexpr double BURST_SPEED = 95.0, BURST_LIFT = 90.0, BURST_LIFE = 0.65;

const Color GOLD = Color::hex(Game::LIME);
const Color GATE_LOCKED = Color::hex("b18cf6");
const Color FLAG_WAITING = Color::hex("ffb43c");
const Color FLAG_SHADOW = Color::hex("3b3f6b");
const Color POLE = Color::hex("fffaf0");
const Color KNOB = Color::hex("ffd84a");

// The point is the foot of the pole, and y grows downwards, so the parts above it have negative
// offsets. The halo marks a waiting flag and the tick a taken one.
void draw_flag(CanvasItem& c, Vec2 at, bool taken, double t, bool motion) {
    const Color colour = taken ? GOLD : FLAG_WAITING;
    if (!taken && motion) {
        // Swings between 0 and 1, which takes the halo's radius from 34 to 42 and its opacity from
        // 0.10 to 0.18.
        const double pulse = 0.5 + 0.5 * std::sin(4 * t);
        c.draw_circle(at - Vec2{0, 40}, 34 + 8 * pulse, colour.with_alpha(static_cast<float>(0.10 + 0.08 * pulse)));
    }
    c.draw_ellipse(at - Vec2{0, 2}, {26, 26 * 0.32}, FLAG_SHADOW.with_alpha(0.35f));
    c.draw_line(at, at - Vec2{0, 78}, POLE, 5);
    c.draw_circle(at - Vec2{0, 80}, 5, KNOB);
    // The free tip moves by up to 4 px, the middle points by half of that, and the edge at the
    // pole stays fixed.
    const double w = motion ? 4 * std::sin(6 * t) : 0.0;
    std::vector<Vec2> cloth = {at + Vec2{0, -76}, at + Vec2{24, -74 + w / 2}, at + Vec2{48, -66 + w},
                               at + Vec2{24, -58 + w / 2}, at + Vec2{0, -50}};
    c.draw_colored_polygon(cloth, colour, true);
    c.draw_polyline(cloth, colour.darkened(0.3f), 2, true, LineJoint::Round, true);
    if (taken) {
        c.draw_line(at + Vec2{12, -64}, at + Vec2{19, -57}, Color::white(), 4, true);
        c.draw_line(at + Vec2{19, -57}, at + Vec2{32, -70}, Color::white(), 4, true);
    }
}

}  // namespace

int Game::_particle_space() const {
    const int cap = effects_level == 1 ? BURST_CAP_LOW : BURST_CAP;
    // The cap can fall while particles are alive: 100 of them at the low cap would give -28, so
    // the room stops at 0.
    return std::max(0, cap - static_cast<int>(particles.size()));
}

void Game::burst(Vec2 at, Color colour, int amount) {
    if (effects_level <= 0 || amount <= 0) return;
    if (effects_level == 1) amount = (amount + 1) / 2;  // a half counts as a whole dot
    // Cut before the angles are worked out, so fewer dots still form a full ring: 12 asked for
    // with room for 4 gives 4 dots 90 degrees apart. With no room the loop, and its division, is
    // skipped.
    amount = std::min(amount, _particle_space());
    for (int i = 0; i < amount; ++i) {
        const double a = i * TAU / amount;
        WorldParticle d;
        d.p = at;
        // The lift makes the ring rise: the top dot starts at -185 and the bottom one at 5.
        d.v = {BURST_SPEED * std::cos(a), BURST_SPEED * std::sin(a) - BURST_LIFT};
        d.life = BURST_LIFE;
        d.color = colour;
        particles.push_back(d);
    }
}

void Game::_feedback(Vec2 at, FeedbackEvent event) {
    const int cap = feedback_level <= 0 ? FEEDBACK_CAP_LOW : FEEDBACK_CAP;
    // The tighter limit wins. With 20 particles at full effects and feedback tier 1, the pool has
    // room for 108 but feedback for only 8.
    const int space = std::min(_particle_space(), std::max(0, cap - static_cast<int>(particles.size())));
    Feedback::emit(particles, at, event, feedback_level, space, store.data.settings.motion);
}

void Game::_age_particles(double dt) {
    // Backwards, so that a removal leaves the entries still to visit in place.
    for (size_t i = particles.size(); i-- > 0;) {
        WorldParticle& e = particles[i];
        e.p += e.v * dt;
        e.v.y += dt * (e.has_gravity ? e.gravity : Feedback::DEFAULT_GRAVITY);
        e.life -= dt;
        // The reference into the list is no longer valid after the removal, so this has to stay
        // the last step.
        if (e.life <= 0) particles.erase(particles.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Queued even when the pool has just become empty, so the last particle is wiped from the
    // canvas.
    if (_feedback_canvas) _feedback_canvas->queue_redraw();
}

void Game::_draw() {
    if (!(playing || page == "complete") || !current || !current->is_object()) return;
    const Json& level = *current;
    const bool motion = store.data.settings.motion;
    Vec2 f;
    if (record_point(level, "finish", f)) {
        const Vec2 top = f - Vec2{0, 43};
        // The angles from PI to TAU are the upper half of the circle. The arch turns gold with
        // boss_defeated, which start_level sets at once for a level without a boss.
        draw_arc(top, 45, PI, TAU, 24, boss_defeated ? GOLD : GATE_LOCKED, 5, true);
        draw_line({f.x - 45, f.y - 43}, {f.x - 45, f.y}, GOLD, 5);
        draw_line({f.x + 45, f.y - 43}, {f.x + 45, f.y}, GOLD, 5);
        draw_circle(f - Vec2{0, 33}, 29, GOLD.with_alpha(0.1f));
    }
    Vec2 c;
    if (record_point(level, "checkpoint", c)) draw_flag(*this, c, checkpoint_used, elapsed, motion);
    if (record_point(level, "checkpoint2", c)) draw_flag(*this, c, checkpoint2_used, elapsed, motion);
    // Feedback bits are passed over here. A dot is opaque until half a second of life is left and
    // then fades: 0.25 s gives half opacity.
    for (const WorldParticle& d : particles)
        if (!d.is_bit()) draw_circle(d.p, 3, d.color.with_alpha(static_cast<float>(std::min(1.0, 2 * d.life))));
}

}  // namespace pz

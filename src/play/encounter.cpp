/*
 * Runs one hazard of a level from its record: a chaser, a swinging weight, a timed jet or an idle
 * vent. configure reads the record and has to come first, because _enter_tree uses the form to
 * decide whether to build the chaser's view and sprite, then calls reset. Each physics tick during
 * play advances the clock t and hands the player's feet to the tick method of the current form,
 * which updates the hazard and reports hits to the game. The draw methods read the state those
 * ticks leave behind. Y grows downward.
 */
#include "play/encounter.hpp"

#include <algorithm>
#include <cmath>

#include "engine/canvas/sprite_2d.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/overlap.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/view3d/view_texture.hpp"
#include "heroes/monster_view.hpp"
#include "play/player.hpp"
#include "shell/level_catalog.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

constexpr const char* DARK = "263b4b";
constexpr const char* GOLD = "ffd28a";

// Moves `from` toward `to` by at most `step`.
double approach(double from, double to, double step) {
    // Clamping at the target prevents overshoot: from 100 toward 103 with a step of 5 gives 103,
    // not 105.
    if (from < to) return std::min(from + step, to);
    return std::max(from - step, to);
}

// Reads a record's number into `out`; false (and `out` untouched) when it is
// absent or not a finite number.
bool finite_number(const Json& record, const char* key, double& out) {
    if (!record.contains(key) || !is_number(record[key])) return false;
    const double v = as_num(record[key]);
    // Testing before the assignment lets a caller put a default in `out` and ignore the result, as
    // configure does for the phase.
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace

Encounter::Form Encounter::form_for(const std::string& kind) {
    if (kind == "pursuer") return Form::Pursuer;
    if (kind == "pendulum") return Form::Pendulum;
    if (kind == "geyser") return Form::Geyser;
    log::warn_once("encounter kind \"" + kind.substr(0, 60) + "\" is unknown: it stands as an idle vent");
    return Form::Vent;
}

bool Encounter::readable(const Json& record) {
    double v = 0.0;
    return record.is_object() && finite_number(record, "x", v) && finite_number(record, "y", v);
}

Encounter::~Encounter() = default;

void Encounter::configure(const Json& data, Game* owner) {
    // A record that is not an object becomes an empty one, so the optional numbers below keep
    // their defaults.
    info = data.is_object() ? data : Json::object();
    game = owner;
    kind = json_str(info, "kind");
    form = form_for(kind);
    origin = {json_num(info, "x"), json_num(info, "y")};
    set_position(origin);

    speed_ = DEFAULT_SPEED;
    // Zero and negative speeds are refused too: a negative step would make approach move the
    // chaser away from the player.
    if (double s = 0.0; finite_number(info, "speed", s) && s > 0.0) speed_ = s;
    record_phase_ = 0.0;
    finite_number(info, "phase", record_phase_);
    // end_x is not read when trigger_x fails, so both fields have a meaning only while can_wake_
    // is true; tick_pursuer checks it before comparing with either.
    can_wake_ = finite_number(info, "trigger_x", trigger_x_) && finite_number(info, "end_x", end_x_);
    if (form == Form::Pursuer && !can_wake_)
        log::warn_once("a pursuer without numeric `trigger_x` and `end_x` never wakes");
}

void Encounter::_enter_tree() {
    // The test on `view` keeps a second entry into the tree from adding another monster. With no
    // game or no current level the figure is set up for world 0.
    if (form == Form::Pursuer && !view) {
        const int world = game && game->current ? record_world(*game->current) : 0;
        view = add<MonsterView>("MonsterView");
        view->setup(world);
        // Shown small and scaled down: smoothing would cost every frame and hardly show.
        view->set_msaa(0);
        sprite = add_view_sprite(*this, *view, "MonsterSprite");
        sprite->set_scale(Vec2{SPRITE_SCALE, SPRITE_SCALE});
        sprite->set_position({0, 0});
    }
    reset();
}

void Encounter::reset() {
    set_position(origin);
    t = phase = 0.0;
    armed = spent = warning = hot = false;
    bob = {0, ROPE};
    // Undoes both endings of a chase: a stomp hides the sprite, giving up fades it. The other
    // forms have no sprite.
    if (sprite) {
        sprite->show();
        sprite->set_modulate(Color::white());
    }
    queue_redraw();
}

// The position is the middle of the pursuer, the pivot of the pendulum and the foot of the jet. A
// geyser at (500, 560) covers x 475 to 525 and y 415 to 560.
Rect2 Encounter::rect() const {
    const Vec2 p = position();
    switch (form) {
        case Form::Pursuer: return {p - Vec2{HIT_W / 2, HIT_H / 2}, {HIT_W, HIT_H}};
        case Form::Pendulum: return {p + bob - Vec2{27, 27}, {54, 54}};
        case Form::Geyser: return {p - Vec2{JET_W / 2, JET_H}, {JET_W, JET_H}};
        case Form::Vent: break;
    }
    return {p - Vec2{37, 5}, {74, 20}};
}

// ---- the physics tick -------------------------------------------------------------------------

void Encounter::_physics_process(double dt) {
    // t stands still whenever play does, so the swing and the geyser cycle resume where they
    // stopped instead of jumping ahead.
    if (!game || !game->playing || game->paused || !game->player || game->player->frozen) return;
    t += dt;
    const Vec2 feet = game->player->position();
    switch (form) {
        case Form::Pursuer: tick_pursuer(dt, feet); break;
        case Form::Pendulum: tick_pendulum(feet); break;
        case Form::Geyser: tick_geyser(feet); break;
        case Form::Vent: break;
    }
    if (std::abs(feet.x - position().x) < REDRAW_RANGE) queue_redraw();
}

// Limits the costly 3D picture to about 30 per second, whatever the tick rate. With ticks of 1/60
// s every second one renders; the slack absorbs rounding when two of them add up to just under
// 1/30 s.
void Encounter::pace_monster(double dt, Vec2 feet) {
    if (!view) return;
    visual_clock += dt;
    const Vec2 at = position();
    if (spent || std::abs(feet.x - at.x) >= MONSTER_RANGE) {
        view->set_update_mode(UpdateMode::Never);  // the sprite keeps its last picture
        return;
    }
    const double period = 1.0 / MONSTER_FPS;
    if (visual_clock < period - CADENCE_SLACK) return;
    const double dx = feet.x - at.x;
    view->pose(t, armed, dx > 0 ? 1.0 : (dx < 0 ? -1.0 : 0.0));
    view->request_frame();
    // The remainder carries over to keep the average rate, while whole missed periods are dropped:
    // a clock of 0.11 s asks for one picture, not three.
    double rest = std::fmod(visual_clock, period);
    // A clock a hair short of a whole period has used it up.
    if (rest >= period - CADENCE_SLACK) rest = 0.0;
    visual_clock = rest;
}

void Encounter::tick_pursuer(double dt, Vec2 feet) {
    // Runs before the `spent` test so that a finished monster still reaches the branch that stops
    // its view from updating.
    pace_monster(dt, feet);
    if (spent) return;
    if (!armed && can_wake_ && feet.x > trigger_x_ && feet.x < end_x_) {
        armed = true;
        phase = 0.0;
        game->toast(WAKE_TOAST, WAKE_TOAST_SECONDS);
        game->sound("trap");
    }
    if (!armed) return;
    phase += dt;
    warning = phase < WAKE_WARNING;
    if (warning) return;  // still and harmless while it wakes

    Vec2 at = position();
    // The axes move separately, so the climb stays at 75 px/s however fast the record makes the
    // run.
    at.x = approach(at.x, feet.x, speed_ * dt);
    at.y = approach(at.y, feet.y - AIM_ABOVE_FEET, CLIMB_SPEED * dt);
    set_position(at);

    ZempPlayer& body = *game->player;
    if (rects_overlap(rect(), body.body_box())) {
        // Falling means positive y speed. With the centre at y 500, feet at 496 and a fall of 200
        // px/s count as a stomp; feet at 498 are too low, and the touch kills.
        if (body.velocity.y > STOMP_MIN_FALL && feet.y < at.y - STOMP_ABOVE) {
            spent = true;
            if (sprite) sprite->hide();
            game->stomp(at);
            body.velocity.y = STOMP_BOUNCE;
            game->burst(at, Color::hex("f9cf83"));
            game->sound("trap");
            game->toast(STOMP_TOAST);
            return;
        }
        game->kill_player(PURSUER_REASON);
    }
    // Outrun, or lost in a pit: it stays behind, faded.
    if (feet.x > end_x_ || at.y > GIVE_UP_Y) {
        // Being spent ends both movement and contact, so the faded figure left behind cannot hurt
        // a returning player before a reset.
        spent = true;
        if (sprite) sprite->set_modulate(Color::white().with_alpha(GAVE_UP_OPACITY));
    }
}

void Encounter::tick_pendulum(Vec2 feet) {
    // The angle is measured from straight down and peaks at 0.9 rad, so the weight swings about
    // 121 px to each side and hangs 155 px below the pivot at its lowest.
    const double angle = SWING * std::sin(SWING_RATE * t + record_phase_);
    bob = {ROPE * std::sin(angle), ROPE * std::cos(angle)};
    const Vec2 weight = position() + bob;
    const Rect2 reach = body_box(feet).grow(WEIGHT_REACH);
    if (weight.x > reach.left() && weight.x < reach.right() && weight.y > reach.top() && weight.y < reach.bottom())
        game->kill_player(PENDULUM_REASON);
}

void Encounter::tick_geyser(Vec2 feet) {
    // fmod keeps the sign of its first operand, so a negative phase needs one cycle added: t 1
    // with phase -3 gives -2, then 2.4, which is inside the warning.
    double cycle = std::fmod(t + record_phase_, CYCLE);
    if (cycle < 0) cycle += CYCLE;
    warning = cycle >= WARN_FROM && cycle < HOT_FROM;
    hot = cycle >= HOT_FROM;
    if (hot && rects_overlap(rect(), body_box(feet))) game->kill_player(GEYSER_REASON);
}

// ---- drawing ----------------------------------------------------------------------------------

void Encounter::_draw() {
    switch (form) {
        case Form::Pursuer: draw_pursuer(); break;
        case Form::Pendulum: draw_pendulum(); break;
        case Form::Geyser:
        case Form::Vent: draw_vent(); break;
    }
}

void Encounter::draw_pursuer() {
    if (spent) return;
    // The monster itself is the sprite's picture; only its shadow and the wake badge are drawn
    // here.
    draw_ellipse({0, 29}, {26, 5}, Color(0.03f, 0.08f, 0.12f, 0.3f));
    if (warning) {
        const Vec2 badge{0, -49};
        draw_circle(badge, 17, Color::hex(GOLD));
        draw_rect({badge + Vec2{-2.5, -10}, {5, 12}}, Color::hex(DARK));
        draw_circle(badge + Vec2{0, 7}, 3, Color::hex(DARK));
    }
}

void Encounter::draw_pendulum() {
    draw_line({0, 0}, bob, Color::hex("bac4b8"), 7);
    // The links sit at 10% to 90% of the rope, leaving its ends to the pivot and the weight.
    for (int i = 1; i <= 9; ++i) draw_circle(bob * (i / 10.0), 4, Color::hex("52727b"));
    draw_circle({0, 0}, 14, Color::hex(DARK));
    draw_circle({0, 0}, 7, Color::hex(GOLD));
    draw_circle(bob + Vec2{3, 5}, 29, Color(0.03f, 0.08f, 0.12f, 0.3f));
    draw_circle(bob, 27, Color::hex("b47b63"));
    draw_circle(bob + Vec2{-5, -5}, 20, Color::hex("dca27e"));
    draw_arc(bob, 21, PI + 0.45, TAU - 0.45, 16, Color::hex(GOLD), 4, true);
    draw_circle(bob, 8, Color::hex(DARK));
}

void Encounter::draw_vent() {
    // Built on first use and shared by every vent, since the style does not change.
    static const StyleBoxFlat vent = [] {
        StyleBoxFlat s(Color::hex(DARK));
        s.set_corner_radius_all(7);
        return s;
    }();
    vent.draw(*this, {{-37, -5}, {74, 20}});
    draw_rect({{-29, -1}, {58, 8}}, Color::hex("ae8970"));
    for (int k = 1; k <= 4; ++k) {
        const double x = -29 + 58.0 * k / 5;
        draw_line({x, -1}, {x, 7}, Color::hex(DARK), 2);
    }
    const bool lit = form == Form::Geyser && (warning || hot);
    draw_circle({-43, 5}, 6, Color::hex(lit ? "ef9970" : "9acbaf"));
    if (form != Form::Geyser) return;
    if (warning) {
        const double radii[3] = {7, 10, 13};
        for (int k = 0; k < 3; ++k) {
            // Each puff climbs 18 px/s and wraps after 27 px; the 9 px offsets keep the three from
            // rising in step.
            const double rise = std::fmod(t * 18 + k * 9, 27);
            const Vec2 at{4 * std::sin(5 * t + 2 * k), -12 - 14 * k - rise};
            draw_circle(at, radii[k], Color(0.98f, 0.78f, 0.5f, 0.35f));
        }
    }
    if (hot) {
        for (int k = 0; k < 7; ++k) {
            const Vec2 at{3 * std::sin(31 * t + 1.7 * k), -12.0 - 20 * k};
            // The top circle is centred at y -132 with radius 11.5, so the drawn jet ends near 143
            // px, just inside the 145 px hit box.
            const double shrink = 1.0 - 0.09 * k;
            draw_circle(at, 25 * shrink, Color::hex("ef9c60"));
            draw_circle(at, 15 * shrink, Color::hex("ffe1a2"));
        }
    }
}

}  // namespace pz

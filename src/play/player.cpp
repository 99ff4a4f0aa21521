/*
 * Moves the player's body in fixed ticks and runs its timers, poses, sounds and death report in
 * frame steps. _physics_process turns the input fields into a velocity, slides body_ and reads the
 * result back; _process then places the drawing between the last two ticks. Commands such as die,
 * celebrate and reset_at switch the frozen and _dying flags that both loops test. The order of
 * steps inside a tick matters, because each tick works from the floor contact left by the previous
 * slide.
 */
#include "play/player.hpp"

#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/overlap.hpp"
#include "engine/physics/physics_world_node.hpp"
#include "play/player_presentation.hpp"

namespace pz {

namespace {

// Input, sensitivity, gravity scale and velocity are public fields; a NaN let through here would
// spread into the position and stay there.
double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
// Stops at exactly 0, so "timer > 0" means that it is still running.
double count_down(double t, double dt) { return std::max(t - dt, 0.0); }

}  // namespace

Outfit ZempPlayer::default_outfit() {
    Outfit o;
    for (const char* slot : {"hat", "body", "glasses", "head", "wings", "backpack", "trail", "jump_fx"}) o[slot] = "none";
    return o;
}

ZempPlayer::ZempPlayer() : CanvasItem("Player") {
    body_.shape = Capsule{CAPSULE_RADIUS, CAPSULE_HEIGHT, CAPSULE_CENTRE_Y};
    body_.collision_layer = COLLISION_LAYER;
    body_.collision_mask = COLLISION_MASK;
    body_.floor_snap_length = FLOOR_SNAP;
    set_z_index(DRAW_ORDER);
    set_physics_process(true);
    set_process(true);
}

ZempPlayer::~ZempPlayer() = default;

// ---- world and position ---------------------------------------------------------

void ZempPlayer::set_physics_world(PhysicsWorld* world) {
    // Passing null gives the choice back to the search in _enter_tree.
    world_given_ = world != nullptr;
    body_.set_world(world);
}

PhysicsWorld* ZempPlayer::find_world() const {
    // Looks at each ancestor and its direct children, nearest level first. A world nested deeper
    // inside a sibling is not found.
    for (Node* n = parent(); n; n = n->parent()) {
        if (auto* w = dynamic_cast<PhysicsWorldNode*>(n)) return &w->world();
        for (const auto& c : n->children())
            if (auto* w = dynamic_cast<PhysicsWorldNode*>(c.get())) return &w->world();
    }
    return nullptr;
}

void ZempPlayer::_enter_tree() {
    if (!world_given_) body_.set_world(find_world());
    PlayerPresentation::enter(*this);
    move_drawing();
}

void ZempPlayer::_exit_tree() {
    // A world found by search belongs to the tree being left, so the body lets go of it; a given
    // one is kept for the next entry.
    if (!world_given_) body_.set_world(nullptr);
}

void ZempPlayer::set_position(Vec2 p) {
    body_.set_position(p);
    move_drawing();
}

void ZempPlayer::teleport(Vec2 p) {
    body_.teleport(p);
    move_drawing();
}

Rect2 ZempPlayer::body_box() const { return pz::body_box(position()); }

void ZempPlayer::move_drawing() {
    // Outside a tree there are no ticks to interpolate between, so the newest position is used.
    double f = tree() ? tree()->interpolation_fraction() : 1.0;
    // The qualified call matters: plain set_position is this class's own, which calls move_drawing
    // again without end.
    CanvasItem::set_position(body_.draw_position(f));
}

// ---- states -----------------------------------------------------------------------

ZempPlayer::MoveState ZempPlayer::move_state() const {
    if (frozen || _dying) return MoveState::Held;
    if (body_.is_on_floor()) return MoveState::Grounded;
    return _tumble ? MoveState::Tumbling : MoveState::Airborne;
}

ZempPlayer::LifeState ZempPlayer::life_state() const {
    // die and celebrate also set frozen, so both are tested before the plain Frozen state.
    if (_dying) return _death_emitted ? LifeState::Dead : LifeState::Dying;
    if (_celebrating) return LifeState::Celebrating;
    if (frozen) return LifeState::Frozen;
    return LifeState::Playing;
}

// ---- commands -----------------------------------------------------------------------

void ZempPlayer::feed(const PlayerInput& in) {
    axis = in.axis;
    jump_held = in.jump_held;
    if (in.jump_pressed) request_jump();
}

void ZempPlayer::request_jump() {
    // Requests while held are dropped, not kept for later.
    if (frozen || _dying) return;
    // The request is only noted here; the next ticks turn it into a jump if floor or coyote time
    // allows within 0.14 s.
    _jump_buffer = BUFFER_TIME;
}

void ZempPlayer::reset_at(Vec2 point) {
    teleport(point);
    velocity = {};
    axis = 0.0;
    jump_held = false;
    frozen = false;
    body_.frozen = false;
    reverse_controls = false;
    gravity_scale = 1.0;
    _dying = false;
    _death_time = 0.0;
    _death_emitted = false;
    _celebrating = false;
    _coyote = 0.0;
    _jump_buffer = 0.0;
    _squash = 0.0;
    // The first floor tick after a reset counts as a landing and squashes the figure, but with
    // _air_time at 0 it emits no landed signal.
    _was_on_floor = false;
    _surprise_time = 0.0;
    // death_count survives the reset: the respawn after the third death is the first angry one.
    _anger_time = death_count >= ANGER_FROM_DEATH ? ANGER_TIME : 0.0;
    _air_time = 0.0;
    set_modulate(Color(1, 1, 1, 1));
    show();
    queue_redraw();
}

void ZempPlayer::die(const std::string& reason) {
    // A second hazard during the death pose neither counts another death nor replaces the reason.
    // A finished level cannot be lost either.
    if (_dying || _celebrating) return;
    _dying = true;
    _tumble = false;
    death_count += 1;
    // Clearing the cooldown lets the death cry sound even right after another line.
    _voice_cd = 0.0;
    speak(DIE_PITCH);
    frozen = true;
    body_.frozen = true;
    _death_time = 0.0;
    _death_reason = reason;
    velocity = {};
    queue_redraw();
}

void ZempPlayer::celebrate() {
    if (_dying) return;
    _celebrating = true;
    frozen = true;
    body_.frozen = true;
    _voice_cd = 0.0;
    speak(CELEBRATE_PITCH);
    velocity = {};
    queue_redraw();
}

void ZempPlayer::surprise() {
    _surprise_time = SURPRISE_TIME;
    speak(SURPRISE_PITCH);
    queue_redraw();
}

void ZempPlayer::play_pose(const std::string& pose_name, double seconds) {
    _pose_name = pose_name;
    // A negative, NaN or infinite duration becomes 0, so the pose does not show.
    _pose_time = std::max(finite_or(seconds, 0.0), 0.0);
}

void ZempPlayer::apply_render_profile(int pixels, int cadence, bool outline, bool shadows, bool effects) {
    visual_fps = std::max(cadence, 1);
    if (render_shadow != shadows) {
        render_shadow = shadows;
        queue_redraw();
    }
    PlayerPresentation::apply_profile(*this, pixels, outline, effects);
}

void ZempPlayer::speak(double pitch) {
    // Without a hook the cooldown is not started.
    if (!voice || _voice_cd > 0.0) return;
    voice(pitch);
    _voice_cd = VOICE_COOLDOWN;
}

// ---- the physics tick ------------------------------------------------------------------

void ZempPlayer::_physics_process(double dt) {
    // Others write frozen directly, so the body's own flag is brought in line each tick.
    body_.frozen = frozen || _dying;
    const MoveState state = move_state();
    // Returning here leaves the coyote and jump buffer times as they were until the body is
    // released.
    if (state == MoveState::Held) {
        velocity = {};
        return;
    }
    const bool on_floor = state == MoveState::Grounded;
    if (on_floor) {
        _coyote = COYOTE_TIME;
        if (!_was_on_floor) {  // the first floor tick
            if (_tumble) _recover_time = RECOVER_TIME;
            _tumble = false;
            // A peak fall of 600 px/s gives 0.55 + 0.6 = 1.15; from 800 px/s on the squash stays
            // at 1.35.
            _squash = clampd(LANDING_SQUASH_BASE + _peak_fall * LANDING_SQUASH_PER_SPEED, LANDING_SQUASH_BASE,
                             LANDING_SQUASH_MAX);
            _peak_fall = 0.0;
            // Must be tested before _air_time is cleared below.
            if (_air_time > LANDED_MIN_AIR) landed.emit();
        }
        _air_time = 0.0;
    } else {
        _air_time += dt;
        _peak_fall = std::max(_peak_fall, velocity.y);
        // Once set, the tumble lasts until the next floor tick, even if the fall slows down.
        if (_air_time > TUMBLE_AIR && velocity.y > TUMBLE_FALL_SPEED) _tumble = true;
        _coyote = count_down(_coyote, dt);
    }
    _jump_buffer = count_down(_jump_buffer, dt);

    // Run: push toward the stick's speed, brake when it is released.
    const double stick = clampd(finite_or(axis, 0.0), -1.0, 1.0);
    const double move = reverse_controls ? -stick : stick;
    // Sensitivity scales how fast the speed changes, not the top speed. At 1.0 a start from rest
    // takes 320 / 2400 = 0.13 s and a stop 320 / 3000 = 0.11 s.
    const double rate = (std::abs(move) > PUSH_THRESHOLD ? ACCELERATION : BRAKING) *
                        clampd(finite_or(sensitivity, 1.0), SENSITIVITY_MIN, SENSITIVITY_MAX);
    velocity.x = move_toward(finite_or(velocity.x, 0.0), move * SPEED, rate * dt);
    if (std::abs(move) > TURN_THRESHOLD) _facing = signd(move);

    velocity.y = finite_or(velocity.y, 0.0);
    if (!on_floor) velocity.y = std::min(velocity.y + GRAVITY * finite_or(gravity_scale, 1.0) * dt, MAX_FALL_SPEED);

    // Both timers are cleared, so one request gives one jump and leftover coyote time allows no
    // second one in the air.
    if (_jump_buffer > 0.0 && _coyote > 0.0) {
        // The speed is set, not added, so a late coyote jump rises as fast as one from the floor.
        velocity.y = JUMP_SPEED;
        _jump_buffer = 0.0;
        _coyote = 0.0;
        _squash = JUMP_SQUASH;
        _launch = JUMP_LAUNCH;
        jumped.emit();
    }
    // A released jump is cut short; so is any other rise (springs, stomps).
    if (!jump_held && velocity.y < JUMP_CLIP_SPEED)
        velocity.y = move_toward(velocity.y, JUMP_CLIP_SPEED, JUMP_CLIP_RATE * dt);

    // Stored before the slide, so that the next tick can tell a fresh landing from standing.
    _was_on_floor = on_floor;

    body_.velocity = velocity;
    body_.move_and_slide(dt);
    // The slide may have changed the velocity at walls, floors or ceilings; without reading it
    // back, the lost speed would return on the next tick.
    velocity = body_.velocity;

    if (position().y > DEEP_FALL_Y) die(DEEP_FALL_REASON);
}

// ---- the frame step ----------------------------------------------------------------------

void ZempPlayer::_process(double dt) {
    // A bad or negative frame time counts as 0, so the timers cannot run backwards.
    dt = std::max(finite_or(dt, 0.0), 0.0);
    _time += dt;
    _squash = move_toward(_squash, 0.0, SQUASH_DECAY * dt);
    _surprise_time = count_down(_surprise_time, dt);
    _anger_time = count_down(_anger_time, dt);
    _launch = count_down(_launch, dt);
    _recover_time = count_down(_recover_time, dt);
    _pose_time = count_down(_pose_time, dt);
    _voice_cd = count_down(_voice_cd, dt);

    if (step_sound && !frozen && is_on_floor() && std::abs(velocity.x) > STEP_MIN_SPEED) {
        _step_t -= dt;
        if (_step_t <= 0.0) {
            _step_t = STEP_INTERVAL;
            step_sound();
        }
    } else {
        // Standing, jumping or slowing down rearms the short delay, so the first step sounds 0.05
        // s after running starts, then every 0.27 s.
        _step_t = FIRST_STEP_DELAY;
    }

    if (_dying) {
        _death_time += dt;
        // The small tolerance keeps rounding in the summed frame times from delaying the report by
        // a frame.
        if (_death_time >= DEATH_POSE_TIME - 1e-9 && !_death_emitted) {
            // Set before the signal: a handler that calls reset_at clears the flag, and setting it
            // afterwards would undo that.
            _death_emitted = true;
            // The hub's handler runs inside: a respawn there leaves a living
            // body for the rest of this frame.
            died.emit(_death_reason);
        }
    }
    PlayerPresentation::frame(*this, dt);
    // Comes after the death report, so a respawn made there is drawn at its new place in this same
    // frame.
    move_drawing();
}

std::string ZempPlayer::pose_state() const {
    const bool on_floor = is_on_floor();
    const double run = std::abs(velocity.x);
    // The first match wins, so death and win hide everything else, and a requested pose shows only
    // when the body is not running, falling or recovering.
    if (_dying) return "death";
    if (_celebrating) return "win";
    if (_surprise_time > 0.0) return "surprise";
    if (_tumble && !on_floor) return "tumble";
    if (!on_floor && !frozen) return velocity.y > FALL_POSE_SPEED ? "fall" : "jump";
    if (_recover_time > 0.0 && run < RECOVER_POSE_MAX_SPEED) return "recover";
    if (run > RUN_POSE_SPEED) return "run";
    if (_pose_time > 0.0) return _pose_name;
    if (_anger_time > 0.0) return "angry";
    return "idle";
}

void ZempPlayer::_draw() {
    if (!render_shadow) return;
    draw_ellipse({0.0, SHADOW_CENTRE_Y}, {SHADOW_RADIUS_X, SHADOW_RADIUS_Y}, Color(0.02f, 0.08f, 0.12f, 0.22f));
}

}  // namespace pz

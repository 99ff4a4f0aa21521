#pragma once
// ZempPlayer: the one body the local player steers, in every kind of level.
// A capsule on collision layer 2 that collides with layer 1 (every solid of a
// level); it runs with separate acceleration and braking, jumps with coyote
// time, a jump buffer and a variable height, falls at a capped speed, tumbles
// after long fast falls and squashes on landing. It dies on command, waits in
// its death pose and then reports the death; it freezes to celebrate.
//
// The body knows nothing of the hub: the hub writes its input fields every
// tick (or feeds a PlayerInput), fills in the two sound hooks and listens to
// its signals. Its physics world is the one given with set_physics_world(),
// else the nearest PhysicsWorldNode found up the tree when it enters.
//
// Positions: position() and set_position() of this class are the physics
// position in level pixels (the feet). The node's own canvas transform (what
// CanvasItem::position() answers) is where it is drawn: between physics ticks
// the frame step moves it to the position interpolated between the last two
// ticks, so the figure glides at any frame rate; teleport() and reset_at() show
// the body at its new place at once.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/canvas/canvas_item.hpp"
#include "engine/core/signal.hpp"
#include "engine/physics/kinematic_body.hpp"

namespace pz {

class CatView;
class Fx;
class PhysicsWorld;
class Sprite2D;

// Outfit slot -> item id ("none" for nothing worn).
using Outfit = std::map<std::string, std::string, std::less<>>;

// One tick of the hub's input.
struct PlayerInput {
    double axis = 0.0;       // -1 left .. +1 right
    bool jump_held = false;  // the jump control is down
    bool jump_pressed = false;  // pressed since the last tick
};

class ZempPlayer : public CanvasItem {
public:
    // ---- tuning: every figure of the feel ----------------------------------------
    static constexpr double SPEED = 320.0;         // top running speed, px/s
    static constexpr double JUMP_SPEED = -650.0;   // vertical velocity of a jump (up)
    static constexpr double GRAVITY = 1700.0;      // px/s² in the air at gravity scale 1
    static constexpr double COYOTE_TIME = 0.11;    // a jump still allowed this long after leaving the floor
    static constexpr double BUFFER_TIME = 0.14;    // a jump request waits this long for a chance

    static constexpr double ACCELERATION = 2400.0;  // while the stick is pushed, turning included
    static constexpr double BRAKING = 3000.0;       // while it is released
    static constexpr double PUSH_THRESHOLD = 0.01;  // |move axis| above this pushes
    static constexpr double TURN_THRESHOLD = 0.05;  // |move axis| above this turns the body
    static constexpr double SENSITIVITY_MIN = 0.7, SENSITIVITY_MAX = 1.3;
    static constexpr double MAX_FALL_SPEED = 1050.0;
    static constexpr double JUMP_CLIP_SPEED = -240.0;          // a released rise is cut back to this
    static constexpr double JUMP_CLIP_RATE = GRAVITY * 2.8;    // 4760 px/s², whatever the gravity scale
    static constexpr double LANDED_MIN_AIR = 0.05;  // `landed` only after more air time than this
    static constexpr double TUMBLE_AIR = 0.5, TUMBLE_FALL_SPEED = 560.0;
    static constexpr double RECOVER_TIME = 0.45;
    static constexpr double JUMP_SQUASH = -0.7, JUMP_LAUNCH = 0.07;
    static constexpr double LANDING_SQUASH_BASE = 0.55, LANDING_SQUASH_MAX = 1.35;
    static constexpr double LANDING_SQUASH_PER_SPEED = 1.0 / 1000.0;  // per px/s of peak fall
    static constexpr double SQUASH_DECAY = 6.0;     // per second, in the frame step
    static constexpr double DEATH_POSE_TIME = 0.36;
    static constexpr double DEEP_FALL_Y = 1300.0;
    static constexpr const char* DEEP_FALL_REASON = "Jatuh ke jurang!";
    static constexpr double SURPRISE_TIME = 0.65, POSE_TIME = 1.2, ANGER_TIME = 2.2;
    static constexpr int ANGER_FROM_DEATH = 3;      // respawns from this death on start angry
    static constexpr double VOICE_COOLDOWN = 0.9;
    static constexpr double DIE_PITCH = 0.78, CELEBRATE_PITCH = 1.0, SURPRISE_PITCH = 1.25;
    static constexpr double STEP_MIN_SPEED = 150.0, STEP_INTERVAL = 0.27, FIRST_STEP_DELAY = 0.05;
    static constexpr double FALL_POSE_SPEED = 90.0, RUN_POSE_SPEED = 20.0, RECOVER_POSE_MAX_SPEED = 200.0;
    static constexpr double LAUNCH_POSE_SQUASH = 0.55;
    // The collision capsule, its layers and the floor snap.
    static constexpr double CAPSULE_RADIUS = 14.0, CAPSULE_HEIGHT = 42.0, CAPSULE_CENTRE_Y = -23.0;
    static constexpr double FLOOR_SNAP = 8.0;
    static constexpr uint32_t COLLISION_LAYER = 2, COLLISION_MASK = 1;
    static constexpr int DRAW_ORDER = 10;
    static constexpr double SHADOW_RADIUS_X = 19.0, SHADOW_RADIUS_Y = 4.0, SHADOW_CENTRE_Y = 1.0;

    // The movement state machine. Held: frozen or dying, nothing moves and no
    // timer runs. The others follow the floor contact of the last slide.
    enum class MoveState : uint8_t { Held, Grounded, Airborne, Tumbling };
    // The body's life: playing, dying (frozen, counting to the report), dead
    // (reported, waiting for the hub), celebrating (frozen until reset), or
    // frozen by the hub (pause, dialogs, exhaustion).
    enum class LifeState : uint8_t { Playing, Dying, Dead, Celebrating, Frozen };

    ZempPlayer();
    ~ZempPlayer() override;

    // ---- fields the hub and level objects write ----------------------------------
    double axis = 0.0;
    bool jump_held = false;
    bool frozen = false;
    bool reverse_controls = false;
    double gravity_scale = 1.0;
    double sensitivity = 1.0;
    int skin_id = 0;
    Outfit outfit = default_outfit();
    int death_count = 0;
    std::function<void(double)> voice;  // speaks at a pitch
    std::function<void()> step_sound;   // one footstep
    int render_size = 192;
    int visual_fps = 60;
    bool render_shadow = true;
    // The presentation (player_presentation.cpp), made on entering the world:
    // the hero's view, the sprite showing it and the outfit's particles.
    CatView* visual_view = nullptr;
    Sprite2D* visual_sprite = nullptr;
    Fx* cosmetic_fx = nullptr;
    // px/s; springs and stomps set its y to bounce the body.
    Vec2 velocity;

    Signal<std::string> died;  // the reason, 0.36 s of frame time after die()
    Signal<> landed;
    Signal<> jumped;

    static Outfit default_outfit();

    // ---- physics world and position ------------------------------------------------
    void set_physics_world(PhysicsWorld* world);
    PhysicsWorld* physics_world() const { return body_.world(); }
    Vec2 position() const { return body_.position(); }
    // Moves the body (a level object's push); drawn gliding there.
    void set_position(Vec2 p);
    // Moves the body and shows it there at once (the teleport trap).
    void teleport(Vec2 p);
    Vec2 draw_position(double fraction) const { return body_.draw_position(fraction); }
    // The 26 × 42 box standing on the feet: every overlap test of traps,
    // encounters and zones uses it.
    Rect2 body_box() const;
    const KinematicBody& body() const { return body_; }

    // ---- commands -----------------------------------------------------------------
    void feed(const PlayerInput& in);
    void request_jump();
    void reset_at(Vec2 point);
    void die(const std::string& reason = "");
    void celebrate();
    void surprise();
    void play_pose(const std::string& pose_name, double seconds = POSE_TIME);
    void apply_render_profile(int pixels, int cadence, bool outline, bool shadows, bool effects);

    // ---- read by others -----------------------------------------------------------
    bool is_on_floor() const { return body_.is_on_floor(); }
    bool is_on_ceiling() const { return body_.is_on_ceiling(); }
    MoveState move_state() const;
    LifeState life_state() const;
    double time() const { return _time; }
    double coyote() const { return _coyote; }
    double jump_buffer() const { return _jump_buffer; }
    double facing() const { return _facing; }
    bool is_dying() const { return _dying; }
    double death_time() const { return _death_time; }
    const std::string& death_reason() const { return _death_reason; }
    bool death_emitted() const { return _death_emitted; }
    bool is_celebrating() const { return _celebrating; }
    double squash() const { return _squash; }
    bool was_on_floor() const { return _was_on_floor; }
    double air_time() const { return _air_time; }
    double peak_fall() const { return _peak_fall; }
    bool is_tumbling() const { return _tumble; }
    double recover_time() const { return _recover_time; }
    double launch() const { return _launch; }
    double surprise_time() const { return _surprise_time; }
    double anger_time() const { return _anger_time; }
    const std::string& pose_name() const { return _pose_name; }
    double pose_time() const { return _pose_time; }
    double voice_cooldown() const { return _voice_cd; }
    double step_time() const { return _step_t; }
    double visual_clock() const { return _visual_clock; }

    // ---- what the presentation shows ------------------------------------------------
    // The pose state word for the figure this frame.
    std::string pose_state() const;
    // The squash the figure is posed with: compressed while the jump launches.
    double figure_squash() const { return _launch > 0.0 ? LAUNCH_POSE_SQUASH : _squash; }
    // The sprite's opacity: fading during a death.
    double sprite_opacity() const { return _dying ? 1.0 - 2.0 * _death_time : 1.0; }

    // ---- the loops -----------------------------------------------------------------
    void _enter_tree() override;
    void _exit_tree() override;
    void _physics_process(double dt) override;  // one fixed tick
    void _process(double dt) override;          // the frame step
    void _draw() override;                      // the contact shadow

private:
    friend class PlayerPresentation;
    void speak(double pitch);
    void move_drawing();
    PhysicsWorld* find_world() const;

    KinematicBody body_;
    bool world_given_ = false;

    double _time = 0.0;
    double _coyote = 0.0;
    double _jump_buffer = 0.0;
    double _facing = 1.0;
    bool _dying = false;
    double _death_time = 0.0;
    std::string _death_reason;
    bool _death_emitted = false;
    bool _celebrating = false;
    double _squash = 0.0;
    bool _was_on_floor = false;
    double _air_time = 0.0;
    double _peak_fall = 0.0;
    bool _tumble = false;
    double _recover_time = 0.0;
    double _launch = 0.0;
    double _surprise_time = 0.0;
    double _anger_time = 0.0;
    std::string _pose_name;
    double _pose_time = 0.0;
    double _voice_cd = 0.0;
    double _step_t = 0.0;
    double _visual_clock = 0.0;
};

}  // namespace pz

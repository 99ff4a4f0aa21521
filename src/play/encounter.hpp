#pragma once
// Encounter: a set piece of a level that is not a trap. One class plays the
// three kinds:
//   pursuer  a winged monster that sleeps until the player passes its
//            trigger, warns for 1.2 s, then chases until it is stomped or
//            outrun (or falls into a pit); its figure is a MonsterView
//            shown through a sprite;
//   pendulum a weight swinging on a rope across a low passage;
//   geyser   a vent that erupts on a fixed 4.4 s cycle after a warning lamp.
// A record of another kind is an idle vent that never harms (one log line
// per kind). Every respawn resets every encounter.
#include <string>

#include "engine/canvas/canvas_item.hpp"
#include "engine/io/json.hpp"

namespace pz {

class Game;
class MonsterView;
class Sprite2D;

class Encounter : public CanvasItem {
public:
    enum class Form { Pursuer, Pendulum, Geyser, Vent };

    // ---- tuning ------------------------------------------------------------------
    static constexpr double REDRAW_RANGE = 1100.0;
    static constexpr double MONSTER_FPS = 30.0;
    static constexpr double MONSTER_RANGE = 850.0;  // the monster renders only while the player is closer
    static constexpr double CADENCE_SLACK = 0.0001;
    static constexpr double SPRITE_SCALE = 0.58;     // 160 px view -> 92.8 px
    // Pursuer.
    static constexpr double DEFAULT_SPEED = 175.0;
    static constexpr double WAKE_WARNING = 1.2;
    static constexpr double CLIMB_SPEED = 75.0;      // px/s toward the player's height
    static constexpr double AIM_ABOVE_FEET = 28.0;
    static constexpr double HIT_W = 48.0, HIT_H = 46.0;
    static constexpr double STOMP_MIN_FALL = 70.0;   // px/s downward
    static constexpr double STOMP_ABOVE = 3.0;       // feet this far above the centre
    static constexpr double STOMP_BOUNCE = -490.0;
    static constexpr double GIVE_UP_Y = 740.0;
    static constexpr float GAVE_UP_OPACITY = 0.25f;
    static constexpr double WAKE_TOAST_SECONDS = 3.5;
    static constexpr const char* WAKE_TOAST = "Monster bangun! Terus lari atau injak kepalanya.";
    static constexpr const char* STOMP_TOAST = "Kena! Jalannya aman lagi.";
    static constexpr const char* PURSUER_REASON = "Monster menyusul! Lari atau injak dari atas.";
    // Pendulum.
    static constexpr double ROPE = 155.0;            // pivot to weight
    static constexpr double SWING = 0.9, SWING_RATE = 1.65;
    static constexpr double WEIGHT_REACH = 19.0;     // the body box grown by this meets the weight's centre
    static constexpr const char* PENDULUM_REASON = "Tunggu bandul lewat, lalu seberangi bawahnya.";
    // Geyser.
    static constexpr double CYCLE = 4.4, WARN_FROM = 2.3, HOT_FROM = 3.2;
    static constexpr double JET_W = 50.0, JET_H = 145.0;
    static constexpr const char* GEYSER_REASON = "Semburan menyala setelah lampu berkedip. Tunggu reda.";

    // The form of `kind`; an unknown kind gives Vent and one log line per kind.
    static Form form_for(const std::string& kind);
    // Whether a record can be built: an object with numeric `x` and `y`.
    static bool readable(const Json& record);

    Encounter() : CanvasItem("Encounter") { set_physics_process(true); }
    ~Encounter() override;

    Game* game = nullptr;
    Json info;  // the record
    std::string kind = "pursuer";
    Form form = Form::Pursuer;
    Vec2 origin;
    double t = 0.0;
    double phase = 0.0;  // pursuer: time since waking
    bool armed = false;  // pursuer: awake
    bool spent = false;  // pursuer: stomped or gave up
    bool warning = false;
    bool hot = false;    // geyser: erupting
    Vec2 bob{0, ROPE};   // pendulum: the weight's offset from the pivot
    double visual_clock = 0.0;  // pursuer: time since the monster view last rendered
    MonsterView* view = nullptr;
    Sprite2D* sprite = nullptr;

    // Keeps the record and the hub; position and origin from (x, y).
    void configure(const Json& data, Game* owner);
    // Back to the start: at the origin, asleep, clocks at 0, the sprite shown.
    void reset();
    // Where the encounter can harm: the pursuer's body, the weight, the jet or the vent.
    Rect2 rect() const;
    // The record's numbers, as the rules read them.
    double speed() const { return speed_; }
    double record_phase() const { return record_phase_; }
    bool can_wake() const { return can_wake_; }

    void _enter_tree() override;
    void _physics_process(double dt) override;
    void _draw() override;

private:
    void tick_pursuer(double dt, Vec2 feet);
    void pace_monster(double dt, Vec2 feet);
    void tick_pendulum(Vec2 feet);
    void tick_geyser(Vec2 feet);
    void draw_pursuer();
    void draw_pendulum();
    void draw_vent();

    double speed_ = DEFAULT_SPEED;
    double record_phase_ = 0.0;
    double trigger_x_ = 0.0, end_x_ = 0.0;
    bool can_wake_ = false;
};

}  // namespace pz

#pragma once
// Trap: one hazard, trick or aid of a level, built from one trap record. One
// class serves all 22 kinds: the kind picks the rule its physics tick follows
// and its look. Traps poll the player once per tick with rectangle tests
// against the player body box (no sensors) and never touch saved progress:
// every consequence is a call to the hub (kill, toast, sound, stomp, burst)
// or a write to the player body's public fields.
//
// Tick order: the hub, then the player body, then the traps in the order the
// hub listed them (the boss last), so each trap sees this tick's move. Nothing
// at all runs (the clock included) without a player, while the hub is not
// playing or paused, or while the player is frozen (dying, celebrating).
//
// A kind this build does not know acts as a pop-up spike (one log line per kind).
#include <string>
#include <vector>

#include "engine/canvas/canvas_item.hpp"
#include "engine/io/json.hpp"
#include "engine/physics/physics_world.hpp"

namespace pz {

class Game;
class ZempPlayer;

class Trap : public CanvasItem {
public:
    // ---- tuning: every figure of the traps' timing and reach ---------------------
    static constexpr double NEAR_DISTANCE = 145.0;   // horizontal, from the trap's starting middle
    static constexpr double REDRAW_RANGE = 1100.0;   // farther traps keep their last picture
    static constexpr double DEFAULT_W = 64.0, DEFAULT_H = 32.0;
    // Acting platforms.
    static constexpr double REVEAL_DELAY = 0.45, REVEAL_STILL_SPEED = 8.0;
    static constexpr double COLLAPSE_DELAY = 0.48, COLLAPSE_BACK = 3.2;
    static constexpr double COLLAPSE_REACH_X = 12.0, COLLAPSE_REACH_Y = 10.0;
    static constexpr double BLOCK_SPEED = 100.0, BLOCK_TRAVEL = 80.0;
    // Movers.
    static constexpr double TELEPORT_GROW = 4.0, TELEPORT_REST = 0.9, TELEPORT_TRAVEL = 160.0;
    static constexpr double SPRING_GROW = 6.0, SPRING_REST = 0.7, SPRING_SPEED = -830.0;
    // Timed hazards.
    static constexpr double SAW_RATE = 1.8, SAW_RANGE = 55.0, SAW_SHRINK = 6.0, SAW_SPIN = 4.0;
    static constexpr double CEILING_DELAY = 0.7, CEILING_FALL_SPEED = 650.0, CEILING_DROP = 235.0,
                            CEILING_BACK = 2.5;
    static constexpr double WALL_DELAY = 0.7, WALL_SPEED = 170.0, WALL_RANGE = 340.0, WALL_BACK = 7.0;
    static constexpr double DOOR_CYCLE = 3.4, DOOR_OPEN = 1.7, DOOR_WARN_FROM = 1.2;
    // Pop-up spikes.
    static constexpr double SPIKE_DELAY = 0.55, SPIKE_HOT = 0.85, SPIKE_BACK = 2.8, SPIKE_STRIP = 30.0;
    static constexpr double SPIKE_ZONE = 100.0, SPIKE_ZONE_TOUCH = 8.0;
    // Enemies.
    static constexpr double ENEMY_WARN = 0.55, ENEMY_SLEEP_WARN = 0.9, ENEMY_RANGE = 30.0,
                            ENEMY_CHASE_SPEED = 95.0;
    static constexpr double SHOT_FIRST = 1.2, SHOT_EVERY = 2.2, SHOT_SPEED = 160.0, SHOT_LIFE = 3.5,
                            SHOT_SIZE = 14.0, SHOT_DROP = 12.0;
    static constexpr double STOMP_MIN_FALL = 90.0, STOMP_TOP = 18.0, STOMP_BOUNCE = -470.0;
    // The boss.
    static constexpr int BOSS_HP = 3;
    static constexpr double BOSS_SWING_X = 34.0, BOSS_SWING_Y = 25.0, BOSS_RATE_X = 0.8, BOSS_RATE_Y = 1.5;
    static constexpr double BOSS_HIT_MIN_FALL = 70.0, BOSS_INVINCIBLE = 1.2, BOSS_BOUNCE = -700.0;
    static constexpr double STRIKE_PERIOD = 2.7, STRIKE_PERIOD_STEP = 0.3, STRIKE_WARN = 0.7, STRIKE_END = 1.1;
    static constexpr double STRIKE_LEFT = 170.0, STRIKE_GAP = 130.0, STRIKE_Y = 530.0, STRIKE_W = 65.0,
                            STRIKE_H = 30.0;

    // Which rule of the physics tick a kind follows.
    enum class Rule {
        Reveal,          // reveal_platform
        MovingBlock,     // moving_block
        Collapsing,      // fake_platform, disappearing_bridge
        Zone,            // reverse_control, gravity_zone
        Teleport,
        Spring,
        Saw,
        FallingCeiling,
        ChasingWall,
        TimedDoor,
        PopUpSpike,      // hidden_spike, bait_coin, trap_button, fake_safe_zone, fake_checkpoint,
                         // fake_finish, and every unknown kind
        Arrow,           // misleading_arrow: drawn only
        Enemy,           // enemy_ambush, mimic_block
        Boss,
    };

    // How an enemy moves once awake ("mode"; any other text is Ambush).
    enum class Mode { Ambush, Chase, Fly, Rhythm, Sleep, Shooter };

    struct Bullet {
        Vec2 p;     // centre, level pixels
        Vec2 v;     // px/s
        double life = SHOT_LIFE;
    };

    // The rule of `kind`; an unknown kind gives PopUpSpike and one log line per kind.
    static Rule rule_for(const std::string& kind);
    static bool known_kind(const std::string& kind);
    static Mode mode_for(const std::string& mode);

    Trap() : CanvasItem("Trap") {}

    Game* game = nullptr;
    Json info;  // the record
    std::string kind;
    Rule rule = Rule::PopUpSpike;
    Vec2 origin;
    Vec2 size{DEFAULT_W, DEFAULT_H};
    double t = 0.0;      // play time since the level start or the last reset
    double phase = 0.0;  // time since the trap sprang
    double still_time = 0.0;
    bool armed = false;
    bool spent = false;
    bool warning = false;
    bool challenge_sent = false;
    // Fight state of the enemy kinds and the boss.
    int hp = BOSS_HP;
    double invincible = 0.0;
    std::vector<Bullet> bullets;
    int shots = 0;
    PhysicsWorld* physics = nullptr;  // set before entering, for the platform kinds

    // Keeps the record and the hub; position and origin from (x, y), size
    // from (w, h). False (and one log line) for a record without numeric,
    // finite x and y: the hub leaves such a trap out.
    bool configure(const Json& data, Game* owner);
    // Back to the record's state.
    void reset();
    // Springs the trap (sound, surprise, the fake-finish chain).
    void activate();
    // Called for every trap after each coin or star pickup.
    void on_collect(const std::string& collected_kind, int index);

    // The trap's rectangle where it stands now (the boss's position is its centre).
    Rect2 rect() const;
    bool has_solid() const { return rule == Rule::Reveal || rule == Rule::MovingBlock || rule == Rule::Collapsing; }
    SolidId solid() const { return solid_.id(); }

    // Record values with the kind's defaults (a wrong type, a non-finite or a
    // negative number reads as the default, logged once per kind and key).
    double delay() const;
    double speed() const;
    double range() const;
    Vec2 target() const;
    std::string trigger() const { return json_str(info, "trigger", "near"); }
    Mode mode() const { return mode_for(json_str(info, "mode", "ambush")); }
    // The boss's head and body, and its ground strike zones at its hit points now.
    Rect2 boss_head() const;
    Rect2 boss_body() const;
    std::vector<Rect2> strike_zones() const;
    double strike_period() const;
    // The timed door's state on its clock.
    bool door_open() const;

    void _enter_tree() override;
    void _exit_tree() override;
    void _physics_process(double dt) override;
    void _draw() override;

private:
    // What every rule reads of this tick.
    struct Tick {
        ZempPlayer& player;
        Vec2 p;     // the player's feet
        Rect2 box;  // the player body box
        bool near;
        double dt;
    };
    double record_number(const char* key, double fallback) const;
    void set_solid_enabled(bool on);

    void tick_reveal(const Tick& k);
    void tick_moving_block(const Tick& k);
    void tick_collapsing(const Tick& k);
    void tick_zone(const Tick& k);
    void tick_teleport(const Tick& k);
    void tick_spring(const Tick& k);
    void tick_saw(const Tick& k);
    void tick_ceiling(const Tick& k);
    void tick_wall(const Tick& k);
    void tick_door(const Tick& k);
    void tick_spikes(const Tick& k);
    void tick_enemy(const Tick& k);   // trap_fight.cpp
    void tick_boss(const Tick& k);    // trap_fight.cpp
    void move_enemy(const Tick& k, Mode m);
    void kill(const char* reason);

    // Looks (trap_look.cpp).
    void draw_platform();
    void draw_zone();
    void draw_spikes_kind();
    void draw_arrow();
    void draw_enemy();
    void draw_boss();
    void spike_row(Rect2 area, bool hanging);
    void alert_sign(Vec2 centre);
    void box(Rect2 r, Color c);

    SolidHandle solid_;
};

}  // namespace pz

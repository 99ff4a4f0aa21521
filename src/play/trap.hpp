#pragma once
// Trap: one hazard, trick or aid of a level, built from one trap record.
// This class holds the record and the common life every kind shares
// (configure, reset, springing, pickup triggers, the solid of the four
// platform kinds) and draws each kind as a plain shape; the per-kind rules of
// the physics tick come with the trap rules themselves.
//
// A kind this build does not know acts as a pop-up spike (one log line per kind).
#include <string>

#include "engine/canvas/canvas_item.hpp"
#include "engine/io/json.hpp"
#include "engine/physics/physics_world.hpp"

namespace pz {

class Game;

class Trap : public CanvasItem {
public:
    // Which rule of the physics tick a kind follows.
    enum class Rule {
        ActingPlatform,  // fake_platform, disappearing_bridge, reveal_platform, moving_block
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
    static constexpr double NEAR_DISTANCE = 145.0;
    static constexpr double REDRAW_RANGE = 1100.0;
    static constexpr int BOSS_HP = 3;

    // The rule of `kind`; an unknown kind gives PopUpSpike and one log line per kind.
    static Rule rule_for(const std::string& kind);
    static bool known_kind(const std::string& kind);

    Trap() : CanvasItem("Trap") {}

    Game* game = nullptr;
    Json info;  // the record
    std::string kind;
    Rule rule = Rule::PopUpSpike;
    Vec2 origin;
    Vec2 size{64, 32};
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
    int shots = 0;
    PhysicsWorld* physics = nullptr;  // set before entering, for the platform kinds

    // Keeps the record and the hub; position and origin from (x, y), size from (w, h).
    void configure(const Json& data, Game* owner);
    // Back to the record's state.
    void reset();
    // Springs the trap (sound, surprise, the fake-finish chain).
    void activate();
    // Called for every trap after each coin or star pickup.
    void on_collect(const std::string& collected_kind, int index);

    // The trap's rectangle where it stands now (the boss's position is its centre).
    Rect2 rect() const;
    bool has_solid() const { return rule == Rule::ActingPlatform; }
    SolidId solid() const { return solid_.id(); }

    void _enter_tree() override;
    void _exit_tree() override;
    void _draw() override;

private:
    std::string trigger() const { return json_str(info, "trigger", "near"); }
    SolidHandle solid_;
};

}  // namespace pz

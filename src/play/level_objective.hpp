#pragma once
// LevelObjective: the points a level may ask the player to activate before
// its gate at the finish opens: touch points (runes, soul lights, keys),
// touched in passing, or pressure plates ("pad"), stood on until their bar
// fills. Every physics tick it watches the player body, charges and
// activates points; it draws the points and the gate indicator over the
// finish, and answers the hub's two questions (is the gate open, what is the
// progress text). Points never go back to inactive, not even on a death.
#include <string>
#include <vector>

#include "engine/canvas/canvas_item.hpp"
#include "engine/io/json.hpp"
#include "engine/ui/style_box.hpp"

namespace pz {

class Game;

class LevelObjective : public CanvasItem {
public:
    // ---- tuning ------------------------------------------------------------------
    static constexpr double DEFAULT_HOLD = 0.02;      // contact a touch point needs, and the fallback
    static constexpr double TOUCH_LIFT = 23.0;        // touch points test the point this far above the feet
    static constexpr double TOUCH_RADIUS = 39.0;      // ... closer than this
    static constexpr double PLATE_REACH_X = 30.0;     // plates: feet this close along x
    static constexpr double PLATE_REACH_Y = 8.0;      // ... and this close along y, on the floor
    static constexpr double PLATE_DRAIN = 2.0;        // a plate loses charge twice as fast as it gains it
    static constexpr double TOAST_SECONDS = 2.3;
    static constexpr double GATE_LIFT = 96.0;         // the indicator floats this far above the finish
    static constexpr double GLOW_LIFT = 40.0;
    static constexpr const char* OPEN_TOAST = "Gerbang terbuka!";
    // World colours, by the level's world.
    static constexpr const char* COLORS[5] = {"a6e1d1", "f5cb85", "c5c5ff", "8fdedb", "f4cf83"};
    static constexpr const char* DARK = "263b4a";

    LevelObjective() : CanvasItem("LevelObjective") { set_physics_process(true); }

    Game* game = nullptr;
    Json data;                  // the record's `objective`
    std::vector<Vec2> points;   // read from data
    std::vector<bool> activated;
    std::vector<double> charge;
    double clock = 0.0;         // animation clock, advanced only while the level runs
    int world = 0;              // the level's world, for the colours
    StyleBoxFlat plate_styles[2];  // unlit, lit

    // Keeps the hub and the record; every point inactive.
    void configure(const Json& objective, Game* owner, int level_world);
    bool is_pad() const { return json_str(data, "mode") == "pad"; }
    // Contact time a point needs: the record's `hold`, or 0.02 when it is
    // absent or not a positive number.
    double hold() const { return hold_; }
    // True when no point is left inactive (an objective without points is open).
    bool is_open() const;
    // "<label> <active>/<total>".
    std::string status() const;
    int active_count() const;
    Color world_color() const;
    // Whether the player's feet at `feet` (on the floor or not) are near point `i`.
    bool near_point(size_t i, Vec2 feet, bool on_floor) const;

    void _physics_process(double dt) override;
    void _draw() override;

private:
    void activate(size_t i);
    void draw_plate(size_t i, Color c);
    void draw_touch_point(size_t i, Color c);
    void draw_gate();
    double hold_ = DEFAULT_HOLD;
};

}  // namespace pz

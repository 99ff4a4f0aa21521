#pragma once
// LevelObjective: the points a level may ask the player to activate before
// its gate at the finish opens (touch points or pressure plates). This class
// keeps the record and the per-point state, answers the hub's two questions
// (is the gate open, what is the progress text) and draws the points; the
// charging of points by the player comes with the objective rules.
#include <string>
#include <vector>

#include "engine/canvas/canvas_item.hpp"
#include "engine/io/json.hpp"

namespace pz {

class Game;

class LevelObjective : public CanvasItem {
public:
    static constexpr double DEFAULT_HOLD = 0.02;

    LevelObjective() : CanvasItem("LevelObjective") {}

    Game* game = nullptr;
    Json data;                  // the record's `objective`
    std::vector<Vec2> points;   // read from data
    std::vector<bool> activated;
    std::vector<double> charge;
    double clock = 0.0;
    int world = 0;              // the level's world, for the colours

    // Keeps the hub and the record; every point inactive.
    void configure(const Json& objective, Game* owner, int level_world);
    bool is_pad() const { return json_str(data, "mode") == "pad"; }
    double hold() const;
    // True when no point is left inactive (an objective without points is open).
    bool is_open() const;
    // "<label> <active>/<total>".
    std::string status() const;
    int active_count() const;

    void _draw() override;
};

}  // namespace pz

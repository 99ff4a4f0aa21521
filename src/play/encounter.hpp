#pragma once
// Encounter: a set piece of a level that is not a trap: a pursuer monster, a
// pendulum or a geyser. This class keeps the record and the state every kind
// shares, and draws each kind plainly; the chase, the swing and the eruption
// cycle come with the encounter rules. A record of another kind is an idle
// vent that never harms (one log line per kind).
#include <string>

#include "engine/canvas/canvas_item.hpp"
#include "engine/io/json.hpp"

namespace pz {

class Game;

class Encounter : public CanvasItem {
public:
    enum class Form { Pursuer, Pendulum, Geyser, Vent };
    static constexpr double REDRAW_RANGE = 1100.0;
    static constexpr double ROPE = 155.0;  // pendulum: pivot to weight

    // The form of `kind`; an unknown kind gives Vent and one log line per kind.
    static Form form_for(const std::string& kind);

    Encounter() : CanvasItem("Encounter") {}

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

    // Keeps the record and the hub; position and origin from (x, y).
    void configure(const Json& data, Game* owner);
    void reset();
    // Where the encounter can harm: the pursuer's body, the weight, the jet or the vent.
    Rect2 rect() const;

    void _draw() override;
};

}  // namespace pz

#pragma once
// The newer world art: its class-level switches, and the colour grade laid
// over a level. Until the art pass exists the grade is a transparent layer.
#include "engine/canvas/canvas_item.hpp"

namespace pz {

class WorldGrade : public CanvasItem {
public:
    WorldGrade() : CanvasItem("WorldGrade") {}
    void set_world(int w) { world = w; queue_redraw(); }
    int world = 0;
    bool grade_enabled = true;
};

class WorldArt {
public:
    // Off under --legacy-world: the older art is drawn instead.
    static inline bool enabled = true;
    static inline bool grade_enabled = true;
    // The platforms' contact shadows (on in play).
    static inline bool shadow_on = true;
    static WorldGrade* make_grade(Node* parent, int world);
};

}  // namespace pz

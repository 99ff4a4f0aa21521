#pragma once
// Fx: the 2D particles of an outfit's two effect slots, the trail ("trail")
// while running and the jump burst ("jump_fx") while jumping. Its holder
// shows or hides it with the effects setting and calls animate on every
// frame its hero renders. The particles themselves come with the effects'
// own artwork; until then it keeps the holder's clock and flags and draws
// nothing.
#include "engine/canvas/canvas_item.hpp"
#include "heroes/cat_model.hpp"

namespace pz {

class Fx : public CanvasItem {
public:
    Fx();

    Outfit outfit;  // only "trail" and "jump_fx" are read; missing slots are "none"
    double clock = 0.0;
    bool running = false, jumping = false;
    double facing = 1.0;

    // Stores the clock, the flags and the facing, and asks for a redraw.
    void animate(double t, bool run, bool jump, double direction = 1.0);
    // The item worn in an effect slot, "none" when nothing is.
    std::string item(std::string_view slot) const;
    int animations() const { return animations_; }

private:
    int animations_ = 0;
};

}  // namespace pz

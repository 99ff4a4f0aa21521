#pragma once
// Fx: the 2D particles of an outfit's two effect slots, the trail ("trail")
// while running and the jump burst ("jump_fx") while jumping. Its holder
// shows or hides it with the effects setting and calls animate on every
// frame its hero renders. Drawn in its own coordinates: y down, the origin
// at the hero's feet.
#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas/canvas_item.hpp"
#include "heroes/cat_model.hpp"

namespace pz {

class Fx : public CanvasItem {
public:
    enum class Shape : uint8_t { Star, Sparkle, Heart };
    struct Particle {
        Shape shape = Shape::Star;
        Vec2 position;
        double radius = 0;
        Color color;  // its alpha is the particle's
    };

    Fx();

    Outfit outfit;  // only "trail" and "jump_fx" are read; missing slots are "none"
    double clock = 0.0;
    bool running = false, jumping = false;
    double facing = 1.0;

    // Stores the clock, the flags and the facing, and asks for a redraw.
    void animate(double t, bool run, bool jump, double direction = 1.0);
    // The item worn in an effect slot, "none" when nothing is.
    std::string item(std::string_view slot) const;
    // What the next redraw draws, trail first, then the jump burst.
    std::vector<Particle> particles() const;
    int animations() const { return animations_; }

    // Saturation 0.55 and value 1, as the rainbow trail colours its sparkles.
    static Color rainbow(double hue, double alpha);

    void _draw() override;

private:
    int animations_ = 0;
};

}  // namespace pz

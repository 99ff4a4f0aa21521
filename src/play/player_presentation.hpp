#pragma once
// What the player body shows: its hero rendered into the body's own
// character view at the render size and cadence the graphics settings
// choose, a sprite that shows that image in the level with a soft cream
// outline, and the outfit's trail and jump particles on top. The body calls
// these at its own moments: on entering the world, on every frame step and
// when the hub applies a render profile.
#include <memory>

#include "engine/canvas/shader_material.hpp"
#include "engine/core/math.hpp"

namespace pz {

class ZempPlayer;

class PlayerPresentation {
public:
    // The hero is 0.46 of a 192 px render wide in the level (88.32 px) at
    // every render size; its feet stand 33 px below the sprite's middle
    // before the view's headroom is taken into account.
    static constexpr double SPRITE_SCALE = 0.46;
    static constexpr int SCALE_BASE_SIZE = 192;
    static constexpr double SPRITE_CENTRE_Y = -33.0;
    // The render clock fires this much early, so a cadence equal to the
    // frame rate never skips a frame on timing noise.
    static constexpr double CADENCE_SLACK = 0.0001;
    // Render sizes a body accepts (the hub's sizes are multiples of 16 within the tier's bounds).
    static constexpr int MIN_RENDER_SIZE = 16, MAX_RENDER_SIZE = 1024;

    // Makes the view, the sprite and the effects under the body (once).
    static void enter(ZempPlayer& body);
    // The view, sprite and effects part of the body's render profile.
    static void apply_profile(ZempPlayer& body, int pixels, bool outline, bool effects);
    // One frame: the figure's state, the render pacing and the death fade.
    static void frame(ZempPlayer& body, double dt);
    // Scale and place the sprite for the view's size.
    static void layout(ZempPlayer& body);

    static double sprite_scale(int render_size);
    // The sprite's centre for a view of w x h pixels shown at `scale`.
    static Vec2 sprite_centre(int w, int h, double scale);
    // One outline material for the whole program, made on first use.
    static const MaterialPtr& outline_material();
};

}  // namespace pz

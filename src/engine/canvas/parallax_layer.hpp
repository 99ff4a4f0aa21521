#pragma once
// ParallaxLayer: a canvas item of the world, ordered by its z like any other,
// whose subtree is drawn shifted by the camera's centre × (1 − factor) per
// axis, so it follows the camera's motion by `motion_scale`. With a repeat
// width its content (laid out in [0, repeat)) is drawn again every `repeat`
// units along x so that it covers the view.
#include "engine/canvas/canvas_item.hpp"

namespace pz {

class ParallaxLayer : public CanvasItem {
public:
    ParallaxLayer();
    explicit ParallaxLayer(std::string name, Vec2 motion_scale = {1, 1}, double repeat_x = 0);

    Vec2 motion_scale() const { return motion_scale_; }
    void set_motion_scale(Vec2 f) { motion_scale_ = f; }
    double repeat_x() const { return repeat_x_; }
    void set_repeat_x(double w) { repeat_x_ = w < 0 ? 0 : w; }

    // The shift for a camera centred at `camera_center`.
    Vec2 parallax_offset(Vec2 camera_center) const {
        return {camera_center.x * (1.0 - motion_scale_.x), camera_center.y * (1.0 - motion_scale_.y)};
    }

private:
    Vec2 motion_scale_{1, 1};
    double repeat_x_ = 0;
};

}  // namespace pz

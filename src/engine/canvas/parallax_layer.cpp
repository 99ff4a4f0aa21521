#include "engine/canvas/parallax_layer.hpp"

namespace pz {

ParallaxLayer::ParallaxLayer() : CanvasItem("ParallaxLayer") {}
ParallaxLayer::ParallaxLayer(std::string name, Vec2 motion_scale, double repeat_x)
    : CanvasItem(std::move(name)), motion_scale_(motion_scale) {
    set_repeat_x(repeat_x);
}

}  // namespace pz

/*
 * Both constructors set the layer's kind bit; the named one passes its repeat width through the
 * setter, turning negatives into 0.
 */
#include "engine/canvas/parallax_layer.hpp"

namespace pz {

ParallaxLayer::ParallaxLayer() : CanvasItem("ParallaxLayer") { add_kind_bits(KIND_PARALLAX_LAYER); }
ParallaxLayer::ParallaxLayer(std::string name, Vec2 motion_scale, double repeat_x)
    : CanvasItem(std::move(name)), motion_scale_(motion_scale) {
    add_kind_bits(KIND_PARALLAX_LAYER);
    set_repeat_x(repeat_x);
}

}  // namespace pz

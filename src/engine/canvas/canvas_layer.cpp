/*
 * Marks layer nodes for the renderer and works out where their canvas lands in the viewport.
 */
#include "engine/canvas/canvas_layer.hpp"

#include "engine/canvas/canvas_item.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/scene_tree.hpp"

namespace pz {

CanvasLayer::CanvasLayer() : Node("CanvasLayer") { add_kind_bits(KIND_CANVAS_LAYER); }
CanvasLayer::CanvasLayer(std::string name, int layer) : Node(std::move(name)), layer_(layer) {
    add_kind_bits(KIND_CANVAS_LAYER);
}

Transform2D CanvasLayer::final_transform() const {
    Transform2D t = transform();
    if (follow_viewport_) {
        // The camera is applied first, then the layer's own transform; without a viewport it is
        // left out.
        if (Viewport* vp = Viewport::of(tree())) t = t * vp->world_transform();
    }
    return t;
}

}  // namespace pz

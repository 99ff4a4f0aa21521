#include "engine/backend/headless_backend.hpp"

#include "engine/canvas/canvas_item.hpp"
#include "engine/core/scene_tree.hpp"

namespace pz {

HeadlessBackend::HeadlessBackend(int width, int height) { viewport_.set_window_size(width, height); }

void HeadlessBackend::draw_frame() {
    // Nothing is drawn, but lists are recorded exactly as with a window.
    if (tree_) update_draw_lists(tree_->root());
}

}  // namespace pz

#include "play/platform.hpp"

namespace pz {

void Platform::set_visual_shadow(bool on) {
    if (on == visual_shadow_) return;
    visual_shadow_ = on;
    queue_redraw();
}

void Platform::_enter_tree() {
    if (physics && !solid_) solid_ = SolidHandle(physics, physics->add_static(rect(), LAYER, 0));
}

void Platform::_exit_tree() { solid_.reset(); }

void Platform::_draw() {
    const Rect2 body{{0, 0}, size};
    if (visual_shadow_ && !is_slab())
        draw_rect({{9, 7}, size}, Color(0.2f, 0.1f, 0.32f, 0.16f));
    draw_rect(body, accent);
    // The surface the hero stands on is always the top edge.
    draw_rect({{0, 0}, {size.x, std::min(8.0, size.y)}}, accent.lightened(0.3f));
}

}  // namespace pz

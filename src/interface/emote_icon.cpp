/*
 * Hands the id, the control's centre and its shorter side to the shared emote drawing; only a
 * changed id asks for a redraw.
 */
#include "interface/emote_icon.hpp"

#include <algorithm>

#include "multiplayer/emotes.hpp"

namespace pz {

EmoteIcon::EmoteIcon(std::string icon_id) : Control("EmoteIcon"), id_(std::move(icon_id)) {
    set_mouse_filter(MouseFilter::Ignore);
}

void EmoteIcon::set_id(std::string icon_id) {
    if (icon_id == id_) return;
    id_ = std::move(icon_id);
    queue_redraw();
}

void EmoteIcon::_draw() {
    const Vec2 s = size();
    Emotes::draw_icon(*this, id_, s * 0.5, std::min(s.x, s.y));
}

}  // namespace pz

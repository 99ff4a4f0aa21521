/*
 * Turns a sprite's settings into a single textured rectangle command; each setter stores its value
 * and queues a redraw, even when the value is unchanged.
 */
#include "engine/canvas/sprite_2d.hpp"

namespace pz {

Sprite2D::Sprite2D() : CanvasItem("Sprite2D") {}
Sprite2D::Sprite2D(std::string name, TexturePtr texture) : CanvasItem(std::move(name)), texture_(std::move(texture)) {}

void Sprite2D::set_texture(TexturePtr t) { texture_ = std::move(t); queue_redraw(); }
void Sprite2D::set_centered(bool c) { centered_ = c; queue_redraw(); }
void Sprite2D::set_offset(Vec2 o) { offset_ = o; queue_redraw(); }
void Sprite2D::set_flip(bool x, bool y) { flip_x_ = x; flip_y_ = y; queue_redraw(); }
void Sprite2D::set_region(Rect2 r) { region_ = r; queue_redraw(); }

Rect2 Sprite2D::rect() const {
    if (!texture_) return {};
    // A region with area sets the drawn size too: 32 by 16 texels, centred with no offset, gives a
    // rectangle at (-16, -8).
    Vec2 size = region_.has_area() ? region_.size : texture_->size();
    Vec2 at = offset_ - (centered_ ? size * 0.5 : Vec2{});
    return {at, size};
}

void Sprite2D::_draw() {
    if (!texture_) return;
    draw::TextureRect c;
    c.texture = texture_;
    c.rect = rect();
    c.region = region_;
    c.flip_x = flip_x_;
    c.flip_y = flip_y_;
    add_command(std::move(c));
}

}  // namespace pz

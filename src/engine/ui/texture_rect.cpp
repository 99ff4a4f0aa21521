/*
 * Shows a picture or a plain colour as a control. The setters store their value and queue a redraw
 * or a new minimum size, whichever the value affects. source() settles which texels are in use,
 * placement() maps them onto the control's rectangle, and _draw() emits what placement() returns.
 */
#include "engine/ui/texture_rect.hpp"

#include <cmath>

namespace pz {

TextureRect::TextureRect() : Control("TextureRect") { set_mouse_filter(MouseFilter::Pass); }

TextureRect::TextureRect(TexturePtr t) : TextureRect() { set_texture(std::move(t)); }

void TextureRect::set_texture(TexturePtr t) {
    texture_ = std::move(t);
    update_minimum_size();
    queue_redraw();
}

void TextureRect::set_stretch_mode(Stretch s) {
    stretch_ = s;
    queue_redraw();
}

// The picture's place depends on the control's size, not on this flag, so no redraw is queued
// here.
void TextureRect::set_ignore_texture_size(bool on) {
    ignore_size_ = on;
    update_minimum_size();
}

void TextureRect::set_region(Rect2 r) {
    bool ok = std::isfinite(r.position.x) && std::isfinite(r.position.y) && std::isfinite(r.size.x) &&
              std::isfinite(r.size.y) && r.size.x >= 0 && r.size.y >= 0;
    // A NaN, infinite or negative region becomes the empty one, which source() reads as the whole
    // picture.
    region_ = ok ? r : Rect2{};
    update_minimum_size();
    queue_redraw();
}

void TextureRect::set_flip(bool h, bool v) {
    flip_h_ = h;
    flip_v_ = v;
    queue_redraw();
}

Rect2 TextureRect::source() const {
    if (!texture_ || texture_->empty()) return {};
    Rect2 all{{0, 0}, texture_->size()};
    if (!region_.has_area()) return all;
    // A region reaching past the picture keeps only the part inside it.
    return region_.intersection(all);
}

Vec2 TextureRect::_content_minimum_size() const {
    if (ignore_size_) return {};
    return source().size;
}

// An empty result means there is nothing to draw, for instance when the region lies wholly outside
// the picture.
TextureRect::Placement TextureRect::placement() const {
    Rect2 src = source();
    Vec2 sz = size();
    if (!src.has_area()) return {};
    Vec2 t = src.size;
    switch (stretch_) {
        case Stretch::Scale: return {{{0, 0}, sz}, src};
        case Stretch::Keep: return {{{0, 0}, t}, src};
        // Rounded down to whole units: 50 wide in 101 gives 25, not 25.5.
        case Stretch::KeepCentered: return {{((sz - t) * 0.5).floor(), t}, src};
        case Stretch::KeepAspect:
        case Stretch::KeepAspectCentered: {
            // A 50x50 picture in 200x100 gets min(4, 2) = 2, so it lands as 100x100, centred at x
            // = 50.
            double k = std::min(sz.x / t.x, sz.y / t.y);
            Vec2 d = t * k;
            Vec2 at = stretch_ == Stretch::KeepAspectCentered ? (sz - d) * 0.5 : Vec2{};
            return {{at, d}, src};
        }
        case Stretch::KeepAspectCovered: {
            // The whole rectangle, showing the middle part of the picture that has its ratio.
            if (sz.x <= 0 || sz.y <= 0) return {{{0, 0}, sz}, src};
            // The same picture here gets max(4, 2) = 4: a 50x25 part, cut 12.5 texels from the
            // top, fills the rectangle.
            double k = std::max(sz.x / t.x, sz.y / t.y);
            Vec2 part = sz / k;
            Rect2 cut{src.position + (t - part) * 0.5, part};
            return {{{0, 0}, sz}, cut};
        }
    }
    return {{{0, 0}, sz}, src};
}

void TextureRect::_draw() {
    if (!texture_ || texture_->empty()) return;
    Placement p = placement();
    if (!p.rect.has_area() || !p.region.has_area()) return;
    add_command(draw::TextureRect{texture_, p.rect, p.region, Color(1, 1, 1, 1), flip_h_, flip_v_});
}

ColorRect::ColorRect() : Control("ColorRect") {}

ColorRect::ColorRect(Color c) : ColorRect() { color_ = c; }

void ColorRect::set_color(Color c) {
    color_ = c;
    queue_redraw();
}

void ColorRect::_draw() { draw_rect({{0, 0}, size()}, color_); }

}  // namespace pz

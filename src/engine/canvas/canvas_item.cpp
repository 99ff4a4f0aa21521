/*
 * Records what an item draws as a list of commands, and works out where it lies, its z index and
 * its tint. queue_redraw() only sets a mark; the next update_draw_lists() walk clears the marked
 * item's list and runs _draw() and the draw signal, during which the draw calls fill list_ again.
 * Transform, z index and tint are gathered upward through parent_canvas_item() at each call and
 * are not cached here, so a change in an ancestor shows without a redraw of the items below it.
 */
#include "engine/canvas/canvas_item.hpp"

#include <algorithm>
#include <cmath>

#include "engine/canvas/camera_2d.hpp"
#include "engine/canvas/canvas_layer.hpp"
#include "engine/canvas/parallax_layer.hpp"
#include "engine/canvas/tessellate.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/scene_tree.hpp"

namespace pz {

// The kind bit lets update_draw_lists() tell items from plain nodes without a dynamic_cast.
CanvasItem::CanvasItem() : Node("CanvasItem") { add_kind_bits(KIND_CANVAS_ITEM); }
CanvasItem::CanvasItem(std::string name) : Node(std::move(name)) { add_kind_bits(KIND_CANVAS_ITEM); }
CanvasItem::~CanvasItem() = default;

// Plain nodes on the way up are passed over, so an item under one still follows the item above it.
// A CanvasLayer ends the search: items directly below it inherit no transform, z index or tint
// from items above the layer.
CanvasItem* parent_canvas_item(const Node* node) {
    for (Node* p = node ? node->parent() : nullptr; p; p = p->parent()) {
        if (dynamic_cast<CanvasLayer*>(p)) return nullptr;
        if (auto* ci = dynamic_cast<CanvasItem*>(p)) return ci;
    }
    return nullptr;
}

CanvasLayer* CanvasItem::canvas_layer() const {
    for (Node* p = parent(); p; p = p->parent())
        if (auto* l = dynamic_cast<CanvasLayer*>(p)) return l;
    return nullptr;
}

Viewport* CanvasItem::viewport() const { return Viewport::of(tree()); }

Transform2D CanvasItem::global_transform() const {
    Transform2D local = transform();
    if (auto* px = dynamic_cast<const ParallaxLayer*>(this)) {
        Viewport* vp = viewport();
        // The shift is multiplied on the left, so it moves the item in its parent's space and is
        // not scaled or turned by the item's own transform. Inside a canvas layer the camera's
        // position adds no shift.
        if (vp && !canvas_layer()) local = Transform2D::translation(px->parallax_offset(vp->camera_center())) * local;
    }
    if (CanvasItem* p = parent_canvas_item(this)) return p->global_transform() * local;
    return local;
}

// Undoes global_transform() from the outside in: first the parent's transform, then the parallax
// shift. Under a parent at 100 with scale 2, a global 300 becomes a local 100. The order matters
// because the shift is measured in the parent's space.
void CanvasItem::set_global_position(Vec2 p) {
    CanvasItem* parent = parent_canvas_item(this);
    Vec2 local = p;
    if (parent) local = parent->global_transform().affine_inverse().xform(p);
    if (auto* px = dynamic_cast<const ParallaxLayer*>(this)) {
        Viewport* vp = viewport();
        if (vp && !canvas_layer()) local -= px->parallax_offset(vp->camera_center());
    }
    position_ = local;
}

// A layer's transform replaces the viewport's world transform and is not combined with it. With
// neither a layer nor a viewport, the result is a default transform.
Transform2D CanvasItem::canvas_transform() const {
    if (CanvasLayer* l = canvas_layer()) return l->final_transform();
    if (Viewport* vp = viewport()) return vp->world_transform();
    return Transform2D{};
}

void CanvasItem::set_z_index(int z) { z_index_ = std::clamp(z, Z_MIN, Z_MAX); }

// The sum is clamped at each level, not just at the end. A child of +5 under a parent at Z_MAX
// stays at Z_MAX, and a relative grandchild of -5 then gets Z_MAX - 5. An item that is not
// relative ignores its ancestors.
int CanvasItem::effective_z_index() const {
    int z = z_index_;
    if (z_relative_) {
        if (CanvasItem* p = parent_canvas_item(this)) z += p->effective_z_index();
    }
    return std::clamp(z, Z_MIN, Z_MAX);
}

// Multiplies the ancestors' modulate() only. Their self_modulate_ is left out because it tints an
// item without its children, and this item's own two colours are left to the caller.
Color CanvasItem::inherited_modulate() const {
    Color c;
    for (CanvasItem* p = parent_canvas_item(this); p; p = parent_canvas_item(p)) c = c * p->modulate();
    return c;
}

// Also keeps the answer in drawn_full_ as 1 or 0; update_draw_list() puts it back to -1 when the
// list is recorded anew.
bool CanvasItem::drawn_at_full_strength() {
    const bool full = full_strength(inherited_modulate() * modulate_ * self_modulate_);
    drawn_full_ = full ? 1 : 0;
    return full;
}

void CanvasItem::queue_redraw() { redraw_queued_ = true; }

void CanvasItem::update_draw_list() {
    if (!redraw_queued_) return;
    // Cleared first, so that _draw() may queue the next redraw (animations).
    redraw_queued_ = false;
    drawn_full_ = -1;
    // The list is rebuilt from nothing; without this each redraw would add to the last one's
    // commands.
    list_.clear();
    _draw();
    // Emitted after _draw(), so commands recorded by listeners follow the item's own in the list.
    draw.emit();
}

void CanvasItem::set_geometry_cache(std::unique_ptr<ItemGeometry> g) { geometry_ = std::move(g); }

void CanvasItem::_notification(int what) {}

// ---- recording -----------------------------------------------------------

namespace {
// Comparisons with NaN are false, so a NaN radius would slip past a test like radius <= 0; the
// shape calls therefore ask this first.
bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool finite(double d) { return std::isfinite(d); }
}  // namespace

void CanvasItem::draw_rect(Rect2 rect, Color color, bool filled, double width) {
    if (!finite(rect.position) || !finite(rect.size)) return;
    list_.add(draw::Rect{rect.abs(), color, filled, width});
}

void CanvasItem::draw_circle(Vec2 center, double radius, Color color, bool antialiased) {
    if (!finite(center) || !finite(radius) || radius <= 0) return;
    list_.add(draw::Circle{center, radius, color, true, 1.0, antialiased});
}

void CanvasItem::draw_circle_outline(Vec2 center, double radius, Color color, double width, bool antialiased) {
    if (!finite(center) || !finite(radius) || radius <= 0) return;
    list_.add(draw::Circle{center, radius, color, false, width, antialiased});
}

void CanvasItem::draw_ellipse(Vec2 center, Vec2 radii, Color color, bool filled, double width, bool antialiased) {
    if (!finite(center) || !finite(radii) || radii.x <= 0 || radii.y <= 0) return;
    list_.add(draw::Ellipse{center, radii, color, filled, width, antialiased});
}

void CanvasItem::draw_arc(Vec2 center, double radius, double a0, double a1, int segments, Color color,
                          double width, bool antialiased) {
    if (!finite(center) || !finite(radius) || !finite(a0) || !finite(a1) || radius <= 0) return;
    // Bounds what one arc can ask for: 10000 segments are recorded as 4096, and -3 as 0.
    list_.add(draw::Arc{center, radius, a0, a1, std::clamp(segments, 0, 4096), color, width, antialiased});
}

void CanvasItem::draw_line(Vec2 from, Vec2 to, Color color, double width, bool antialiased) {
    if (!finite(from) || !finite(to)) return;
    list_.add(draw::Line{from, to, color, width, antialiased});
}

void CanvasItem::draw_polyline(std::vector<Vec2> points, Color color, double width, bool antialiased,
                               LineJoint joint, bool closed) {
    if (points.size() < 2) return;
    draw::Polyline c;
    c.points = std::move(points);
    // One colour goes in as a list of one, so this call and draw_polyline_colors() share a command
    // type.
    c.colors = {color};
    c.width = width;
    c.antialiased = antialiased;
    c.joint = joint;
    c.closed = closed;
    list_.add(std::move(c));
}

void CanvasItem::draw_polyline_colors(std::vector<Vec2> points, std::vector<Color> colors, double width,
                                      bool antialiased, LineJoint joint) {
    if (points.size() < 2 || colors.empty()) return;
    draw::Polyline c;
    c.points = std::move(points);
    c.colors = std::move(colors);
    c.width = width;
    c.antialiased = antialiased;
    c.joint = joint;
    list_.add(std::move(c));
}

void CanvasItem::draw_polygon(std::vector<Vec2> points, std::vector<Color> colors, std::vector<Vec2> uvs,
                              TexturePtr texture, bool antialiased) {
    if (points.size() < 3 || colors.empty()) return;
    list_.add(draw::Polygon{std::move(points), std::move(colors), std::move(uvs), std::move(texture), antialiased});
}

void CanvasItem::draw_triangles(std::vector<Vec2> points, std::vector<int> indices, std::vector<Color> colors,
                                std::vector<Vec2> uvs, TexturePtr texture) {
    if (points.empty() || indices.size() < 3 || colors.empty()) return;
    list_.add(draw::Triangles{std::move(points), std::move(indices), std::move(colors), std::move(uvs),
                              std::move(texture)});
}

void CanvasItem::draw_texture(const TexturePtr& texture, Vec2 at, Color modulate) {
    // Must come first, since size() is read through the pointer below.
    if (!texture) return;
    list_.add(draw::TextureRect{texture, Rect2{at, texture->size()}, Rect2{}, modulate});
}

void CanvasItem::draw_texture_rect(const TexturePtr& texture, Rect2 rect, Color modulate, bool flip_x,
                                   bool flip_y) {
    if (!texture) return;
    list_.add(draw::TextureRect{texture, rect, Rect2{}, modulate, flip_x, flip_y});
}

void CanvasItem::draw_texture_region(const TexturePtr& texture, Rect2 rect, Rect2 region, Color modulate) {
    if (!texture) return;
    list_.add(draw::TextureRect{texture, rect, region, modulate});
}

namespace {
// Shared by both string calls, so a negative outline becomes 0 in either. The text is copied
// because the command stays in the list after the call, when the caller's view may no longer be
// valid.
draw::Text text_command(const Font& font, Vec2 position, std::string_view text, double size, Color color,
                        double outline, Color outline_color) {
    // Built whole: a default Font would look up the default font first.
    return draw::Text{.font = font,
                      .position = position,
                      .text = std::string(text),
                      .size = size,
                      .color = color,
                      .outline = std::max(0.0, outline),
                      .outline_color = outline_color};
}
}  // namespace

void CanvasItem::draw_string(const Font& font, Vec2 position, std::string_view text, double size, Color color,
                             double outline, Color outline_color) {
    // Written as a negation so that a NaN size is refused too; size <= 0 would let it through.
    if (text.empty() || !(size > 0)) return;
    list_.add(text_command(font, position, text, size, color, outline, outline_color));
}

void CanvasItem::draw_multiline_string(const Font& font, Vec2 position, std::string_view text, double size,
                                       Color color, HAlign align, double width, double outline,
                                       Color outline_color, double line_spacing) {
    if (text.empty() || !(size > 0)) return;
    draw::Text c = text_command(font, position, text, size, color, outline, outline_color);
    c.multiline = true;
    c.width = width;
    c.align = align;
    c.line_spacing = line_spacing;
    list_.add(std::move(c));
}

// Recorded in sequence with the drawing commands and not applied to them here, so its place in the
// list matters: call it before the drawing it is meant for.
void CanvasItem::draw_set_transform(Transform2D t) { list_.add(draw::SetTransform{t}); }

// ---- tree walk -------------------------------------------------------------

void update_draw_lists(Node* root) {
    // A hidden node ends the walk for its whole subtree. Redraws queued in there stay queued, and
    // the lists are recorded on the first walk that reaches them once the node is visible again.
    if (!root || !root->is_visible()) return;
    if (root->kind_bits() & KIND_CANVAS_ITEM) static_cast<CanvasItem*>(root)->update_draw_list();
    // Index loop: a _draw() may add children (they are drawn from the next frame).
    for (size_t i = 0; i < root->children().size(); ++i) update_draw_lists(root->children()[i].get());
}

}  // namespace pz

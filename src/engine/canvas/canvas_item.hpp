#pragma once
// CanvasItem: a node that draws. It has a 2D transform (position, rotation,
// scale, skew) relative to the nearest canvas item above it, a z index,
// colour modulation, a blend mode, an optional shader material and an
// optional clip rectangle for its subtree.
//
// Drawing is retained: queue_redraw() marks the item, and before the next
// frame is drawn the item's list is cleared and _draw() records into it (the
// `draw` signal then lets others add to it). Between redraws the list is
// replayed as it is. The draw_* calls append to the list.
//
// Order: lower effective z first; equal z in tree order (a parent before its
// children). With z_as_relative (the default) the z adds to the parent's.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas/draw_list.hpp"
#include "engine/canvas/font.hpp"
#include "engine/canvas/shader_material.hpp"
#include "engine/canvas/texture.hpp"
#include "engine/core/node.hpp"

namespace pz {

class Viewport;
class CanvasLayer;
struct ItemGeometry;

enum class BlendMode : uint8_t { Alpha, Premultiplied, Add };

// The canvas module's node kinds (see Node::kind_bits).
constexpr uint32_t KIND_CANVAS_ITEM = 1u << 0, KIND_CANVAS_LAYER = 1u << 1, KIND_PARALLAX_LAYER = 1u << 2;

class CanvasItem : public Node {
public:
    static constexpr int Z_MIN = -4096, Z_MAX = 4096;

    CanvasItem();
    explicit CanvasItem(std::string name);
    ~CanvasItem() override;

    // ---- transform ---------------------------------------------------------
    Vec2 position() const { return position_; }
    void set_position(Vec2 p) { position_ = p; }
    double rotation() const { return rotation_; }  // radians
    void set_rotation(double r) { rotation_ = r; }
    Vec2 scale() const { return scale_; }
    void set_scale(Vec2 s) { scale_ = s; }
    void set_scale(double s) { scale_ = {s, s}; }
    double skew() const { return skew_; }  // radians the y axis leans
    void set_skew(double s) { skew_ = s; }
    Transform2D transform() const { return Transform2D::make(position_, rotation_, scale_, skew_); }

    // Within the item's canvas (the world, or its CanvasLayer).
    Transform2D global_transform() const;
    Vec2 global_position() const { return global_transform().origin; }
    void set_global_position(Vec2 p);
    // The canvas's own transform to viewport units (camera or layer).
    Transform2D canvas_transform() const;
    // Local coordinates to viewport units.
    Transform2D screen_transform() const { return canvas_transform() * global_transform(); }
    // A point in viewport units (a pointer position) in local coordinates, and back.
    Vec2 to_local(Vec2 viewport_point) const { return screen_transform().affine_inverse().xform(viewport_point); }
    Vec2 to_viewport(Vec2 local_point) const { return screen_transform().xform(local_point); }
    // The CanvasLayer this item draws in; null for the world.
    CanvasLayer* canvas_layer() const;
    Viewport* viewport() const;

    // ---- order ---------------------------------------------------------------
    int z_index() const { return z_index_; }
    void set_z_index(int z);
    bool z_as_relative() const { return z_relative_; }
    void set_z_as_relative(bool on) { z_relative_ = on; }
    int effective_z_index() const;

    // ---- colour ----------------------------------------------------------------
    // `modulate` tints this item and its subtree; `self_modulate` this item only.
    Color modulate() const { return modulate_; }
    void set_modulate(Color c) { modulate_ = c; }
    Color self_modulate() const { return self_modulate_; }
    void set_self_modulate(Color c) { self_modulate_ = c; }
    // Product of the modulates from the canvas down to this item (self excluded).
    Color inherited_modulate() const;
    // Whether the item lands at full strength: every modulate from its canvas
    // down to it (its own included) opaque, plain blending, no material. A
    // _draw() that leaves out what its own opaque parts hide asks here, and the
    // renderer draws the item again whenever the answer changes (a fade).
    bool drawn_at_full_strength();
    // For the renderer: whether the list was drawn for another strength than
    // `effective` (the product of every modulate down to the item) gives.
    bool strength_stale(Color effective) const {
        return drawn_full_ >= 0 && full_strength(effective) != (drawn_full_ == 1);
    }
    BlendMode blend_mode() const { return blend_; }
    void set_blend_mode(BlendMode m) { blend_ = m; }
    const MaterialPtr& material() const { return material_; }
    void set_material(MaterialPtr m) { material_ = std::move(m); }

    // ---- clipping --------------------------------------------------------------
    // Clips this item and its subtree to a rectangle in local coordinates;
    // nested clips intersect. On screen the clip is the rectangle's bounding box.
    void set_clip_rect(std::optional<Rect2> r) { clip_ = r; }
    const std::optional<Rect2>& clip_rect() const { return clip_; }

    // ---- drawing ---------------------------------------------------------------
    void queue_redraw();
    bool is_redraw_queued() const { return redraw_queued_; }
    // Runs a queued redraw now (the renderer does this before each frame).
    void update_draw_list();
    const DrawList& draw_list() const { return list_; }

    void draw_rect(Rect2 rect, Color color, bool filled = true, double width = 1.0);
    void draw_circle(Vec2 center, double radius, Color color, bool antialiased = true);
    void draw_circle_outline(Vec2 center, double radius, Color color, double width = 1.0, bool antialiased = true);
    void draw_ellipse(Vec2 center, Vec2 radii, Color color, bool filled = true, double width = 1.0,
                      bool antialiased = true);
    void draw_arc(Vec2 center, double radius, double start_angle, double end_angle, int segments, Color color,
                  double width = 1.0, bool antialiased = true);
    void draw_line(Vec2 from, Vec2 to, Color color, double width = 1.0, bool antialiased = false);
    void draw_polyline(std::vector<Vec2> points, Color color, double width = 1.0, bool antialiased = false,
                       LineJoint joint = LineJoint::Miter, bool closed = false);
    void draw_polyline_colors(std::vector<Vec2> points, std::vector<Color> colors, double width = 1.0,
                              bool antialiased = false, LineJoint joint = LineJoint::Miter);
    void draw_polygon(std::vector<Vec2> points, std::vector<Color> colors, std::vector<Vec2> uvs = {},
                      TexturePtr texture = nullptr, bool antialiased = false);
    void draw_colored_polygon(std::vector<Vec2> points, Color color, bool antialiased = false) {
        draw_polygon(std::move(points), {color}, {}, nullptr, antialiased);
    }
    void draw_triangles(std::vector<Vec2> points, std::vector<int> indices, std::vector<Color> colors,
                        std::vector<Vec2> uvs = {}, TexturePtr texture = nullptr);
    void draw_texture(const TexturePtr& texture, Vec2 at, Color modulate = Color());
    void draw_texture_rect(const TexturePtr& texture, Rect2 rect, Color modulate = Color(),
                           bool flip_x = false, bool flip_y = false);
    void draw_texture_region(const TexturePtr& texture, Rect2 rect, Rect2 region, Color modulate = Color());
    // `position` is the left end of the baseline.
    void draw_string(const Font& font, Vec2 position, std::string_view text, double size, Color color,
                     double outline = 0, Color outline_color = Color(0, 0, 0, 1));
    // Lines split at '\n', each one line height below the last; with width > 0
    // every line is aligned within it.
    void draw_multiline_string(const Font& font, Vec2 position, std::string_view text, double size,
                               Color color, HAlign align = HAlign::Left, double width = 0,
                               double outline = 0, Color outline_color = Color(0, 0, 0, 1),
                               double line_spacing = 0);
    void draw_set_transform(Transform2D t);
    void draw_set_transform(Vec2 position, double rotation = 0.0, Vec2 scale = {1, 1}) {
        draw_set_transform(Transform2D::make(position, rotation, scale));
    }
    void add_command(DrawCommand c) { list_.add(std::move(c)); }

    virtual void _draw() {}
    Signal<> draw;

    // For the renderer: cached geometry of the list.
    ItemGeometry* geometry_cache() const { return geometry_.get(); }
    void set_geometry_cache(std::unique_ptr<ItemGeometry> g);
    void _notification(int what) override;

private:
    Vec2 position_;
    double rotation_ = 0.0;
    Vec2 scale_{1, 1};
    double skew_ = 0.0;
    int z_index_ = 0;
    bool z_relative_ = true;
    Color modulate_, self_modulate_;
    BlendMode blend_ = BlendMode::Alpha;
    MaterialPtr material_;
    std::optional<Rect2> clip_;
    DrawList list_;
    bool redraw_queued_ = true;
    // -1 when the list does not depend on the item's strength, else what it was drawn for.
    int8_t drawn_full_ = -1;
    std::unique_ptr<ItemGeometry> geometry_;
    bool full_strength(Color effective) const {
        return effective.a >= 1.0f && blend_ == BlendMode::Alpha && !material_;
    }
};

// Nearest canvas item above `node` (skipping plain nodes), stopping at a
// CanvasLayer; null when there is none.
CanvasItem* parent_canvas_item(const Node* node);

// Runs every queued redraw of the visible items under `root`, in tree order.
// Backends call it before drawing; tests call it to read fresh lists.
void update_draw_lists(Node* root);

}  // namespace pz

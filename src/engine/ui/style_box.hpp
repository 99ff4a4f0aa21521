#pragma once
// StyleBoxFlat: the drawn face of a panel, button, bar or field: a rounded
// rectangle with a fill, per-side borders, a soft shadow and a horizontal
// skew, plus the content margins that keep a control's content off its edges.
//
// A style is a small handle to shared data: copying it is cheap, and a
// setter on a handle whose data is shared copies the data first. So a style
// that several controls hold is never changed in place; to change one
// control's face, set the changed copy on that control again (or use the
// control's own edit hooks, which do exactly that).
#include <array>
#include <memory>

#include "engine/core/color.hpp"
#include "engine/core/math.hpp"

namespace pz {

class CanvasItem;

enum Side : int { SIDE_LEFT = 0, SIDE_TOP = 1, SIDE_RIGHT = 2, SIDE_BOTTOM = 3 };
enum Corner : int { CORNER_TOP_LEFT = 0, CORNER_TOP_RIGHT = 1, CORNER_BOTTOM_RIGHT = 2, CORNER_BOTTOM_LEFT = 3 };

class StyleBoxFlat {
public:
    // A grey filled box with no border, radius or margin.
    StyleBoxFlat();
    explicit StyleBoxFlat(Color fill);
    // Draws nothing and has no margins.
    static StyleBoxFlat empty();

    // ---- fill ----------------------------------------------------------------
    Color bg_color() const { return d_->bg; }
    void set_bg_color(Color c) { edit().bg = c; }
    bool draw_center() const { return d_->draw_center; }
    void set_draw_center(bool on) { edit().draw_center = on; }

    // ---- border --------------------------------------------------------------
    double border_width(Side s) const { return d_->border[s]; }
    void set_border_width(Side s, double w);
    void set_border_width_all(double w);
    Color border_color() const { return d_->border_color; }
    void set_border_color(Color c) { edit().border_color = c; }
    // When on, a translucent border is drawn over the fill's colour rather than
    // over whatever lies behind the box.
    bool border_blend() const { return d_->border_blend; }
    void set_border_blend(bool on) { edit().border_blend = on; }

    // ---- corners -------------------------------------------------------------
    double corner_radius(Corner c) const { return d_->radius[c]; }
    void set_corner_radius(Corner c, double r);
    void set_corner_radius_all(double r);
    bool anti_aliased() const { return d_->anti_aliased; }
    void set_anti_aliased(bool on) { edit().anti_aliased = on; }

    // ---- margins -------------------------------------------------------------
    // Space between the box's edge and its content; a negative value means
    // "the border width of that side".
    double content_margin(Side s) const;
    void set_content_margin(Side s, double m) { edit().margin[s] = m; }
    void set_content_margin_all(double m);
    Vec2 minimum_size() const;  // left + right, top + bottom margins
    Vec2 content_offset() const { return {content_margin(SIDE_LEFT), content_margin(SIDE_TOP)}; }
    // The rectangle left for content inside `rect`.
    Rect2 content_rect(Rect2 rect) const;
    // Drawing reaches this far past the rectangle on each side (the box itself
    // never does; only the shadow).
    double expand_margin(Side s) const { return d_->expand[s]; }
    void set_expand_margin(Side s, double m) { edit().expand[s] = m; }

    // ---- shadow --------------------------------------------------------------
    Color shadow_color() const { return d_->shadow_color; }
    void set_shadow_color(Color c) { edit().shadow_color = c; }
    double shadow_size() const { return d_->shadow_size; }
    void set_shadow_size(double s) { edit().shadow_size = std::max(0.0, s); }
    Vec2 shadow_offset() const { return d_->shadow_offset; }
    void set_shadow_offset(Vec2 o) { edit().shadow_offset = o; }

    // ---- skew ----------------------------------------------------------------
    // Horizontal lean: the top edge sits skew × height to the right of the
    // bottom edge (negative leans left), about the box's middle, so the box
    // stays centred on its rectangle. Layout ignores it.
    double skew() const { return d_->skew; }
    void set_skew(double s) { edit().skew = s; }

    // Records the box into `item`'s draw list, in its local coordinates.
    void draw(CanvasItem& item, Rect2 rect) const;
    // The area the drawing can cover (box, shadow and skew included).
    Rect2 draw_rect(Rect2 rect) const;
    // Whether the box draws anything at all.
    bool is_visible() const;

    // Whether two handles share the same data (not merely equal values).
    bool shares_data_with(const StyleBoxFlat& o) const { return d_ == o.d_; }
    bool operator==(const StyleBoxFlat& o) const;

private:
    struct Data {
        Color bg{0.6f, 0.6f, 0.6f, 1.0f};
        bool draw_center = true;
        std::array<double, 4> border{0, 0, 0, 0};
        Color border_color{0.8f, 0.8f, 0.8f, 1.0f};
        bool border_blend = false;
        std::array<double, 4> radius{0, 0, 0, 0};
        bool anti_aliased = true;
        std::array<double, 4> margin{-1, -1, -1, -1};
        std::array<double, 4> expand{0, 0, 0, 0};
        Color shadow_color{0, 0, 0, 0.6f};
        double shadow_size = 0;
        Vec2 shadow_offset;
        double skew = 0;
        bool operator==(const Data&) const = default;
    };
    Data& edit();
    std::shared_ptr<Data> d_;
};

}  // namespace pz

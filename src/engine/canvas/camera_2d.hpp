#pragma once
// Camera2D: the view of the world. Its global position (plus `offset`) is the
// centre of the view; zoom 2 shows the world twice as large. Limits keep the
// view's edges inside a rectangle of the world (left and top win when the
// limits are narrower than the view). One camera per viewport is current:
// the last one made current that is still in the tree.
#include <climits>

#include "engine/canvas/canvas_item.hpp"

namespace pz {

class Camera2D : public CanvasItem {
public:
    static constexpr int NO_LIMIT = 10000000;

    Camera2D();
    explicit Camera2D(std::string name);
    ~Camera2D() override;

    Vec2 zoom() const { return zoom_; }
    void set_zoom(Vec2 z);
    void set_zoom(double z) { set_zoom(Vec2{z, z}); }
    Vec2 offset() const { return offset_; }
    void set_offset(Vec2 o) { offset_ = o; }
    void set_limits(double left, double top, double right, double bottom);
    double limit_left() const { return limit_[0]; }
    double limit_top() const { return limit_[1]; }
    double limit_right() const { return limit_[2]; }
    double limit_bottom() const { return limit_[3]; }

    // Becomes the viewport's current camera (at once when in the tree, else on entering).
    void make_current();
    bool is_current() const;
    // Another camera, or none (the world then maps 1:1 with its origin at the top-left).
    void clear_current();

    // The centre of the view after offset and limits, for a view of `visible` units.
    Vec2 screen_center(Vec2 visible) const;
    Vec2 screen_center() const;
    // World (canvas) coordinates to viewport units for a view of `visible` units.
    Transform2D view_transform(Vec2 visible) const;

    void _notification(int what) override;

    // For the viewport's bookkeeping.
    bool wants_current() const { return want_current_; }
    void viewport_changed(Viewport* viewport);

private:
    Vec2 zoom_{1, 1};
    Vec2 offset_;
    double limit_[4] = {-NO_LIMIT, -NO_LIMIT, NO_LIMIT, NO_LIMIT};
    bool want_current_ = false;
    Viewport* current_in_ = nullptr;  // the viewport that has this camera as current
};

}  // namespace pz

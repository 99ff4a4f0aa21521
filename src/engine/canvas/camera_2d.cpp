/*
 * Turns a position, offset, zoom and limits into the transform that maps the world to the view.
 * Being current is held on two sides: the viewport names its camera, and current_in_ points back
 * to that viewport, set in viewport_changed(). Giving up the view first checks that the viewport
 * still names this camera, so another camera's claim is left alone.
 */
#include "engine/canvas/camera_2d.hpp"

#include "engine/canvas/viewport.hpp"

namespace pz {

Camera2D::Camera2D() : CanvasItem("Camera2D") {}
Camera2D::Camera2D(std::string name) : CanvasItem(std::move(name)) {}

Camera2D::~Camera2D() {
    if (current_in_ && current_in_->camera() == this) current_in_->set_camera(nullptr);
}

void Camera2D::set_zoom(Vec2 z) {
    // A zero or negative zoom would invert or collapse the view.
    zoom_ = Vec2{z.x > 1e-6 ? z.x : 1e-6, z.y > 1e-6 ? z.y : 1e-6};
}

void Camera2D::set_limits(double l, double t, double r, double b) {
    limit_[0] = l; limit_[1] = t; limit_[2] = r; limit_[3] = b;
}

void Camera2D::make_current() {
    // Remembered even without a viewport, so that entering the tree can make the claim. Leaving
    // the tree does not clear it, so a camera put back claims the view again.
    want_current_ = true;
    if (Viewport* vp = viewport()) vp->set_camera(this);
}

bool Camera2D::is_current() const { return current_in_ && current_in_->camera() == this; }

void Camera2D::clear_current() {
    want_current_ = false;
    if (current_in_ && current_in_->camera() == this) current_in_->set_camera(nullptr);
}

void Camera2D::viewport_changed(Viewport* vp) {
    current_in_ = (vp && vp->camera() == this) ? vp : nullptr;
}

void Camera2D::_notification(int what) {
    CanvasItem::_notification(what);
    if (what == NOTIFY_ENTER_TREE && want_current_) {
        if (Viewport* vp = viewport()) vp->set_camera(this);
    } else if (what == NOTIFY_EXIT_TREE) {
        if (current_in_ && current_in_->camera() == this) current_in_->set_camera(nullptr);
    }
}

Vec2 Camera2D::screen_center(Vec2 visible) const {
    Vec2 c = global_position() + offset_;
    // Half the view in world units: 1280 wide at zoom 2 gives 320.
    Vec2 half{visible.x * 0.5 / zoom_.x, visible.y * 0.5 / zoom_.y};
    // Right and bottom first, so that left and top win when the view is wider than the limits.
    if (c.x + half.x > limit_[2]) c.x = limit_[2] - half.x;
    // With limits 0 to 100 and a half width of 80, a centre of 50 first goes to 20, then here to
    // 80.
    if (c.x - half.x < limit_[0]) c.x = limit_[0] + half.x;
    if (c.y + half.y > limit_[3]) c.y = limit_[3] - half.y;
    if (c.y - half.y < limit_[1]) c.y = limit_[1] + half.y;
    return c;
}

Vec2 Camera2D::screen_center() const {
    Viewport* vp = viewport();
    return screen_center(vp ? vp->visible_size() : Vec2{Viewport::DESIGN_WIDTH, Viewport::DESIGN_HEIGHT});
}

Transform2D Camera2D::view_transform(Vec2 visible) const {
    Vec2 c = screen_center(visible);
    // screen = visible / 2 + (world - centre) × zoom
    Transform2D t{{zoom_.x, 0}, {0, zoom_.y}, {0, 0}};
    // For a view 800 wide at zoom 2 centred on 100, the origin is 400 - 200 = 200, and world 100
    // lands on 400.
    t.origin = visible * 0.5 - Vec2{c.x * zoom_.x, c.y * zoom_.y};
    return t;
}

}  // namespace pz

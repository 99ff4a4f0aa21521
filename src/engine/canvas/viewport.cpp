/*
 * Maps a window of any size onto the design area and links a scene tree to its viewport and
 * current camera. set_window_size derives the scale and the visible size, which the safe area and
 * the camera transforms then build on. attach enters the viewport in a shared registry, where of
 * finds it by tree, and detach takes it out again.
 */
#include "engine/canvas/viewport.hpp"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "engine/canvas/camera_2d.hpp"
#include "engine/core/scene_tree.hpp"

namespace pz {

namespace {
std::unordered_map<const SceneTree*, Viewport*>& registry() {
    static std::unordered_map<const SceneTree*, Viewport*> r;
    return r;
}
}  // namespace

Viewport::Viewport(int w, int h) { set_window_size(w, h); }

Viewport::~Viewport() {
    detach();
    set_camera(nullptr);
}

void Viewport::set_window_size(int w, int h) {
    // At least one pixel each way keeps scale_ above zero for the divisions below.
    w = std::max(1, w);
    h = std::max(1, h);
    window_w_ = w;
    window_h_ = h;
    // The smaller ratio lets the whole design area fit; the other axis shows extra space.
    scale_ = std::min(w / DESIGN_WIDTH, h / DESIGN_HEIGHT);
    Vec2 vis{w / scale_, h / scale_};
    // Round away float noise: 1920 × 1080 must show exactly 1280 × 720.
    vis = Vec2{std::round(vis.x * 1e6) / 1e6, std::round(vis.y * 1e6) / 1e6};
    // Resizing in proportion changes scale_ but not the visible size, so no signal is sent.
    if (vis != visible_) {
        visible_ = vis;
        size_changed.emit();
    }
}

void Viewport::set_safe_override(double l, double t, double r, double b) {
    override_ = {std::max(0.0, l), std::max(0.0, t), std::max(0.0, r), std::max(0.0, b)};
}

void Viewport::set_device_insets(double l, double t, double r, double b) {
    device_ = {std::max(0.0, l), std::max(0.0, t), std::max(0.0, r), std::max(0.0, b)};
}

Rect2 Viewport::safe_rect() const {
    // One nonzero side makes the override replace all four device insets: override left 10 with
    // device top 40 leaves only the left inset. All zeros return to the device's values.
    bool has_override = override_[0] != 0 || override_[1] != 0 || override_[2] != 0 || override_[3] != 0;
    const auto& in = has_override ? override_ : device_;
    Vec2 size = visible_ - Vec2{in[0] + in[2], in[1] + in[3]};
    return {{in[0], in[1]}, {std::max(0.0, size.x), std::max(0.0, size.y)}};
}

void Viewport::set_camera(Camera2D* camera) {
    if (camera_ == camera) return;
    Camera2D* old = camera_;
    // Stored before either camera is told, so both callbacks already see the new camera here.
    camera_ = camera;
    if (old) old->viewport_changed(this);
    if (camera_) camera_->viewport_changed(this);
}

Transform2D Viewport::world_transform() const {
    if (!camera_) return Transform2D{};
    return camera_->view_transform(visible_);
}

Vec2 Viewport::camera_center() const {
    if (!camera_) return visible_ * 0.5;
    return camera_->screen_center(visible_);
}

void Viewport::attach(SceneTree& tree) {
    detach();
    tree_ = &tree;
    registry()[&tree] = this;
    // Cameras that asked to be current before there was a viewport.
    std::function<void(Node*)> scan = [&](Node* n) {
        // Parents are visited before their children, and the last camera found that wants to be
        // current wins.
        if (auto* c = dynamic_cast<Camera2D*>(n); c && c->wants_current()) set_camera(c);
        for (auto& ch : n->children()) scan(ch.get());
    };
    scan(tree.root());
}

void Viewport::detach() {
    if (!tree_) return;
    auto it = registry().find(tree_);
    // Another viewport may have attached to the same tree since; its entry must stay.
    if (it != registry().end() && it->second == this) registry().erase(it);
    tree_ = nullptr;
}

Viewport* Viewport::of(const SceneTree* tree) {
    if (!tree) return nullptr;
    auto it = registry().find(tree);
    return it == registry().end() ? nullptr : it->second;
}

}  // namespace pz

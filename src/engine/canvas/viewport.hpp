#pragma once
// Viewport: the root view of a tree. The canvas is a design space of
// 1280 × 720 units scaled uniformly into the window; the axis with room to
// spare expands, so a 2400 × 1080 window shows 1600 × 720 units. Pointer
// positions and the canvas are in units; screenshots and off-screen views
// are in pixels.
#include <array>

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"

namespace pz {

class SceneTree;
class Camera2D;

class Viewport {
public:
    static constexpr double DESIGN_WIDTH = 1280.0, DESIGN_HEIGHT = 720.0;

    explicit Viewport(int window_width = 1280, int window_height = 720);
    ~Viewport();
    Viewport(const Viewport&) = delete;
    Viewport& operator=(const Viewport&) = delete;

    // The backend reports the window's size in pixels; size_changed follows
    // when the visible size in units changed.
    void set_window_size(int width, int height);
    Vec2 window_size() const { return {double(window_w_), double(window_h_)}; }
    // The canvas's extent in units.
    Vec2 visible_size() const { return visible_; }
    Rect2 visible_rect() const { return {{0, 0}, visible_}; }
    // Pixels per unit.
    double scale() const { return scale_; }
    Vec2 to_units(Vec2 pixels) const { return pixels / scale_; }
    Vec2 to_pixels(Vec2 units) const { return units * scale_; }

    // Safe area: the visible rectangle less the insets (left, top, right,
    // bottom, in units). An override set here wins over the device's insets,
    // which are none on desktop.
    void set_safe_override(double left, double top, double right, double bottom);
    std::array<double, 4> safe_override() const { return override_; }
    void set_device_insets(double left, double top, double right, double bottom);
    Rect2 safe_rect() const;

    // The current world camera; null when none is current.
    Camera2D* camera() const { return camera_; }
    void set_camera(Camera2D* camera);
    // World canvas to viewport units: the camera's view, or identity.
    Transform2D world_transform() const;
    // The centre of the world view (the camera's, else half the visible size).
    Vec2 camera_center() const;

    // The viewport a tree draws into (one per tree).
    void attach(SceneTree& tree);
    void detach();
    SceneTree* tree() const { return tree_; }
    static Viewport* of(const SceneTree* tree);

    Signal<> size_changed;

private:
    int window_w_ = 1280, window_h_ = 720;
    double scale_ = 1.0;
    Vec2 visible_{DESIGN_WIDTH, DESIGN_HEIGHT};
    std::array<double, 4> override_{0, 0, 0, 0};
    std::array<double, 4> device_{0, 0, 0, 0};
    Camera2D* camera_ = nullptr;
    SceneTree* tree_ = nullptr;
};

}  // namespace pz

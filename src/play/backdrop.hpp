#pragma once
// The screen-space backdrop behind a level and the menus. Until the world
// pictures and weather exist it paints each world's sky as a two-colour
// gradient, tinted by the colour multiplier.
#include "engine/canvas/canvas_item.hpp"

namespace pz {

class AssetDepot;

class Backdrop : public CanvasItem {
public:
    Backdrop() : CanvasItem("Backdrop") {}
    AssetDepot* source = nullptr;  // where world pictures come from

    void set_world(int world);
    int world() const { return world_; }
    void set_cam_x(double x) { cam_x_ = x; }
    double cam_x() const { return cam_x_; }
    void set_menu(bool menu) { menu_ = menu; }
    bool menu() const { return menu_; }
    void set_still(bool still) { still_ = still; }
    bool still() const { return still_; }
    void set_color_mult(Color c);
    Color color_mult() const { return mult_; }
    void set_weather_level(int level) { weather_ = level; }
    void set_reduced_motion(bool on) { reduced_motion_ = on; }
    void set_size(Vec2 size);

    bool lobby_overlay = false;

    void _draw() override;

private:
    int world_ = 0;
    double cam_x_ = 0;
    bool menu_ = true, still_ = false, reduced_motion_ = false;
    int weather_ = 1;
    Color mult_ = Color::white();
    Vec2 size_{1280, 720};
};

}  // namespace pz

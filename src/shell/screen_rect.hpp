#pragma once
// A plain rectangle filling a size in its canvas (the haze over the world).
#include "engine/canvas/canvas_item.hpp"

namespace pz {

class ScreenRect : public CanvasItem {
public:
    explicit ScreenRect(std::string name = "ScreenRect") : CanvasItem(std::move(name)) {}
    void set_color(Color c) { if (!(c == color_)) { color_ = c; queue_redraw(); } }
    Color color() const { return color_; }
    void set_size(Vec2 s) { if (!(s == size_)) { size_ = s; queue_redraw(); } }
    Vec2 size() const { return size_; }
    void _draw() override { draw_rect({{0, 0}, size_}, color_); }

private:
    Color color_ = Color::transparent();
    Vec2 size_{1280, 720};
};

}  // namespace pz

#pragma once
// A plain rectangle filling a size in its canvas (the haze over the world).
#include "engine/canvas/canvas_item.hpp"

namespace pz {

class ScreenRect : public CanvasItem {
public:
    explicit ScreenRect(std::string name = "ScreenRect") : CanvasItem(std::move(name)) {}
    void set_color(Color c) {
        if (c == color_) return;
        color_ = c;
        queue_redraw();
        if (under) under->queue_redraw();
    }
    Color color() const { return color_; }
    void set_size(Vec2 s) { if (!(s == size_)) { size_ = s; queue_redraw(); } }
    Vec2 size() const { return size_; }
    // The layer right under it (the backdrop), told whenever its colour or
    // visibility changes: it may draw this rectangle into its own colours.
    CanvasItem* under = nullptr;
    // Set by that layer while its drawing already holds the rectangle; it
    // then draws nothing, sparing a blend over the whole screen.
    void set_folded(bool on) {
        if (on == folded_) return;
        folded_ = on;
        queue_redraw();
    }
    bool folded() const { return folded_; }
    void _draw() override {
        if (!folded_) draw_rect({{0, 0}, size_}, color_);
    }
    void _notification(int what) override {
        CanvasItem::_notification(what);
        if (what == NOTIFY_VISIBILITY_CHANGED) {
            queue_redraw();
            if (under) under->queue_redraw();
        }
    }

private:
    Color color_ = Color::transparent();
    Vec2 size_{1280, 720};
    bool folded_ = false;
};

}  // namespace pz

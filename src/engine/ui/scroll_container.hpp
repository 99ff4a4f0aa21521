#pragma once
// ScrollContainer: a window onto content larger than itself. Its content
// (the child controls) is laid out at its needed size and shifted by the
// scroll offsets; what falls outside the window is not drawn and cannot be
// hit. The wheel scrolls it; dragging the content (mouse or touch, once the
// gesture passes the drag threshold) scrolls it and flings on release,
// unless its own dragging is switched off so that code of the game can
// drive the offsets instead. Its bars are exposed for values and looks.
// Focus never scrolls it.
#include <optional>

#include "engine/ui/containers.hpp"
#include "engine/ui/range.hpp"

namespace pz {

class ScrollBar : public Range {
public:
    explicit ScrollBar(bool vertical);
    bool is_vertical() const { return vertical_; }

    const StyleBoxFlat& track_style() const;
    void set_track_style(StyleBoxFlat s);
    // The grabber in its three states; one style given for all when the others are unset.
    const StyleBoxFlat& grabber_style(int state /*0 normal, 1 hover, 2 pressed*/) const;
    void set_grabber_style(StyleBoxFlat normal, std::optional<StyleBoxFlat> hover = std::nullopt,
                           std::optional<StyleBoxFlat> pressed = std::nullopt);
    double thickness() const;
    void set_thickness(double t);
    // The grabber's rectangle, local coordinates.
    Rect2 grabber_rect() const;
    bool is_grabbing() const { return grabbing_; }

    Vec2 _content_minimum_size() const override;
    void _draw() override;
    void _gui_input(InputEvent& e) override;
    void _pointer_cancelled(int pointer) override;
    bool _keeps_drag() const override { return true; }

private:
    double value_for(Vec2 local) const;
    bool vertical_;
    std::optional<StyleBoxFlat> track_, grab_[3];
    double thickness_ = 0;
    bool grabbing_ = false;
    int grab_pointer_ = -2;
    double grab_offset_ = 0;  // where on the grabber it was taken, along the bar
};

enum class ScrollMode : uint8_t {
    Disabled,    // no scrolling on that axis: the content gets the window's size
    Auto,        // scrolls; the bar shows when the content is larger than the window
    AlwaysShow,  // scrolls; the bar always shows
    NeverShow,   // scrolls; the bar never shows
};

class ScrollContainer : public Container {
public:
    ScrollContainer();

    ScrollMode horizontal_mode() const { return hmode_; }
    ScrollMode vertical_mode() const { return vmode_; }
    void set_horizontal_mode(ScrollMode m);
    void set_vertical_mode(ScrollMode m);

    // Offsets (units), clamped to 0..max.
    double scroll_horizontal() const;
    double scroll_vertical() const;
    void set_scroll_horizontal(double v);
    void set_scroll_vertical(double v);
    double max_scroll_horizontal() const;
    double max_scroll_vertical() const;
    // Stops every motion: its own drag (as cancelled) and any glide.
    void stop();
    bool is_gliding() const { return velocity_ != Vec2{}; }

    // Its own dragging and flinging of the content (on by default).
    bool drag_enabled() const { return drag_enabled_; }
    void set_drag_enabled(bool on);
    // Units one wheel notch scrolls (0: the wheel is left alone).
    double wheel_step() const { return wheel_step_; }
    void set_wheel_step(double units) { wheel_step_ = std::max(0.0, units); }
    // Glide decay rate per second after a fling.
    void set_friction(double per_second) { friction_ = std::max(0.1, per_second); }

    ScrollBar* v_scroll_bar() const { return vbar_; }
    ScrollBar* h_scroll_bar() const { return hbar_; }
    // Gap between the content and a shown bar.
    double bar_separation() const { return bar_sep_; }
    void set_bar_separation(double s);

    // The frame behind the content (none by default); the content sits
    // inside its margins and is clipped there.
    const std::optional<StyleBoxFlat>& panel_style() const { return style_; }
    void set_panel_style(std::optional<StyleBoxFlat> s);
    // The window onto the content, local coordinates.
    Rect2 content_window() const;

    // Scrolls the least that brings `c` (a descendant) fully into the window
    // (its top left when it is larger).
    void ensure_visible(const Control* c);

    Signal<> scrolled;  // an offset changed

    Vec2 _content_minimum_size() const override;
    void _draw() override;
    void _gui_input(InputEvent& e) override;
    void _pointer_cancelled(int pointer) override;
    bool _takes_drag(int pointer, Vec2 motion) override;
    void _pointer_down_inside(int pointer) override;
    void _process(double dt) override;

protected:
    void _sort() override;

private:
    void set_offsets(Vec2 o);
    void end_drag(bool fling);

    ScrollMode hmode_ = ScrollMode::Disabled, vmode_ = ScrollMode::Auto;
    ScrollBar* vbar_ = nullptr;
    ScrollBar* hbar_ = nullptr;
    Vec2 offset_;
    Vec2 max_;
    double bar_sep_ = 4;
    double wheel_step_ = 48;
    double friction_ = 4.6;
    bool drag_enabled_ = true;
    std::optional<StyleBoxFlat> style_;
    Rect2 window_;
    // Own drag.
    int drag_pointer_ = -2;
    Vec2 drag_start_pos_, drag_start_offset_;
    Vec2 velocity_;
    struct Sample { double t; Vec2 p; uint64_t frame; double span; };
    std::vector<Sample> samples_;
    bool syncing_bars_ = false;
};

}  // namespace pz

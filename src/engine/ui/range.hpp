#pragma once
// Range: a value between a minimum and a maximum, snapped to a step; and the
// widgets built on it: the horizontal slider and the progress bar.
#include <functional>
#include <optional>
#include <string>

#include "engine/canvas/texture.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class Range : public Control {
public:
    explicit Range(std::string name = "Range");

    double min_value() const { return min_; }
    double max_value() const { return max_; }
    // 0: continuous. Values snap to min + k × step (and never pass the maximum).
    double step() const { return step_; }
    // The span the value cannot enter below the maximum (a scroll bar's visible part).
    double page() const { return page_; }
    void set_min(double v);
    void set_max(double v);
    void set_step(double s);
    void set_page(double p);
    void set_range(double min, double max, double step = 0);

    double value() const { return value_; }
    // Snapped and clamped; value_changed follows when the value changed.
    void set_value(double v);
    void set_value_no_signal(double v);
    // 0 at the minimum, 1 at the largest value.
    double ratio() const;
    void set_ratio(double r);
    // What a value becomes when set: snapped to the step, within the limits.
    double snapped(double v) const;

    Signal<double> value_changed;

protected:
    virtual void _value_changed() { queue_redraw(); }

private:
    void reclamp();
    double min_ = 0, max_ = 100, step_ = 1, page_ = 0, value_ = 0;
};

// A value picked along a track by dragging its knob (or tapping the track).
// The knob is a picture when one is given (the same in every state), else a
// drawn disc. The track and the part up to the knob each have a face.
class HSlider : public Range {
public:
    HSlider();

    // Null (or an empty picture): the drawn knob.
    void set_knob_texture(TexturePtr t);
    const TexturePtr& knob_texture() const { return knob_; }
    // Size the knob is drawn at; (0, 0): the picture's own size (or the drawn knob's).
    void set_knob_size(Vec2 s);
    Vec2 knob_size() const;

    const StyleBoxFlat& track_style() const;
    void set_track_style(StyleBoxFlat s);
    const StyleBoxFlat& fill_style() const;
    void set_fill_style(StyleBoxFlat s);
    // The fill while the knob is hovered or dragged.
    const StyleBoxFlat& fill_highlight_style() const;
    void set_fill_highlight_style(StyleBoxFlat s);
    // Thickness of the track (0: from the track style's margins, at least 8).
    void set_track_height(double h);
    double track_height() const;

    bool is_editable() const { return editable_; }
    void set_editable(bool on);
    bool is_dragging() const { return dragging_; }

    // The value under a local x (the knob's centre travels between its
    // half-widths from the ends).
    double value_at(double local_x) const;
    // The knob's rectangle, local coordinates.
    Rect2 knob_rect() const;

    Vec2 _content_minimum_size() const override;
    void _draw() override;
    void _gui_input(InputEvent& e) override;
    void _pointer_cancelled(int pointer) override;
    bool _keeps_drag() const override { return true; }

    Signal<> drag_started;
    Signal<bool> drag_ended;  // true when the value changed during the drag

private:
    TexturePtr knob_;
    Vec2 knob_size_;
    std::optional<StyleBoxFlat> track_, fill_, fill_hi_;
    double track_h_ = 0;
    bool editable_ = true;
    bool dragging_ = false;
    int drag_pointer_ = -2;
    double drag_start_value_ = 0;
};

// A bar filled in proportion to its value, with an optional label in the middle.
class ProgressBar : public Range {
public:
    ProgressBar();

    const StyleBoxFlat& background_style() const;
    void set_background_style(StyleBoxFlat s);
    const StyleBoxFlat& fill_style() const;
    void set_fill_style(StyleBoxFlat s);
    StyleBoxFlat& edit_fill_style();
    // Fill from the right end instead of the left.
    void set_fill_from_end(bool on);

    // The label: "NN%" when showing the percentage, or what `format` makes of
    // the value; nothing when neither is set.
    void set_show_percentage(bool on);
    bool show_percentage() const { return show_percent_; }
    void set_label_format(std::function<std::string(double value, double ratio)> f);
    std::string label_text() const;
    Color font_color() const;
    void set_font_color(Color c);
    void set_outline(double size, Color color);

    // The filled part, local coordinates.
    Rect2 fill_rect() const;

    Vec2 _content_minimum_size() const override;
    void _draw() override;

private:
    std::optional<StyleBoxFlat> bg_, fill_;
    bool from_end_ = false;
    bool show_percent_ = false;
    std::function<std::string(double, double)> format_;
    std::optional<Color> font_color_;
    double outline_ = 0;
    Color outline_color_{0, 0, 0, 1};
};

}  // namespace pz

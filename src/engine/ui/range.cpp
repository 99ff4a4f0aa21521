/*
 * Holds a number between two limits and shows it as a slider or a filled bar. New values pass
 * through snapped, and changed limits send the stored value through it again by way of reclamp, so
 * value_changed goes out only when the result differs. The slider turns a pointer position into a
 * value with value_at, and knob_rect runs the same geometry the other way. Its press, move,
 * release and cancel paths share dragging_ and drag_pointer_, so one pointer owns a drag from
 * start to end.
 */
#include "engine/ui/range.hpp"

#include <cmath>
#include <cstdio>

#include "engine/ui/gui.hpp"

namespace pz {

namespace {
double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

// ---- Range ------------------------------------------------------------------------------

Range::Range(std::string name) : Control(std::move(name)) {}

// The limit given last wins: a minimum above the maximum takes the maximum up with it, and set_max
// pulls the minimum down in the same way, so min_ <= max_ holds before reclamp runs.
void Range::set_min(double v) {
    min_ = finite_or(v, 0);
    if (max_ < min_) max_ = min_;
    reclamp();
}

void Range::set_max(double v) {
    max_ = finite_or(v, min_);
    if (max_ < min_) min_ = max_;
    reclamp();
}

void Range::set_step(double s) {
    s = finite_or(s, 0);
    step_ = s > 0 ? s : 0;
    reclamp();
}

void Range::set_page(double p) {
    page_ = std::max(0.0, finite_or(p, 0));
    reclamp();
}

// All three are stored before the one reclamp, so the value is fitted to the final limits at once,
// with no stop at a half-changed pair. A maximum below the minimum is raised to it here.
void Range::set_range(double min, double max, double step) {
    min_ = finite_or(min, 0);
    max_ = std::max(min_, finite_or(max, min_));
    step_ = finite_or(step, 0) > 0 ? step : 0;
    reclamp();
}

double Range::snapped(double v) const {
    v = finite_or(v, min_);
    // The highest value leaves room for the page; with a page larger than the range it falls back
    // to min_, which keeps the clamp's bounds in order.
    double top = std::max(min_, max_ - page_);
    if (step_ > 0) {
        // Steps count from min_, and the last clamp may land off that grid: with 0 to 100 and step
        // 40, 100 gives k = round(2.5) = 3, then 120, then 100, while 70 gives k = 2 and 80.
        double k = std::round((v - min_) / step_);
        v = min_ + k * step_;
        // Twelve digits are plenty; this keeps 0.05 steps from reading 0.8500000000000001.
        v = std::round(v * 1e12) / 1e12;
    }
    return std::clamp(v, min_, top);
}

void Range::reclamp() {
    double v = snapped(value_);
    if (v != value_) {
        value_ = v;
        _value_changed();
        value_changed.emit(value_);
    } else {
        queue_redraw();
    }
}

void Range::set_value(double v) {
    v = snapped(v);
    // Stopping on an equal value ends loops in which a value_changed handler sets the same value
    // again.
    if (v == value_) return;
    value_ = v;
    _value_changed();
    value_changed.emit(value_);
}

void Range::set_value_no_signal(double v) {
    v = snapped(v);
    if (v == value_) return;
    value_ = v;
    _value_changed();
}

double Range::ratio() const {
    // The page is left out here too: with 0 to 200, page 50 and value 75, the ratio is 75 / 150 =
    // 0.5. With no room to move it is 0, which avoids dividing by zero.
    double span = max_ - page_ - min_;
    return span > 0 ? std::clamp((value_ - min_) / span, 0.0, 1.0) : 0.0;
}

void Range::set_ratio(double r) { set_value(min_ + clampd(finite_or(r, 0), 0, 1) * (max_ - page_ - min_)); }

// ---- HSlider ---------------------------------------------------------------------------------

HSlider::HSlider() : Range("HSlider") {
    set_focus_mode(FocusMode::Click);
    set_v_size_flags(SIZE_SHRINK_CENTER);
}

void HSlider::set_knob_texture(TexturePtr t) {
    knob_ = std::move(t);
    update_minimum_size();
    queue_redraw();
}

void HSlider::set_knob_size(Vec2 s) {
    knob_size_ = {std::max(0.0, finite_or(s.x, 0)), std::max(0.0, finite_or(s.y, 0))};
    update_minimum_size();
    queue_redraw();
}

Vec2 HSlider::knob_size() const {
    if (knob_size_.x > 0 && knob_size_.y > 0) return knob_size_;
    if (knob_ && !knob_->empty()) return knob_->size();
    double r = resolved_theme().slider_knob_radius;
    return {2 * r, 2 * r};
}

const StyleBoxFlat& HSlider::track_style() const { return track_ ? *track_ : resolved_theme().slider_track; }
void HSlider::set_track_style(StyleBoxFlat s) { track_ = std::move(s); update_minimum_size(); queue_redraw(); }
const StyleBoxFlat& HSlider::fill_style() const { return fill_ ? *fill_ : resolved_theme().slider_fill; }
void HSlider::set_fill_style(StyleBoxFlat s) { fill_ = std::move(s); queue_redraw(); }
const StyleBoxFlat& HSlider::fill_highlight_style() const {
    return fill_hi_ ? *fill_hi_ : (fill_ ? *fill_ : resolved_theme().slider_fill_highlight);
}
void HSlider::set_fill_highlight_style(StyleBoxFlat s) { fill_hi_ = std::move(s); queue_redraw(); }

void HSlider::set_track_height(double h) {
    track_h_ = std::max(0.0, finite_or(h, 0));
    update_minimum_size();
    queue_redraw();
}

double HSlider::track_height() const {
    if (track_h_ > 0) return track_h_;
    return std::max(8.0, track_style().minimum_size().y);
}

void HSlider::set_editable(bool on) {
    editable_ = on;
    // Locking ends a running drag through the cancel path, so drag_ended still follows
    // drag_started.
    if (!on && dragging_) _pointer_cancelled(drag_pointer_);
    queue_redraw();
}

double HSlider::value_at(double x) const {
    double kw = knob_size().x;
    // The knob's centre stays half a knob away from both ends: width 220, knob 20 and x = 60 give
    // (60 - 10) / 200 = 0.25, which is 25 on a 0 to 100 range. The result is not yet snapped;
    // set_value does that.
    double travel = size().x - kw;
    double r = travel > 0 ? (x - kw * 0.5) / travel : 0.0;
    return min_value() + clampd(r, 0, 1) * (max_value() - page() - min_value());
}

Rect2 HSlider::knob_rect() const {
    Vec2 sz = size(), k = knob_size();
    double x = ratio() * std::max(0.0, sz.x - k.x);
    return {std::round(x), std::round((sz.y - k.y) * 0.5), k.x, k.y};
}

Vec2 HSlider::_content_minimum_size() const {
    Vec2 k = knob_size();
    return {k.x, std::max(k.y, track_height())};
}

void HSlider::_draw() {
    Vec2 sz = size();
    double th = track_height();
    Rect2 track{0, std::round((sz.y - th) * 0.5), sz.x, th};
    track_style().draw(*this, track);
    Rect2 knob = knob_rect();
    double fill_w = knob.center().x;
    if (fill_w > 0.5) {
        bool hot = dragging_ || is_hovered();
        (hot ? fill_highlight_style() : fill_style()).draw(*this, {track.position, {fill_w, th}});
    }
    Color tint = editable_ ? Color(1, 1, 1, 1) : Color(1, 1, 1, 0.6f);
    if (knob_ && !knob_->empty()) {
        draw_texture_rect(knob_, knob, tint);
    } else {
        // No picture: a drawn knob.
        const Theme& t = resolved_theme();
        double r = std::min(knob.size.x, knob.size.y) * 0.5;
        Vec2 c = knob.center();
        draw_circle(c + Vec2{0, 1.5}, r, Color(0, 0, 0, 0.25f) * tint);
        draw_circle(c, r, t.slider_knob_border * tint);
        draw_circle(c, std::max(0.0, r - 2.5), t.slider_knob_color * tint);
    }
}

void HSlider::_pointer_cancelled(int pointer) {
    // Other pointers are ignored. The drag state is cleared before drag_ended goes out, so a
    // handler sees is_dragging() false; the value stays where the drag left it.
    if (!dragging_ || pointer != drag_pointer_) return;
    dragging_ = false;
    drag_pointer_ = -2;
    queue_redraw();
    drag_ended.emit(value() != drag_start_value_);
}

void HSlider::_gui_input(InputEvent& e) {
    switch (e.kind) {
        case InputEventKind::PointerPress:
            if (e.is_mouse() && e.button != MouseButton::Left) return;
            e.handled = true;
            if (!editable_ || dragging_) return;
            dragging_ = true;
            drag_pointer_ = e.pointer;
            // Taken before the press moves the value, so a plain tap that makes the knob jump
            // reports true in drag_ended.
            drag_start_value_ = value();
            drag_started.emit();
            set_value(value_at(e.position.x));
            queue_redraw();
            return;
        case InputEventKind::PointerMove:
            if (!dragging_ || e.pointer != drag_pointer_) return;
            e.handled = true;
            set_value(value_at(e.position.x));
            return;
        case InputEventKind::PointerRelease:
            if (!dragging_ || e.pointer != drag_pointer_) return;
            e.handled = true;
            set_value(value_at(e.position.x));
            dragging_ = false;
            drag_pointer_ = -2;
            queue_redraw();
            drag_ended.emit(value() != drag_start_value_);
            return;
        case InputEventKind::Key: {
            if (!e.pressed || !has_focus() || !editable_) return;
            double s = step() > 0 ? step() : (max_value() - min_value()) / 20.0;
            if (e.key == Key::Left) { set_value(value() - s); e.handled = true; }
            else if (e.key == Key::Right) { set_value(value() + s); e.handled = true; }
            return;
        }
        default:
            return;
    }
}

// ---- ProgressBar -----------------------------------------------------------------------------------

ProgressBar::ProgressBar() : Range("ProgressBar") {
    // Range starts with step 1, which would leave a bar from 0 to 1 only its two ends.
    set_step(0);
    set_mouse_filter(MouseFilter::Ignore);
}

const StyleBoxFlat& ProgressBar::background_style() const { return bg_ ? *bg_ : resolved_theme().progress_background; }
void ProgressBar::set_background_style(StyleBoxFlat s) { bg_ = std::move(s); update_minimum_size(); queue_redraw(); }
const StyleBoxFlat& ProgressBar::fill_style() const { return fill_ ? *fill_ : resolved_theme().progress_fill; }
void ProgressBar::set_fill_style(StyleBoxFlat s) { fill_ = std::move(s); queue_redraw(); }

StyleBoxFlat& ProgressBar::edit_fill_style() {
    // The first call copies the theme's fill into the bar, so edits stay local and later theme
    // changes no longer reach this fill.
    if (!fill_) fill_ = resolved_theme().progress_fill;
    queue_redraw();
    return *fill_;
}

void ProgressBar::set_fill_from_end(bool on) {
    from_end_ = on;
    queue_redraw();
}

void ProgressBar::set_show_percentage(bool on) {
    show_percent_ = on;
    update_minimum_size();
    queue_redraw();
}

void ProgressBar::set_label_format(std::function<std::string(double, double)> f) {
    format_ = std::move(f);
    update_minimum_size();
    queue_redraw();
}

std::string ProgressBar::label_text() const {
    // A format function wins over the percentage. The ratio is within 0 to 1, so the percentage
    // text is at most "100%" and fits the buffer; 0.996 already rounds to 100.
    if (format_) return format_(value(), ratio());
    if (!show_percent_) return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d%%", int(std::lround(ratio() * 100)));
    return buf;
}

Color ProgressBar::font_color() const { return font_color_ ? *font_color_ : resolved_theme().progress_font_color; }

void ProgressBar::set_font_color(Color c) {
    font_color_ = c;
    queue_redraw();
}

void ProgressBar::set_outline(double size, Color color) {
    outline_ = std::isfinite(size) ? std::clamp(size, 0.0, 64.0) : 0.0;
    outline_color_ = color;
    queue_redraw();
}

Rect2 ProgressBar::fill_rect() const {
    Vec2 sz = size();
    double w = sz.x * ratio();
    return {from_end_ ? sz.x - w : 0.0, 0, w, sz.y};
}

Vec2 ProgressBar::_content_minimum_size() const {
    Vec2 m = background_style().minimum_size();
    if (show_percent_ || format_) m.y = std::max(m.y, std::ceil(font().line_height(font_size())));
    return m;
}

void ProgressBar::_draw() {
    Vec2 sz = size();
    background_style().draw(*this, {{0, 0}, sz});
    Rect2 f = fill_rect();
    if (f.size.x >= 0.5) fill_style().draw(*this, f);
    std::string text = label_text();
    if (text.empty()) return;
    Font fo = font();
    double fs = font_size();
    FontMetrics m = fo.metrics(fs);
    double w = fo.measure(text, fs, outline_).width;
    // The y handed on is the baseline: with height 30, ascent 15 and descent 5 it is (30 - 20) *
    // 0.5 + 15 = 20, which centres the line's full height.
    Vec2 at{std::floor((sz.x - w) * 0.5), std::round((sz.y - (m.ascent + m.descent)) * 0.5 + m.ascent)};
    draw_string(fo, at, text, fs, font_color(), outline_, outline_color_);
}

}  // namespace pz

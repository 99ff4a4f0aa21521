/*
 * Turns a string into measured, broken and drawn lines of text. Setters that affect measurement go
 * through changed(), which drops the caches and asks for a new minimum size, while colours and
 * alignment only ask for a redraw. Nothing is shaped until a size or a drawing is wanted:
 * lines_at() then shapes the text once and breaks it for the width asked. Layout reads the result
 * through _content_minimum_size(), and _draw() through shown_lines(), so both count rows from the
 * same breaking.
 */
#include "engine/ui/label.hpp"

#include <cmath>

namespace pz {

Label::Label() : Control("Label") { set_mouse_filter(MouseFilter::Ignore); }

Label::Label(std::string text) : Label() { set_text(std::move(text)); }

void Label::changed() {
    shown_valid_ = false;
    shaped_valid_ = false;
    cache_.valid = false;
    unwrapped_.valid = false;
    update_minimum_size();
    queue_redraw();
}

void Label::set_text(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    changed();
}

void Label::set_autowrap(bool on) {
    if (on == wrap_) return;
    wrap_ = on;
    changed();
}

void Label::set_h_align(HAlign a) {
    halign_ = a;
    queue_redraw();
}

void Label::set_v_align(VAlign a) {
    valign_ = a;
    queue_redraw();
}

void Label::set_overrun(TextOverrun o) {
    if (o == overrun_) return;
    overrun_ = o;
    set_clip_contents(o != TextOverrun::None);
    changed();
}

// Zero is stored as given, but measuring and drawing both raise it to one line, so a label cannot
// be limited to no lines.
void Label::set_max_lines_visible(int n) {
    max_lines_ = n < 0 ? -1 : n;
    changed();
}

void Label::set_line_spacing(double s) {
    line_spacing_ = std::isfinite(s) ? s : 0;
    changed();
}

void Label::set_uppercase(bool on) {
    if (on == uppercase_) return;
    uppercase_ = on;
    changed();
}

Color Label::font_color() const { return color_ ? *color_ : resolved_theme().label_color; }

void Label::set_font_color(Color c) {
    color_ = c;
    queue_redraw();
}

// The outline takes part in line breaking and measuring, so a new size must drop the caches; a new
// outline colour need not.
void Label::set_outline_size(double s) {
    s = std::isfinite(s) ? std::clamp(s, 0.0, 64.0) : 0.0;
    if (s == outline_size_) return;
    outline_size_ = s;
    changed();
}

Color Label::outline_color() const { return outline_color_ ? *outline_color_ : resolved_theme().label_outline_color; }

void Label::set_outline_color(Color c) {
    outline_color_ = c;
    queue_redraw();
}

// The byte ranges in TextLine index this string, so slice it and not text_, whose bytes can differ
// once upper case is on.
const std::string& Label::shown_text() const {
    if (!shown_valid_) {
        shown_ = uppercase_ ? to_upper(text_) : text_;
        shown_valid_ = true;
    }
    return shown_;
}

// The face and size are compared on each call because a theme or font change does not pass through
// changed(). Reshaping also invalidates both line caches, which were broken from the old glyphs.
// The returned reference points into a cache, so a later call can overwrite its lines.
const std::vector<TextLine>& Label::lines_at(double width) const {
    Font f = font();
    double fs = font_size();
    if (!shaped_valid_ || shaped_face_ != f.face().get() || shaped_size_ != fs) {
        shaped_ = shape_text(f, shown_text(), fs);
        shaped_face_ = f.face().get();
        shaped_size_ = fs;
        shaped_valid_ = true;
        cache_.valid = unwrapped_.valid = false;
    }
    // A width of 0 means no wrapping and has its own slot, so such a request does not evict the
    // lines broken for a real width.
    Cache& c = width > 0 ? cache_ : unwrapped_;
    if (!c.valid || c.width != width) {
        c.lines = break_shaped(shaped_, width, outline_size_);
        c.width = width;
        c.valid = true;
    }
    return c.lines;
}

const std::vector<TextLine>& Label::lines() const {
    double w = size().x;
    return lines_at(wrap_ && w > 0 ? w : 0);
}

// Spacing goes between lines only: three lines of height 20 with spacing 4 need 3 * 20 + 2 * 4 =
// 68. A count of zero or less is measured as one line, so an empty label still has height.
double Label::lines_height(int n) const {
    if (n <= 0) n = 1;
    double lh = font().line_height(font_size());
    return n * lh + (n - 1) * line_spacing_;
}

Vec2 Label::_content_minimum_size() const {
    double w = laid_out_size().x;
    // A wrapping label takes any width; its height is what that width needs.
    // Before its first layout the width is unknown and one line per paragraph is assumed.
    const std::vector<TextLine>& ls = lines_at(wrap_ && w > 0 ? w : 0);
    int n = int(ls.size());
    if (max_lines_ >= 0) n = std::min(n, std::max(1, max_lines_));
    // Whole units keep the rows of a page on whole pixels.
    double height = std::ceil(lines_height(n));
    // These labels ask for no width: reporting the widest line would stop a container from making
    // them narrower than their text.
    if (wrap_ || overrun_ != TextOverrun::None) return {0, height};
    double widest = 0;
    for (const TextLine& l : ls) widest = std::max(widest, l.width);
    return {std::ceil(widest), height};
}

void Label::_size_changed() {
    // The wrapped height depends on the width.
    if (wrap_) update_minimum_size();
}

std::vector<std::string> Label::shown_lines() const {
    std::vector<std::string> out;
    const std::vector<TextLine>& ls = lines();
    const std::string& t = shown_text();
    double w = size().x;
    size_t n = ls.size();
    if (max_lines_ >= 0) n = std::min(n, size_t(std::max(1, max_lines_)));
    Font f = font();
    double fs = font_size();
    for (size_t i = 0; i < n; ++i) {
        std::string_view part = std::string_view(t).substr(ls[i].begin, ls[i].end - ls[i].begin);
        if (overrun_ == TextOverrun::Ellipsis) {
            // True only for the last row shown when rows were cut: with 5 broken lines and a limit
            // of 2, that is i = 1.
            bool more = i + 1 == n && n < ls.size();
            if (more) {
                // The last line shown carries the ellipsis for what is left out.
                out.push_back(elide_text(f, std::string(part) + std::string(ELLIPSIS), fs, w, outline_size_));
            } else {
                out.push_back(ls[i].width > w ? elide_text(f, part, fs, w, outline_size_) : std::string(part));
            }
        } else {
            out.emplace_back(part);
        }
    }
    return out;
}

void Label::_draw() {
    if (text_.empty()) return;
    Vec2 sz = size();
    Font f = font();
    double fs = font_size();
    FontMetrics m = f.metrics(fs);
    std::vector<std::string> shown = shown_lines();
    int n = int(shown.size());
    if (n == 0) return;
    double total = lines_height(n);
    double y = 0;
    // Text taller than the label gets a negative offset and overflows on both sides: height 20
    // with a total of 34 gives -7.
    if (valign_ == VAlign::Center) y = std::floor((sz.y - total) * 0.5);
    else if (valign_ == VAlign::Bottom) y = sz.y - total;
    Color color = font_color(), oc = outline_color();
    for (int i = 0; i < n; ++i) {
        const std::string& line = shown[size_t(i)];
        double baseline = y + i * (m.line_height + line_spacing_) + m.ascent;
        if (!line.empty()) {
            // Measured afresh because an ellipsis may have changed the string, so the width stored
            // in its TextLine no longer applies.
            double lw = f.measure(line, fs, outline_size_).width;
            double x = 0;
            if (halign_ == HAlign::Center) x = std::floor((sz.x - lw) * 0.5);
            else if (halign_ == HAlign::Right) x = sz.x - lw;
            // A line still too wide starts at the left edge. Centred, a 130 wide line in 100 would
            // start at -15 and the clip would cut off its beginning.
            if (overrun_ != TextOverrun::None && lw > sz.x && halign_ != HAlign::Left) x = 0;
            draw_string(f, {x, std::round(baseline)}, line, fs, color, outline_size_, oc);
        }
    }
}

}  // namespace pz

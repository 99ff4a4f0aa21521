/*
 * Keeps one line of editable UTF-8 text with a caret, and draws and edits it. The caret and the
 * length limit count code points, while text_ is cut and joined by bytes, so edits convert through
 * byte_at(). Input arrives in _gui_input(), which calls the same insert, delete and caret methods
 * that other code can call. Edits finish in after_edit(), which redraws and emits text_changed.
 * _draw() settles scroll_, and column_at_x() reads it back to place the caret under a press.
 */
#include "engine/ui/line_edit.hpp"

#include <cmath>

#include "engine/canvas/utf8.hpp"

namespace pz {

namespace {

// Valid UTF-8 of the same text: every invalid sequence becomes U+FFFD.
std::string sanitized(std::string_view t) { return utf8_encode(utf8_decode(t)); }

// Rejects control characters, surrogates and values past the Unicode range. Line breaks and tabs
// are among them, so inserted text stays on one line.
bool typeable(char32_t c) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c <= 0x10FFFF;
}

int count_chars(std::string_view t) { return int(utf8_decode(t).size()); }

}  // namespace

LineEdit::LineEdit() : Control("LineEdit") {
    set_focus_mode(FocusMode::Click);
    set_clip_contents(true);
}

LineEdit::LineEdit(std::string text) : LineEdit() { set_text(std::move(text)); }

// Replaces the text without emitting text_changed and puts the caret at the end. The trip through
// code points makes the limit cut between characters and leaves valid UTF-8 in text_.
void LineEdit::set_text(std::string t) {
    std::u32string chars = utf8_decode(t);
    if (max_length_ > 0 && chars.size() > size_t(max_length_)) chars.resize(size_t(max_length_));
    text_ = utf8_encode(chars);
    caret_ = int(chars.size());
    queue_redraw();
}

void LineEdit::set_placeholder(std::string p) {
    placeholder_ = sanitized(p);
    queue_redraw();
}

// Zero or less means no limit. Shortening existing text counts as an edit and emits text_changed,
// unlike set_text().
void LineEdit::set_max_length(int n) {
    max_length_ = std::max(0, n);
    if (max_length_ > 0 && length() > max_length_) {
        std::u32string chars = utf8_decode(text_);
        chars.resize(size_t(max_length_));
        text_ = utf8_encode(chars);
        caret_ = std::min(caret_, max_length_);
        after_edit(true);
    }
}

void LineEdit::set_alignment(HAlign a) {
    align_ = a;
    queue_redraw();
}

void LineEdit::set_editable(bool on) {
    editable_ = on;
    queue_redraw();
}

int LineEdit::length() const { return count_chars(text_); }

// The clamp lets the arrow keys pass caret_ - 1 or caret_ + 1 without checking the ends.
void LineEdit::set_caret_column(int c) {
    caret_ = std::clamp(c, 0, length());
    queue_redraw();
}

// Walks from the start, one decoded character per column: in "aéb", column 2 is byte 3, since é
// takes two bytes. A column past the end gives the size of the text.
size_t LineEdit::byte_at(int column) const {
    size_t i = 0;
    for (int c = 0; c < column && i < text_.size(); ++c) {
        DecodedChar d = utf8_decode_at(text_, i);
        if (d.length == 0) break;
        i += d.length;
    }
    return i;
}

// Call this last, when text_ and caret_ agree again, so that whatever text_changed reaches sees a
// finished edit.
void LineEdit::after_edit(bool changed) {
    queue_redraw();
    if (changed) text_changed.emit(text_);
}

void LineEdit::insert_text_at_caret(std::string_view utf8) {
    std::u32string add = utf8_decode(utf8);
    std::u32string keep;
    // Filtering comes before the length check, so dropped characters use up no room.
    for (char32_t c : add)
        if (typeable(c)) keep.push_back(c);
    if (max_length_ > 0) {
        // With a limit of 10 and 8 characters present, inserting "abcd" keeps "ab" and moves the
        // caret by 2. A full field ignores the insert and emits nothing.
        int room = max_length_ - length();
        if (room <= 0) return;
        if (keep.size() > size_t(room)) keep.resize(size_t(room));
    }
    if (keep.empty()) return;
    text_.insert(byte_at(caret_), utf8_encode(keep));
    caret_ += int(keep.size());
    after_edit(true);
}

void LineEdit::delete_char_before_caret() {
    if (caret_ <= 0) return;
    // Both offsets are taken before the erase, so the whole character goes: for "aé" with the
    // caret at 2, bytes 1 to 3 are removed.
    size_t a = byte_at(caret_ - 1), b = byte_at(caret_);
    text_.erase(a, b - a);
    --caret_;
    after_edit(true);
}

void LineEdit::delete_char_after_caret() {
    if (caret_ >= length()) return;
    size_t a = byte_at(caret_), b = byte_at(caret_ + 1);
    text_.erase(a, b - a);
    after_edit(true);
}

void LineEdit::clear() {
    bool had = !text_.empty();
    text_.clear();
    caret_ = 0;
    after_edit(had);
}

// Not being editable outranks focus. A custom normal box also stands in for the theme's disabled
// and focus boxes, unless a custom focus box was given for the latter.
const StyleBoxFlat& LineEdit::style(bool focused) const {
    const Theme& t = resolved_theme();
    if (!editable_) return normal_ ? *normal_ : t.line_edit_disabled;
    if (focused) return focus_ ? *focus_ : (normal_ ? *normal_ : t.line_edit_focus);
    return normal_ ? *normal_ : t.line_edit_normal;
}

void LineEdit::set_style(StyleBoxFlat normal, std::optional<StyleBoxFlat> focused) {
    normal_ = std::move(normal);
    focus_ = std::move(focused);
    update_minimum_size();
    queue_redraw();
}

Color LineEdit::font_color() const { return color_ ? *color_ : resolved_theme().line_edit_font_color; }
void LineEdit::set_font_color(Color c) { color_ = c; queue_redraw(); }
Color LineEdit::placeholder_color() const {
    return placeholder_color_ ? *placeholder_color_ : resolved_theme().line_edit_placeholder_color;
}
void LineEdit::set_placeholder_color(Color c) { placeholder_color_ = c; queue_redraw(); }

// The text has no part in this size, since long text scrolls; that is why edits ask only for a
// redraw. The width leaves room for about one character.
Vec2 LineEdit::_content_minimum_size() const {
    Vec2 m = style(false).minimum_size();
    double fs = font_size();
    return {m.x + std::ceil(fs), m.y + std::ceil(font().line_height(fs))};
}

double LineEdit::caret_x() const {
    return font().measure(std::string_view(text_).substr(0, byte_at(caret_)), font_size()).width;
}

// Repeats the placement done in _draw(), including scroll_ as the last drawing left it; change the
// two together or presses will land on the wrong column.
int LineEdit::column_at_x(double x) const {
    Rect2 inner = style(has_focus()).content_rect({{0, 0}, size()});
    double tw = font().measure(text_, font_size()).width;
    double start = inner.left() - scroll_;
    if (tw < inner.size.x) {
        if (align_ == HAlign::Center) start = inner.left() + (inner.size.x - tw) * 0.5;
        else if (align_ == HAlign::Right) start = inner.right() - tw;
    }
    std::vector<ShapedGlyph> g = font().shape(text_, font_size());
    int col = 0;
    for (const ShapedGlyph& s : g) {
        // The middle of a glyph decides the side: with glyphs 10 wide starting at 0, x = 14 passes
        // the first middle (5) but not the second (15), giving column 1.
        if (start + s.x + s.advance * 0.5 > x) break;
        ++col;
    }
    return col;
}

void LineEdit::_draw() {
    Vec2 sz = size();
    bool focused = has_focus();
    const StyleBoxFlat& face = style(focused);
    face.draw(*this, {{0, 0}, sz});
    Rect2 inner = face.content_rect({{0, 0}, sz});
    Font f = font();
    double fs = font_size();
    FontMetrics m = f.metrics(fs);
    double baseline = std::round(inner.top() + (inner.size.y - (m.ascent + m.descent)) * 0.5 + m.ascent);
    bool empty = text_.empty();
    const std::string& shown = empty ? placeholder_ : text_;
    double tw = f.measure(shown, fs).width;
    // Keep the caret in view: the text slides left as far as it must.
    double cx = empty ? 0 : caret_x();
    if (tw <= inner.size.x) scroll_ = 0;
    else {
        // The 2 units are the width of the caret bar. With 100 units of room, text 160 wide and
        // the caret at 150, scroll_ becomes 52; moving the caret back to 40 then sets it to 40.
        if (cx - scroll_ > inner.size.x - 2) scroll_ = cx - inner.size.x + 2;
        if (cx - scroll_ < 0) scroll_ = cx;
        // After a deletion the old scroll may reach too far; the clamp pulls the text back so no
        // gap opens at the right.
        scroll_ = std::clamp(scroll_, 0.0, std::max(0.0, tw - inner.size.x + 2));
    }
    double x = inner.left() - scroll_;
    if (tw < inner.size.x) {
        if (align_ == HAlign::Center) x = inner.left() + std::floor((inner.size.x - tw) * 0.5);
        else if (align_ == HAlign::Right) x = inner.right() - tw;
    }
    if (!shown.empty()) draw_string(f, {x, baseline}, shown, fs, empty ? placeholder_color() : font_color());
    if (focused && editable_) {
        // In an empty field x belongs to the placeholder, so the centred and right-aligned cases
        // below place the caret by the box instead.
        double at = std::round((empty ? x : x + cx));
        if (empty && align_ == HAlign::Center) at = std::round(inner.left() + inner.size.x * 0.5);
        if (empty && align_ == HAlign::Right) at = inner.right() - 2;
        draw_rect({at, baseline - m.ascent, 2, m.ascent + m.descent}, resolved_theme().line_edit_caret_color);
    }
}

// Returning without setting handled lets the event go on to the parents, so each case sets it only
// for what the field uses.
void LineEdit::_gui_input(InputEvent& e) {
    switch (e.kind) {
        case InputEventKind::PointerPress:
            if (e.is_mouse() && e.button != MouseButton::Left) return;
            e.handled = true;
            grab_focus();
            set_caret_column(column_at_x(e.position.x));
            return;
        case InputEventKind::BackRequest:
            // Backspace while typing edits the text; it is no request to leave the page.
            if (has_focus() && editable_) e.handled = true;
            return;
        case InputEventKind::Text:
            if (!has_focus() || !editable_) return;
            e.handled = true;
            // The event is already handled here, so a character that cannot be typed is swallowed
            // and not passed to a parent.
            if (typeable(e.code_point)) insert_text_at_caret(utf8_encode(e.code_point));
            return;
        case InputEventKind::Key: {
            if (!has_focus() || !e.pressed) return;
            // Caret movement and Enter also work in a field that is not editable; only the two
            // deletions check for it. Other keys return unhandled.
            switch (e.key) {
                case Key::Backspace: if (editable_) delete_char_before_caret(); break;
                case Key::Delete: if (editable_) delete_char_after_caret(); break;
                case Key::Left: set_caret_column(caret_ - 1); break;
                case Key::Right: set_caret_column(caret_ + 1); break;
                case Key::Home: set_caret_column(0); break;
                case Key::End: set_caret_column(length()); break;
                case Key::Enter: text_submitted.emit(text_); break;
                default: return;
            }
            e.handled = true;
            return;
        }
        default:
            return;
    }
}

}  // namespace pz

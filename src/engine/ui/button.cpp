/*
 * Turns pointer and key input into press, toggle and group signals, and draws the button from its
 * state. A press starts a hold tied to one pointer; its release inside the button, or a key, leads
 * to activate(), which goes through apply_pressed() for toggles and then emits. held_ and inside_
 * describe the hold, while pressed_ is the lasting toggle state that a group keeps exclusive.
 * Styles, colours and outline come from the button's own overrides first, then from the theme.
 */
#include "engine/ui/button.hpp"

#include <cmath>

#include "engine/ui/gui.hpp"

namespace pz {

// ---- ButtonGroup ----------------------------------------------------------------------

Button* ButtonGroup::pressed_button() const {
    for (auto& m : members_)
        if (Button* b = m.get(); b && b->is_pressed()) return b;
    return nullptr;
}

std::vector<Button*> ButtonGroup::buttons() const {
    std::vector<Button*> out;
    for (auto& m : members_)
        if (Button* b = m.get()) out.push_back(b);
    return out;
}

void ButtonGroup::add(Button* b) {
    // Dead members are swept here and in remove(); the lookups merely skip them.
    std::erase_if(members_, [](const NodeRef<Button>& r) { return !r.alive(); });
    members_.emplace_back(b);
}

void ButtonGroup::remove(Button* b) {
    std::erase_if(members_, [b](const NodeRef<Button>& r) { return !r.alive() || r.get() == b; });
}

// ---- Button ------------------------------------------------------------------------------

Button::Button() : Control("Button") { set_focus_mode(FocusMode::Click); }

Button::Button(std::string text) : Button() { set_text(std::move(text)); }

Button::~Button() {
    if (group_) group_->remove(this);
}

void Button::set_text(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    update_minimum_size();
    queue_redraw();
}

void Button::set_disabled(bool on) {
    if (on == disabled_) return;
    disabled_ = on;
    // Ends a running hold with button_up but no pressed signal.
    if (on && held_) release_hold();
    queue_redraw();
}

void Button::set_toggle_mode(bool on) {
    toggle_ = on;
    // Leaving toggle mode lifts the button silently.
    if (!on && pressed_) apply_pressed(false, false);
    queue_redraw();
}

void Button::apply_pressed(bool on, bool signal) {
    if (on == pressed_) return;
    pressed_ = on;
    queue_redraw();
    // Siblings are lifted before this button's own signal, so listeners hear false from the old
    // one, then true from the new one.
    if (on && group_) {
        // Exactly one of a group is down.
        for (Button* b : group_->buttons()) {
            if (b == this || !b->pressed_) continue;
            b->pressed_ = false;
            b->queue_redraw();
            if (signal) b->toggled.emit(false);
        }
    }
    if (signal) toggled.emit(on);
}

// Unlike activate(), set_pressed(false) can leave a group with no button down.
void Button::set_pressed(bool on) {
    if (!toggle_) return;
    apply_pressed(on, true);
}

void Button::set_pressed_no_signal(bool on) {
    if (!toggle_) return;
    apply_pressed(on, false);
}

void Button::set_button_group(ButtonGroupPtr g) {
    if (group_ == g) return;
    if (group_) group_->remove(this);
    group_ = std::move(g);
    if (group_) {
        group_->add(this);
        toggle_ = true;
        // A newcomer that is down gives way, without a signal, to a member already down.
        if (pressed_)
            for (Button* b : group_->buttons())
                if (b != this && b->pressed_) { pressed_ = false; break; }
    }
    queue_redraw();
}

// Emits toggled, then pressed, then the group's pressed. A group button already down skips toggled
// but still emits the other two. Listeners may free the button, hence the checks on me before
// members are read again.
void Button::activate() {
    if (disabled_) return;
    NodeRef<Button> me(this);
    if (toggle_) {
        // In a group the button that is down stays down.
        if (!(group_ && pressed_)) apply_pressed(!pressed_, true);
        if (!me.alive()) return;
    }
    pressed.emit();
    if (me.alive() && group_) group_->pressed.emit(this);
}

// Disabled outranks pressed, and pressed outranks hover. Focus is never returned, because _draw()
// lays it over the face.
ButtonState Button::draw_state() const {
    if (disabled_) return ButtonState::Disabled;
    if (is_held() || (toggle_ && pressed_)) return ButtonState::Pressed;
    if (is_hovered() && !held_) return ButtonState::Hover;
    return ButtonState::Normal;
}

// ---- look ---------------------------------------------------------------------------------

const StyleBoxFlat& Button::style(ButtonState s) const {
    int i = std::clamp(int(s), 0, int(ButtonState::Count) - 1);
    return styles_[i] ? *styles_[i] : resolved_theme().button.styles[i];
}

void Button::set_style(ButtonState s, StyleBoxFlat style) {
    int i = std::clamp(int(s), 0, int(ButtonState::Count) - 1);
    styles_[i] = std::move(style);
    // Only the Normal style feeds the minimum size.
    if (s == ButtonState::Normal) update_minimum_size();
    queue_redraw();
}

void Button::set_style_all(StyleBoxFlat style) {
    // Focus is left out, whereas set_font_color_all() covers every entry.
    for (ButtonState s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed, ButtonState::Disabled})
        styles_[int(s)] = style;
    update_minimum_size();
    queue_redraw();
}

void Button::clear_style(ButtonState s) {
    styles_[std::clamp(int(s), 0, int(ButtonState::Count) - 1)].reset();
    update_minimum_size();
    queue_redraw();
}

StyleBoxFlat& Button::edit_style(ButtonState s) {
    int i = std::clamp(int(s), 0, int(ButtonState::Count) - 1);
    // The first edit copies the theme's style; later theme changes to this state stay hidden until
    // clear_style().
    if (!styles_[i]) styles_[i] = resolved_theme().button.styles[i];
    if (s == ButtonState::Normal) update_minimum_size();
    queue_redraw();
    return *styles_[i];
}

Color Button::font_color(ButtonState s) const {
    int i = std::clamp(int(s), 0, int(ButtonState::Count) - 1);
    return colors_[i] ? *colors_[i] : resolved_theme().button.font_colors[i];
}

void Button::set_font_color(ButtonState s, Color c) {
    colors_[std::clamp(int(s), 0, int(ButtonState::Count) - 1)] = c;
    queue_redraw();
}

void Button::set_font_color_all(Color c) {
    for (auto& k : colors_) k = c;
    queue_redraw();
}

double Button::outline_size() const { return outline_size_ ? *outline_size_ : resolved_theme().button.outline_size; }

void Button::set_outline_size(double s) {
    // std::clamp would pass NaN through, so non-finite input becomes 0; 100 becomes 64.
    outline_size_ = std::isfinite(s) ? std::clamp(s, 0.0, 64.0) : 0.0;
    update_minimum_size();
    queue_redraw();
}

Color Button::outline_color() const { return outline_color_ ? *outline_color_ : resolved_theme().button.outline_color; }

void Button::set_outline_color(Color c) {
    outline_color_ = c;
    queue_redraw();
}

void Button::set_text_align(HAlign a) {
    align_ = a;
    queue_redraw();
}

void Button::set_text_overrun(TextOverrun o) {
    overrun_ = o;
    set_clip_contents(o != TextOverrun::None);
    update_minimum_size();
    queue_redraw();
}

Vec2 Button::_content_minimum_size() const {
    Vec2 m = style(ButtonState::Normal).minimum_size();
    double fs = font_size();
    Font f = font();
    // With an overrun mode the width counts as zero, so the button may be narrower than its text.
    // Otherwise a style minimum of 16 × 8, text width 50.2 and line height 19.5 give 67 × 28.
    double w = text_.empty() || overrun_ != TextOverrun::None ? 0 : f.measure(text_, fs, outline_size()).width;
    double h = text_.empty() ? 0 : f.line_height(fs);
    return {m.x + std::ceil(w), m.y + std::ceil(h)};
}

void Button::_draw() {
    Vec2 sz = size();
    Rect2 all{{0, 0}, sz};
    ButtonState st = draw_state();
    const StyleBoxFlat& face = style(st);
    face.draw(*this, all);
    if (has_focus() && !disabled_) style(ButtonState::Focus).draw(*this, all);
    if (text_.empty()) return;
    Font f = font();
    double fs = font_size();
    double outline = outline_size();
    Rect2 inner = face.content_rect(all);
    std::string shown = text_;
    if (overrun_ == TextOverrun::Ellipsis) shown = elide_text(f, text_, fs, inner.size.x, outline);
    if (shown.empty()) return;
    FontMetrics m = f.metrics(fs);
    // Measured from the shown text, so a shortened string is aligned by its own width. Centred
    // text of width 120 in a box of 100 starts 10 to the left and spills equally on both sides.
    double w = f.measure(shown, fs, outline).width;
    double x = inner.left();
    if (align_ == HAlign::Center) x = inner.left() + std::floor((inner.size.x - w) * 0.5);
    else if (align_ == HAlign::Right) x = inner.right() - w;
    // Centres ascent plus descent: top 4, height 32, ascent 15 and descent 5 give 4 + 6 + 15 = 25.
    double baseline = inner.top() + std::floor((inner.size.y - (m.ascent + m.descent)) * 0.5) + m.ascent;
    Color color = font_color(st);
    if (st == ButtonState::Normal && has_focus()) color = font_color(ButtonState::Focus);
    draw_string(f, {x, std::round(baseline)}, shown, fs, color, outline, outline_color());
}

// ---- input ------------------------------------------------------------------------------------

void Button::release_hold() {
    if (!held_) return;
    held_ = false;
    inside_ = false;
    hold_pointer_ = -2;
    queue_redraw();
    button_up.emit();
}

void Button::_pointer_cancelled(int pointer) {
    if (held_ && pointer == hold_pointer_) release_hold();
}

void Button::_gui_input(InputEvent& e) {
    switch (e.kind) {
        case InputEventKind::PointerPress: {
            if (e.is_mouse() && e.button != MouseButton::Left) return;
            // Set before the next test, so a disabled button still consumes the press, as does a
            // button already held by another pointer.
            e.handled = true;
            if (disabled_ || held_) return;
            held_ = true;
            inside_ = true;
            hold_pointer_ = e.pointer;
            queue_redraw();
            button_down.emit();
            return;
        }
        case InputEventKind::PointerMove: {
            if (!held_ || e.pointer != hold_pointer_) return;
            e.handled = true;
            // Leaving only updates the look; coming back before the release still counts as a tap.
            bool in = _has_point(e.position);
            if (in != inside_) {
                inside_ = in;
                queue_redraw();
            }
            return;
        }
        case InputEventKind::PointerRelease: {
            if (!held_ || e.pointer != hold_pointer_) return;
            e.handled = true;
            Gui* g = gui();
            // Decided before release_hold(), whose button_up listeners may move, disable or free
            // the button; hence also the checks below. A release that ends a drag is no tap.
            bool tap = _has_point(e.position) && !(g && g->is_dragging(e.pointer));
            NodeRef<Button> me(this);
            release_hold();
            if (tap && me.alive() && !disabled_) {
                if (focus_mode() != FocusMode::None) grab_focus();
                activate();
            }
            return;
        }
        case InputEventKind::Key: {
            // Keys act on the press, without a hold or button_down; echo is ignored, so a key kept
            // down activates once.
            if (e.pressed && !e.echo && (e.key == Key::Enter || e.key == Key::Space) && has_focus() && !disabled_) {
                e.handled = true;
                activate();
            }
            return;
        }
        default:
            return;
    }
}

}  // namespace pz

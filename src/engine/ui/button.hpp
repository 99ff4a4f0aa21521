#pragma once
// Button: a face (one style per state), a line of text, and the press
// logic. A press is a tap: down on the button, up on it, without the pointer
// having dragged in between (a drag hands the gesture to a scroll container,
// or, on a control that keeps drags, simply presses nothing). Other controls
// may be put inside a button; they are laid out by their anchors.
//
// Toggle buttons flip their pressed state on each press; in a ButtonGroup
// exactly one is down: pressing another puts the old one up, and pressing
// the one that is down keeps it down.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"

namespace pz {

class Button;

class ButtonGroup {
public:
    static std::shared_ptr<ButtonGroup> create() { return std::make_shared<ButtonGroup>(); }
    // The button that is down, or null.
    Button* pressed_button() const;
    std::vector<Button*> buttons() const;
    Signal<Button*> pressed;  // a member was pressed (put down or kept down)

private:
    friend class Button;
    void add(Button* b);
    void remove(Button* b);
    std::vector<NodeRef<Button>> members_;
};

using ButtonGroupPtr = std::shared_ptr<ButtonGroup>;

class Button : public Control {
public:
    Button();
    explicit Button(std::string text);
    ~Button() override;

    const std::string& text() const { return text_; }
    void set_text(std::string t);
    bool is_disabled() const { return disabled_; }
    void set_disabled(bool on);

    bool toggle_mode() const { return toggle_; }
    void set_toggle_mode(bool on);
    // The toggle state (down).
    bool is_pressed() const { return pressed_; }
    // Changes the toggle state; `toggled` follows (and the group is kept in step).
    void set_pressed(bool on);
    // The same without any signal.
    void set_pressed_no_signal(bool on);
    const ButtonGroupPtr& button_group() const { return group_; }
    // Joins a group (and becomes a toggle button); null leaves it.
    void set_button_group(ButtonGroupPtr g);
    // A press from code, exactly as a tap would make it.
    void activate();

    // Whether a pointer holds it down now.
    bool is_held() const { return held_ && inside_; }
    // The state whose face is drawn.
    ButtonState draw_state() const;

    // ---- look ----------------------------------------------------------------------
    const StyleBoxFlat& style(ButtonState s) const;
    void set_style(ButtonState s, StyleBoxFlat style);
    // The same style for every state but focus.
    void set_style_all(StyleBoxFlat style);
    void clear_style(ButtonState s);
    // This button's handle of a face (copy on write: no other holder changes).
    StyleBoxFlat& edit_style(ButtonState s);
    Color font_color(ButtonState s) const;
    void set_font_color(ButtonState s, Color c);
    void set_font_color_all(Color c);
    double outline_size() const;
    void set_outline_size(double s);
    Color outline_color() const;
    void set_outline_color(Color c);
    HAlign text_align() const { return align_; }
    void set_text_align(HAlign a);
    TextOverrun text_overrun() const { return overrun_; }
    void set_text_overrun(TextOverrun o);

    Signal<> pressed;
    Signal<> button_down;
    Signal<> button_up;
    Signal<bool> toggled;

    Vec2 _content_minimum_size() const override;
    void _draw() override;
    void _gui_input(InputEvent& e) override;
    void _pointer_cancelled(int pointer) override;

private:
    void release_hold();
    void apply_pressed(bool on, bool signal);

    std::string text_;
    bool disabled_ = false;
    bool toggle_ = false;
    bool pressed_ = false;
    bool held_ = false, inside_ = false;
    int hold_pointer_ = -2;
    ButtonGroupPtr group_;
    std::optional<StyleBoxFlat> styles_[int(ButtonState::Count)];
    std::optional<Color> colors_[int(ButtonState::Count)];
    std::optional<double> outline_size_;
    std::optional<Color> outline_color_;
    HAlign align_ = HAlign::Center;
    TextOverrun overrun_ = TextOverrun::None;
};

}  // namespace pz

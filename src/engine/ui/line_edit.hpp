#pragma once
// LineEdit: a one-line text field. A click gives it the focus and puts the
// caret; typed characters (code points, stored as UTF-8) go in at the caret
// up to the character limit; Backspace, Delete, Left, Right, Home and End
// edit and move; Enter submits. The text is always valid UTF-8: invalid bytes
// given to set_text become U+FFFD.
#include <optional>
#include <string>

#include "engine/ui/control.hpp"

namespace pz {

class LineEdit : public Control {
public:
    LineEdit();
    explicit LineEdit(std::string text);

    const std::string& text() const { return text_; }
    // No signal; the text is cut to the limit and the caret put at its end.
    void set_text(std::string t);
    const std::string& placeholder() const { return placeholder_; }
    void set_placeholder(std::string p);
    // Characters (code points) at most; 0: no limit.
    int max_length() const { return max_length_; }
    void set_max_length(int n);
    HAlign alignment() const { return align_; }
    void set_alignment(HAlign a);
    bool is_editable() const { return editable_; }
    void set_editable(bool on);

    // Caret position in characters.
    int caret_column() const { return caret_; }
    void set_caret_column(int c);
    int length() const;  // characters
    // Inserts at the caret as typing would (limit applied); text_changed follows when it changed.
    void insert_text_at_caret(std::string_view utf8);
    void delete_char_before_caret();
    void delete_char_after_caret();
    void clear();

    const StyleBoxFlat& style(bool focused) const;
    void set_style(StyleBoxFlat normal, std::optional<StyleBoxFlat> focused = std::nullopt);
    Color font_color() const;
    void set_font_color(Color c);
    Color placeholder_color() const;
    void set_placeholder_color(Color c);

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;

    Vec2 _content_minimum_size() const override;
    void _draw() override;
    void _gui_input(InputEvent& e) override;

private:
    size_t byte_at(int column) const;
    int column_at_x(double local_x) const;
    double caret_x() const;
    void after_edit(bool changed);

    std::string text_, placeholder_;
    int max_length_ = 0;
    HAlign align_ = HAlign::Left;
    bool editable_ = true;
    int caret_ = 0;
    double scroll_ = 0;  // how far the text is shifted left to keep the caret in view
    std::optional<StyleBoxFlat> normal_, focus_;
    std::optional<Color> color_, placeholder_color_;
};

}  // namespace pz

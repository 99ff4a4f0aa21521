#pragma once
// Label: text in a rectangle. Lines break at '\n' and, with wrapping on, by
// word at the label's width (its minimum height then follows its width).
// Aligned horizontally and vertically in the rectangle; an overrun clips or
// ends the line in "…", and then no ink passes the rectangle. The pointer
// goes through a label unless its filter is changed.
#include <string>
#include <vector>

#include "engine/ui/control.hpp"
#include "engine/ui/text_layout.hpp"

namespace pz {

enum class TextOverrun : uint8_t {
    None,      // lines may reach past the rectangle
    Clip,      // cut at the rectangle
    Ellipsis,  // a line too long ends in "…" (and the rest is clipped)
};

class Label : public Control {
public:
    Label();
    explicit Label(std::string text);

    const std::string& text() const { return text_; }
    void set_text(std::string t);

    bool autowrap() const { return wrap_; }
    void set_autowrap(bool on);
    HAlign h_align() const { return halign_; }
    void set_h_align(HAlign a);
    VAlign v_align() const { return valign_; }
    void set_v_align(VAlign a);
    void set_align(HAlign h, VAlign v) { set_h_align(h); set_v_align(v); }
    TextOverrun overrun() const { return overrun_; }
    void set_overrun(TextOverrun o);
    // Clip (or no clip) in one switch.
    void set_clip_text(bool on) { set_overrun(on ? TextOverrun::Clip : TextOverrun::None); }
    // Lines shown at most (-1: all); with Ellipsis the last one shown ends in "…"
    // when more follow.
    int max_lines_visible() const { return max_lines_; }
    void set_max_lines_visible(int n);
    double line_spacing() const { return line_spacing_; }
    void set_line_spacing(double s);
    // Shows the text in upper case (the text itself is kept).
    bool uppercase() const { return uppercase_; }
    void set_uppercase(bool on);

    Color font_color() const;
    void set_font_color(Color c);
    double outline_size() const { return outline_size_; }
    void set_outline_size(double s);
    Color outline_color() const;
    void set_outline_color(Color c);

    // The lines as the current width breaks them (byte ranges of shown_text()).
    const std::vector<TextLine>& lines() const;
    int line_count() const { return int(lines().size()); }
    // What is drawn on each line (ellipsis applied), in order.
    std::vector<std::string> shown_lines() const;
    const std::string& shown_text() const;
    // Height of n lines.
    double lines_height(int n) const;

    Vec2 _content_minimum_size() const override;
    void _draw() override;

protected:
    void _size_changed() override;

private:
    struct Cache {
        bool valid = false;
        double width = -1;
        std::vector<TextLine> lines;
    };
    const std::vector<TextLine>& lines_at(double width) const;
    void changed();

    std::string text_;
    mutable std::string shown_;
    mutable bool shown_valid_ = false;
    bool wrap_ = false;
    HAlign halign_ = HAlign::Left;
    VAlign valign_ = VAlign::Top;
    TextOverrun overrun_ = TextOverrun::None;
    int max_lines_ = -1;
    double line_spacing_ = 0;
    bool uppercase_ = false;
    std::optional<Color> color_, outline_color_;
    double outline_size_ = 0;
    mutable Cache cache_;
    mutable Cache unwrapped_;
    // Shaped once per text, font and size; broken again for each width.
    mutable ShapedText shaped_;
    mutable const void* shaped_face_ = nullptr;
    mutable double shaped_size_ = -1;
    mutable bool shaped_valid_ = false;
};

}  // namespace pz

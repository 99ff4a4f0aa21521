#pragma once
// Line breaking and shortening of text for labels and buttons. Text is UTF-8
// of any content: invalid bytes count as one U+FFFD each (as drawing shows
// them), and characters that neither font has take the missing-glyph box's
// width. Lines break at '\n' and, when a width is given, between words;
// a word wider than the width is broken between characters, so no line is
// wider than the width unless it holds a single character that is.
#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas/font.hpp"

namespace pz {

struct TextLine {
    size_t begin = 0, end = 0;  // bytes of the text, trailing spaces excluded
    double width = 0;           // as Font::measure gives it for that part
};

// max_width <= 0: no wrapping (lines only at '\n').
std::vector<TextLine> break_text(const Font& font, std::string_view text, double size, double max_width,
                                 double outline = 0);

// The same in two steps: shaping does not depend on the width, so a label
// keeps its shaped text and only breaks it again when its width changes.
struct ShapedText {
    struct Paragraph {
        size_t offset = 0;  // byte offset of the paragraph in the text
        std::vector<ShapedGlyph> glyphs;
    };
    std::vector<Paragraph> paragraphs;
};
ShapedText shape_text(const Font& font, std::string_view text, double size);
std::vector<TextLine> break_shaped(const ShapedText& shaped, double max_width, double outline = 0);

// The text itself when it fits in max_width, else its longest start that
// fits with "…" after it (trailing spaces dropped), else "…" alone when that
// fits, else "".
std::string elide_text(const Font& font, std::string_view text, double size, double max_width, double outline = 0);

inline constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";  // U+2026

}  // namespace pz

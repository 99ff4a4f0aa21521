#pragma once
// Font: a handle to a FreeType face (shared, cheap to copy) that measures and
// draws text at any pixel size, with an optional outline. An outline's size
// is the whole stroke's width, centred on the glyph's edge: it reaches half
// of it beyond the glyph (see outline_reach). Glyphs that the
// face lacks come from the fallback face (DejaVu Sans) within one string; a
// glyph neither has draws the face's missing-glyph box. Measuring uses the
// same glyph cache as drawing, so layout is identical with and without a window.
//
// Sizes are in canvas units (the pixel size of the em at scale 1). All
// lengths returned are in those units; y grows downward, the baseline at 0.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"

namespace pz {

namespace detail { struct FontFace; }

// How far an outline of this size reaches beyond the glyph's edge.
inline double outline_reach(double outline) { return outline > 0 && outline < 1e9 ? outline * 0.5 : 0.0; }

struct FontMetrics {
    double ascent = 0;       // baseline to the top of the line (positive)
    double descent = 0;      // baseline to the bottom of the line (positive)
    double line_height = 0;  // baseline to baseline of consecutive lines
};

struct TextMetrics {
    double width = 0;    // advance width of the string, the outline's reach included on both sides
    double height = 0;   // ascent + descent
    double ascent = 0;   // font ascent + the outline's reach
    double descent = 0;  // font descent + the outline's reach
};

// One placed character of a single line.
struct ShapedGlyph {
    char32_t code_point = 0;
    size_t byte_offset = 0, byte_length = 0;
    double x = 0;        // pen position of this character from the line's start
    double advance = 0;  // how far it moves the pen
    bool fallback = false;  // drawn from the fallback face
    bool missing = false;   // neither face has it: the missing-glyph box
};

class Font {
public:
    // A default-constructed font is the default font (the packaged body font).
    Font();

    // A font file; a missing or malformed file logs one line and gives the
    // fallback face instead (never fails).
    static Font load(const std::filesystem::path& path);
    static Font from_memory(std::string bytes, std::string_view name);
    // assets/fonts/nunito.ttf from the packaged files.
    static Font default_font();
    // DejaVu Sans, also the per-glyph fallback of every font.
    static Font fallback_font();
    static const char* FALLBACK_PATH;

    const std::string& name() const;
    // False when the file could not be used and the fallback face stands in.
    bool loaded() const;

    FontMetrics metrics(double size) const;
    double ascent(double size) const { return metrics(size).ascent; }
    double descent(double size) const { return metrics(size).descent; }
    double line_height(double size) const { return metrics(size).line_height; }

    // One line (line breaks count as ordinary characters of no width).
    TextMetrics measure(std::string_view text, double size, double outline = 0) const;
    double string_width(std::string_view text, double size, double outline = 0) const {
        return measure(text, size, outline).width;
    }
    // Pen positions and advances of each character, for line breaking and carets.
    std::vector<ShapedGlyph> shape(std::string_view text, double size, double outline = 0) const;
    // The union of the drawn glyph bitmaps of a line whose pen starts at (0, 0)
    // on the baseline, drawn at scale 1 (outline included); empty for blank text.
    Rect2 ink_bounds(std::string_view text, double size, double outline = 0) const;

    // Whether the font itself (not the fallback) has a glyph for the character.
    bool has_glyph(char32_t code_point) const;
    // Whether the font or its fallback can draw it.
    bool can_draw(char32_t code_point) const;

    bool operator==(const Font& o) const { return face_ == o.face_; }
    const std::shared_ptr<detail::FontFace>& face() const { return face_; }

private:
    explicit Font(std::shared_ptr<detail::FontFace> face) : face_(std::move(face)) {}
    static Font stand_in_font(std::shared_ptr<detail::FontFace> face);
    std::shared_ptr<detail::FontFace> face_;
    bool failed_ = false;
};

}  // namespace pz

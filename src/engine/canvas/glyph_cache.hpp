#pragma once
// Inside the canvas module: the FreeType faces, per-line glyph layout and the
// shared glyph atlas that both measuring and drawing use.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas/font.hpp"
#include "engine/canvas/texture.hpp"

namespace pz::detail {

struct FontFace;

struct LineGlyph {
    char32_t code_point = 0;
    const FontFace* face = nullptr;  // the face that draws it (null: nothing to draw)
    uint32_t index = 0;              // glyph index in that face
    size_t byte_offset = 0, byte_length = 0;
    double pen = 0, advance = 0;     // units, from the line's start (outline not included)
    bool fallback = false, missing = false;
};

// A glyph's bitmap in the atlas, in raster pixels; left/top place it from
// the pen on the baseline (top counts upward).
struct GlyphBitmap {
    int x = 0, y = 0, w = 0, h = 0;
    int left = 0, top = 0;
    // The part with any coverage, relative to (x, y); empty when none.
    int ink_x0 = 0, ink_y0 = 0, ink_x1 = 0, ink_y1 = 0;
};

// A whole line composed once into the atlas, so that one quad draws it;
// left/top place it from the line's pen on the baseline, as for a glyph.
struct LineRun {
    int x = 0, y = 0, w = 0, h = 0;
    int left = 0, top = 0;
};
struct RunGlyph {
    const FontFace* face = nullptr;
    uint32_t index = 0;
    int pen = 0;  // raster pixels from the line's pen
};

std::recursive_mutex& font_mutex();
// Lays out one line (no line breaks inside). Locks font_mutex.
void layout_line(const FontFace& face, std::string_view text, double size, std::vector<LineGlyph>& out);
// Rasterises (once) and returns the glyph's bitmap; w = 0 for an empty glyph.
GlyphBitmap glyph_bitmap(const FontFace& face, uint32_t index, int raster_px, double outline_px);
// The line's glyphs as one picture in the atlas (made once); false when it
// is better drawn glyph by glyph (one glyph, very wide, or the atlas
// started over while it was made).
bool line_run(const std::vector<RunGlyph>& glyphs, int raster_px, double outline_px, LineRun& out);
// The raster pixel size used for `size` units at `pixels_per_unit`.
int raster_size(double size, double pixels_per_unit);
FontMetrics face_metrics(const FontFace& face, double size);

Texture& atlas_texture();
uint64_t atlas_generation();

}  // namespace pz::detail

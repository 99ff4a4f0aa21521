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

// The atlas is two sets of fixed pages: glyphs, and whole lines made of
// them. Neither grows; a full set empties its page drawn longest ago, and the
// atlas generation then changes so that lists drawing from it are made again.
constexpr int ATLAS_PAGE_SIZE = 1024;
constexpr int ATLAS_GLYPH_PAGES = 4;
constexpr int ATLAS_LINE_PAGES = 3;  // the line pictures' budget: 12 MB

// A glyph's bitmap on an atlas page, in raster pixels; left/top place it from
// the pen on the baseline (top counts upward).
struct GlyphBitmap {
    // Its page; null when nothing is drawn, or when no page had room in this
    // frame (the sizes and ink are still right, for measuring).
    const Texture* texture = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    int left = 0, top = 0;
    // The part with any coverage, relative to (x, y); empty when none.
    int ink_x0 = 0, ink_y0 = 0, ink_x1 = 0, ink_y1 = 0;
};

// A whole line composed once into the atlas, so that one quad draws it;
// left/top place it from the line's pen on the baseline, as for a glyph.
struct LineRun {
    const Texture* texture = nullptr;  // its page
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
// outline_px is the stroke's reach beyond the glyph's edge, in raster pixels.
GlyphBitmap glyph_bitmap(const FontFace& face, uint32_t index, int raster_px, double outline_px);
// The line's glyphs as one picture in the atlas (made once); false when it
// is better drawn glyph by glyph (one glyph, very wide, or the atlas
// started over while it was made).
bool line_run(const std::vector<RunGlyph>& glyphs, int raster_px, double outline_px, LineRun& out);
// The raster pixel size used for `size` units at `pixels_per_unit`.
int raster_size(double size, double pixels_per_unit);
FontMetrics face_metrics(const FontFace& face, double size);

uint64_t atlas_generation();
// A frame starts: pages drawn from in it are not emptied until the next one.
void atlas_begin_frame();
// A list drawing from this page (if it is one) is drawn in this frame.
void atlas_drawn(const Texture* page);
bool is_atlas_page(const Texture* t);

struct AtlasUse {
    int glyph_pages = 0, line_pages = 0;
    size_t glyphs = 0, lines = 0;
    size_t bytes = 0;  // of the pages' pictures
};
AtlasUse atlas_use();

}  // namespace pz::detail

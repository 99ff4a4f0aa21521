#pragma once
// How software GL (llvmpipe) sorts a frame into tiles, for the fill meter.
// It cuts the window into 64 × 64 tiles and, for each tile, keeps the list
// of what was drawn into it since the last flush. A tile whose list holds
// only upright rectangles (and clears) is drawn by its fast rectangle
// rasteriser, which runs the shader a row at a time, in 8-bit fixed point
// when the shader allows it; one triangle anywhere in the tile sends the
// whole list to the general path. An opaque rectangle that covers a whole
// tile empties its list first. A pair of triangles counts as a rectangle
// when both share a diagonal, the corners sit on two columns and two rows,
// and every value they carry changes evenly across it (the same steps on
// opposite sides).
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/canvas/canvas_renderer.hpp"

namespace pz {

class RasterBins {
public:
    static constexpr int TILE = 64;

    // A frame of this size starts; figures start over.
    void begin(int width, int height);
    // Triangles (0, 1, 2) and (3, 4, 5) as they reach the driver: `pos`
    // their corners, `values` `count` numbers each corner carries. Drawn
    // through `clip` (none: the window); `opaque` without blending; `fast`
    // when the shader has an 8-bit row form.
    void pair(const float (*pos)[2], const float* values, int count, const std::optional<PixelRect>& clip, bool opaque,
              bool fast);
    // A lone triangle (or one that does not pair up).
    void triangle(const float (*pos)[2], const std::optional<PixelRect>& clip);
    // Everything drawn so far goes to the rasteriser: each tile's list is judged.
    void flush();

    // Pixels drawn as rectangles, of them in tiles drawn by the rectangle
    // rasteriser, and of those with an 8-bit shader (up to the last flush).
    double rect_pixels() const { return rect_pixels_; }
    double rect_tile_pixels() const { return rect_tile_pixels_; }
    double fast_pixels() const { return fast_pixels_; }
    // Tiles that had anything drawn into them, and of them drawn as rectangles only, summed over flushes.
    int tiles_used() const { return tiles_used_; }
    int rect_tiles() const { return rect_tiles_; }

    // Whether the pair makes one upright rectangle (see above); `box` its
    // corners then: x0, y0, x1, y1.
    static bool upright_rectangle(const float (*pos)[2], const float* values, int count, float box[4]);

private:
    struct Tile {
        bool used = false, triangles = false;
        double rect = 0, fast = 0;
    };
    PixelRect region(const std::optional<PixelRect>& clip) const;
    int width_ = 0, height_ = 0, cols_ = 0, rows_ = 0;
    std::vector<Tile> tiles_;
    double rect_pixels_ = 0, rect_tile_pixels_ = 0, fast_pixels_ = 0;
    int tiles_used_ = 0, rect_tiles_ = 0;
};

}  // namespace pz

/*
 * Estimates, tile by tile, how much of a frame is drawn purely as upright rectangles. begin()
 * sizes the grid and must come first, since drawing indexes into it. pair() and triangle() then
 * mark the tiles they reach, and pair() hands over to triangle() when its six corners are no
 * rectangle. The per-tile marks gather until flush() turns them into totals and clears them, so
 * work not yet flushed is missing from the tile figures.
 */
#include "engine/canvas/raster_bins.hpp"

#include <algorithm>
#include <cmath>

#include "engine/canvas/fill_stats.hpp"

namespace pz {

namespace {

// Twice the signed area of the triangle: 0 when it is degenerate, and the sign tells which way
// round it runs.
float winding(const float (*p)[2], int a, int b, int c) {
    return (p[b][0] - p[a][0]) * (p[c][1] - p[a][1]) - (p[c][0] - p[a][0]) * (p[b][1] - p[a][1]);
}

bool same(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1]; }

}  // namespace

void RasterBins::begin(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // Rounded up so that a partial tile at the edge counts: a width of 100 gives 2 columns.
    cols_ = (width_ + TILE - 1) / TILE;
    rows_ = (height_ + TILE - 1) / TILE;
    tiles_.assign(size_t(cols_) * rows_, Tile{});
    rect_pixels_ = rect_tile_pixels_ = fast_pixels_ = 0;
    tiles_used_ = rect_tiles_ = 0;
}

PixelRect RasterBins::region(const std::optional<PixelRect>& clip) const {
    const PixelRect window{0, 0, width_, height_};
    return clip ? overlap(window, *clip) : window;
}

bool RasterBins::upright_rectangle(const float (*pos)[2], const float* values, int count, float box[4]) {
    const float w0 = winding(pos, 0, 1, 2), w1 = winding(pos, 3, 4, 5);
    // Neither triangle may be flat, and both must turn the same way.
    if (w0 == 0 || w1 == 0 || (w0 < 0) != (w1 < 0)) return false;
    // The second triangle's corner that the first lacks; the other two shared.
    int extra = -1, shared = 0;
    for (int k = 3; k < 6; ++k) {
        const bool in_first = same(pos[k], pos[0]) || same(pos[k], pos[1]) || same(pos[k], pos[2]);
        if (in_first) ++shared;
        else extra = k;
    }
    if (shared != 2 || extra < 0) return false;
    const int corner[4] = {0, 1, 2, extra};
    const float xa = pos[0][0], ya = pos[0][1];
    float xb = xa, yb = ya;
    // Finds the other column and row; if there is a third, the loop below rejects it.
    for (int c : corner) {
        if (pos[c][0] != xa) xb = pos[c][0];
        if (pos[c][1] != ya) yb = pos[c][1];
    }
    if (xb == xa || yb == ya) return false;
    // Each corner's place: (column, row), every one taken once.
    int at[2][2] = {{-1, -1}, {-1, -1}};
    for (int c : corner) {
        const float x = pos[c][0], y = pos[c][1];
        if ((x != xa && x != xb) || (y != ya && y != yb)) return false;
        int& slot = at[x == xa ? 0 : 1][y == ya ? 0 : 1];
        if (slot >= 0) return false;
        slot = c;
    }
    for (int k = 0; k < count; ++k) {
        // `at` holds corner numbers up to 5, so `values` needs all six corners' numbers, `count`
        // apiece.
        const float v00 = values[at[0][0] * count + k], v10 = values[at[1][0] * count + k];
        const float v01 = values[at[0][1] * count + k], v11 = values[at[1][1] * count + k];
        // Exact comparison: 0, 1 above 2, 3 passes, while 0, 1 above 2, 4 fails because the steps
        // are 1 and 2.
        if (v00 - v10 != v01 - v11 || v00 - v01 != v10 - v11) return false;
    }
    box[0] = std::min(xa, xb);
    box[1] = std::min(ya, yb);
    box[2] = std::max(xa, xb);
    box[3] = std::max(ya, yb);
    return true;
}

void RasterBins::pair(const float (*pos)[2], const float* values, int count, const std::optional<PixelRect>& clip,
                      bool opaque, bool fast) {
    float box[4];
    if (!upright_rectangle(pos, values, count, box)) {
        triangle(pos, clip);
        triangle(pos + 3, clip);
        return;
    }
    // The pixels whose centres it covers.
    const int x0 = int(std::ceil(box[0] - 0.5f)), x1 = int(std::ceil(box[2] - 0.5f));
    // A centre on the low edge counts and one on the high edge does not: 10.5 to 12.5 gives pixels
    // 10 and 11.
    const int y0 = int(std::ceil(box[1] - 0.5f)), y1 = int(std::ceil(box[3] - 0.5f));
    const PixelRect r = overlap(region(clip), PixelRect{x0, y0, x1 - x0, y1 - y0});
    if (r.w <= 0 || r.h <= 0) return;
    // Counted at once and never taken back, even if a later opaque rectangle resets the tile.
    rect_pixels_ += double(r.w) * r.h;
    for (int ty = r.y / TILE; ty <= (r.y + r.h - 1) / TILE; ++ty) {
        for (int tx = r.x / TILE; tx <= (r.x + r.w - 1) / TILE; ++tx) {
            Tile& t = tiles_[size_t(ty) * cols_ + tx];
            const PixelRect tile{tx * TILE, ty * TILE, TILE, TILE};
            const PixelRect in = overlap(r, tile);
            // The reset also drops the triangle mark, so the tile can count as rectangles only
            // again.
            if (opaque && in == tile) t = Tile{};  // all before it is covered
            t.used = true;
            const double px = double(in.w) * in.h;
            t.rect += px;
            if (fast) t.fast += px;
        }
    }
}

void RasterBins::triangle(const float (*pos)[2], const std::optional<PixelRect>& clip) {
    const float xs[3] = {pos[0][0], pos[1][0], pos[2][0]}, ys[3] = {pos[0][1], pos[1][1], pos[2][1]};
    if (winding(pos, 0, 1, 2) == 0) return;
    const PixelRect r = region(clip);
    // Clamping the bounds to the region also keeps the tile indices from going negative.
    const float lo_x = std::max(float(r.x), std::min({xs[0], xs[1], xs[2]}));
    const float hi_x = std::min(float(r.x + r.w), std::max({xs[0], xs[1], xs[2]}));
    const float lo_y = std::max(float(r.y), std::min({ys[0], ys[1], ys[2]}));
    const float hi_y = std::min(float(r.y + r.h), std::max({ys[0], ys[1], ys[2]}));
    if (hi_x <= lo_x || hi_y <= lo_y) return;
    // The high bound is inclusive and may equal the height: 128 / 64 is row 2 when only rows 0 and
    // 1 exist, hence the limit.
    for (int ty = int(lo_y) / TILE; ty <= std::min(rows_ - 1, int(hi_y) / TILE); ++ty) {
        for (int tx = int(lo_x) / TILE; tx <= std::min(cols_ - 1, int(hi_x) / TILE); ++tx) {
            const PixelRect in = overlap(r, PixelRect{tx * TILE, ty * TILE, TILE, TILE});
            // The bounding box can reach tiles that the triangle itself misses; those keep their
            // rectangle status.
            if (in.w <= 0 || in.h <= 0 || triangle_area_in(xs, ys, in) <= 0) continue;
            Tile& t = tiles_[size_t(ty) * cols_ + tx];
            t.used = true;
            t.triangles = true;
        }
    }
}

void RasterBins::flush() {
    for (Tile& t : tiles_) {
        if (!t.used) continue;
        ++tiles_used_;
        // One triangle keeps all of the tile's rectangle pixels out of these sums.
        if (!t.triangles) {
            ++rect_tiles_;
            rect_tile_pixels_ += t.rect;
            fast_pixels_ += t.fast;
        }
        // Starts an empty list, so a tile drawn into again after this flush is counted again.
        t = Tile{};
    }
}

}  // namespace pz

#pragma once
// What a frame asks of the rasteriser in pixels. Software GL shades every
// pixel a triangle covers and, while blending, reads the pixel under it too,
// so a frame's cost follows the area it fills far more than its draws. The
// meter adds up every triangle's area on screen (clipped to the window and
// its clip rectangle) per item and per canvas layer, and how much of it is
// blended. It is off unless asked for (it walks every triangle).
//
// It also models what the rasteriser shades: software GL walks a triangle
// in 4 × 4 pixel blocks and runs the fragment program for all 16 pixels of
// every block that holds one pixel the triangle covers (the rest masked).
// A thin triangle, or the two beside an inner edge, so shades far more than
// it fills; `shaded` counts those blocks' pixels (rectangles drawn on its
// rectangle path are counted the same, though they skip the blocks).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/canvas/canvas_renderer.hpp"

namespace pz {

// Where two rectangles overlap (empty: w or h 0).
PixelRect overlap(const PixelRect& a, const PixelRect& b);
// Pixels of the triangle (x0, y0), (x1, y1), (x2, y2) inside `r`.
double triangle_area_in(const float* x, const float* y, const PixelRect& r);
// The pixels inside `r` whose centres the triangle covers, as software GL
// decides it: corners snapped to 1/256 pixel, a centre on an edge belongs to
// the triangle whose top or left edge it is (so triangles sharing an edge
// never both take a pixel). `span(y, x0, x1)` gets each row's run, x1 past it.
void triangle_spans_in(const float* x, const float* y, const PixelRect& r,
                       const std::function<void(int y, int x0, int x1)>& span);
// How many 4 × 4 blocks on the window's grid hold a pixel of those spans.
int triangle_blocks_in(const float* x, const float* y, const PixelRect& r);

// The indices one item emitted into a frame.
struct FillSpan {
    uint32_t first_index = 0, index_count = 0;
    const CanvasItem* item = nullptr;
    int layer = 0;
};

// The CPU software GL spent on the triangles from `first_index` to `end_index` of a frame.
struct TimedRun {
    uint32_t first_index = 0, end_index = 0;
    double cpu_seconds = 0;
};

struct FillRow {
    std::string label;  // the item's path, numbers of repeated siblings dropped ("Coin2" counts as "Coin")
    int layer = 0;
    double items = 0;   // items with this label
    double pixels = 0, blended = 0;
    double invisible = 0;  // drawn with alpha 0 at every corner: nothing shows
    double pictured = 0;   // blended and sampling a picture: the dearest pixels
    double cpu_ms = 0;     // when runs were timed: their CPU, shared by triangles
    double shaded = 0;     // pixels of the 4 × 4 blocks its triangles shade (see above)
};

struct FillStats {
    double frames = 0;
    double screen = 0;           // window pixels
    double pixels = 0, blended = 0;  // filled, and of it blended
    double invisible = 0;
    double pictured = 0;
    double cpu_ms = 0;  // of the timed runs
    double shaded = 0;  // pixels of the shaded 4 × 4 blocks
    // What the GL canvas drew of it (after what it leaves out), and blended.
    double drawn = 0, drawn_blended = 0;
    double uploaded_bytes = 0;  // texels sent up to GL
    // Of what GL drew, the pixels of upright rectangles, of them in tiles
    // that software GL draws with its rectangle rasteriser, and of those
    // with an 8-bit shader (see raster_bins.hpp).
    double rect_pixels = 0, rect_tile_pixels = 0, fast_pixels = 0;
    double present_ms = 0;      // CPU of showing the frame (when runs were timed)
    // Left out before GL: items and triangles that could not touch the window.
    double culled_items = 0, culled_triangles = 0;
    // Sent all the same, but filling no pixel of the window or their clip.
    double idle_triangles = 0;
    std::vector<FillRow> rows;   // biggest first (see sort)
    std::map<int, FillRow> layers;

    // Adds another frame's (or run's) figures.
    void add(const FillStats& o);
    // Averages per frame and orders the rows, biggest first.
    FillStats per_frame() const;
    double screens() const { return screen > 0 ? pixels / screen : 0; }
    double blended_screens() const { return screen > 0 ? blended / screen : 0; }
    double shaded_screens() const { return screen > 0 ? shaded / screen : 0; }
    // A table of the biggest rows and every layer, in screen-fulls.
    std::string table(size_t max_rows = 24) const;
};

class FillMeter {
public:
    // One frame's fill, from the spans its renderer recorded (and the runs' CPU, when timed).
    FillStats measure(const CanvasFrame& frame, const std::vector<FillSpan>& spans,
                      const std::vector<TimedRun>& runs = {});
    // Whether every texel is opaque (kept by texture version).
    bool opaque(const Texture& t);

private:
    struct Seen {
        uint64_t version = 0;
        bool opaque = false;
    };
    std::unordered_map<uint64_t, Seen> opaque_;
};

}  // namespace pz

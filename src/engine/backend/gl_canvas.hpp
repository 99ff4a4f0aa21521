#pragma once
// The OpenGL half of canvas drawing (GL 2.1 shaders, raw GL through libepoxy):
// uploads textures, compiles shader materials and replays a CanvasFrame.
// Small pictures share texture pages; the frame is drawn as runs of a few
// small programs, cut into draws that software GL sets up quickly (see
// gl_canvas.cpp). Every pass sets
// the whole GL state it relies on, since the 3D views change it between
// passes.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/canvas/canvas_renderer.hpp"
#include "engine/canvas/fill_stats.hpp"
#include "engine/canvas/raster_bins.hpp"
#include "engine/core/color.hpp"
#include "engine/io/image.hpp"

namespace pz {

class GlCanvas {
public:
    GlCanvas();
    ~GlCanvas();
    GlCanvas(const GlCanvas&) = delete;
    GlCanvas& operator=(const GlCanvas&) = delete;

    // Needs a current GL context; false (with a log line) when the shaders fail.
    bool init();
    // Draws the frame into the bound default framebuffer, cleared first.
    void render(const CanvasFrame& frame, Color clear);
    // The same in parts while the frame is being filled: begin, then draw
    // the triangles up to an index now and then (the frame only grows), then
    // end. Software GL rasterises each part while the next is made.
    void begin(int width, int height, Color clear);
    // The same into the window's back buffer, redrawing only `redraw`
    // (cleared first); the rest keeps what it holds.
    void begin_part(int width, int height, Color clear, const std::vector<PixelRect>& redraw);
    void draw_upto(const CanvasFrame& frame, size_t end_index);
    void end();
    // The same into the kept picture: a framebuffer of the window's size that
    // keeps what was drawn into it from frame to frame, so that a frame may
    // redraw only `redraw` (cleared, and only what is drawn inside it
    // changes; empty: all of it). False when there is none (no framebuffers);
    // `fresh` says it was just made or resized and holds nothing yet, so the
    // whole frame must be drawn.
    bool begin_kept(int width, int height, Color clear, const std::vector<PixelRect>& redraw, bool& fresh);
    // Copies the kept picture to the window's back buffer, after end():
    // only `rects` of it (window pixels, y down), or all of it when empty.
    void present_kept(const std::vector<PixelRect>& rects = {});
    // Forgets the kept picture: it belonged to a window's context now gone.
    void drop_kept();
    // The kept picture as an image (rows top to bottom, opaque); empty without one.
    Image read_kept();
    // The default framebuffer's back buffer as an image (rows top to bottom, opaque).
    Image read_pixels(int width, int height);
    // Draw calls of the last frame (a long run is drawn in parts, flushed between).
    int draw_calls() const { return draw_calls_; }
    // Seconds spent in this class's calls for the last frame (up to glFinish when timing).
    double seconds() const { return seconds_; }
    // Pixels the last frame's draws covered, and of them blended (counted
    // only while asked for: it measures every triangle).
    void set_fill_counting(bool on) { fill_counting_ = on; }
    double pixels_drawn() const { return pixels_drawn_; }
    double pixels_blended() const { return pixels_blended_; }
    // How software GL sorted the last frame's draws into tiles (while counting).
    const RasterBins& bins() const { return bins_; }
    // With run timing, every run is finished apart (glFinish before and
    // after it) and the CPU of the whole process meanwhile is kept: what
    // software GL spent on it. It slows the frame down; for measuring only.
    void set_run_timing(bool on) { run_timing_ = on; }
    const std::vector<TimedRun>& run_times() const { return run_times_; }
    // Texel bytes sent up to GL during the last frame (pictures new or changed).
    size_t uploaded_bytes() const;
    void set_finish_timing(bool on) { finish_timing_ = on; }

    // Layers that keep their picture (CanvasFrame::retained) are drawn into
    // a texture of their own, redrawn only where they changed (cleared to
    // clear first), and laid over the frame as a few quads where they hold
    // anything. Premultiplied "over" is associative, so that is the same
    // picture up to 8-bit rounding. What keeps changing is drawn straight
    // into the frame, in tiles, until it has been still for a while; a layer
    // that changes over most of itself frame after frame is drawn straight
    // whole until it calms down. Off: every layer is drawn straight (for
    // comparing).
    void set_retaining(bool on) { retaining_ = on; }
    bool retaining() const { return retaining_; }
    struct LayerStats {
        int kept = 0;                  // layers laid over from their texture
        int direct = 0;                // layers drawn straight into the frame
        int64_t redrawn_pixels = 0;    // of layer textures (what changed, or all of one)
        int64_t composited_pixels = 0; // laid over the frame from them
        int64_t straight_pixels = 0;   // of kept layers drawn straight (what changed lately)
    };
    // Of the last frame (since begin).
    const LayerStats& layer_stats() const { return layer_stats_; }

private:
    void begin_into(unsigned framebuffer, int width, int height, Color clear, const std::vector<PixelRect>* redraw);
    // The triangles [from, upto) of `frame` into the bound framebuffer.
    void draw_range(const CanvasFrame& frame, uint32_t from, uint32_t upto);
    // A complete retained layer of `frame`, at the pass's next index.
    void draw_retained(const CanvasFrame& frame, const RetainedRange& range);
    // The bound framebuffer's `buffer`.
    Image read_from(unsigned buffer, int width, int height);

    struct State;
    std::unique_ptr<State> s_;
    unsigned kept_fbo_ = 0, kept_texture_ = 0;
    int kept_w_ = 0, kept_h_ = 0;
    int draw_calls_ = 0;
    double seconds_ = 0;
    bool finish_timing_ = false;
    bool fill_counting_ = false, run_timing_ = false;
    bool retaining_ = true;
    LayerStats layer_stats_;
    std::vector<TimedRun> run_times_;
    double pixels_drawn_ = 0, pixels_blended_ = 0;
    RasterBins bins_;
};

}  // namespace pz

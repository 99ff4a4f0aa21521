#pragma once
// What the windowed backend asks of the X window system beside the window
// library: showing parts of the back buffer, reading back what a window
// shows, and hearing that part of it was uncovered. Apart from
// sfml_backend.cpp so that no X header meets the window library's names.
#include <cstdint>
#include <vector>

#include "engine/canvas/canvas_renderer.hpp"
#include "engine/io/image.hpp"

namespace pz::window_system {

// Whether the current GL context can show rectangles of its back buffer
// in the window (GLX_MESA_copy_sub_buffer) without a swap. The back
// buffer is left as it was, but what a swap leaves in it is undefined, so
// a caller draws every rectangle it shows this way first.
bool can_show_part();
// Shows `rects` (window pixels, y down, clipped to the window) of the
// current drawable's back buffer, `width` × `height`.
void show_part(const std::vector<PixelRect>& rects, int width, int height);

// What `window` (an X window id) shows now as the window system holds it:
// rows top to bottom, opaque; empty when it cannot be read.
Image read_window(unsigned long window);

// The uncovering of one window, heard on a connection of its own so that
// the window library's event loop neither takes the events nor has its
// own event mask changed. Without a display it hears nothing.
class ExposeWatch {
public:
    ExposeWatch() = default;
    ~ExposeWatch();
    ExposeWatch(const ExposeWatch&) = delete;
    ExposeWatch& operator=(const ExposeWatch&) = delete;
    void watch(unsigned long window);
    // Whether part of the window was uncovered since the last call (its
    // picture there is gone and must be drawn again).
    bool exposed();

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
};

}  // namespace pz::window_system

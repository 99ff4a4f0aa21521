/*
 * Shows, reads and watches X windows over two kinds of connection: the one behind the current GL
 * context, used to copy back buffer rectangles, and separate ones opened here, used to read a
 * window and to hear Expose events. X does not order requests between connections, so
 * read_window() and ExposeWatch::watch() first bring the GL one up to date through settle().
 * Without a current context show_part() does nothing.
 */
#include "engine/backend/window_system.hpp"

#include <epoxy/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace pz::window_system {

bool can_show_part() {
    Display* d = glXGetCurrentDisplay();
    if (!d || !glXGetCurrentDrawable()) return false;
    return epoxy_has_glx_extension(d, DefaultScreen(d), "GLX_MESA_copy_sub_buffer");
}

void show_part(const std::vector<PixelRect>& rects, int width, int height) {
    Display* d = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!d || !drawable) return;
    for (const PixelRect& r : rects) {
        const int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
        const int x1 = std::min(width, r.x + r.w), y1 = std::min(height, r.y + r.h);
        // A rectangle wholly outside the window ends up with no area here. With height 100, one at
        // y 90 and 20 high is cut to rows 90 to 100 and copied from GLX row 0, 10 rows high.
        if (x1 <= x0 || y1 <= y0) continue;
        // GLX counts rows from the bottom.
        glXCopySubBufferMESA(d, drawable, x0, height - y1, x1 - x0, y1 - y0);
    }
}

namespace {
// What the window library's connection (the current GL context's) asked
// for is done before another connection looks at the window.
void settle() {
    if (Display* shared = glXGetCurrentDisplay()) XSync(shared, False);
}
}  // namespace

Image read_window(unsigned long window) {
    Image out;
    settle();
    Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    XWindowAttributes a{};
    if (window && XGetWindowAttributes(d, Window(window), &a) && a.width > 0 && a.height > 0) {
        if (XImage* img = XGetImage(d, Window(window), 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap)) {
            auto channel = [](unsigned long pixel, unsigned long mask) -> uint8_t {
                // A zero mask has no lowest set bit, so the loop below would never end.
                if (!mask) return 0;
                int shift = 0;
                while (!((mask >> shift) & 1)) ++shift;
                // A mask of 0xF800 gives shift 11 and top 31, so a field of 31 becomes 255 and one
                // of 16 becomes 131.
                const unsigned long top = mask >> shift;
                return uint8_t(((pixel >> shift) & top) * 255 / top);
            };
            out = Image::blank(a.width, a.height);
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x) {
                    const unsigned long p = XGetPixel(img, x, y);
                    uint8_t* o = &out.rgba[(size_t(y) * a.width + x) * 4];
                    o[0] = channel(p, img->red_mask);
                    o[1] = channel(p, img->green_mask);
                    o[2] = channel(p, img->blue_mask);
                    o[3] = 255;
                }
            XDestroyImage(img);
        }
    }
    XCloseDisplay(d);
    return out;
}

ExposeWatch::~ExposeWatch() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

void ExposeWatch::watch(unsigned long window) {
    if (!display_) display_ = XOpenDisplay(nullptr);
    Display* d = static_cast<Display*>(display_);
    if (!d) return;
    // The window before (if any) is gone with its events; one just made
    // must exist on the server before another connection names it.
    settle();
    window_ = window;
    if (window_) XSelectInput(d, Window(window_), ExposureMask);
    // Sends the selection now; left in the buffer until the next exposed(), it would miss an
    // uncovering in between.
    XFlush(d);
}

bool ExposeWatch::exposed() {
    Display* d = static_cast<Display*>(display_);
    if (!d || !window_) return false;
    bool any = false;
    // Empties the queue, so several Expose events give one true answer. XPending also keeps
    // XNextEvent from blocking.
    while (XPending(d) > 0) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == Expose && ev.xexpose.window == Window(window_)) any = true;
    }
    return any;
}

}  // namespace pz::window_system

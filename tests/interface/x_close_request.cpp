// The close request a window manager sends a window: a WM_DELETE_WINDOW
// client message. Kept apart from the tests, since Xlib's macros clash with
// the engine's names.
#include <X11/Xlib.h>

#include <string>

namespace pz {

bool send_close_request(const std::string& window) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    const Window w = static_cast<Window>(std::stoul(window));
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, w, False, NoEventMask, &e) != 0;
    XFlush(d);
    XCloseDisplay(d);
    return sent;
}

}  // namespace pz

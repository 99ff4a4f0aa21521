/*
 * Each query asks the system afresh through Xlib, XRandR, uname or procfs, keeps nothing between
 * calls, and reports failure as a plain false, 0 or fallback name.
 */
#include "engine/backend/platform.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace pz::platform {

bool display_available() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XCloseDisplay(d);
    return true;
}

bool display_named() {
    const char* name = std::getenv("DISPLAY");
    return name && *name;
}

double display_refresh_rate() {
    if (!display_available()) return 0;
    // The check above closed its own connection, so this one is opened anew and can still fail.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 0;
    double rate = 0;
    int ev = 0, er = 0;
    if (XRRQueryExtension(d, &ev, &er)) {
        XRRScreenConfiguration* conf = XRRGetScreenInfo(d, DefaultRootWindow(d));
        if (conf) {
            short r = XRRConfigCurrentRate(conf);
            // A rate of zero or below leaves the result at 0, meaning unknown.
            if (r > 0) rate = r;
            XRRFreeScreenConfigInfo(conf);
        }
    }
    XCloseDisplay(d);
    return rate;
}

std::string os_name() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(_WIN32)
    return "Windows";
#elif defined(__APPLE__)
    return "macOS";
#else
    struct utsname u;
    if (uname(&u) == 0 && u.sysname[0]) return u.sysname;
    return "Linux";
#endif
}

int64_t resident_memory_bytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages_total = 0, pages_resident = 0;
    // The total comes first in the line, so it is read just to reach the resident count.
    int n = std::fscanf(f, "%ld %ld", &pages_total, &pages_resident);
    std::fclose(f);
    if (n != 2) return 0;
    // The counts are in pages: 2560 pages of 4096 bytes give 10485760. Widening first keeps the
    // product from overflowing a 32-bit long.
    return int64_t(pages_resident) * sysconf(_SC_PAGESIZE);
}

}  // namespace pz::platform

#pragma once
// What the program can learn about the machine without opening a window.
#include <cstdint>
#include <string>

namespace pz::platform {

// Whether an X display can be opened (asked through Xlib before any window
// library is touched, since SFML aborts the program when it cannot open one).
bool display_available();
// Whether DISPLAY names a display at all (it may still be one that cannot be opened).
bool display_named();
// The refresh rate of the display's current mode in Hz; 0 when unknown.
double display_refresh_rate();
// "Linux", "Windows", "macOS", "Android", ...
std::string os_name();
// Resident memory of this process in bytes; 0 when unknown.
int64_t resident_memory_bytes();

}  // namespace pz::platform

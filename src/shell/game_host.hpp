#pragma once
// What the hub needs of the program around it: the window (or none), the
// frame cap, quitting and screenshots. The entry point hands it the app's
// implementation; tests hand it a fake.
#include <filesystem>
#include <string>

namespace pz {

class Viewport;

class GameHost {
public:
    virtual ~GameHost() = default;
    virtual bool is_headless() const = 0;
    // Headless although a display was named: it could not be opened, or no
    // window on it. A capture asked for then fails instead of being skipped.
    virtual bool display_refused() const { return false; }
    // The display's refresh rate in Hz; 0 when it reports none.
    virtual double refresh_rate() const = 0;
    virtual std::string os_name() const = 0;
    virtual void set_max_fps(double fps) = 0;
    virtual double max_fps() const = 0;
    // Ends the program with `code` after the current frame.
    virtual void quit(int code) = 0;
    virtual bool save_screenshot(const std::filesystem::path& path) = 0;
    // The root viewport; null without one (the headless server has one all the same).
    virtual Viewport* viewport() = 0;
    // Opens the sound device (the game asks; the race server never does).
    virtual void open_audio() = 0;
    // GL draw calls of the last frame drawn (0 without a window).
    virtual int draw_calls() const { return 0; }
};

}  // namespace pz

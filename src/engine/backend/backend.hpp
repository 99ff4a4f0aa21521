#pragma once
// Backend: what draws a tree and feeds it events. The SFML backend opens a
// window and rasterises the draw lists with OpenGL; the headless backend has
// no window and draws nothing, but keeps every rule (draw lists are still
// recorded, the viewport has a size, frame_drawn follows every frame).
//
// attach() installs the tree's Draw phase; each frame the program calls
// poll_events() (events go to Input::main()) and then steps the tree.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/canvas/viewport.hpp"
#include "engine/core/color.hpp"
#include "engine/io/image.hpp"

namespace pz {

class SceneTree;
class ViewServer;

struct WindowOptions {
    std::string title = "Pipolo Zan";
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool resizable = true;
    bool vsync = false;
};

class Backend {
public:
    Backend();
    virtual ~Backend();

    virtual bool is_headless() const = 0;
    // Takes the tree's Draw phase and attaches the viewport to it.
    virtual void attach(SceneTree& tree);
    virtual void detach();
    SceneTree* tree() const { return tree_; }
    Viewport& viewport() { return viewport_; }
    const Viewport& viewport() const { return viewport_; }

    // The off-screen 3D views of the attached tree, drawn in its Views3D phase
    // in this backend's GL context (headless: none, so views only count frames).
    ViewServer& views() { return *views_; }
    // Makes this backend's GL context current and says whether it could; null without GL.
    virtual std::function<bool()> gl_context() { return {}; }

    // Moves window events into Input::main(); false once the window is gone.
    virtual bool poll_events() = 0;

    virtual void set_fullscreen(bool on) { fullscreen_ = on; }
    bool is_fullscreen() const { return fullscreen_; }
    virtual void set_title(const std::string& title) {}
    // Window size in pixels (headless: what the viewport was given).
    virtual void set_window_size(int width, int height);
    void set_clear_color(Color c) { clear_color_ = c; }
    Color clear_color() const { return clear_color_; }

    // The frame as it is now, in window pixels (draws it again and reads it
    // back). Headless: an empty image.
    virtual Image screenshot() { return {}; }
    // PNG of the screenshot; false headless or when the file can't be written.
    bool save_screenshot(const std::filesystem::path& path);

    // The next frame is drawn and presented even when it is the same as the
    // one on screen (a window that lost its picture; a caller that waits for one).
    virtual void request_frame() {}
    // GL draw calls of the last frame (0 headless, and 0 for a frame not drawn again).
    virtual int draw_calls() const { return 0; }
    // Seconds the last 2D pass took, up to glFinish when timing is on.
    virtual double last_draw_seconds() const { return 0; }
    // Seconds the last frame spent gathering the canvases before that pass.
    virtual double last_build_seconds() const { return 0; }
    virtual void set_finish_timing(bool on) {}

    double refresh_rate() const;
    std::string os_name() const;
    // Phones vibrate; desktops do nothing.
    void vibrate(int milliseconds) {}
    int node_count() const;
    int64_t resident_memory_bytes() const;

    // Whether a program started with these arguments should run without a
    // window: with --server, or when no display can be opened.
    static bool wants_headless(int argc, const char* const* argv);
    // The SFML backend, or the headless one when `headless` or the window fails.
    static std::unique_ptr<Backend> create(bool headless, const WindowOptions& options = {});

protected:
    // Draws the frame (the Draw phase); the tree emits frame_drawn afterwards.
    virtual void draw_frame() = 0;

    Viewport viewport_;
    std::unique_ptr<ViewServer> views_;
    SceneTree* tree_ = nullptr;
    std::weak_ptr<const void> tree_alive_;  // the tree's root: expires with the tree
    bool fullscreen_ = false;
    Color clear_color_{0, 0, 0, 1};
    mutable double refresh_rate_ = -1;
};

}  // namespace pz

#pragma once
// App: the main loop. Makes the tree and the backend (headless with
// --server or without a display), then runs frames with the real time since
// the last one, capped at a frame rate, until quit(code). A window close is
// delivered to the tree as a notification (Input's close_requested); the
// loop never ends by itself. A stop signal noted by stop_signal goes to the
// stop handler at the start of a frame (without one the loop quits with 0).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/backend.hpp"

namespace pz {

class SceneTree;
class Clock;

struct AppOptions {
    WindowOptions window;
    bool headless = false;  // forced; otherwise chosen from the arguments
    double max_fps = 60;    // 0: uncapped
};

class App {
public:
    App(int argc, const char* const* argv, AppOptions options = {});
    explicit App(AppOptions options, Clock* clock = nullptr);
    ~App();

    SceneTree& tree() { return *tree_; }
    Backend& backend() { return *backend_; }
    Viewport& viewport() { return backend_->viewport(); }
    const std::vector<std::string>& args() const { return args_; }
    bool has_arg(const std::string& arg) const;

    void set_max_fps(double fps) { max_fps_ = fps; }
    double max_fps() const { return max_fps_; }

    // Runs until quit(); returns the code given to it.
    int run();
    // One frame: events, then the tree's step with the time since the last frame.
    void frame();
    void quit(int code = 0);
    bool quitting() const { return quit_; }
    // Called on the main loop with the signal number of a stop request.
    void set_stop_handler(std::function<void(int)> handler) { stop_handler_ = std::move(handler); }

private:
    void init(AppOptions options, Clock* clock);
    std::vector<std::string> args_;
    std::unique_ptr<SceneTree> tree_;
    std::unique_ptr<Backend> backend_;
    double max_fps_ = 60;
    int64_t last_ms_ = -1;
    bool quit_ = false;
    int code_ = 0;
    std::function<void(int)> stop_handler_;
};

}  // namespace pz

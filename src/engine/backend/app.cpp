/*
 * Builds the scene tree and backend, connects them, and drives one frame after another until
 * quit() is called. Each frame handles a pending stop signal, polls events and then steps the
 * tree, which draws through the phase callback the backend set on attach. Destruction undoes this
 * in a fixed order: detach, then tree, then backend.
 */
#include "engine/backend/app.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/backend/stop_signal.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"

namespace pz {

App::App(int argc, const char* const* argv, AppOptions options) {
    for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i] ? argv[i] : "");
    // A forced headless option skips the display check.
    if (!options.headless) options.headless = Backend::wants_headless(argc, argv);
    init(options, nullptr);
}

App::App(AppOptions options, Clock* clock) { init(options, clock); }

void App::init(AppOptions options, Clock* clock) {
    tree_ = std::make_unique<SceneTree>(clock ? *clock : system_clock());
    backend_ = Backend::create(options.headless, options.window);
    max_fps_ = options.max_fps;
    Input::main().attach(*tree_);
    backend_->attach(*tree_);
}

App::~App() {
    backend_->detach();
    // Input is shared by the process and may have been attached to another tree since; that link
    // must stay.
    if (Input::main().tree() == tree_.get()) Input::main().detach();
    // The tree's nodes go before the backend whose viewport they may reference.
    tree_.reset();
    backend_.reset();
}

bool App::has_arg(const std::string& arg) const { return std::find(args_.begin(), args_.end(), arg) != args_.end(); }

void App::frame() {
    Clock& clock = tree_->clock();
    // quit(0) does not cut this frame short; run() notices the flag afterwards.
    if (int sig = stop_signal::take()) {
        if (stop_handler_)
            stop_handler_(sig);
        else
            quit(0);
    }
    backend_->poll_events();
    int64_t now = clock.monotonic_ms();
    // The first frame and long stalls (a debugger, a dragged window) count as one short frame.
    double dt = last_ms_ < 0 ? 1.0 / 60.0 : std::clamp((now - last_ms_) / 1000.0, 0.0, 0.25);
    last_ms_ = now;
    tree_->step(dt);
    if (max_fps_ > 0) {
        // Whole milliseconds, rounded down: 60 fps gives 16. Above 1000 fps the budget is 0 and
        // nothing sleeps.
        int64_t budget = int64_t(1000.0 / max_fps_);
        int64_t spent = clock.monotonic_ms() - now;
        // Real sleep is tied to the system clock; frames on a supplied clock run without waiting.
        if (spent < budget && &clock == &system_clock())
            std::this_thread::sleep_for(std::chrono::milliseconds(budget - spent));
    }
}

int App::run() {
    while (!quit_) frame();
    return code_;
}

void App::quit(int code) {
    quit_ = true;
    code_ = code;
}

}  // namespace pz

#pragma once
// One phone of a multiplayer program test: the program's App and Game on a
// real display and ENet, driven through pointer events and typed text as a
// player would. Every fact the test checks is printed as a line "WORD ...";
// a failure is one line "FAIL why" and exit status 1. Times are the
// monotonic clock's seconds, shared by every process of a test.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/backend/app.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/line_edit.hpp"
#include "interface/interface.hpp"
#include "shell/game_host.hpp"
#include "shell/launch.hpp"
#include "shell/main.hpp"

namespace pz::testing {

class AppHost final : public GameHost {
public:
    explicit AppHost(App& app) : app_(app) {}
    bool is_headless() const override { return app_.backend().is_headless(); }
    double refresh_rate() const override { return 60; }
    std::string os_name() const override { return "Linux"; }
    void set_max_fps(double fps) override { app_.set_max_fps(fps); }
    double max_fps() const override { return app_.max_fps(); }
    void quit(int code) override { app_.quit(code); }
    bool save_screenshot(const std::filesystem::path& path) override { return app_.backend().save_screenshot(path); }
    Viewport* viewport() override { return &app_.viewport(); }
    void open_audio() override {}

private:
    App& app_;
};

inline double now_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

[[noreturn]] inline void fail(const std::string& why) {
    say("FAIL " + why);
    std::exit(1);
}

// The program's App on a window of its own, with its Game as a test host.
struct PhoneApp {
    static AppOptions window(int width, int height) {
        AppOptions options;
        options.window.width = width;
        options.window.height = height;
        options.max_fps = 60;
        return options;
    }
    PhoneApp(int width, int height) : app(window(width, height)), host(app) {
        if (app.backend().is_headless()) fail("no display");
        auto owned = std::make_unique<Game>(host, parse_launch({"--test-host"}));
        g = owned.get();
        app.tree().root()->add_child(std::move(owned));
    }
    App app;
    AppHost host;
    Game* g = nullptr;
};

struct PeerDriver {
    App& app;
    Game* g;
    std::filesystem::path out;
    // Called after every frame (the samplers).
    std::function<void()> each_frame;
    // 0: each frame steps the real time since the last one. Above 0: each
    // frame steps exactly this much, never ahead of the real time, so that a
    // loaded machine slows the play down instead of coarsening it (a
    // scripted route then sees every physics tick).
    double fixed_step = 0;

    void frame() {
        if (fixed_step <= 0) {
            app.frame();
        } else {
            if (paced_frames_ == 0) paced_from_ = now_s();
            app.backend().poll_events();
            app.tree().step(fixed_step);
            ++paced_frames_;
            const double ahead = paced_from_ + paced_frames_ * fixed_step - now_s();
            if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
            // Late frames are not made up for later: play never runs faster than the clock.
            else if (ahead < -fixed_step) paced_from_ -= ahead;
        }
        if (each_frame) each_frame();
    }
    bool until(const std::function<bool()>& done, double seconds) {
        const double end = now_s() + seconds;
        while (!done()) {
            if (now_s() > end) return false;
            frame();
        }
        return true;
    }
    void wait(double seconds) {
        until([] { return false; }, seconds);
    }
    void need(const std::function<bool()>& done, double seconds, const std::string& what) {
        if (!until(done, seconds)) fail("timed out: " + what);
    }
    void click(Vec2 at) {
        Input::main().push_mouse_move(at);
        Input::main().push_mouse_button(MouseButton::Left, true, at);
        frame();
        Input::main().push_mouse_button(MouseButton::Left, false, at);
        frame();
    }
    void tap(const std::string& text) {
        Button* b = nullptr;
        need([&] { return (b = g->ui->find_button(text)) != nullptr; }, 30, "button " + text);
        click(b->screen_rect().center());
    }
    // Clicks the named text field and types into it.
    void type_into(const std::string& ref, const std::string& text) {
        LineEdit* field = nullptr;
        need([&] { return (field = dynamic_cast<LineEdit*>(g->ui->ref(ref))) != nullptr; }, 30, "the field " + ref);
        click(field->screen_rect().center());
        for (char c : text) Input::main().push_text(static_cast<char32_t>(c));
        frame();
    }

    // The last line of a phone that got through: "done", with the game taken
    // down before its App goes. The phone's exit status.
    int done() {
        say("done");
        app.tree().root()->free_children();
        return 0;
    }

    // The paced frames so far, and when the first one began.
    long paced_frames_ = 0;
    double paced_from_ = 0;
};

// The main of a phone program: ROLE OUT_DIR, `roles` naming the two roles in its usage line.
inline int peer_main(int argc, char** argv, const char* name, const char* roles,
                     int (*run)(const std::string& role, const std::filesystem::path& out)) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s %s OUT_DIR\n", name, roles);
        return 2;
    }
    std::filesystem::create_directories(argv[2]);
    return run(argv[1], argv[2]);
}

}  // namespace pz::testing

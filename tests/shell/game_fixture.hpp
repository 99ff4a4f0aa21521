/*
 * Launches the hub from command-line arguments, steps it frame by frame and records what it asks
 * of its host. GameRig joins the tree to the host's viewport and to the shared Input before the
 * hub enters, and its destructor takes these apart again. A test that has to change the host first
 * passes enter = false and calls enter() when it is ready.
 */
#pragma once
// A hub in a headless tree with a fake host and a fake clock.
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/viewport.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/io/paths.hpp"
#include "test_data_home.hpp"
#include "shell/game_host.hpp"
#include "shell/launch.hpp"
#include "shell/main.hpp"

namespace pz::testing {

class FakeHost final : public GameHost {
public:
    bool headless = true;
    bool refused = false;  // headless although a display was named
    double refresh = 60;
    std::string os = "Linux";
    double fps = 60;
    // Stays at -1 until quit() is called, so a test can tell a clean exit with 0 from no exit.
    int quit_code = -1;
    int quit_calls = 0;
    int audio_opened = 0;
    std::vector<std::string> screenshots;
    Viewport view{1280, 720};

    bool is_headless() const override { return headless; }
    bool display_refused() const override { return refused; }
    double refresh_rate() const override { return refresh; }
    std::string os_name() const override { return os; }
    void set_max_fps(double f) override { fps = f; }
    double max_fps() const override { return fps; }
    void quit(int code) override { quit_code = code; ++quit_calls; }
    bool save_screenshot(const std::filesystem::path& path) override {
        screenshots.push_back(path.string());
        return true;
    }
    Viewport* viewport() override { return &view; }
    void open_audio() override { ++audio_opened; }
};

// Members are destroyed in reverse order, so the clock and the host handed to the hub are declared
// before the tree and pending_, and outlive both.
struct GameRig {
    FakeClock clock;
    FakeHost host;
    std::unique_ptr<SceneTree> tree;
    Game* game = nullptr;

    explicit GameRig(std::vector<std::string> args, bool enter = true) {
        // Every rig starts from an empty data folder (the test's own XDG_DATA_HOME).
        std::error_code ec;
        use_own_data_home();
        std::filesystem::remove_all(io::user_dir(), ec);
        io::user_dir();
        tree = std::make_unique<SceneTree>(clock);
        host.view.attach(*tree);
        Input::main().attach(*tree);
        auto g = std::make_unique<Game>(host, parse_launch(args), clock);
        // Taken before the move, which passes on ownership but leaves the Game where it is, so the
        // pointer holds until the destructor frees the children.
        game = g.get();
        if (enter) tree->root()->add_child(std::move(g));
        else pending_ = std::move(g);
    }
    ~GameRig() {
        if (tree) tree->root()->free_children();
        Input::main().detach();
        // Input::main() is shared between rigs, so a key still held here would carry over into the
        // next test.
        Input::main().release_all();
        host.view.detach();
    }
    void enter() { if (pending_) tree->root()->add_child(std::move(pending_)); }
    // Frames of `dt` seconds.
    void run(int frames, double dt = 1.0 / 60.0) {
        for (int i = 0; i < frames; ++i) {
            // The clock moves first, so the step already sees the new time.
            clock.advance(dt);
            tree->step(dt);
        }
    }
    // Adding 0.5 rounds to the nearest frame: 0.5 s at 1/60 gives 30, even if the division lands
    // just below it.
    void run_seconds(double s, double dt = 1.0 / 60.0) { run(static_cast<int>(s / dt + 0.5), dt); }

private:
    std::unique_ptr<Game> pending_;
};

}  // namespace pz::testing

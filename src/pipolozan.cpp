// The program: the app's main loop with the game hub as the root of its tree.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_server.hpp"
#include "engine/backend/app.hpp"
#include "engine/backend/backend.hpp"
#include "engine/backend/platform.hpp"
#include "engine/backend/stop_signal.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/scene_tree.hpp"
#include "shell/game_host.hpp"
#include "shell/launch.hpp"
#include "shell/main.hpp"

namespace {

// What the hub sees of the program around it: the calls pass straight to the app or its backend.
// It holds the app by reference, so the app has to exist first and stay alive while the host is
// used. `display_refused_` is settled once, at construction.
class AppHost final : public pz::GameHost {
public:
    AppHost(pz::App& app, bool display_refused) : app_(app), display_refused_(display_refused) {}
    bool is_headless() const override { return app_.backend().is_headless(); }
    bool display_refused() const override { return display_refused_; }
    double refresh_rate() const override { return app_.backend().refresh_rate(); }
    std::string os_name() const override { return app_.backend().os_name(); }
    void set_max_fps(double fps) override { app_.set_max_fps(fps); }
    double max_fps() const override { return app_.max_fps(); }
    void quit(int code) override { app_.quit(code); }
    bool save_screenshot(const std::filesystem::path& path) override { return app_.backend().save_screenshot(path); }
    pz::Viewport* viewport() override { return &app_.viewport(); }
    int draw_calls() const override { return app_.backend().draw_calls(); }
    // A headless run opens no audio device, so the server and automated modes do not depend on
    // one.
    void open_audio() override {
        if (!is_headless()) pz::AudioServer::main().open_device();
    }

private:
    pz::App& app_;
    bool display_refused_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    pz::LaunchOptions launch = pz::parse_launch(args);
    // The player's game and the test host are nothing without a screen; the
    // server and the automated modes run headless on purpose.
    const bool needs_screen = launch.mode == pz::LaunchMode::Game || launch.mode == pz::LaunchMode::TestHost;
    pz::App app(argc, argv);
    // Leaves with code 1 before a hub exists, so there is nothing to shut down here.
    if (needs_screen && app.backend().is_headless()) {
        std::fprintf(stderr, "No display: the game needs a screen (use --server for the headless race server).\n");
        return 1;
    }
    // Refused means that a display was named and yet the backend came up headless; the server is
    // headless by choice and does not count. `launch.mode` has to be read here, before the next
    // statement moves `launch` away.
    AppHost host(app, app.backend().is_headless() && pz::platform::display_named() && launch.mode != pz::LaunchMode::Server);
    auto game = std::make_unique<pz::Game>(host, std::move(launch));
    // Ownership goes to the tree in the next line and leaves `game` empty, so the stop handler
    // needs this plain pointer.
    pz::Game* hub = game.get();
    app.tree().root()->add_child(std::move(game));
    pz::stop_signal::install();
    // A stop request goes through the hub's own shutdown with code 0, whichever signal number
    // arrives.
    app.set_stop_handler([hub](int) { hub->shutdown(0); });
    return app.run();
}

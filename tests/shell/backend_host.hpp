#pragma once
// A game host over the real SFML backend (tests that draw under Xvfb).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sfml_backend.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/color.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "shell/game_host.hpp"
#include "shell/launch.hpp"
#include "shell/main.hpp"

namespace pz::testing {

class BackendHost final : public GameHost {
public:
    explicit BackendHost(SfmlBackend& b) : b_(b) {}
    bool is_headless() const override { return false; }
    double refresh_rate() const override { return 60; }
    std::string os_name() const override { return "Linux"; }
    void set_max_fps(double f) override { fps_ = f; }
    double max_fps() const override { return fps_; }
    void quit(int) override {}
    bool save_screenshot(const std::filesystem::path& path) override { return b_.save_screenshot(path); }
    Viewport* viewport() override { return &b_.viewport(); }
    void open_audio() override {}

private:
    SfmlBackend& b_;
    double fps_ = 60;
};

// A window of a fixed size that the user cannot resize.
inline WindowOptions fixed_window(int width, int height) {
    WindowOptions o;
    o.width = width;
    o.height = height;
    o.resizable = false;
    return o;
}

// test-output/<folder>/ under the working directory (the build tree), made on first use.
inline std::filesystem::path test_output(const std::string& folder) {
    auto dir = std::filesystem::current_path() / "test-output" / folder;
    std::filesystem::create_directories(dir);
    return dir;
}

// A hub in a real window (under Xvfb) with a fake clock.
struct WindowedGame {
    SfmlBackend backend;
    FakeClock clock;
    SceneTree tree{clock};
    std::unique_ptr<BackendHost> host;
    Game* game = nullptr;

    explicit WindowedGame(std::vector<std::string> args = {"--test-host"}, const WindowOptions& window = {})
        : backend(window) {
        backend.attach(tree);
        host = std::make_unique<BackendHost>(backend);
        auto owned = std::make_unique<Game>(*host, parse_launch(args), clock);
        game = owned.get();
        tree.root()->add_child(std::move(owned));
    }
    ~WindowedGame() {
        tree.root()->free_children();
        backend.detach();
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.advance(1.0 / 60);
            tree.step(1.0 / 60);
        }
    }
};

// A hub in a fixed 1280 × 720 window with motion off, whose shots go to
// test-output/<folder>/ under the working directory.
struct ShotWindow : WindowedGame {
    std::filesystem::path dir;
    explicit ShotWindow(const std::string& folder) : WindowedGame({"--test-host"}, fixed_window(1280, 720)) {
        game->store.data.settings.motion = false;
        dir = test_output(folder);
    }
    // One more frame, then the window's picture, also saved as <name>.png.
    Image shot(const std::string& name) {
        run(1);
        Image img = backend.screenshot();
        io::save_png(img, dir / (name + ".png"));
        return img;
    }
};

// Whether a 0xRRGGBBAA pixel is within `tolerance` of a colour on each of r, g, b.
inline bool pixel_close_to(uint32_t rgba, Color c, int tolerance) {
    const int r = static_cast<int>(rgba >> 24), g = static_cast<int>((rgba >> 16) & 0xff),
              b = static_cast<int>((rgba >> 8) & 0xff);
    auto ch = [](float v) { return static_cast<int>(std::lround(v * 255)); };
    return std::abs(r - ch(c.r)) <= tolerance && std::abs(g - ch(c.g)) <= tolerance &&
           std::abs(b - ch(c.b)) <= tolerance;
}

}  // namespace pz::testing

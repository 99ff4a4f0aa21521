#pragma once
// A game host over the real SFML backend (tests that draw under Xvfb).
#include <filesystem>
#include <string>

#include "engine/backend/sfml_backend.hpp"
#include "shell/game_host.hpp"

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

}  // namespace pz::testing

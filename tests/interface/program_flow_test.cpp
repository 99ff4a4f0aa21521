// The hub on the real windowed backend (under Xvfb): the start-up road as the
// log tells it, a window close that asks before quitting, and "KELUAR" that
// saves and ends the program with status 0. Screenshots of the pages it passes
// go to PZ_TEST_OUTPUT for a look.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/backend/app.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"
#include "engine/ui/button.hpp"
#include "interface/interface.hpp"
#include "shell/game_host.hpp"
#include "shell/main.hpp"

namespace pz {
namespace {

class AppHost final : public GameHost {
public:
    explicit AppHost(App& app) : app_(app) {}
    bool is_headless() const override { return app_.backend().is_headless(); }
    double refresh_rate() const override { return app_.backend().refresh_rate(); }
    std::string os_name() const override { return app_.backend().os_name(); }
    void set_max_fps(double fps) override { app_.set_max_fps(fps); }
    double max_fps() const override { return app_.max_fps(); }
    void quit(int code) override {
        quit_code = code;
        app_.quit(code);
    }
    bool save_screenshot(const std::filesystem::path& path) override { return app_.backend().save_screenshot(path); }
    Viewport* viewport() override { return &app_.viewport(); }
    void open_audio() override {}
    int quit_code = -1;

private:
    App& app_;
};

std::filesystem::path output_dir() {
    const char* out = std::getenv("PZ_TEST_OUTPUT");
    std::filesystem::path dir = (out && *out) ? std::filesystem::path(out) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(dir);
    return dir;
}

// Runs frames until `done` holds or `seconds` of real time pass. The limits
// only end a run that went wrong: a loaded machine takes its time, so each
// step waits for what it should see.
bool run_until(App& app, const std::function<bool()>& done, double seconds) {
    auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (app.quitting()) return done();
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) return false;
        app.frame();
    }
    return true;
}

void tap(App& app, Vec2 at) {
    Input::main().push_mouse_move(at);
    Input::main().push_mouse_button(MouseButton::Left, true, at);
    app.frame();
    Input::main().push_mouse_button(MouseButton::Left, false, at);
    app.frame();
}

TEST(ProgramFlow, StartUpRoadCloseRequestAndQuit) {
    std::mutex m;
    std::vector<std::string> lines;
    log::Sink old = log::set_sink([&](log::Level, std::string_view text) {
        std::lock_guard<std::mutex> lock(m);
        lines.emplace_back(text);
    });

    AppOptions options;
    options.max_fps = 60;
    App app(options);
    if (app.backend().is_headless()) {
        log::set_sink(old);
        GTEST_SKIP() << "no display";
    }
    AppHost host(app);
    auto owned = std::make_unique<Game>(host, parse_launch({}));
    Game* g = owned.get();
    app.tree().root()->add_child(std::move(owned));
    const std::filesystem::path out = output_dir();

    ASSERT_TRUE(run_until(app, [&] { return g->page == "intro" && g->now() > 1.0; }, 60));
    host.save_screenshot(out / "pages_intro.png");
    ASSERT_TRUE(run_until(app, [&] { return g->page == "splash"; }, 60));
    run_until(app, [] { return false; }, 0.5);  // the veil lifts
    host.save_screenshot(out / "pages_splash.png");
    ASSERT_TRUE(run_until(app, [&] { return g->page == "menu"; }, 60));
    run_until(app, [] { return false; }, 0.6);  // the page fades in
    host.save_screenshot(out / "pages_menu.png");

    {
        std::lock_guard<std::mutex> lock(m);
        std::vector<std::string> pages;
        for (const std::string& l : lines)
            if (l.rfind("page: ", 0) == 0) pages.push_back(l.substr(6));
        ASSERT_GE(pages.size(), 3u);
        EXPECT_EQ(pages[0], "intro");
        EXPECT_EQ(pages[1], "splash");
        EXPECT_EQ(pages[2], "menu");
    }

    // The window's close button asks first; the program keeps running.
    Input::main().push_close_request();
    EXPECT_TRUE(run_until(app, [&] { return g->ui->modal_kind == "quit"; }, 30));
    run_until(app, [] { return false; }, 0.5);
    EXPECT_EQ(g->ui->modal_kind, "quit");
    EXPECT_FALSE(app.quitting());
    host.save_screenshot(out / "pages_quit.png");

    Button* leave = g->ui->find_button("KELUAR");
    ASSERT_NE(leave, nullptr);
    // On a loaded machine half a second can be a single frame: the box may not be laid out or
    // may still be growing in, so tap only once the button has kept its place for a frame.
    Rect2 last{};
    ASSERT_TRUE(run_until(app, [&] {
        const Rect2 r = leave->screen_rect();
        const bool rests = r == last && r.size.x > 0 && r.size.y > 0;
        last = r;
        return rests;
    }, 30));
    tap(app, leave->screen_rect().center());
    EXPECT_TRUE(run_until(app, [&] { return app.quitting(); }, 30));
    EXPECT_EQ(host.quit_code, 0);

    auto saved = io::read_json_file(io::user_dir() / "progress.json");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(json_int(*saved, "version"), 2);
    EXPECT_TRUE(json_bool(*saved, "intro_seen"));
    app.tree().root()->free_children();
    log::set_sink(old);
}

// A few more pages, as a player would reach them, for the eye.
TEST(ProgramFlow, PageScreenshots) {
    AppOptions options;
    App app(options);
    if (app.backend().is_headless()) GTEST_SKIP() << "no display";
    AppHost host(app);
    auto owned = std::make_unique<Game>(host, parse_launch({"--test-host"}));
    Game* g = owned.get();
    app.tree().root()->add_child(std::move(owned));
    const std::filesystem::path out = output_dir();
    auto settle = [&] { run_until(app, [] { return false; }, 0.7); };
    auto shot = [&](const char* name) {
        settle();
        EXPECT_TRUE(host.save_screenshot(out / name)) << name;
    };
    g->store.data.unlocked = 4;
    g->store.data.stars["1"] = 3;
    g->store.data.stars["2"] = 1;
    g->store.data.best_times["1"] = 74.2;
    g->show_menu();
    shot("pages_lobby.png");
    g->show_worlds();
    shot("pages_worlds.png");
    g->selected_world = 0;
    g->show_levels();
    shot("pages_levels.png");
    g->show_level_preview(0);
    shot("pages_level_preview.png");
    g->show_store();
    shot("pages_store.png");
    g->store.data.coins = 0;
    g->buy_skin(5);
    shot("pages_store_refused.png");
    g->store.data.coins = 900;
    g->buy_skin(5);
    shot("pages_unlock.png");
    g->show_wardrobe();
    shot("pages_wardrobe.png");
    g->show_coin_shop();
    shot("pages_coin_shop.png");
    g->show_shop();
    shot("pages_shop.png");
    g->show_statistics();
    shot("pages_statistics.png");
    g->show_profile();
    shot("pages_profile.png");
    g->show_leaderboard();
    shot("pages_leaderboard.png");
    g->show_coop();
    shot("pages_coop.png");
    g->show_settings();
    shot("pages_settings.png");
    g->page = "intro";
    g->show_splash();
    g->loading_progress = 0.62;
    g->loading_note = "Menyiapkan musik & efek suara...";
    shot("pages_title.png");
    g->start_level(0);
    run_until(app, [] { return false; }, 0.3);
    g->toast("Kumpulkan bintang!", 5);
    shot("pages_hud.png");
    g->pause_game();
    shot("pages_pause.png");
    g->ui->_dismiss_modal();
    g->ui->open_tutorial("controls", {"Cara main", "Geser ke kiri dan kanan dengan tombol panah, lalu tekan tombol lompat. Tahan lompat untuk melompat lebih tinggi!"});
    shot("pages_tutorial.png");
    g->request_quit();
    shot("pages_quit_in_level.png");
    g->cancel_quit();
    g->resume_game();
    g->lives = 0;
    g->exhausted = true;
    g->paused = true;
    g->ui->rebuild();
    shot("pages_lives.png");
    g->exhausted = false;
    g->paused = false;
    g->playing = false;
    g->stars = 2;
    g->last_reward = 35;
    g->last_tokens = 4;
    g->elapsed = 83;
    g->page = "complete";
    g->ui->rebuild();
    shot("pages_victory.png");
    g->loading_level = 2;
    g->loading_progress = 0.42;
    g->loading_note = "Memuat dunia…";
    g->_show_page("loading");
    shot("pages_loading.png");
    app.tree().root()->free_children();
}

}  // namespace
}  // namespace pz

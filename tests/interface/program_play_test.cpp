// A level played through X input on an X server of the test's own, as a
// player's mouse and keyboard would play it.
// - In this process, so the test can read where each button lies and what the
//   hub made of the events: the lobby's play button, the first lesson's
//   button, the HUD's pause button, "PENGATURAN", back, "LANJUT"; Escape
//   pauses and resumes; the window's close request asks first and "BATAL"
//   goes back; Right held runs the hero on and takes coins.
// - The real program, stopped by SIGTERM, SIGINT and SIGHUP after coins were
//   taken in level 1: it ends with status 0 and its saved file holds them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../shell/backend_host.hpp"
#include "interface/x_server.hpp"
#include "engine/input/input.hpp"
#include "engine/io/json.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "interface/interface.hpp"
#include "play/player.hpp"

namespace pz {

// What a window manager sends when the window's close button is pressed
// (x_close_request.cpp: Xlib's names clash with ours, so it stays apart).
bool send_close_request(const std::string& window);

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::read_file;
using testing::spawn;
using testing::xdo;

// Ends `pid` if it still runs; its exit status, or -1 when it had to be killed.
int finish(pid_t& pid, std::chrono::milliseconds wait = 5000ms) {
    if (pid <= 0) return -1;
    int status = 0;
    for (auto end = std::chrono::steady_clock::now() + wait; std::chrono::steady_clock::now() < end;) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    return -1;
}

std::string xdo_out(const std::string& args) {
    std::string out;
    if (FILE* f = popen(("xdotool " + args + " 2>/dev/null").c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, f)) out += buf;
        pclose(f);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    if (size_t nl = out.find('\n'); nl != std::string::npos) out.resize(nl);
    return out;
}

// One X server for the whole test program (the window library keeps its
// connection to it open until the program ends), so no other test shares its
// focus, and a data folder that nothing else reads.
struct Screen {
    fs::path dir = fs::temp_directory_path() / ("pz-play-" + std::to_string(getpid()));
    pid_t xvfb = -1;
    bool up = false;

    Screen() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        up = start();
    }
    ~Screen() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    bool start() {
        xvfb = testing::start_x_server(dir / "xvfb.txt");
        return xvfb > 0;
    }
    // The game's window, once it is mapped.
    std::string window() const { return xdo_out("search --sync --onlyvisible --name '^Pipolo Zan$'"); }
};

Screen& screen() {
    static Screen s;
    return s;
}

Button* find_by_hint(Node* root, const std::string& hint) {
    if (auto* b = dynamic_cast<Button*>(root); b && b->tooltip_text() == hint && b->is_visible_in_tree()) return b;
    for (const auto& c : root->children())
        if (Button* b = find_by_hint(c.get(), hint)) return b;
    return nullptr;
}

// The hub in a window of this process, its frames run by hand on a fake clock.
struct Played {
    testing::WindowedGame w;
    Game& g;
    std::string window;

    explicit Played(std::vector<std::string> args) : w(std::move(args)), g(*w.game) { Input::main().attach(w.tree); }
    ~Played() {
        Input::main().release_all();
        Input::main().detach();
    }
    // Frames until `done` holds; X events come in real time, so each frame waits a little.
    bool until(const std::function<bool()>& done, int frames = 600) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            w.backend.poll_events();
            w.run(1);
            std::this_thread::sleep_for(4ms);
        }
        return done();
    }
    // A click of the X pointer on the middle of `c`.
    void click(Control* c) {
        ASSERT_NE(c, nullptr);
        const double k = w.backend.viewport().scale();
        const Vec2 at = c->screen_rect().center() * k;
        xdo("mousemove --window " + window + " " + std::to_string(int(at.x)) + " " + std::to_string(int(at.y)) +
            " sleep 0.05 click 1");
    }
    // The lobby's big play button, whichever generation of the lobby shows.
    Control* play_button() const {
        if (auto* c = dynamic_cast<Control*>(g.ui->find_child("PlayNow", true))) return c;
        return find_text(g.ui, "MAIN SEKARANG");
    }
    static Control* find_text(Node* root, const std::string& text) {
        if (auto* l = dynamic_cast<Label*>(root); l && l->text() == text && l->is_visible_in_tree())
            return dynamic_cast<Control*>(l->parent());
        for (const auto& c : root->children())
            if (Control* f = find_text(c.get(), text)) return f;
        return nullptr;
    }
};

TEST(ProgramPlay, ALevelIsPlayedByMouseKeysAndTheWindowsCloseRequest) {
    if (!testing::x_tools_present()) GTEST_SKIP() << "xdotool and Xvfb come with tools/setup";
    Screen& screen = pz::screen();
    ASSERT_TRUE(screen.up) << "no X server";
    setenv("XDG_DATA_HOME", (screen.dir / "home").c_str(), 1);
    Played p({});  // the ordinary game: intro, lessons and all
    p.window = screen.window();
    ASSERT_FALSE(p.window.empty()) << "no game window";
    ASSERT_TRUE(p.until([&] { return p.g.page == "menu"; }, 3000)) << p.g.page;
    p.until([] { return false; }, 60);  // the page's entrance

    p.click(p.play_button());
    ASSERT_TRUE(p.until([&] { return p.g.playing; }, 2000)) << p.g.page << " " << p.g.ui->modal_kind;
    // A new player's first level opens with its first lesson.
    ASSERT_TRUE(p.until([&] { return p.g.ui->modal_kind == "tutorial"; }));
    p.click(p.g.ui->find_button("SIAP, AYO MAIN!"));
    ASSERT_TRUE(p.until([&] { return p.g.ui->modal_kind.empty(); }));

    p.click(dynamic_cast<Control*>(p.g.ui->find_child("PauseButton", true)));
    ASSERT_TRUE(p.until([&] { return p.g.paused && p.g.ui->modal_kind == "pause"; }));
    p.click(p.g.ui->find_button("PENGATURAN"));
    ASSERT_TRUE(p.until([&] { return p.g.page == "settings"; })) << p.g.page;
    p.until([] { return false; }, 30);
    p.click(find_by_hint(p.g.ui, "Kembali"));
    ASSERT_TRUE(p.until([&] { return p.g.page != "settings" && p.g.ui->modal_kind == "pause"; })) << p.g.page;
    EXPECT_TRUE(p.g.paused);
    p.click(p.g.ui->find_button("LANJUT"));
    ASSERT_TRUE(p.until([&] { return !p.g.paused && p.g.ui->modal_kind.empty(); }));

    // Escape pauses and resumes.
    xdo("key Escape");
    ASSERT_TRUE(p.until([&] { return p.g.paused; }));
    xdo("key Escape");
    ASSERT_TRUE(p.until([&] { return !p.g.paused; }));

    // The window's close request asks first; "BATAL" goes back to the level.
    ASSERT_TRUE(send_close_request(p.window));
    ASSERT_TRUE(p.until([&] { return p.g.ui->modal_kind == "quit"; }));
    p.click(p.g.ui->find_button("BATAL"));
    ASSERT_TRUE(p.until([&] { return p.g.ui->modal_kind != "quit"; }));
    if (p.g.paused) {
        p.click(p.g.ui->find_button("LANJUT"));
        ASSERT_TRUE(p.until([&] { return !p.g.paused; }));
    }

    // Right held runs the hero along the first coins.
    ASSERT_NE(p.g.player, nullptr);
    const double x0 = p.g.player->position().x;
    const int coins0 = p.g.store.data.coins;
    xdo("keydown Right");
    p.until([] { return false; }, 100);
    xdo("keyup Right");
    p.until([] { return false; }, 5);
    EXPECT_GT(p.g.player->position().x, x0 + 200);
    EXPECT_GT(p.g.store.data.coins, coins0);
    EXPECT_TRUE(p.g.playing);
}

TEST(ProgramPlay, StopSignalsEndTheProgramWithTheCoinsSaved) {
    const char* path = std::getenv("PZ_PROGRAM");
    ASSERT_TRUE(path && *path) << "PZ_PROGRAM names the program";
    if (!testing::x_tools_present()) GTEST_SKIP() << "xdotool and Xvfb come with tools/setup";
    Screen& screen = pz::screen();
    ASSERT_TRUE(screen.up) << "no X server";

    // A returning player's record (intro seen, the first lesson taught), made
    // by the hub itself, and where its lobby's play button lies.
    const fs::path seed_home = screen.dir / "seed";
    setenv("XDG_DATA_HOME", seed_home.c_str(), 1);
    Vec2 play_at;
    {
        Played seed({});
        ASSERT_TRUE(seed.until([&] { return seed.g.page == "menu"; }, 3000));
        seed.g.store.data.intro_seen = true;
        seed.g.store.data.tutorials.insert("controls");
        ASSERT_TRUE(seed.g.store.save_progress());
        seed.g.show_menu();
        seed.until([] { return false; }, 60);
        Control* play = seed.play_button();
        ASSERT_NE(play, nullptr);
        play_at = play->screen_rect().center() * seed.w.backend.viewport().scale();
    }
    fs::path seed_file;
    for (const auto& e : fs::recursive_directory_iterator(seed_home))
        if (e.path().filename() == "progress.json") seed_file = e.path();
    ASSERT_FALSE(seed_file.empty()) << "the hub saved no record";
    const fs::path rel = fs::relative(seed_file, seed_home);
    const auto seed_json = io::read_json_file(seed_file);
    ASSERT_TRUE(seed_json.has_value());
    const long coins0 = json_int(*seed_json, "coins");

    struct Case {
        int signal;
        const char* name;
    };
    for (const Case c : {Case{SIGTERM, "SIGTERM"}, Case{SIGINT, "SIGINT"}, Case{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(c.name);
        const fs::path home = screen.dir / c.name;
        fs::create_directories((home / rel).parent_path());
        fs::copy_file(seed_file, home / rel, fs::copy_options::overwrite_existing);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        const fs::path log = screen.dir / (std::string(c.name) + ".log");
        pid_t game = spawn({path}, log);
        auto page_seen = [&](const std::string& want) {
            return read_file(log).find("[info] page: " + want) != std::string::npos;
        };
        auto wait = [&](const std::function<bool()>& done, double seconds) {
            for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
                 std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms))
                if (done()) return true;
            return done();
        };
        ASSERT_TRUE(wait([&] { return page_seen("menu"); }, 30)) << read_file(log);
        std::this_thread::sleep_for(800ms);
        const std::string window = screen.window();
        ASSERT_FALSE(window.empty());
        xdo("mousemove --window " + window + " " + std::to_string(int(play_at.x)) + " " +
            std::to_string(int(play_at.y)) + " sleep 0.05 click 1");
        ASSERT_TRUE(wait([&] { return page_seen("game (level 0)"); }, 15)) << read_file(log);
        std::this_thread::sleep_for(500ms);
        xdo("keydown Right sleep 2 keyup Right");
        kill(game, c.signal);
        EXPECT_EQ(finish(game), 0) << read_file(log);
        const auto saved = io::read_json_file(home / rel);
        ASSERT_TRUE(saved.has_value()) << read_file(log);
        EXPECT_GT(json_int(*saved, "coins"), coins0) << "the coins taken were not saved";
    }
}

}  // namespace
}  // namespace pz

// The real program on an X server of its own, driven by X events from
// xdotool as a player's mouse would: clicks walk lobby → settings → back →
// collection; on the collection's list a press that wanders 5 px presses a
// card's button, a 40 px drag scrolls and presses nothing, and a flick
// glides on; and the daily spin from the lobby's activities. Each step's page
// comes from the log and its picture from the program's own screenshot key;
// both are checked, and the PNGs kept.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/io/image.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"
#include "screens/catalog.hpp"
#include "shell/progress.hpp"

namespace pz {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

pid_t spawn(const std::vector<std::string>& argv, const fs::path& err = {}) {
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (!err.empty()) {
            FILE* f = std::fopen(err.c_str(), "w");
            if (f) dup2(fileno(f), 2);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The program and its own X server; everything it writes stays in a temporary folder.
struct Program {
    fs::path dir = fs::temp_directory_path() / ("pz-input-" + std::to_string(getpid()));
    fs::path log = dir / "log.txt", shots = dir / "shots", home = dir / "home";
    fs::path out;
    pid_t xvfb = -1, game = -1;
    std::string display;

    Program() {
        fs::remove_all(dir);
        fs::create_directories(shots);
        fs::create_directories(home);
        const char* o = std::getenv("PZ_TEST_OUTPUT");
        out = (o && *o ? fs::path(o) : dir) / "interface";
        fs::create_directories(out);
    }
    ~Program() {
        stop(game);
        stop(xvfb);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Xvfb picks a free display itself and writes its number once it listens.
    bool start_server() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        xvfb = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x720x24", "-nolisten", "tcp", "-noreset"},
                     dir / "xvfb.txt");
        close(fds[1]);
        pollfd pfd{fds[0], POLLIN, 0};
        std::string number;
        while (poll(&pfd, 1, 10000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) return false;
        display = ":" + number;
        setenv("DISPLAY", display.c_str(), 1);
        // The number can come a moment before the first client gets in.
        for (int i = 0; i < 100; ++i) {
            if (xdo("getmouselocation") == 0) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    void start_game(const std::string& path) {
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("ZEMP_CAPTURE_DIR", shots.c_str(), 1);
        game = spawn({path}, log);
    }
    std::vector<std::string> pages() const {
        std::vector<std::string> out;
        std::istringstream in(read_file(log));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("[info] page: ", 0) == 0) out.push_back(line.substr(13));
        return out;
    }
    std::string page() const {
        auto p = pages();
        return p.empty() ? "" : p.back();
    }
    bool wait_page(const std::string& want, double seconds = 10) {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms))
            if (page() == want) return true;
        return false;
    }
    // The text after `prefix` on the last log line that has it, or "".
    std::string last_line(const std::string& prefix) const {
        std::string found;
        std::istringstream in(read_file(log));
        for (std::string line; std::getline(in, line);)
            if (const size_t at = line.find(prefix); at != std::string::npos) found = line.substr(at + prefix.size());
        return found;
    }
    bool wait_line(const std::string& prefix, const std::string& want, double seconds = 10) {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms))
            if (last_line(prefix) == want) return true;
        return false;
    }
    int xdo(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()); }
    void click(int x, int y) {
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.05 click 1");
        std::this_thread::sleep_for(100ms);
    }
    // The program's screenshot key; the picture is kept under `name`.
    std::optional<Image> shot(const std::string& name) {
        const fs::path p = shots / "screenshot.png";
        std::error_code ec;
        fs::remove(p, ec);
        xdo("key F12");
        for (int i = 0; i < 100 && !fs::exists(p); ++i) std::this_thread::sleep_for(30ms);
        std::this_thread::sleep_for(100ms);
        if (!fs::exists(p)) return std::nullopt;
        fs::copy_file(p, out / ("input_" + name + ".png"), fs::copy_options::overwrite_existing, ec);
        Image img = io::load_image(p);
        if (img.empty()) return std::nullopt;
        return img;
    }
};

int channel(uint32_t v, int shift) { return static_cast<int>((v >> shift) & 0xff); }
bool near(uint32_t v, uint32_t rgb, int tol) {
    return std::abs(channel(v, 24) - static_cast<int>(rgb >> 16)) <= tol &&
           std::abs(channel(v, 16) - static_cast<int>((rgb >> 8) & 0xff)) <= tol &&
           std::abs(channel(v, 8) - static_cast<int>(rgb & 0xff)) <= tol;
}

// The top of the list's pink knob in the scroll bar's column, or -1.
int knob_top(const Image& img) {
    for (int x = 1200; x < 1225; ++x)
        for (int y = 220; y < 690; ++y)
            if (near(img.pixel(x, y), 0xff8fb1, 24)) return y;
    return -1;
}

TEST(ProgramInput, ClicksWalkThePagesAndTheListTellsTapsFromDrags) {
    const char* path = std::getenv("PZ_PROGRAM");
    ASSERT_TRUE(path && *path) << "PZ_PROGRAM names the program";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0 || std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool and Xvfb come with tools/setup";
    Program p;
    ASSERT_TRUE(p.start_server()) << "no X server";
    p.start_game(path);
    ASSERT_TRUE(p.wait_page("menu", 30)) << read_file(p.log);
    std::this_thread::sleep_for(800ms);
    auto lobby = p.shot("1_lobby");
    ASSERT_TRUE(lobby);
    EXPECT_EQ(lobby->width, 1280);

    // The gear at the top right, then the back button at the top left.
    p.click(1201, 47);
    ASSERT_TRUE(p.wait_page("settings")) << p.page();
    std::this_thread::sleep_for(600ms);
    ASSERT_TRUE(p.shot("2_settings"));
    p.click(96, 82);
    ASSERT_TRUE(p.wait_page("menu")) << p.page();
    std::this_thread::sleep_for(600ms);
    ASSERT_TRUE(p.shot("3_lobby_again"));
    p.click(195, 455);  // "KOLEKSI"
    ASSERT_TRUE(p.wait_page("store")) << p.page();
    std::this_thread::sleep_for(800ms);
    auto store = p.shot("4_collection");
    ASSERT_TRUE(store);
    // The second card's "PAKAI" (an owned skin): green until pressed.
    ASSERT_TRUE(near(store->pixel(480, 330), 0x2cc49a, 10));
    const int knob0 = knob_top(*store);
    ASSERT_GE(knob0, 0);

    // A press that wanders 5 px still presses: the skin is worn, its button disabled.
    p.xdo("mousemove 629 330 sleep 0.05 mousedown 1 sleep 0.05 mousemove 632 334 sleep 0.05 mouseup 1");
    std::this_thread::sleep_for(600ms);
    auto worn = p.shot("5_wander_pressed");
    ASSERT_TRUE(worn);
    EXPECT_TRUE(near(worn->pixel(480, 330), 0xe3ddf0, 10));
    EXPECT_EQ(p.page(), "store");

    // A 40 px drag that starts on a button scrolls and presses nothing.
    p.xdo("mousemove 1013 488 sleep 0.05 mousedown 1 sleep 0.05 mousemove 1013 478 sleep 0.05 mousemove 1013 468 "
          "sleep 0.05 mousemove 1013 458 sleep 0.05 mousemove 1013 448 sleep 0.3 mouseup 1");
    std::this_thread::sleep_for(600ms);
    auto dragged = p.shot("6_dragged");
    ASSERT_TRUE(dragged);
    const int knob1 = knob_top(*dragged);
    EXPECT_GT(knob1, knob0);
    // Nothing bought: the coin plate still reads as it did (the digits' pixels are the same).
    int changed = 0;
    for (int y = 60; y < 105; ++y)
        for (int x = 720; x < 825; ++x)
            if (dragged->pixel(x, y) != store->pixel(x, y)) ++changed;
    EXPECT_LT(changed, 20);

    // A flick glides on past where the finger let go (how far depends on the
    // frame rate the server gives the program, so only "on" is asked).
    std::string flick = "mousemove 629 640 sleep 0.05 mousedown 1";
    for (int i = 1; i <= 10; ++i) flick += " sleep 0.008 mousemove 629 " + std::to_string(640 - 15 * i);
    flick += " mouseup 1";
    p.xdo(flick);
    std::this_thread::sleep_for(1800ms);
    auto glided = p.shot("7_flicked");
    ASSERT_TRUE(glided);
    const int knob2 = knob_top(*glided);
    const double per_px = (knob1 - knob0) / 40.0;  // knob travel per pixel of scroll
    ASSERT_GT(per_px, 0);
    EXPECT_GT((knob2 - knob1) / per_px, 150 + 30) << knob0 << " " << knob1 << " " << knob2;
    EXPECT_EQ(p.page(), "store");
}

// The wheel as a player reaches it: lobby, AKTIVITAS, SPIN HOKI, the free
// spin. The prize is on the disk once, it is the one the card names, and the
// dialog opened again asks for tokens.
TEST(ProgramInput, TheDailySpinFromTheLobbyIsSavedOnceAndNamedByTheCard) {
    const char* path = std::getenv("PZ_PROGRAM");
    ASSERT_TRUE(path && *path) << "PZ_PROGRAM names the program";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0 || std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool and Xvfb come with tools/setup";
    Program p;
    ASSERT_TRUE(p.start_server()) << "no X server";
    p.start_game(path);
    ASSERT_TRUE(p.wait_page("menu", 30)) << read_file(p.log);
    std::this_thread::sleep_for(800ms);
    const fs::path save = p.home / "pipolozan" / "progress.json";
    const fs::path skin_list = io::packaged("data/skins.json");
    SystemClock clock;
    ProgressStore earlier(save, clock, skin_list);
    earlier.load_progress();
    const ProgressRecord before = earlier.data;

    const auto open_wheel = [&p] {
        p.click(1043, 287);  // "AKTIVITAS"
        std::this_thread::sleep_for(700ms);
        p.click(450, 418);  // "SPIN HOKI"
    };
    open_wheel();
    ASSERT_TRUE(p.wait_line("spin dialog: ", "PUTAR GRATIS (HARIAN)")) << read_file(p.log);
    std::this_thread::sleep_for(600ms);
    ASSERT_TRUE(p.shot("spin_1_open"));
    const double pressed = clock.unix_time();
    p.click(808, 540);  // the main button
    std::this_thread::sleep_for(3500ms);
    auto prize = p.shot("spin_2_prize");
    ASSERT_TRUE(prize);
    const std::string title = p.last_line("spin shown: ");
    ASSERT_FALSE(title.empty()) << read_file(p.log);

    ProgressStore later(save, clock, skin_list);
    later.load_progress();
    const ProgressRecord& after = later.data;
    EXPECT_EQ(after.spin_count, before.spin_count + 1);
    EXPECT_NEAR(after.last_free_spin, pressed, 5.0);
    EXPECT_EQ(after.tokens, before.tokens);
    // One prize, and the card's.
    const int64_t coins = after.coins - before.coins;
    const size_t items = after.owned_items.size() - before.owned_items.size();
    const size_t skins = after.owned.size() - before.owned.size();
    ASSERT_EQ((coins != 0) + (items != 0) + (skins != 0), 1) << title;
    if (coins != 0) {
        EXPECT_EQ(title, "+" + std::to_string(coins) + " coin");
    } else if (items != 0) {
        ASSERT_EQ(items, 1u);
        const std::string& key = after.owned_items.back();
        const size_t colon = key.find(':');
        const CatalogItem* item =
            Catalog::item(std::string_view(key).substr(0, colon), std::string_view(key).substr(colon + 1));
        ASSERT_NE(item, nullptr) << key;
        EXPECT_EQ(title, item->name);
    } else {
        ASSERT_EQ(skins, 1u);
        std::string name = "Skin karakter";
        if (auto list = io::read_json_file(skin_list); list && list->is_array())
            for (const Json& row : *list)
                if (json_int(row, "id", -1) == after.owned.back()) name = json_str(row, "name");
        EXPECT_EQ(title, name);
    }

    p.click(1116, 540);  // "TUTUP"
    ASSERT_TRUE(p.wait_page("menu"));
    std::this_thread::sleep_for(700ms);
    open_wheel();
    EXPECT_TRUE(p.wait_line("spin dialog: ", "PUTAR  (50 TOKEN)")) << read_file(p.log);
    std::this_thread::sleep_for(600ms);
    ASSERT_TRUE(p.shot("spin_3_reopened"));
}

// A click 1 s into the studio intro: the first start ever plays the intro to
// its end, a later start (the intro seen and saved) skips to its last 0.24 s.
TEST(ProgramInput, AClickSkipsTheIntroOnlyOnceItWasSeen) {
    const char* path = std::getenv("PZ_PROGRAM");
    ASSERT_TRUE(path && *path) << "PZ_PROGRAM names the program";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0 || std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool and Xvfb come with tools/setup";
    Program p;
    ASSERT_TRUE(p.start_server()) << "no X server";
    double intro_seconds[2] = {0, 0};
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "second start");
        std::error_code ec;
        fs::remove(p.log, ec);
        p.start_game(path);
        ASSERT_TRUE(p.wait_page("intro", 20)) << read_file(p.log);
        const auto shown = std::chrono::steady_clock::now();
        // From 1 s on; a loaded machine may run the intro's clock behind the wall clock.
        std::this_thread::sleep_for(1000ms);
        for (int i = 0; i < 3 && p.page() == "intro"; ++i) {
            p.click(640, 360);
            std::this_thread::sleep_for(200ms);
        }
        ASSERT_TRUE(p.wait_page("splash", 10)) << read_file(p.log);
        intro_seconds[start] = std::chrono::duration<double>(std::chrono::steady_clock::now() - shown).count();
        // Let the title screen finish and the hub save that the intro was seen.
        ASSERT_TRUE(p.wait_page("menu", 30)) << read_file(p.log);
        stop(p.game);
        p.game = -1;
    }
    // The intro lasts 2.86 s of its own clock; a skip ends it 0.24 s after the click, a second or more sooner.
    EXPECT_GT(intro_seconds[0], 2.7);
    EXPECT_LT(intro_seconds[1], intro_seconds[0] - 0.8) << intro_seconds[0];
    EXPECT_GT(intro_seconds[1], 1.0);
}

}  // namespace
}  // namespace pz

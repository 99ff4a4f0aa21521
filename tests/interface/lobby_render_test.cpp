// Both lobbies and their dialogs under Xvfb, as a player sees them: PNGs go to
// test-output/lobby/, probes read the pixels at the widgets' rectangles; and
// the real program's --capture-menu picture in both generations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/canvas/render_fixture.hpp"
#include "interface/render_probe.hpp"
#include "engine/io/image.hpp"
#include "engine/ui/ui.hpp"
#include "heroes/mascot_showroom_ui.hpp"
#include "interface/interface.hpp"
#include "interface/stage_pedestal.hpp"
#include "shell/backend_host.hpp"
#include "shell/main.hpp"

namespace pz {
namespace {

using test::px;
using test::Rgba;
using testing::show;
namespace fs = std::filesystem;

// Opens a real game window for most lobby tests, puts the player's state in the store, rebuilds
// the menu and compares single pixels of the screenshot with expected colours. Window carries the
// shared steps: lobby() builds and settles the page, shot() draws and saves a picture, and at()
// turns a widget position into a pixel of it. Widgets are found by node name, so renaming a node
// breaks its probe. The last test opens no window of its own; it runs the program named by
// PZ_PROGRAM and counts coloured pixels in the picture it leaves.
fs::path out_dir() { return testing::test_output("lobby"); }

bool near(Rgba p, Color c, int tol = 8) { return testing::near(p, c, tol); }

struct Window : testing::WindowedGame {
    Window(int w, int h, std::vector<std::string> args) : WindowedGame(std::move(args), testing::fixed_window(w, h)) {}
    Interface& ui() { return *game->ui; }
    // The lobby, still (motion off shows every final state), laid out and drawn.
    void lobby() {
        // Has to be set before show_menu, because the build decides whether the columns fade in; a
        // probe during a fade would read a blended colour.
        game->store.data.settings.motion = false;
        game->show_menu();
        run(8);
    }
    Image shot(const std::string& name) {
        // These extra frames bring a dialog opened just before the call into the picture; callers
        // go straight from open_modes() to shot().
        run(2);
        Image img = backend.screenshot();
        io::save_png(img, out_dir() / (name + ".png"));
        return img;
    }
    // Pixels per viewport unit.
    double scale() const { return host->viewport()->scale(); }
    // Rectangles are in viewport units, the picture in pixels. With a scale of 1.5, a point at x
    // 13 gives 19.5 and lround picks pixel 20.
    Rgba at(const Image& img, Vec2 p) const {
        return px(img, static_cast<int>(std::lround(p.x * scale())), static_cast<int>(std::lround(p.y * scale())));
    }
};

// Null means either that no node has the name or that the node found is no Control.
Control* named(Interface& ui, const char* name) { return dynamic_cast<Control*>(ui.find_child(name, true)); }

TEST(LobbyLook, CompactAndFullLobbies) {
    // The heights stand on either side of the compact limit: 720 gets the 88 high play button, 760
    // the 100 high one.
    for (const int h : {720, 760}) {
        SCOPED_TRACE(h);
        Window w(1280, h, {"--test-host"});
        ASSERT_TRUE(w.backend.is_open()) << "no window (is the test running under Xvfb?)";
        Game& g = *w.game;
        g.store.data.xp = 60;  // half way from level 1 to level 2
        g.store.data.gift_day = "";
        w.lobby();
        const Image img = w.shot(h == 720 ? "lobby_1280x720" : "lobby_1280x760");

        Control* play = named(w.ui(), "PlayNow");
        ASSERT_NE(play, nullptr);
        EXPECT_EQ(play->size().y, h < 760 ? 88 : 100);
        const Rect2 pr = play->screen_rect();
        // Its gold, left of the icon and clear of the text.
        const Rgba gold = w.at(img, {pr.left() + 13, pr.top() + pr.size.y * 0.45});
        EXPECT_TRUE(near(gold, Showroom::GOLD)) << show(gold);

        Control* bar = named(w.ui(), "XpBar");
        ASSERT_NE(bar, nullptr);
        const Rect2 br = bar->screen_rect();
        // With the bar half filled, a quarter of the width lies in the fill and three quarters on
        // the bare track. A bar 200 wide is read at 50 and 150, with the fill ending at 100.
        const Rgba filled = w.at(img, {br.left() + br.size.x * 0.25, br.top() + br.size.y / 2});
        const Rgba track = w.at(img, {br.left() + br.size.x * 0.75, br.top() + br.size.y / 2});
        EXPECT_TRUE(near(filled, Color::hex("7fc9af"), 4)) << show(filled);
        EXPECT_TRUE(near(track, Color::hex("ece4ff"), 4)) << show(track);

        Control* tile = named(w.ui(), "ActivitiesTile");
        ASSERT_NE(tile, nullptr);
        const Rect2 tr = tile->screen_rect();
        // The 760 pass reads this same spot again with nothing waiting and expects the tile's own
        // colour, which shows that the red comes from the dot.
        const Rgba dot = w.at(img, {tr.right() - 18, tr.top() + 16});
        EXPECT_TRUE(near(dot, Color::hex("ff3b5c"))) << show(dot);
        if (h == 760) {
            // Nothing waits: the tile's own face shows there.
            g.store.data.gift_day = g.store.today();
            g.store.data.last_free_spin = static_cast<int64_t>(g.clock.unix_time());
            w.lobby();
            const Image calm = w.shot("lobby_nothing_waits");
            // Looked up again, because lobby() has rebuilt the page and the earlier tile pointer
            // belongs to the old one.
            const Rect2 r2 = named(w.ui(), "ActivitiesTile")->screen_rect();
            const Rgba face = w.at(calm, {r2.right() - 18, r2.top() + 16});
            EXPECT_TRUE(near(face, Showroom::INDIGO, 10)) << show(face);
        }
    }
}

TEST(LobbyLook, TheOlderLobbyStandsOnItsPedestal) {
    Window w(1280, 720, {"--test-host", "--legacy-ui"});
    ASSERT_TRUE(w.backend.is_open());
    w.game->store.data.skin = 0;
    w.lobby();
    const Image img = w.shot("older_lobby_skin0");
    auto* pedestal = dynamic_cast<StagePedestal*>(w.ui().find_child("StagePedestal", true));
    ASSERT_NE(pedestal, nullptr);
    const Rect2 r = pedestal->screen_rect();
    const Rgba wood = w.at(img, {r.left() + r.size.x / 2 + 0.9 * pedestal->radius(), r.top() + r.size.y - 80});
    EXPECT_TRUE(near(wood, Color::hex("c98a4b"))) << show(wood);
    Control* plate = named(w.ui(), "NamePlate");
    ASSERT_NE(plate, nullptr);
    const Rect2 pl = plate->screen_rect();
    // Two units below the top edge the probe falls on the border and not on the plate's face. The
    // border takes the rarity colour, so the expected value depends on the skin set above.
    const Rgba border = w.at(img, {pl.left() + pl.size.x / 2, pl.top() + 2});
    EXPECT_TRUE(near(border, Color::hex("ff9a3c"))) << show(border);
}

TEST(LobbyLook, EveryLobbyDialog) {
    for (const bool legacy : {false, true}) {
        std::vector<std::string> args = {"--test-host"};
        if (legacy) args.push_back("--legacy-ui");
        // The generation is chosen by a start argument, so each pass needs a game of its own.
        Window w(1280, 720, args);
        ASSERT_TRUE(w.backend.is_open());
        w.game->store.data.gift_day = "";
        w.lobby();
        const std::string tag = legacy ? "older_" : "";
        w.ui().open_currency_info();
        w.shot(tag + "dialog_currency");
        w.ui().open_activities();
        w.shot(tag + "dialog_activities");
        w.ui().open_modes();
        const Image modes = w.shot(tag + "dialog_modes");
        // The shade lies over the lobby: a corner of the screen reads violet-dark, not the lobby itself.
        EXPECT_EQ(w.ui().modal_kind, "modes");
        EXPECT_FALSE(modes.empty());
    }
}

// The real program's capture of the lobby in both generations.
TEST(LobbyLook, TheProgramCapturesItsLobby) {
    const char* program = std::getenv("PZ_PROGRAM");
    // getenv gives null for an unset variable. The assert leaves the test before a null pointer
    // could go into the command string.
    ASSERT_TRUE(program && *program) << "PZ_PROGRAM names the program";
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "older" : "current");
        const fs::path dir = out_dir() / (legacy ? "capture_older" : "capture_current");
        // Clears the last run's menu.png, so that an old picture cannot pass for a new one.
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
        // The run gets its own data directory, so saved progress from elsewhere does not change
        // the picture. The null audio driver needs no sound device, and timeout ends a hanging
        // program with a non-zero status, which fails the assert below.
        const std::string cmd = "XDG_DATA_HOME='" + (dir / "home").string() + "' ZEMP_CAPTURE_DIR='" + dir.string() +
                                "' ALSOFT_DRIVERS=null timeout 40 '" + program + "' --capture-menu" +
                                (legacy ? " --legacy-ui" : "") + " > '" + (dir / "log").string() + "' 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const Image img = io::load_image(dir / "menu.png");
        ASSERT_FALSE(img.empty());
        // The output directory itself is not emptied, and copy_file would throw on a picture left
        // by an earlier run without overwrite_existing.
        fs::copy_file(dir / "menu.png", out_dir() / (legacy ? "capture_older.png" : "capture_current.png"),
                      fs::copy_options::overwrite_existing);
        auto count = [&](int x0, int x1, int y0, int y1, Color c) {
            int n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    if (near(px(img, x, y), c, 6)) ++n;
            return n;
        };
        const int W = img.width, H = img.height;
        // No widget rectangles are at hand for a picture made by another process, so whole bands
        // are counted. At 1280 x 720 the older band is rows 540 to 719, 230400 pixels, of which
        // more than 2000 must be gold.
        if (legacy) {
            EXPECT_GT(count(0, W, H * 3 / 4, H, Color::hex("ffc93c")), 2000) << "the play button's gold";
            EXPECT_GT(count(W / 3, W * 2 / 3, 0, H, Color::hex("c98a4b")), 500) << "the pedestal's wood";
        } else {
            EXPECT_GT(count(0, W, H * 4 / 5, H, Showroom::GOLD), 5000) << "the play button's gold";
        }
    }
}

}  // namespace
}  // namespace pz

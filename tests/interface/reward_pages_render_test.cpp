// The economy pages and dialogs under Xvfb, at 1280 × 720 and at 2400 × 1080
// with insets: a PNG of each (every tab, the exchange with and without
// adverts, both daily dialogs) in test-output/interface/, and probes of the
// colours that tell a state.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/backend/sfml_backend.hpp"
#include "engine/canvas/render_fixture.hpp"
#include "interface/render_probe.hpp"
#include "engine/core/log.hpp"
#include "engine/io/image.hpp"
#include "engine/ui/ui.hpp"
#include "heroes/avatar_frame.hpp"
#include "screens/touch_scroll.hpp"
#include "interface/interface.hpp"
#include "interface/reward_art.hpp"
#include "shell/backend_host.hpp"
#include "shell/main.hpp"
#include "shell/rewarded_ads.hpp"
#include "shell/scripted_ad_plugin.hpp"

namespace pz {
namespace {

using test::px;
using test::Rgba;
using testing::show;

// Photographs the economy pages from one fixed record and probes single pixels where a colour
// tells a state. For each size a Window starts the game, the test fills its store, and `open`
// rebuilds a page from that record before `shot` saves a PNG. Probe points come from the
// rectangles of live controls, in viewport units; `at` turns them into pixels and `near` compares
// them with a hex colour. A picture is a snapshot, so any scroll or claim needs a new `shot`
// before the next probe. The gift claim stands last because it changes the record.
std::filesystem::path out_dir() { return testing::test_output("interface"); }

struct Window : testing::WindowedGame {
    std::string tag;
    Window(int w, int h, std::vector<std::string> args, std::string t)
        : WindowedGame(std::move(args), testing::fixed_window(w, h)), tag(std::move(t)) {
        game->store.data.settings.motion = false;
        run(2);
    }
    Interface& ui() { return *game->ui; }
    // Sets the page name and rebuilds directly, without the game's own navigation. The six frames
    // give the new controls time to be laid out before their rectangles are read.
    void open(const std::string& page) {
        game->page = page;
        ui().rebuild();
        run(6);
    }
    Image shot(const std::string& name) {
        // Two more frames run first, so that a change made just before the call, such as a scroll,
        // is in the picture.
        run(2);
        Image img = backend.screenshot();
        io::save_png(img, out_dir() / ("reward_" + name + "_" + tag + ".png"));
        return img;
    }
    double scale() { return backend.screenshot().height / host->viewport()->visible_size().y; }
    template <class T = Control>
    T* named(std::string_view name, Node* root = nullptr) {
        // A null `root` means the whole interface, so a nested lookup whose outer name is not
        // found searches everything. A node of another type than T gives null.
        return dynamic_cast<T*>((root ? root : static_cast<Node*>(&ui()))->find_child(name, true));
    }
    // Scrolls the list that holds `c` until it shows, and lets a frame lay it out.
    void reveal(Control* c) {
        // Climbs from the control to its nearest scrolling ancestor. With a null control, or none
        // that scrolls, just the two frames run.
        for (Node* n = c ? c->parent() : nullptr; n; n = n->parent())
            if (auto* s = dynamic_cast<TouchScroll*>(n)) {
                s->ensure_visible(c);
                // Copies the position that ensure_visible reached into the scroller's own
                // `offset`, so the two agree when the next frames run.
                s->offset = s->scroll_vertical();
                break;
            }
        run(2);
    }
    // The colour at a point given in viewport units.
    Rgba at(const Image& img, Vec2 p) {
        // One factor, taken from the heights, serves both axes. With a picture 1080 high and a
        // visible height of 720 it is 1.5, and the point (100, 40) is read at pixel (150, 60).
        const double s = img.height / host->viewport()->visible_size().y;
        return px(img, static_cast<int>(std::lround(p.x * s)), static_cast<int>(std::lround(p.y * s)));
    }
};

// Each channel may differ by `tol` on its own. For "ffd47c" at 8, green is 212, so 204 to 220
// passes.
bool near(Rgba p, const char* hex, int tol = 8) {
    const Color c = Color::hex(hex);
    auto ch = [](float v) { return static_cast<int>(std::lround(v * 255)); };
    return std::abs(p.r - ch(c.r)) <= tol && std::abs(p.g - ch(c.g)) <= tol && std::abs(p.b - ch(c.b)) <= tol;
}

// Needs a Window named `w` in scope. The pixel is read once, so the message shows the very value
// that was compared.
#define EXPECT_COLOUR(img, point, hex) \
    do { const Rgba got_ = w.at(img, point); EXPECT_TRUE(near(got_, hex)) << hex << " vs " << show(got_); } while (0)

struct Size {
    int w, h;
    const char* inset;
    const char* tag;
};
// The same checks run on a 16:9 and on a wider 20:9 screen, so probe points are offsets from
// control edges and not fixed pixels.
const Size SIZES[] = {{1280, 720, "", "1280x720"}, {2400, 1080, "--inset=90,0,120,30", "2400x1080"}};

std::vector<std::string> args_for(const Size& s) {
    std::vector<std::string> a = {"--test-host"};
    // An empty inset adds no argument at all.
    if (*s.inset) a.push_back(s.inset);
    return a;
}

TEST(RewardPagesLook, EveryPageAndTab) {
    for (const Size& s : SIZES) {
        SCOPED_TRACE(s.tag);
        Window w(s.w, s.h, args_for(s), s.tag);
        ASSERT_TRUE(w.backend.is_open()) << "no window (is the test running under Xvfb?)";
        auto& d = w.game->store.data;
        d.coins = 700;
        d.completed = 6;
        for (int l = 1; l <= 10; ++l) d.stars[std::to_string(l)] = 3;  // 30 stars: two chests, the Emas border
        d.chests = {15, 30};  // the 45-star chest: 30 / 45
        // Gives 320 different keys, 40 in each of 8 levels: i = 0 is "1:0" and i = 319 is "8:39".
        // They must differ because `picked` holds a key once.
        for (int i = 0; i < 320; ++i) d.picked.insert(strf("%d:%d", 1 + i / 40, i % 40));
        d.ach_claimed["coins"] = 2;
        // Three tiers taken is what gives the stars card the gold medal probed below.
        d.ach_claimed["stars"] = 3;
        d.border = 2;
        d.diamonds = 100;  // enough for every diamond price: the buttons show their own colour
        d.gift_day.clear();  // the first window's claim is in the shared data folder
        d.gift_streak = 0;

        // Settings, with its chips and sliders.
        w.open("settings");
        // The settings page adds its sliders and switches over several frames, so it gets more
        // time than `open` allows.
        w.run(6);
        Image img = w.shot("settings");
        {
            auto& chips = w.ui()._graphics_chips;
            // Quality "auto" is the chosen chip and "low" an idle one, so the pair tells the two
            // looks apart.
            for (const auto& [value, hex] : {std::pair<const char*, const char*>{"auto", "ffd47c"}, {"low", "e2d7f0"}}) {
                const Rect2 c = chips["graphics_quality"][value]->screen_rect();
                // Ten units inside the left edge, level with the middle, keeps the probe on the
                // chip's fill and off its centred part.
                EXPECT_COLOUR(img, Vec2(c.left() + 10, c.center().y), hex);
            }
            w.reveal(w.named("Toggle_motion"));
            img = w.shot("settings_lower");
            auto* slider = w.named<HSlider>("Slider", w.named("Slider_control_margin"));
            ASSERT_NE(slider, nullptr);
            const Rect2 r = slider->screen_rect();
            const Rect2 k = slider->knob_rect();
            // The knob's rectangle is relative to the slider, so the slider's screen corner is
            // added. The probes 14 units to either side of the knob then read the filled and the
            // empty track.
            const double y = r.top() + k.position.y + k.size.y / 2;
            EXPECT_COLOUR(img, Vec2(r.left() + k.position.x - 14, y), "ff8fb1");
            EXPECT_COLOUR(img, Vec2(r.left() + k.position.x + k.size.x + 14, y), "ebe4f7");
        }

        // Statistics with the chest card.
        w.open("statistics");
        img = w.shot("statistics");
        {
            const char* colours[] = {"1fc99a", "ffb020", "ff8a3c", "2fb8ff"};
            int i = 0;
            // Tiles come in child order and `i` steps along with them, so `colours` must keep that
            // order and have an entry for each tile.
            for (Control* tile : w.named<Container>("Tiles")->child_controls()) {
                const Rect2 r = tile->screen_rect();
                EXPECT_COLOUR(img, Vec2(r.center().x, r.top() + 1.5), "ffffff");
                EXPECT_COLOUR(img, Vec2(r.right() - 16, r.center().y - 10), colours[i++]);
            }
            // Six completed levels with nothing claimed make this card claimable, which its border
            // and fill colours show.
            auto* card = w.named<Control>("Ach_explorer");
            const Rect2 r = card->screen_rect();
            EXPECT_COLOUR(img, Vec2(r.center().x, r.top() + 2), "ffc93c");
            EXPECT_COLOUR(img, Vec2(r.left() + 110, r.top() + 10), "fff3c4");
            auto* gold = w.named<Medal>("Medal", w.named("Ach_stars"));
            const Rect2 m = gold->screen_rect();
            // A step down and to the right of half the radius: for a radius of 20 it is about
            // (7.07, 7.07), which is 10 long.
            const Vec2 toward = Vec2(1, 1) * (0.5 * gold->radius() / std::sqrt(2.0));
            EXPECT_COLOUR(img, m.position + gold->centre() + toward, "ffd35f");
            auto* bar = w.named<ProgressBar>("ChestBar");
            const Rect2 b = bar->screen_rect();
            // 30 of 45 stars fill 0.667 of the bar, so the probe at 0.55 must meet the fill and
            // the one at 0.8 the empty track.
            EXPECT_NEAR(bar->ratio(), 30.0 / 45.0, 1e-9);
            EXPECT_COLOUR(img, Vec2(b.left() + 0.55 * b.size.x, b.center().y), "ffc93c");
            EXPECT_COLOUR(img, Vec2(b.left() + 0.8 * b.size.x, b.center().y), "ece6f7");
        }

        // Token exchange without adverts, then with the scripted plug-in.
        w.open("coin_shop");
        w.shot("coin_shop");
        auto* plugin = w.game->add<testing::ScriptedAdPlugin>();
        ASSERT_TRUE(w.game->ads->configure(plugin));
        w.open("coin_shop");
        w.shot("coin_shop_adverts");

        // Profile: the worn border's button is sun yellow.
        w.open("profile");
        img = w.shot("profile");
        {
            auto* b = w.named<Button>("UseBorder", w.named("Border2"));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->text(), "DIPAKAI");
            const Rect2 r = b->screen_rect();
            EXPECT_COLOUR(img, Vec2(r.left() + 12, r.center().y), "ffc93c");
        }

        // Leaderboard, every tab.
        for (const char* tab : {"stars", "speed", "wealth", "endless"}) {
            // The tab is set before `open`, since the rebuild is what shows it. Tabs other than
            // "stars" are photographed without probes.
            w.ui().board_tab = tab;
            w.open("leaderboard");
            img = w.shot(std::string("leaderboard_") + tab);
            if (std::string(tab) != "stars") continue;
            for (int place = 1; place <= 3; ++place) {
                const Rect2 row = w.named<Control>(strf("Row%d", place))->screen_rect();
                EXPECT_COLOUR(img, Vec2(row.center().x, row.top() + 1), "ffc93c");
            }
            auto* mine = w.named<Control>("MyRow");
            w.reveal(mine);
            img = w.shot("leaderboard_mine");
            const Rect2 r = mine->screen_rect();
            EXPECT_COLOUR(img, Vec2(r.center().x, r.center().y + 18), "fff3c4");
        }

        // Shop, every tab; price buttons blue for diamonds, violet for tokens.
        for (const char* tab : {"emote", "sound", "diamond"}) {
            w.ui().shop_tab = tab;
            w.open("shop");
            img = w.shot(std::string("shop_") + tab);
            if (std::string(tab) != "emote") continue;
            for (const auto& [id, hex] : {std::pair<const char*, const char*>{"crown", "1aa7e8"}, {"cool", "8a6cff"}}) {
                w.reveal(w.named<Control>("EmoteButton", w.named(std::string("Emote_") + id)));
                img = w.shot(std::string("shop_emote_") + id);
                // The rectangle is read after the scroll, because `reveal` moves the button on the
                // screen.
                const Rect2 r = w.named<Control>("EmoteButton", w.named(std::string("Emote_") + id))->screen_rect();
                EXPECT_COLOUR(img, Vec2(r.left() + 10, r.center().y), hex);
            }
        }

        // The two dialogs over the lobby.
        w.open("menu");
        w.ui().open_quests();
        w.run(3);
        img = w.shot("quests");
        {
            const Rect2 r = w.named<Control>("Quest_clear")->screen_rect();
            EXPECT_COLOUR(img, Vec2(r.left() + 30, r.center().y), "fff9ec");
        }
        w.ui().open_daily_gift();
        w.run(3);
        img = w.shot("gift");
        {
            const Rect2 r = w.named<Control>("Day1")->screen_rect();
            EXPECT_COLOUR(img, Vec2(r.left() + 12, r.center().y), "fff3c4");
        }
        // Claiming changes the record and the dialog is opened again, so the same spot on day 1
        // turns from the waiting colour to the claimed one.
        w.named<Button>("ClaimGift")->activate();
        w.ui().open_daily_gift();
        w.run(3);
        img = w.shot("gift_claimed");
        {
            const Rect2 r = w.named<Control>("Day1")->screen_rect();
            EXPECT_COLOUR(img, Vec2(r.left() + 12, r.center().y), "e7f8ee");
        }
    }
}

}  // namespace
}  // namespace pz

// The journey screens' look under Xvfb: the studio intro, the title and level
// loading screens, the world map and level lists, the level preview and its
// teaser, and the older map and levels pages. PNGs go to
// test-output/journey/; probes read their pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/backend/sfml_backend.hpp"
#include "engine/canvas/render_fixture.hpp"
#include "interface/render_probe.hpp"
#include "engine/io/image.hpp"
#include "engine/core/log.hpp"
#include "engine/ui/button.hpp"
#include "interface/interface.hpp"
#include "screens/journey_ui.hpp"
#include "screens/level_teaser.hpp"
#include "screens/qvr_intro.hpp"
#include "screens/route_map.hpp"
#include "screens/startup_screen.hpp"
#include "shell/asset_depot.hpp"
#include "shell/backend_host.hpp"
#include "shell/main.hpp"

namespace pz {
namespace {

using test::px;
using test::Rgba;
using testing::near;
using testing::show;

std::filesystem::path out_dir() { return testing::test_output("journey"); }

int ch(float v) { return static_cast<int>(std::lround(v * 255)); }
// Flooring picks the pixel that contains a fractional position. Positions from screen_rect() are
// used as pixels without scaling, which relies on the fixed 1280 by 720 window.
Rgba at(const Image& img, Vec2 p) {
    return px(img, static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
}
// `top` at `alpha` over `below`.
Color over(Color below, Color top, float alpha) { return below.lerp(top, alpha); }

struct Window : testing::WindowedGame {
    explicit Window(std::vector<std::string> args = {"--test-host"})
        : WindowedGame(std::move(args), testing::fixed_window(1280, 720)) {}
    Interface& ui() { return *game->ui; }
    ProgressRecord& data() { return game->store.data; }
    // The extra frame counts towards a test's timing: run(29) followed by shot() is 30 frames. The
    // picture is saved before a probe looks at it, so a failed check leaves the PNG to look at.
    Image shot(const std::string& name) {
        run(1);
        Image img = backend.screenshot();
        io::save_png(img, out_dir() / (name + ".png"));
        return img;
    }
    // A page as the router builds it, settled (pictures arrive over a few frames).
    Image page(const std::string& page, const std::string& name, int frames = 20) {
        // The page name is written directly and no show method is called. Whatever such a method
        // would set, for example selected_world, has to be set by the test beforehand.
        game->page = page;
        ui().rebuild();
        run(frames);
        return shot(name);
    }
    void complete(int from, int to) {
        // Two stars each here. A range such as 1 to 0 writes nothing, which the fresh case of the
        // world map uses.
        for (int n = from; n <= to; ++n) data().stars[std::to_string(n)] = 2;
    }
};

TEST(JourneyLook, StudioIntro) {
    // The slots are indexed by quality, and slot 1 stays unused because the loop takes 0 and 2.
    int violet[3] = {0, 0, 0};
    for (int quality : {0, 2}) {
        SCOPED_TRACE(quality);
        Window w;
        ASSERT_TRUE(w.backend.is_open()) << "no window (is the test running under Xvfb?)";
        auto made = std::make_unique<QvrIntro>();
        // Quality and sound are set before the intro joins the tree, so they hold from its first
        // frame. The raw pointer is taken before the move, after which the interface owns the
        // intro.
        made->quality = quality;
        made->sound_on = false;
        QvrIntro* intro = made.get();
        w.ui().add_child(std::move(made));
        // With the frame in shot() this makes 30 frames, or 0.5 s at 60 per second. The 140 and 1
        // further frames below give 171, or 2.85 s.
        w.run(29);
        const Image early = w.shot(strf("intro_0.5s_q%d", quality));
        // The violet rim shows only at the higher tiers.
        for (int y = 0; y < early.height; y += 2)
            for (int x = 0; x < early.width; x += 2) {
                const Rgba p = px(early, x, y);
                // A violet pixel has strong blue, red clearly below the blue and green below the
                // red. For instance 120, 90, 200 counts, while a grey of 150, 150, 150 fails
                // because its red is not 30 below its blue. Every second pixel is read both ways,
                // so the count covers a quarter of the picture.
                if (p.b > 140 && p.r > 70 && p.r < p.b - 30 && p.g < p.r) ++violet[quality];
            }
        EXPECT_LT(intro->elapsed(), 0.51);
        w.run(140);
        const Image late = w.shot(strf("intro_2.85s_q%d", quality));
        ASSERT_FALSE(intro->is_finished());
        // The closing fade has turned everything to the backdrop.
        int off = 0;
        for (int y = 0; y < late.height; y += 7)
            for (int x = 0; x < late.width; x += 7)
                if (!near(px(late, x, y), Color::hex(QvrIntro::BACKDROP), 2)) ++off;
        EXPECT_EQ(off, 0);
    }
    EXPECT_GT(violet[2], 200);
    // The low tier is measured against the high one and not against zero, which tolerates a few
    // stray pixels: with 400 at quality 2, quality 0 may have up to 19.
    EXPECT_LT(violet[0], violet[2] / 20);
}

TEST(JourneyLook, TitleAndLevelLoading) {
    Window w;
    w.data().settings.motion = false;
    w.data().unlocked = 3;
    // Half progress puts the end of the fill in the middle of the bar. The probe at a quarter of
    // its width must then meet the fill and the one at three quarters the empty track.
    w.game->loading_progress = 0.5;
    w.game->loading_indeterminate = false;
    w.game->loading_note = "Memuat 5 dunia...";
    w.game->loading_level = 2;
    for (const char* page : {"splash", "loading"}) {
        SCOPED_TRACE(page);
        const Image img = w.page(page, std::string(page == std::string("splash") ? "title" : "level_loading"));
        // The search is not recursive, so the loading screen has to be a direct child of the
        // interface.
        auto* s = dynamic_cast<StartupScreen*>(w.ui().find_child("LocalLoading", false));
        ASSERT_NE(s, nullptr);
        const Rect2 bar = s->bar()->screen_rect();
        EXPECT_TRUE(near(at(img, {bar.left() + bar.size.x * 0.25, bar.center().y}), Color::hex("ffd078"), 4))
            << show(at(img, {bar.left() + bar.size.x * 0.25, bar.center().y}));
        EXPECT_TRUE(near(at(img, {bar.left() + bar.size.x * 0.75, bar.center().y}), Color::hex("0c1630"), 4))
            << show(at(img, {bar.left() + bar.size.x * 0.75, bar.center().y}));
    }
}

// The poster's middle pixel is the picture's texel that its cover-fit window puts there.
void expect_poster_centre(const Image& img, journey::Poster* poster) {
    ASSERT_NE(poster, nullptr);
    // The asserts leave this helper but not the calling test, which goes on with its next case. A
    // picture that has not arrived must stop here because the lines below read it.
    ASSERT_NE(poster->picture(), nullptr) << "the poster's picture never arrived";
    const Image& pic = poster->picture()->image();
    // The window is the part of the picture that the poster shows, in texels. For a window at 100,
    // 0 of size 800 by 600 the centre is texel 500, 300.
    const Rect2 win = poster->window(poster->picture()->size());
    const Vec2 texel = win.position + win.size * 0.5;
    const uint32_t want = pic.pixel(static_cast<int>(texel.x), static_cast<int>(texel.y));
    const Rgba got = at(img, poster->screen_rect().center());
    // Red sits in the top byte, then green and blue; the lowest byte is left out of the
    // comparison. The tolerance of 8 leaves room for the scaling of the picture.
    const Color c(((want >> 24) & 0xff) / 255.0f, ((want >> 16) & 0xff) / 255.0f, ((want >> 8) & 0xff) / 255.0f);
    EXPECT_TRUE(near(got, c, 8)) << show(got) << " want " << ch(c.r) << "," << ch(c.g) << "," << ch(c.b);
}

TEST(JourneyLook, WorldMap) {
    struct Case { const char* name; int unlocked, completed; int focus; bool gold_action; };
    for (Case c : {Case{"world_map_fresh", 1, 0, 0, true}, Case{"world_map_u7", 7, 6, 1, true},
                   Case{"world_map_all_done", 30, 30, 4, false}}) {
        SCOPED_TRACE(c.name);
        Window w;
        w.data().settings.motion = false;
        w.data().unlocked = c.unlocked;
        w.complete(1, c.completed);
        const Image img = w.page("worlds", c.name, 30);
        auto* j = dynamic_cast<JourneyUi*>(w.ui().journey.get());
        ASSERT_NE(j, nullptr);
        ASSERT_EQ(j->focus_world(), c.focus);
        // The four corners are read one or two pixels inside the edge. The top right one depends
        // on the focused world through its accent; the other three have the same colour in each
        // case.
        EXPECT_TRUE(near(at(img, {1, 1}), Color::hex("101737"), 6)) << show(at(img, {1, 1}));
        EXPECT_TRUE(near(at(img, {1278, 1}), journey::palette(c.focus).accent, 6)) << show(at(img, {1278, 1}));
        EXPECT_TRUE(near(at(img, {1278, 718}), Color::hex("26204b"), 6)) << show(at(img, {1278, 718}));
        EXPECT_TRUE(near(at(img, {1, 718}), Color::hex("141535"), 6)) << show(at(img, {1, 718}));
        // The action: gold for the current world, the theme colour otherwise.
        const Rect2 action = j->action_button()->screen_rect();
        // The point lies 18 units in from the left end, on the middle line, to read the button's
        // fill and not its centred text.
        const Vec2 fill{action.left() + 18, action.center().y};
        EXPECT_TRUE(near(at(img, fill), c.gold_action ? journey::GOLD : journey::palette(c.focus).theme, 6))
            << show(at(img, fill));
        // The focused stop's rim is gold.
        const Rect2 stop = j->stops()[static_cast<size_t>(c.focus)]->screen_rect();
        // Two units below the top edge is still inside the border.
        const Vec2 rim{stop.center().x, stop.top() + 2};
        EXPECT_TRUE(near(at(img, rim), journey::GOLD, 10)) << show(at(img, rim));
        expect_poster_centre(img, j->poster());
    }
}

TEST(JourneyLook, LevelLists) {
    struct Look { const char* fill; const char* border; };
    const Look available{"262e62", "5a69a6"}, completed{"21435a", "6bb9b0"}, current{"473964", "ffd473"},
        locked{"202543", "414977"};
    struct Case { const char* name; int world, unlocked, completed; std::vector<Look> cards; };
    // Card states come from both counts. In world 0, with 4 unlocked and 2 completed, level 3 is
    // open but not done, so it is available, and level 4 is current. World 2 starts at level 13,
    // so 13 completed levels fill just its first card and level 14 is current.
    const Case cases[] = {
        {"level_list_world0", 0, 4, 2, {completed, completed, available, current, locked, locked}},
        {"level_list_world2", 2, 14, 13, {completed, current, locked, locked, locked, locked}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.data().settings.motion = false;
        w.data().unlocked = c.unlocked;
        w.complete(1, c.completed);
        w.game->selected_world = c.world;
        const Image img = w.page("levels", c.name, 30);
        auto* j = dynamic_cast<JourneyUi*>(w.ui().journey.get());
        ASSERT_NE(j, nullptr);
        ASSERT_EQ(j->cards().size(), 6u);
        for (size_t k = 0; k < 6; ++k) {
            const Rect2 r = j->cards()[k]->screen_rect();
            // The fill is probed 7 units above the card's bottom, which for such a card could fall
            // outside the 720 rows of the picture.
            if (r.bottom() > 718) continue;  // scrolled out of view
            const Vec2 inside{r.center().x, r.bottom() - 7};
            const Vec2 edge{r.center().x, r.top() + 1};
            EXPECT_TRUE(near(at(img, inside), Color::hex(c.cards[k].fill), 6)) << k << " " << show(at(img, inside));
            EXPECT_TRUE(near(at(img, edge), Color::hex(c.cards[k].border), 12)) << k << " " << show(at(img, edge));
        }
        expect_poster_centre(img, j->poster());
    }
}

TEST(JourneyLook, LevelPreviewAndItsTeaser) {
    Window w;
    w.data().settings.motion = false;
    w.data().unlocked = 8;
    w.data().stars["7"] = 2;
    w.data().best_times["7"] = 65.4;
    w.game->show_level_preview(6);
    w.run(20);
    w.shot("level_preview");
    ASSERT_NE(w.ui().find_child("Teaser", true), nullptr);

    // A fixture teaser without a picture: sky, one platform, one coin, the veil.
    w.game->page = "gallery";
    w.ui().rebuild();
    // The teaser is added after the rebuild, so it sits on the finished page and gets its level
    // and size before the next frame runs.
    auto* t = w.ui().add<LevelTeaser>();
    // A platform is x, y, width and height: this one covers 100 to 500 across and 500 to 580 down.
    // The coin is a point at 300, 400. All level probes use x = 300, the middle of the platform,
    // with the coin right above it.
    t->level = std::make_shared<const Json>(Json{{"world", 2},
                                                 {"width", 900},
                                                 {"platforms", Json::array({Json::array({100, 500, 400, 80})})},
                                                 {"coins", Json::array({Json::array({300, 400})})},
                                                 {"spawn", Json::array({60, 480})}});
    t->set_position({100, 100});
    t->set_size({640, 360});
    w.run(2);
    const Image img = w.shot("teaser_fixture");
    const LevelTeaser::Mapping m = t->mapping({640, 360});
    const Vec2 origin{100, 100};
    // at() turns level coordinates into the teaser's own, and origin moves them to the screen. Two
    // pixels below the platform's top lies the strip in the world's colour; the probe at level
    // height 560 is deeper and meets the sand.
    const Vec2 ground = origin + m.at(300, 500) + Vec2{0, 2};
    EXPECT_TRUE(near(at(img, ground), Color::hex(Game::PALETTE[2]), 6)) << show(at(img, ground));
    const Vec2 coin = origin + m.at(300, 400);
    EXPECT_TRUE(near(at(img, coin), LevelTeaser::LIGHT, 6)) << show(at(img, coin));
    // The open sky is the base colour under 12 percent white. The veil is laid over that result
    // and not over the bare base, so its expected colour starts from sky.
    const Color sky = over(LevelTeaser::SKY, Color::white(), 0.12f);
    const Vec2 sand = origin + m.at(300, 560);
    EXPECT_TRUE(near(at(img, sand), LevelTeaser::SAND, 6)) << show(at(img, sand));
    // The veil is read at 90 percent of the width, 576 units in, and the open sky at 60 percent,
    // 384 units in, where the veil must not show yet.
    const Vec2 veil = origin + Vec2{0.9 * 640, 40};
    EXPECT_TRUE(near(at(img, veil), over(sky, Color::hex("8a6cff"), 0.7f), 6)) << show(at(img, veil));
    const Vec2 open_sky = origin + Vec2{0.6 * 640, 30};
    EXPECT_TRUE(near(at(img, open_sky), sky, 6)) << show(at(img, open_sky));
}

TEST(JourneyLook, OlderMapAndLevels) {
    Window w({"--test-host", "--legacy-ui"});
    w.data().settings.motion = false;
    w.data().unlocked = 9;
    w.complete(1, 8);
    // The older world map is only saved as a picture; the probes below belong to the levels pages.
    w.page("worlds", "older_world_map", 30);
    for (int world : {0, 1}) {
        SCOPED_TRACE(world);
        w.game->selected_world = world;
        const Image img = w.page("levels", strf("older_levels_world%d", world), 40);
        auto* map = dynamic_cast<RouteMap*>(w.ui().find_child("RouteMap", true));
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->points.size(), 6u);
        const Vec2 o = map->screen_rect().position;
        for (int i = 0; i < 5; ++i) {
            if (world == 1 && i == 3) continue;  // the gear beside the fifth island hangs over this rope
            // A rope hangs between two stops: the probe takes the midpoint of both and goes 67.5
            // units down. Six points give five ropes, so i + 1 stays within the list.
            const Vec2 mid = o + (map->points[static_cast<size_t>(i)] + map->points[static_cast<size_t>(i) + 1]) * 0.5 +
                             Vec2{0, 67.5};
            const Color rope = map->bridge_open(i) ? Color::hex("a8743c") : Color::hex("7f8aa3");
            EXPECT_TRUE(near(at(img, mid), rope, 14)) << i << " " << show(at(img, mid));
        }
        Control* pin = map->pin.get();
        ASSERT_NE(pin, nullptr);
        // The offset is measured from the pin's top left corner to a spot near its upper edge.
        const Vec2 top = pin->screen_rect().position + Vec2{34, 2.5};
        EXPECT_TRUE(near(at(img, top), Color::hex("ff5c8a"), 10)) << show(at(img, top));
    }
}

}  // namespace
}  // namespace pz

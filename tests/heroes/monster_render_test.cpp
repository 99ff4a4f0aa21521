// The pursuer's monster drawn with real GL (software GL under Xvfb): a sheet
// of the five worlds' monsters asleep and awake, written under the build's
// test output, and an awake pursuer in a level with the gate indicator.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/canvas/sprite_2d.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "engine/view3d/gl_fixture.hpp"
#include "hero_render_fixture.hpp"
#include "heroes/monster_view.hpp"
#include "play/encounter.hpp"
#include "play/level_objective.hpp"
#include "play/player.hpp"
#include "shell/backend_host.hpp"
#include "shell/level_fixture.hpp"
#include "interface/interface.hpp"

namespace pz {
namespace {

using test::channel;

constexpr int CELL = MonsterView::SIZE;

int distance(uint32_t p, Color c) {
    auto ch = [](float v) { return int(std::lround(v * 255)); };
    return std::abs(int(channel(p, 0)) - ch(c.r)) + std::abs(int(channel(p, 1)) - ch(c.g)) +
           std::abs(int(channel(p, 2)) - ch(c.b));
}

// The colours of the parts that are not the body.
constexpr const char* PART_COLORS[] = {"e4cda2", "f5d5a0", "fff0cb", "283244", "35454e", "fff2ca", "536577"};

// Hue in degrees, 0 .. 360.
double hue(Color c) {
    const double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b}), d = mx - mn;
    if (d <= 0) return 0;
    double h = mx == c.r ? std::fmod((c.g - c.b) / d, 6.0) : mx == c.g ? (c.b - c.r) / d + 2 : (c.r - c.g) / d + 4;
    h *= 60;
    return h < 0 ? h + 360 : h;
}
double hue_gap(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360 - d);
}

// The world whose body colour lies nearest the pixel.
int nearest_world(uint32_t p) {
    int best = 0, best_d = std::numeric_limits<int>::max();
    for (int w = 0; w < 5; ++w) {
        const int d = distance(p, Color::hex(MonsterView::BODY_COLORS[size_t(w)]));
        if (d < best_d) best = w, best_d = d;
    }
    return best;
}

// A lit pixel of the body of world `w`'s monster: not far from its colour,
// and nearer it than any other world's.
bool body_like(uint32_t p, int w) {
    return channel(p, 3) == 255 && nearest_world(p) == w &&
           distance(p, Color::hex(MonsterView::BODY_COLORS[size_t(w)])) <= 60;
}

using MonsterRender = test::ViewStage;

TEST_F(MonsterRender, FiveWorldsAsleepAndAwakeOnOneSheet) {
    Image sheet = Image::blank(5 * CELL, 2 * CELL, 0);
    for (int w = 0; w < 5; ++w) {
        SCOPED_TRACE(w);
        auto* v = tree.root()->add<MonsterView>();
        v->setup(w);
        std::array<Image, 2> shots;
        for (int awake = 0; awake < 2; ++awake) {
            v->pose(0.3, awake != 0, 0.0);
            v->request_frame();
            tree.step(1.0 / 60.0);
            shots[size_t(awake)] = v->read_back();
            const Image& img = shots[size_t(awake)];
            ASSERT_EQ(img.width, CELL);
            ASSERT_EQ(img.height, CELL);
            for (int y = 0; y < CELL; ++y)
                for (int x = 0; x < CELL; ++x) sheet.set_pixel(w * CELL + x, awake * CELL + y, img.pixel(x, y));

            for (int x : {0, CELL - 1})
                for (int y : {0, CELL - 1}) EXPECT_EQ(channel(img.pixel(x, y), 3), 0) << "corner " << x << "," << y;
            // The body: opaque pixels far from every other part's colour. Its
            // mean, lit and shaded, keeps the hue of this world's body colour,
            // nearer it than any other world's.
            double sum[3] = {0, 0, 0};
            int body = 0, eye = 0, opaque = 0;
            for (int y = 0; y < CELL; ++y)
                for (int x = 0; x < CELL; ++x) {
                    const uint32_t p = img.pixel(x, y);
                    if (channel(p, 3) < 255) continue;
                    ++opaque;
                    eye += distance(p, Color::hex("fff0cb")) <= 30;
                    bool part = false;
                    for (const char* c : PART_COLORS) part = part || distance(p, Color::hex(c)) <= 70;
                    if (part) continue;
                    ++body;
                    for (int k = 0; k < 3; ++k) sum[k] += channel(p, k) / 255.0;
                }
            EXPECT_GT(opaque, CELL * CELL / 5) << "the figure fills a good part of its frame";
            ASSERT_GT(body, CELL * CELL / 20);
            const double h = hue(Color(float(sum[0] / body), float(sum[1] / body), float(sum[2] / body)));
            const double own = hue_gap(h, hue(Color::hex(MonsterView::BODY_COLORS[size_t(w)])));
            for (int o = 0; o < 5; ++o) {
                if (o != w) {
                    EXPECT_LT(own, hue_gap(h, hue(Color::hex(MonsterView::BODY_COLORS[size_t(o)]))))
                        << "hue " << h << " against world " << o;
                }
            }
            EXPECT_GT(eye, 20) << "the eyes show";
        }
        int changed = 0;
        for (size_t i = 0; i < shots[0].rgba.size(); ++i) changed += shots[0].rgba[i] != shots[1].rgba[i];
        EXPECT_GT(changed, 200) << "the wings stand apart asleep and awake";
    }
    io::save_png(sheet, test::output_dir() + "/monster_views.png");
}

// World 0's monster awake at t 0.3, with numbers taken from the picture drawn
// into a target of the frame's own size (the view now draws tile-centred in a
// larger one): where the figure lies in its frame, how much of it is opaque
// and a few colours (belly, pupils, fang, wing edge). A picture shifted,
// flipped, cropped or shaded anew fails here.
TEST_F(MonsterRender, TheAwakeFigureOfWorldZeroKeepsItsPlaceAndColours) {
    auto* v = tree.root()->add<MonsterView>();
    v->setup(0);
    v->pose(0.3, true, 0.0);
    v->request_frame();
    tree.step(1.0 / 60.0);
    const Image img = v->read_back();
    ASSERT_EQ(img.width, CELL);
    ASSERT_EQ(img.height, CELL);
    int opaque = 0, x0 = CELL, y0 = CELL, x1 = -1, y1 = -1;
    for (int y = 0; y < CELL; ++y)
        for (int x = 0; x < CELL; ++x) {
            const uint8_t a = channel(img.pixel(x, y), 3);
            opaque += a == 255;
            if (a == 0) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    EXPECT_NEAR(opaque, 6999, 35);
    EXPECT_NEAR(x0, 7, 1);
    EXPECT_NEAR(y0, 25, 1);
    EXPECT_NEAR(x1, 152, 1);
    EXPECT_NEAR(y1, 114, 1);
    struct Probe {
        int x, y;
        uint32_t rgba;
    };
    const Probe probes[] = {{80, 80, 0xdfdcaeff}, {80, 100, 0xd8caa3ff}, {62, 70, 0x434d5eff}, {98, 70, 0x303a47ff},
                            {90, 95, 0xfef8d3ff}, {70, 95, 0x999f8aff}, {30, 80, 0x6a7e8f80}, {130, 80, 0}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
        const uint32_t got = img.pixel(p.x, p.y);
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(channel(got, c), channel(p.rgba, c), 3) << "channel " << c;
    }
}

// A level of world 2 with the player just past a pursuer's trigger and the
// finish's gate in view.
Json pursuer_level() {
    Json l = testing::small_level(2);
    l["traps"] = Json::array();
    l["coins"] = Json::array();
    l["stars"] = Json::array();
    l["spawn"] = {450, 560};
    l["finish"] = {780, 560};
    l["platforms"] = Json::parse("[[0, 560, 1600, 240]]");
    l["objective"] = Json::parse(R"({"points": [[1200, 500], [1300, 500]], "label": "Cahaya jiwa"})");
    l["encounters"] = Json::parse(R"([{"kind": "pursuer", "x": 620, "y": 532, "trigger_x": 400, "end_x": 1500}])");
    return l;
}

TEST(MonsterInLevel, AnAwakePursuerShowsInsideItsSpriteSquareBelowTheGateIndicator) {
    testing::DataRoot data("monster-level");
    data.set_levels(Json::array({pursuer_level()}));
    testing::WindowedGame rig;
    ASSERT_TRUE(rig.backend.is_open());
    Game& g = *rig.game;
    g.start_level(0);
    rig.run(40);  // awake since the first tick, still in its warning
    ASSERT_EQ(g.encounter_nodes.size(), 1u);
    auto* e = dynamic_cast<Encounter*>(g.encounter_nodes[0]);
    ASSERT_TRUE(e && e->sprite && e->view);
    ASSERT_TRUE(e->armed);
    ASSERT_TRUE(e->warning);
    ASSERT_FALSE(g.player->is_dying());
    g.toast_time = 0;  // the wake-up hint's lettering is of a like colour
    g.ui->set_visible(false);  // the HUD's route strip wears like colours
    rig.run(1);

    const Image shot = rig.backend.screenshot();
    ASSERT_FALSE(shot.empty());
    io::save_png(shot, test::output_dir() + "/level_pursuer.png");

    // The sprite's square on screen: 92.8 level px at the encounter's place.
    const double scale = rig.backend.viewport().scale();
    const Rect2 r = e->sprite->rect();
    const Vec2 a = e->sprite->to_viewport(r.position) * scale, b = e->sprite->to_viewport(r.end()) * scale;
    const Vec2 centre = e->to_viewport({0, 0}) * scale;
    const double level_px = (e->to_viewport({100, 0}) - e->to_viewport({0, 0})).x / 100 * scale;
    EXPECT_NEAR(b.x - a.x, 92.8 * level_px, 1.0);
    EXPECT_NEAR((a.x + b.x) / 2, centre.x, 1.0);
    EXPECT_NEAR((a.y + b.y) / 2, centre.y, 1.0);
    // Body-coloured pixels around the monster, above the floor (whose bricks
    // are of a like colour), all lie inside the square.
    const double side = b.x - a.x;
    const double floor_y = e->to_viewport({0, 540 - 532}).y * scale;  // the platform's lip
    int inside = 0, outside = 0;
    for (int y = std::max(0, int(centre.y - 1.5 * side)); y < std::min(shot.height, int(floor_y) - 1); ++y)
        for (int x = std::max(0, int(centre.x - 1.5 * side)); x < std::min(shot.width, int(centre.x + 1.5 * side)); ++x) {
            if (!body_like(shot.pixel(x, y), 2)) continue;
            if (x >= a.x - 1 && x <= b.x + 1 && y >= a.y - 1 && y <= b.y + 1) {
                ++inside;
            } else {
                if (outside < 5) ADD_FAILURE() << "body colour outside the sprite at " << x << "," << y;
                ++outside;
            }
        }
    EXPECT_GT(inside, int(side * side / 60)) << "the monster shows";
    EXPECT_EQ(outside, 0);

    // The gate indicator's dark disc, 96 px above the finish (below its text).
    auto* gate = dynamic_cast<LevelObjective*>(g.objective);
    ASSERT_TRUE(gate);
    const Vec2 disc = gate->to_viewport({780, 560 - 96 + 11}) * scale;
    ASSERT_TRUE(disc.x > 30 && disc.y > 30 && disc.x < shot.width - 30 && disc.y < shot.height - 30);
    int dark = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            dark += testing::pixel_close_to(shot.pixel(int(std::lround(disc.x)) + dx, int(std::lround(disc.y)) + dy),
                                            Color::hex("263b4a"), 4);
    EXPECT_GT(dark, 10);
}

}  // namespace
}  // namespace pz

// The world art drawn by the real renderer under Xvfb: the first level of
// each world with a gap and a gateway in view, and level 1 in the older look.
// Each shot is saved under test-output/world_art/ for a look, and probed at
// projected places: the backdrop under its grade, a far silhouette through its
// parallax, the pit over the gap and a gateway pillar.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/canvas/camera_2d.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "play/backdrop.hpp"
#include "play/level_scenery.hpp"
#include "play/player.hpp"
#include "play/world_art_v126.hpp"
#include "shell/backend_host.hpp"
#include "shell/screen_rect.hpp"
#include "interface/interface.hpp"

namespace pz {
namespace {

using testing::WindowedGame;

struct Rgb {
    double r, g, b;
};
Rgb rgb(uint32_t p) { return {(p >> 24) / 255.0, ((p >> 16) & 0xff) / 255.0, ((p >> 8) & 0xff) / 255.0}; }
Rgb rgb(Color c) { return {c.r, c.g, c.b}; }
Rgb over(Rgb under, Color top) {
    return {top.r * top.a + under.r * (1 - top.a), top.g * top.a + under.g * (1 - top.a),
            top.b * top.a + under.b * (1 - top.a)};
}
double dist(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) * 255; }
// Within `slack` (0..255) of the box the two colours span, on every channel.
bool between(Rgb p, Rgb a, Rgb b, double slack) {
    auto in = [&](double v, double x, double y) {
        return v * 255 >= std::min(x, y) * 255 - slack && v * 255 <= std::max(x, y) * 255 + slack;
    };
    return in(p.r, a.r, b.r) && in(p.g, a.g, b.g) && in(p.b, a.b, b.b);
}

std::filesystem::path out_dir() {
    const char* env = std::getenv("PZ_TEST_OUTPUT");
    std::filesystem::path d = std::filesystem::path(env ? env : ".") / "world_art";
    std::filesystem::create_directories(d);
    return d;
}

struct Shot {
    WindowedGame& rig;
    Image img;
    double scale = 1;  // viewport units to pixels
    Vec2 view;         // visible size in units

    uint32_t at_units(Vec2 u) const {
        return img.pixel(static_cast<int>(u.x * scale), static_cast<int>(u.y * scale));
    }
    // A point of the level (the world node's space) on screen, in units.
    Vec2 project(Vec2 level_point) const {
        return rig.game->world_camera->view_transform(view).xform(level_point);
    }
    // A point of the far tile on screen: the layer is shifted by the camera's centre × (1 − factor).
    Vec2 project_far(Vec2 tile_point) const {
        const Vec2 c = rig.game->world_camera->screen_center(view);
        return project(tile_point + Vec2{c.x * 0.7, c.y * 0.1});
    }
};

// Starts level `index`, waits for its picture and parks the hero so that the
// camera shows the second ground platform's gateway and the gap after it.
struct Parked {
    Rect2 ground;
    double gate = 0, hero = 0;
};
Parked start_at_gateway(WindowedGame& rig, int index) {
    Game* g = rig.game;
    g->start_level(index);
    for (int i = 0; i < 400 && !g->backdrop->has_picture(); ++i) {
        rig.run(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Parked p;
    const auto grounds = LevelScenery::grounds(*g->current);
    if (grounds.size() > 1) p.ground = grounds[1];
    p.gate = p.ground.position.x + 0.65 * p.ground.size.x;
    // The camera centres 0.16 of the view (102 px at zoom 2) ahead of the
    // hero: halfway between the left pillar and the gap.
    const double centre = (p.gate - 85 + p.ground.end().x + 100) / 2;
    p.hero = std::clamp(centre - 102, p.ground.position.x + 20, p.ground.end().x - 20);
    g->player->teleport({p.hero, p.ground.position.y});
    g->player->velocity = {};
    // Held still: no trap of the level reaches it while the camera settles.
    g->player->frozen = true;
    g->ui->set_visible(false);  // the HUD's bar and route strip would cover the probes
    // The camera keeps to the ground line of y 560, so that the band shows down to y 700.
    for (int i = 0; i < 150; ++i) {
        g->camera_ground_y = 560;
        rig.run(1);
    }
    return p;
}

Shot take(WindowedGame& rig, const std::string& name) {
    Shot s{rig, rig.backend.screenshot(), rig.backend.viewport().scale(), rig.backend.viewport().visible_size()};
    io::save_png(s.img, out_dir() / name);
    return s;
}

// The backdrop as its picture and washes predict it at screen point `u` (units).
Rgb expected_backdrop(const Shot& s, const Image& picture, Vec2 u, int world, bool grade) {
    const Game* g = s.rig.game;
    const Vec2 design{u.x * Backdrop::DESIGN_W / s.view.x, u.y * Backdrop::DESIGN_H / s.view.y};
    const double px = (design.x - g->backdrop->picture_x()) * picture.width / Backdrop::PICTURE_W;
    const double py = (design.y + 10) * picture.height / Backdrop::PICTURE_H;
    Rgb p = rgb(picture.pixel(static_cast<int>(px), static_cast<int>(py)));
    const Color tint = Color::hex("f4f7ff");
    p = {p.r * tint.r, p.g * tint.g, p.b * tint.b};
    if (grade) {
        const auto& c = WorldArt::GRADES[static_cast<size_t>(world)];
        const double split = WorldArt::GRADE_SPLIT * s.view.y;
        const Color row = u.y < split ? c[0].lerp(c[1], static_cast<float>(u.y / split))
                                      : c[1].lerp(c[2], static_cast<float>((u.y - split) / (s.view.y - split)));
        p = over(p, row);
    }
    return p;
}

struct FarProbe {
    Vec2 tile;
    Color shape;
};

TEST(WorldArtRender, EachWorldShowsItsPictureGradeSkylinePitAndGateway) {
    WindowedGame rig;
    ASSERT_TRUE(rig.backend.is_open());
    struct Case {
        int level;
        int world;
        std::vector<FarProbe> far;
    };
    const Color stone(0.40f, 0.48f, 0.66f, 0.42f), tower1(0.46f, 0.30f, 0.16f, 0.42f),
        big_gear(0.55f, 0.36f, 0.16f, 0.36f), small_gear(0.50f, 0.32f, 0.14f, 0.40f),
        violet(0.26f, 0.18f, 0.45f, 0.42f), maroon(0.30f, 0.08f, 0.10f, 0.48f), plum(0.55f, 0.30f, 0.55f, 0.38f);
    const Case cases[] = {
        {1, 0, {{{136, 465}, stone}, {{585, 465}, stone}, {{1003, 465}, stone}, {{1372, 465}, stone}}},
        {7, 1,
         {{{260, 360}, big_gear}, {{574, 430}, small_gear}, {{800, 450}, tower1}, {{1300, 300}, big_gear},
          {{1522, 420}, small_gear}}},
        {13, 2,
         {{{145, 440}, violet}, {{445, 440}, violet}, {{785, 440}, violet}, {{1105, 440}, violet},
          {{1405, 440}, violet}}},
        {19, 3, {{{400, 500}, maroon}, {{1060, 500}, maroon}, {{1540, 500}, maroon}}},
        {25, 4, {{{470, 450}, plum}, {{600, 450}, plum}, {{820, 450}, plum}, {{1040, 450}, plum}, {{1160, 450}, plum}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const Parked parked = start_at_gateway(rig, c.level - 1);
        const Rect2 ground = parked.ground;
        ASSERT_TRUE(rig.game->backdrop->has_picture());
        const Shot s = take(rig, "world_" + std::to_string(c.world) + ".png");
        const Image picture = io::load_image(io::packaged(Backdrop::picture_path(c.world)));
        ASSERT_FALSE(picture.empty());

        // The backdrop along the top row, where only the picture, the grade and
        // a few far shapes or particles lie.
        int sampled = 0, matched = 0;
        for (double x = 10; x < s.view.x - 10; x += 20) {
            const Vec2 u{x, 4};
            ++sampled;
            matched += dist(rgb(s.at_units(u)), expected_backdrop(s, picture, u, c.world, true)) <= 8;
        }
        EXPECT_GE(matched, sampled / 3) << "backdrop under the grade, " << matched << " of " << sampled;

        // Far silhouettes: the shape's colour over the backdrop, on the first
        // repeat of the tile that is on screen.
        int far_seen = 0, far_ok = 0;
        for (const FarProbe& f : c.far) {
            for (int k = -2; k < 80; ++k) {
                const Vec2 u = s.project_far(f.tile + Vec2{WorldArt::FAR_REPEAT * k, 0});
                if (u.x < 2 || u.y < 2 || u.x > s.view.x - 2 || u.y > s.view.y - 2) continue;
                ++far_seen;
                const Rgb want = over(expected_backdrop(s, picture, u, c.world, true), f.shape);
                const bool ok = dist(rgb(s.at_units(u)), want) <= 14;
                far_ok += ok;
                // Another layer (a scenery prop, a particle) may stand in front of one probe.
                break;
            }
        }
        EXPECT_GE(far_seen, 1);
        EXPECT_GE(far_ok, std::max(1, far_seen - 1)) << "far silhouettes " << far_ok << " of " << far_seen;

        // The pit over the gap after the ground, at y 690.
        const double gap0 = ground.position.x + ground.size.x;
        int pit_seen = 0, pit_ok = 0;
        for (double x = gap0 + 15; x < gap0 + 100; x += 10) {
            const Vec2 u = s.project({x, 690});
            if (u.x < 0 || u.x >= s.view.x || u.y >= s.view.y) continue;
            ++pit_seen;
            const Rgb p = rgb(s.at_units(u));
            if (c.world == 1) {
                bool any = false;
                for (Color k : {Color(0.24f, 0.16f, 0.12f), Color(0.62f, 0.42f, 0.20f), Color(0.50f, 0.34f, 0.18f),
                                Color(0.20f, 0.13f, 0.10f)})
                    any = any || dist(p, rgb(k)) <= 24;
                pit_ok += any;
            } else {
                static const Color LIGHT[5] = {Color(0.42f, 0.72f, 0.86f), {}, Color(0.50f, 0.38f, 0.78f),
                                               Color(1.0f, 0.52f, 0.12f), Color(0.92f, 0.48f, 0.74f)};
                static const Color DEEP[5] = {Color(0.24f, 0.45f, 0.66f), {}, Color(0.22f, 0.14f, 0.40f),
                                              Color(0.70f, 0.12f, 0.06f), Color(0.52f, 0.24f, 0.52f)};
                pit_ok += between(p, rgb(LIGHT[c.world]), rgb(DEEP[c.world]), 22);
            }
        }
        ASSERT_GE(pit_seen, 3);
        EXPECT_GE(pit_ok, pit_seen - 1) << "pit colours " << pit_ok << " of " << pit_seen;

        // A gateway pillar (the one the hero does not stand in front of), 90 px
        // above the ground, in the world's colour C.
        const double side = std::abs(parked.hero - (parked.gate - 70)) > 60 ? -1 : 1;
        const double pillar_x = parked.gate + 70 * side;
        const Color C = Color::hex(LevelScenery::COLORS[c.world]);
        const Rgb px = rgb(s.at_units(s.project({pillar_x, ground.position.y - 90})));
        if (LevelScenery::faint_for(*rig.game->current)) {
            // Faint: a third of C over what lies just outside the pillar.
            const Rgb beside = rgb(s.at_units(s.project({pillar_x + 35 * side, ground.position.y - 90})));
            EXPECT_LE(dist(px, over(beside, C.with_alpha(LevelScenery::FAINT))), 16);
            EXPECT_GT(dist(px, rgb(C)), 30);
        } else {
            EXPECT_LE(dist(px, rgb(C)), 6);
        }
    }
}

TEST(WorldArtRender, TheOlderLookHasNoPitAndShowsTheHaze) {
    WindowedGame rig({"--test-host", "--legacy-world"});
    ASSERT_TRUE(rig.backend.is_open());
    const Rect2 ground = start_at_gateway(rig, 0).ground;
    const Shot s = take(rig, "legacy.png");
    Game* g = rig.game;
    EXPECT_TRUE(g->world_haze->is_visible());
    EXPECT_FALSE(g->world_grade->is_visible());
    EXPECT_EQ(g->_pit_art, nullptr);
    EXPECT_EQ(g->_far_detail, nullptr);
    const Color light(0.42f, 0.72f, 0.86f), deep(0.24f, 0.45f, 0.66f);
    const double gap0 = ground.position.x + ground.size.x;
    for (double x = gap0 + 15; x < gap0 + 100; x += 20) {
        const Vec2 u = s.project({x, 690});
        if (u.y >= s.view.y) continue;
        EXPECT_FALSE(between(rgb(s.at_units(u)), rgb(light), rgb(deep), 4)) << "x " << x;
    }
    // The top row: the picture under the white wash's clear top and the haze.
    const Image picture = io::load_image(io::packaged(Backdrop::picture_path(0)));
    const auto& t = Game::HAZE_TINTS[0];
    int matched = 0, sampled = 0;
    for (double x = 10; x < s.view.x - 10; x += 20) {
        const Vec2 u{x, 4};
        ++sampled;
        const Rgb want = over(expected_backdrop(s, picture, u, 0, false), Color(t[0], t[1], t[2], t[3]));
        matched += dist(rgb(s.at_units(u)), want) <= 8;
    }
    EXPECT_GE(matched, sampled / 2) << matched << " of " << sampled;
}

}  // namespace
}  // namespace pz

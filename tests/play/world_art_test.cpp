// The world art without a window: the grade, far skyline and pit, the
// backdrop's picture and weather, the ambient particles, the mid-distance
// props and the level scenery, alone and as the hub makes and drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "engine/canvas/camera_2d.hpp"
#include "engine/canvas/parallax_layer.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/loader/loader.hpp"
#include "shell/asset_depot.hpp"
#include "play/ambient_fx.hpp"
#include "play/backdrop.hpp"
#include "play/level_parallax.hpp"
#include "play/level_scenery.hpp"
#include "play/platform.hpp"
#include "play/world_art_v126.hpp"
#include "shell/graphics_options.hpp"
#include "shell/play_fixture.hpp"
#include "shell/screen_rect.hpp"

namespace pz {
namespace {

using testing::PlayRig;

// Frames in which `item` asked for a redraw, over `frames` frames of 1/60 s.
int redraws(PlayRig& p, CanvasItem& item, int frames) {
    item.update_draw_list();
    int n = 0;
    for (int i = 0; i < frames; ++i) {
        p.run(1);
        if (item.is_redraw_queued()) ++n;
        item.update_draw_list();
    }
    return n;
}

template <class T>
T* only(const Game& g) {
    auto all = testing::world_nodes<T>(g);
    return all.size() == 1 ? all[0] : nullptr;
}

void set_graphics(Game& g, const char* effects, const char* background) {
    g.set_graphics_option(std::string(GraphicsOptions::EFFECTS_KEY), effects);
    g.set_graphics_option(std::string(GraphicsOptions::BACKGROUND_KEY), background);
    g.apply_performance();
}

Json level(int world = 0) { return testing::small_level(world); }

// ---- the three layers ---------------------------------------------------------------------------

TEST(WorldArtLayers, WorldsAreClampedAndRecordKeysTakeTheirDefaults) {
    struct Case {
        int asked, world;
    };
    for (Case c : {Case{7, 4}, Case{-1, 0}, Case{2, 2}}) {
        auto grade = WorldArt::make_grade(c.asked);
        grade->update_draw_list();
        auto polys = grade->draw_list().all<draw::Polygon>();
        ASSERT_EQ(polys.size(), 2u);
        const auto& want = WorldArt::GRADES[static_cast<size_t>(c.world)];
        EXPECT_EQ(polys[0]->colors[0], want[0]) << c.asked;
        EXPECT_EQ(polys[0]->colors[2], want[1]) << c.asked;
        EXPECT_EQ(polys[1]->colors[2], want[2]) << c.asked;
        // Split at 0.55 of the design height without a viewport.
        EXPECT_DOUBLE_EQ(polys[0]->points[2].y, 0.55 * 720);
    }
    const Json no_world = Json{{"platforms", Json::array()}};
    auto far = WorldArt::make_far(no_world);
    EXPECT_EQ(far->motion_scale(), (Vec2{0.3, 0.9}));
    EXPECT_DOUBLE_EQ(far->repeat_x(), 1600);
    EXPECT_EQ(far->z_index(), -8);
    ASSERT_EQ(far->child_count(), 1);
    EXPECT_EQ(static_cast<WorldFar*>(far->child(0))->world, 0);
    auto pit = WorldArt::make_pit(no_world, nullptr);
    EXPECT_EQ(pit->world, 0);
    EXPECT_EQ(pit->z_index(), -1);
    EXPECT_DOUBLE_EQ(pit->width, 4000);
    EXPECT_DOUBLE_EQ(pit->window(3900).second, 4200);
    EXPECT_EQ(WorldArt::make_pit(Json{{"world", 9}}, nullptr)->world, 4);
    // Widths that make no sense fall back, huge ones are bounded.
    for (auto [w, want] : std::initializer_list<std::pair<Json, double>>{
             {Json(-5), 4000}, {Json(0), 4000}, {Json("wide"), 4000}, {Json(250000), 100000}, {Json(2500), 2500}})
        EXPECT_DOUBLE_EQ(WorldArt::level_width(Json{{"width", w}}), want) << w.dump();
}

TEST(WorldArtLayers, NoFarShapeReachesBelowItsBottomLine) {
    for (int w = 0; w < 5; ++w) {
        WorldFar far;
        far.world = w;
        far.update_draw_list();
        double lowest = 0;
        auto low = [&](Vec2 p) { lowest = std::max(lowest, p.y); };
        for (const auto& cmd : far.draw_list().commands()) {
            std::visit(
                [&](const auto& c) {
                    using T = std::decay_t<decltype(c)>;
                    if constexpr (std::is_same_v<T, draw::Polygon> || std::is_same_v<T, draw::Triangles> ||
                                  std::is_same_v<T, draw::Polyline>)
                        for (Vec2 p : c.points) low(p);
                    else if constexpr (std::is_same_v<T, draw::Rect>) low(c.rect.end());
                    else if constexpr (std::is_same_v<T, draw::Circle>) low(c.center + Vec2{0, c.radius});
                    else if constexpr (std::is_same_v<T, draw::Arc>) low(c.center + Vec2{0, c.radius + c.width / 2});
                    else if constexpr (std::is_same_v<T, draw::Line>) { low(c.from); low(c.to); }
                },
                cmd);
        }
        EXPECT_LE(lowest, WorldArt::FAR_BOTTOM + 1e-9) << "world " << w;
        EXPECT_GT(far.draw_list().size(), 5u) << "world " << w;
    }
}

TEST(WorldArtLayers, ThePitFollowsTheCameraAndAnimatesAtTwelveFramesASecond) {
    PlayRig p(Json::array({level(0)}));
    Game& g = *p.g;
    p.start();
    auto* pit = dynamic_cast<WorldPit*>(g._pit_art);
    ASSERT_NE(pit, nullptr);
    EXPECT_DOUBLE_EQ(pit->width, 1600);
    // The camera held still: 12 redraws a second.
    g.playing = false;  // the hub stops steering the camera
    auto hold = [&](double x) { g.world_camera->set_position({x, 400}); };
    hold(800);
    p.run(2);
    EXPECT_EQ(redraws(p, *pit, 600), 120);
    // A move over 150 px redraws at once, one under it waits for the clock.
    pit->animated = false;
    p.run(1);
    pit->update_draw_list();
    hold(900);
    EXPECT_EQ(redraws(p, *pit, 1), 0);
    hold(1000);
    EXPECT_EQ(redraws(p, *pit, 1), 1);
    const double t = pit->t;
    EXPECT_EQ(redraws(p, *pit, 60), 0) << "animation off: a still surface";
    EXPECT_DOUBLE_EQ(pit->t, t);
    // Paused: neither animates nor follows.
    pit->animated = true;
    g.playing = true;
    g.pause_game();
    hold(2000);
    EXPECT_EQ(redraws(p, *pit, 60), 0);
    EXPECT_DOUBLE_EQ(pit->t, t);
    g.resume_game();
    g.playing = false;
    // 800 px past the end of a 1600 px level the window is empty: nothing drawn.
    hold(2400);
    p.run(1);
    pit->update_draw_list();
    EXPECT_EQ(pit->draw_list().size(), 0u);
    hold(1500);
    p.run(1);
    pit->update_draw_list();
    EXPECT_GT(pit->draw_list().size(), 0u);
}

TEST(WorldArtLayers, EachPitDrawsItsOwnBand) {
    for (int w = 0; w < 5; ++w) {
        WorldPit pit;
        pit.world = w;
        pit.update_draw_list();  // no hub: camera x 0, window -200 .. 600
        const auto tris = pit.draw_list().all<draw::Triangles>();
        ASSERT_FALSE(tris.empty()) << w;
        if (w == 1) {
            EXPECT_EQ(pit.draw_list().all<draw::Rect>()[0]->color, Color(0.24f, 0.16f, 0.12f, 0.96f));
            EXPECT_EQ(pit.draw_list().all<draw::Circle>().size(), 2u * 7);  // cells -240 .. 480
        } else {
            EXPECT_EQ(pit.draw_list().all<draw::Polyline>().size(), 1u) << "the crest";
            EXPECT_EQ(pit.draw_list().all<draw::Circle>().size(), 5u) << "floor(800 / 140) bubbles";
            for (Vec2 v : tris[0]->points) EXPECT_NEAR(v.y, v.y > 700 ? 730 : 650, 12) << w;
        }
    }
}

TEST(WorldArtLayers, ThePitIsLeftOutBehindGroundThatHidesItsWholeBand) {
    using Spans = std::vector<std::pair<double, double>>;
    struct Case {
        const char* what;
        Spans hidden, shown;
    };
    const Case cases[] = {
        {"nothing hidden", {}, {{-200, 600}}},
        {"a block in the middle", {{100, 300}}, {{-200, 108}, {292, 600}}},
        {"blocks past both ends", {{-500, 0}, {400, 900}}, {{-8, 408}}},
        {"all of it", {{-300, 700}}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(WorldPit::shown_spans(-200, 600, c.hidden, 8), c.shown) << c.what;

    // Ground reaching from above the glow strip to below the band hides it;
    // thin, high or narrow ground does not.
    for (int w : {0, 1}) {
        SCOPED_TRACE("world " + std::to_string(w));
        WorldPit full, cut;
        full.world = cut.world = w;
        full.update_draw_list();  // no hub: camera x 0, window -200 .. 600
        cut.hide_behind({{0, 560, 400, 200}, {450, 560, 60, 300}, {-200, 640, 100, 200}, {500, 560, 100, 100}});
        ASSERT_EQ(cut.hidden(), (Spans{{0, 400}}));
        cut.update_draw_list();
        // Nothing is drawn wholly inside the hidden span past its margins.
        auto inside = [](double a, double b) { return a > 40 && b < 360; };
        for (const draw::Triangles* t : cut.draw_list().all<draw::Triangles>())
            for (size_t i = 0; i + 2 < t->indices.size(); i += 3) {
                double lo = 1e9, hi = -1e9;
                for (size_t k = 0; k < 3; ++k) {
                    lo = std::min(lo, t->points[size_t(t->indices[i + k])].x);
                    hi = std::max(hi, t->points[size_t(t->indices[i + k])].x);
                }
                EXPECT_FALSE(inside(lo, hi)) << lo << " .. " << hi;
            }
        for (const draw::Circle* c : cut.draw_list().all<draw::Circle>()) EXPECT_FALSE(inside(c->center.x, c->center.x));
        // What is drawn outside it is what the whole band draws there.
        std::vector<Vec2> all;
        for (const draw::Triangles* t : full.draw_list().all<draw::Triangles>()) all.insert(all.end(), t->points.begin(), t->points.end());
        int kept = 0;
        for (const draw::Triangles* t : cut.draw_list().all<draw::Triangles>())
            for (Vec2 v : t->points) {
                EXPECT_NE(std::find(all.begin(), all.end(), v), all.end()) << v.x << ", " << v.y;
                ++kept;
            }
        EXPECT_GT(kept, 0);
        const size_t cut_n = cut.draw_list().all<draw::Circle>().size(), full_n = full.draw_list().all<draw::Circle>().size();
        EXPECT_LE(cut_n, full_n);
        if (w == 1) EXPECT_LT(cut_n, full_n) << "the gears behind the ground";
    }
}

// ---- the backdrop ---------------------------------------------------------------------------------

TEST(BackdropTest, WorldIndexWrapsAndTheWeatherFollowsItsLevel) {
    Backdrop b;
    EXPECT_EQ(b.weather_level, 2);
    for (auto [index, shown] : std::initializer_list<std::pair<int, int>>{{-1, 4}, {7, 2}, {3, 3}, {-6, 4}}) {
        b.world_index = index;
        EXPECT_EQ(b.shown_world(), shown) << index;
    }
    b.in_menu = false;
    struct Case {
        int world, level, drawn;
    };
    for (Case c : {Case{3, 2, 30}, Case{3, 1, 15}, Case{3, 0, 0}, Case{0, 2, 31}, Case{2, 1, 8}, Case{4, 2, 24}}) {
        b.world_index = c.world;
        b.weather_level = c.level;
        b.queue_redraw();
        b.update_draw_list();
        EXPECT_EQ(b.drawn_particles(), c.drawn) << "world " << c.world << " level " << c.level;
    }
    // Menus: 25 motes, none with the lobby's own effects shown.
    b.in_menu = true;
    b.weather_level = 2;
    b.queue_redraw();
    b.update_draw_list();
    EXPECT_EQ(b.drawn_particles(), 25);
    b.lobby_overlay = true;
    b.queue_redraw();
    b.update_draw_list();
    EXPECT_EQ(b.drawn_particles(), 0);
}

TEST(BackdropTest, ThePictureDriftsOnWholeWindowPixels) {
    // -30 less 3.5 % of the camera, at most 120 units, on the nearest whole
    // pixel of the window (pixel_scale of them to a unit).
    struct Case {
        double camera_x, pixel_scale, want;
    };
    const Case cases[] = {
        {0, 1, -30},
        {100, 1, -34},           // -33.5
        {110, 1, -34},           // -33.85
        {5000, 1, -150},         // the drift at its end
        {-500, 1, -30},          // and at its start
        {100, 1.5, -100 / 3.0},  // -33.5 units, -50.25 pixels
        {115, 1.5, -34},         // -34.025 units, -51.04 pixels
        {100, 0, -33.5},         // no scale: left as it is
    };
    for (const Case& c : cases) {
        Backdrop b;
        b.camera_x = c.camera_x;
        b.pixel_scale = c.pixel_scale;
        EXPECT_NEAR(b.picture_x(), c.want, 1e-9) << c.camera_x << " at " << c.pixel_scale;
    }
}

TEST(BackdropTest, TheHubDrivesTheWeatherClock) {
    PlayRig p(Json::array({level(3)}));
    Game& g = *p.g;
    set_graphics(g, "rich", "high");
    p.start();
    Backdrop& b = *g.backdrop;
    EXPECT_EQ(b.world_index, 3);
    EXPECT_EQ(b.weather_level, 2);
    g.playing = false;  // the camera and so the drift stand still
    p.run(2);
    EXPECT_EQ(redraws(p, b, 600), 200) << "20 a second at rich";
    set_graphics(g, "normal", "high");
    p.run(2);
    EXPECT_EQ(b.weather_level, 1);
    EXPECT_EQ(redraws(p, b, 600), 100) << "10 a second at normal";
    // Paused, the weather freezes; on the "complete" page it keeps moving.
    g.playing = true;
    g.pause_game();
    p.run(1);
    double tau = b.animation_time();
    p.run(30);
    EXPECT_DOUBLE_EQ(b.animation_time(), tau);
    g.resume_game();
    g.page = "complete";
    g.paused = false;
    p.run(30);
    EXPECT_GT(b.animation_time(), tau);
    // Low background detail: picture and washes only.
    g.page = "game";
    set_graphics(g, "rich", "low");
    p.run(1);
    EXPECT_EQ(b.weather_level, 0);
    b.update_draw_list();
    EXPECT_EQ(b.drawn_particles(), 0);
    // Motion off: drawn at the effects density, standing still.
    set_graphics(g, "rich", "high");
    g.store.data.settings.motion = false;
    g.apply_performance();
    p.run(1);
    tau = b.animation_time();
    p.run(30);
    EXPECT_DOUBLE_EQ(b.animation_time(), tau);
    b.queue_redraw();
    b.update_draw_list();
    EXPECT_EQ(b.drawn_particles(), 30);
}

TEST(BackdropTest, TheUncoveredPiecesTileTheAreaAroundTheHoles) {
    const Rect2 area(-30, -10, 1440, 810);
    struct Case {
        const char* what;
        std::vector<Rect2> holes;
    };
    const Case cases[] = {
        {"none", {}},
        {"one inside", {{100, 300, 400, 200}}},
        {"all of it", {{-100, -100, 2000, 1200}}},
        {"reaching out of the area", {{-200, 500, 600, 900}, {1300, -50, 400, 100}}},
        {"overlapping", {{100, 300, 400, 200}, {300, 250, 400, 400}}},
        {"side by side, one band", {{0, 400, 500, 320}, {700, 400, 500, 320}}},
        {"empty ones", {{100, 100, 0, 50}, {100, 100, 50, -5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Rect2> pieces = Backdrop::uncovered(area, c.holes);
        for (const Rect2& r : pieces) {
            EXPECT_GT(r.size.x, 0);
            EXPECT_GT(r.size.y, 0);
            EXPECT_TRUE(area.encloses(r));
        }
        // Off the edges' lines, every point of the area lies in one piece
        // exactly when no hole holds it.
        for (double y = area.top() + 0.37; y < area.bottom(); y += 9.1)
            for (double x = area.left() + 0.53; x < area.right(); x += 8.7) {
                const Vec2 q{x, y};
                bool holed = false;
                for (const Rect2& h : c.holes) holed = holed || (h.size.x > 0 && h.size.y > 0 && h.has_point(q));
                int in = 0;
                for (const Rect2& r : pieces) in += r.has_point(q);
                ASSERT_EQ(in, holed ? 0 : 1) << "at " << x << ", " << y;
            }
    }
    // Two holes side by side leave three pieces over their band, and the
    // full-width bands above and below join into one each.
    EXPECT_EQ(Backdrop::uncovered(area, {{0, 400, 500, 320}, {700, 400, 500, 320}}).size(), 5u);
    EXPECT_EQ(Backdrop::uncovered(area, {}).size(), 1u);
}

// A column of colours down a picture's whole height: white, black and a ramp.
Image colour_columns() {
    Image img = Image::blank(3, 810);
    for (int y = 0; y < img.height; ++y) {
        img.set_pixel(0, y, 0xffffffffu);
        img.set_pixel(1, y, 0x000000ffu);
        img.set_pixel(2, y, (uint32_t(y % 256) << 24) | (uint32_t(255 - y % 256) << 16) | (uint32_t(40) << 8) | 0xffu);
    }
    return img;
}

// The picture's texel (x, y) with the level tint, 0..1 a channel.
std::array<float, 3> tinted(const Image& img, int x, int y) {
    const Color tint = Color::hex("f4f7ff");
    const uint32_t p = img.pixel(x, y);
    return {(p >> 24) / 255.0f * tint.r, ((p >> 16) & 0xff) / 255.0f * tint.g, ((p >> 8) & 0xff) / 255.0f * tint.b};
}

TEST(BackdropTest, TheGradedPictureIsTheGradeBlendedOverTheTintedPicture) {
    // In each world.
    Image img = colour_columns();
    auto picture = Texture::from_image(img);
    for (int world = 0; world < 5; ++world) {
        SCOPED_TRACE("world " + std::to_string(world));
        TexturePtr graded = Backdrop::graded_picture(*picture, world);
        ASSERT_NE(graded, nullptr);
        const Image& out = graded->image();
        ASSERT_EQ(out.width, 3);
        ASSERT_EQ(out.height, 810);
        for (int y = 0; y < out.height; y += 7)
            for (int x = 0; x < 3; ++x) {
                // The row's centre on a 720-high screen, and the grade there:
                // the corner colours premultiplied, blended in between.
                const double f = std::clamp((y + 0.5 - 10) / 720, 0.0, 1.0);
                const auto& c = WorldArt::GRADES[size_t(world)];
                auto pm = [](Color k) { return Color(k.r * k.a, k.g * k.a, k.b * k.a, k.a); };
                const Color g = f < 0.55 ? pm(c[0]).lerp(pm(c[1]), float(f / 0.55))
                                         : pm(c[1]).lerp(pm(c[2]), float((f - 0.55) / 0.45));
                const uint32_t q = out.pixel(x, y);
                const std::array<float, 3> in = tinted(img, x, y);
                const float gc[3] = {g.r, g.g, g.b};
                for (int k = 0; k < 3; ++k) {
                    const double want = (gc[k] + in[k] * (1 - g.a)) * 255;
                    const double got = (q >> (24 - 8 * k)) & 0xff;
                    // The grade's corners and every step in 8 bits, as blended.
                    ASSERT_NEAR(got, want, 2.0) << "x " << x << " y " << y << " channel " << k;
                }
                EXPECT_EQ(q & 0xff, 0xffu);
            }
    }
    // A picture that lets anything through cannot take the grade.
    img.set_pixel(1, 400, 0x00000080u);
    EXPECT_EQ(Backdrop::graded_picture(*Texture::from_image(img), 0), nullptr);
}

TEST(BackdropTest, TheHazedPictureIsTheWashAndTheHazeBlendedOverTheTintedPicture) {
    Image img = colour_columns();
    auto picture = Texture::from_image(img);
    for (const auto& t : Game::HAZE_TINTS) {
        const Color haze(t[0], t[1], t[2], t[3]);
        SCOPED_TRACE("haze alpha " + std::to_string(haze.a));
        TexturePtr hazed = Backdrop::hazed_picture(*picture, haze);
        ASSERT_NE(hazed, nullptr);
        const Image& out = hazed->image();
        ASSERT_EQ(out.width, 3);
        ASSERT_EQ(out.height, 810);
        for (int y = 0; y < out.height; y += 7)
            for (int x = 0; x < 3; ++x) {
                // The wash at the row's centre on a 720-high screen: clear at
                // the top, 0.16 of white at the bottom and below.
                const double wash = 0.16 * std::clamp((y + 0.5 - 10) / 720, 0.0, 1.0);
                const uint32_t q = out.pixel(x, y);
                const std::array<float, 3> in = tinted(img, x, y);
                const float hc[3] = {haze.r, haze.g, haze.b};
                for (int k = 0; k < 3; ++k) {
                    const double washed = wash + in[k] * (1 - wash);
                    const double want = (hc[k] * haze.a + washed * (1 - haze.a)) * 255;
                    const double got = (q >> (24 - 8 * k)) & 0xff;
                    ASSERT_NEAR(got, want, 2.0) << "x " << x << " y " << y << " channel " << k;
                }
                EXPECT_EQ(q & 0xff, 0xffu);
            }
    }
    img.set_pixel(2, 700, 0x102030f0u);
    EXPECT_EQ(Backdrop::hazed_picture(*Texture::from_image(img), Color(1, 1, 1, 0.2f)), nullptr);
}

// Runs frames until the backdrop has its world's picture (loaded on the loader's threads).
bool wait_for_picture(PlayRig& p) {
    for (int i = 0; i < 600 && !p.g->backdrop->has_picture(); ++i) {
        p.g->assets->loader().wait_all();
        p.run(1);
    }
    return p.g->backdrop->has_picture();
}

// Starts the rig's level of `world` with the world's picture from `real`
// (the data root before the rig's) at high background detail, and runs
// frames until the backdrop has it.
bool start_with_picture(PlayRig& p, int world, const std::filesystem::path& real) {
    const std::string picture = Backdrop::picture_path(world);
    std::filesystem::create_directories((p.data.root() / picture).parent_path());
    std::filesystem::copy_file(real / picture, p.data.root() / picture);
    set_graphics(*p.g, "rich", "high");
    p.start();
    return wait_for_picture(p);
}

TEST(BackdropTest, WhileTheGradeShowsTheBackdropHoldsItAndLeavesOutWhatGroundCovers) {
    const std::filesystem::path real = io::data_root();
    PlayRig p(Json::array({level(2)}));
    Game& g = *p.g;
    ASSERT_TRUE(start_with_picture(p, 2, real));
    Backdrop& b = *g.backdrop;
    WorldGrade& grade = *g.world_grade;
    auto pictures = [&b] { return b.draw_list().all<draw::TextureRect>(); };
    p.run(1);
    b.update_draw_list();
    grade.update_draw_list();
    ASSERT_TRUE(grade.is_visible());
    EXPECT_TRUE(b.grade_folded());
    EXPECT_TRUE(grade.folded());
    EXPECT_TRUE(grade.draw_list().empty());
    ASSERT_FALSE(pictures().empty());
    for (const draw::TextureRect* t : pictures()) EXPECT_EQ(t->modulate, Color::white());
    // The ground block in view: the picture is cut around it, and
    // every cut lies inside a block's body on screen.
    ASSERT_FALSE(b.covered().empty());
    EXPECT_GT(pictures().size(), 1u);
    const double to_units = p.rig->host.view.visible_size().x / Backdrop::DESIGN_W;
    for (const Rect2& hole : b.covered()) {
        bool within = false;
        for (Node* n : g._platform_art) {
            auto* pl = static_cast<Platform*>(n);
            const Vec2 a = pl->to_viewport({0, 0}), c = pl->to_viewport(pl->opaque_rect().end());
            const Rect2 body(a, c - a);
            within = within || body.encloses(Rect2(hole.position * to_units, hole.size * to_units));
        }
        EXPECT_TRUE(within) << hole.position.x << ", " << hole.position.y;
        for (const draw::TextureRect* t : pictures()) EXPECT_FALSE(t->rect.intersects(hole));
    }
    // A tinted backdrop cannot hold the grade: the grade draws itself again.
    b.set_color_mult(Color::hex("5c6e91"));
    p.run(1);
    b.update_draw_list();
    grade.update_draw_list();
    EXPECT_FALSE(b.grade_folded());
    EXPECT_EQ(grade.draw_list().all<draw::Polygon>().size(), 2u);
    b.set_color_mult(Color::white());
    p.run(1);
    b.update_draw_list();
    grade.update_draw_list();
    EXPECT_TRUE(grade.folded());
    // Hidden (low background detail) the grade is not folded in, and the
    // picture keeps its level tint.
    set_graphics(g, "rich", "low");
    b.update_draw_list();
    grade.update_draw_list();
    EXPECT_FALSE(grade.is_visible());
    EXPECT_FALSE(b.grade_folded());
    EXPECT_FALSE(grade.folded());
    for (const draw::TextureRect* t : pictures()) EXPECT_EQ(t->modulate, Color::hex("f4f7ff"));
    // In the menus nothing is cut out.
    set_graphics(g, "rich", "high");
    g.show_menu();
    p.run(2);
    b.update_draw_list();
    EXPECT_TRUE(b.covered().empty());
    EXPECT_FALSE(b.grade_folded());
    EXPECT_EQ(pictures().size(), 1u);
}

// The older look in a level: the wash and the haze are held by the backdrop's
// picture and neither draws; without the haze (low background detail) or in
// the menus, the wash draws itself again over the tinted picture.
TEST(BackdropTest, InTheOlderLookTheBackdropHoldsTheWashAndTheHaze) {
    struct OlderLook {
        OlderLook() { WorldArt::enabled = false; }
        ~OlderLook() { WorldArt::enabled = true; }
    } older;
    const std::filesystem::path real = io::data_root();
    PlayRig p(Json::array({level(1)}), {"--test-host", "--legacy-world"});
    Game& g = *p.g;
    ASSERT_TRUE(start_with_picture(p, 1, real));
    Backdrop& b = *g.backdrop;
    ScreenRect& haze = *g.world_haze;
    auto redraw = [&] {
        p.run(1);
        b.update_draw_list();
        haze.update_draw_list();
    };
    auto washes = [&b] {
        int n = 0;
        for (const draw::Polygon* q : b.draw_list().all<draw::Polygon>())
            n += q->points.size() == 4 && q->colors.size() == 4 && q->colors[0].a == 0 && q->colors[2].a == 0.16f;
        return n;
    };
    auto tints = [&b] {
        std::vector<Color> out;
        for (const draw::TextureRect* t : b.draw_list().all<draw::TextureRect>()) out.push_back(t->modulate);
        return out;
    };
    redraw();
    ASSERT_TRUE(haze.is_visible());
    EXPECT_TRUE(b.haze_folded());
    EXPECT_FALSE(b.grade_folded());
    EXPECT_TRUE(haze.folded());
    EXPECT_TRUE(haze.draw_list().empty());
    EXPECT_EQ(washes(), 0);
    ASSERT_FALSE(tints().empty());
    for (const Color& c : tints()) EXPECT_EQ(c, Color::white());

    // Another world's haze makes a new copy, folded again.
    const int redraws = b.redraws();
    haze.set_color(Color(1.0f, 0.94f, 0.9f, 0.16f));
    redraw();
    EXPECT_GT(b.redraws(), redraws);
    EXPECT_TRUE(haze.folded());

    struct Case {
        const char* what;
        std::function<void()> apply;
    };
    const Case unfolded[] = {
        {"a tinted backdrop", [&] { b.set_color_mult(Color::hex("5c6e91")); }},
        {"low background detail", [&] { set_graphics(g, "rich", "low"); }},
    };
    for (const Case& c : unfolded) {
        SCOPED_TRACE(c.what);
        c.apply();
        redraw();
        EXPECT_FALSE(b.haze_folded());
        EXPECT_FALSE(haze.folded());
        EXPECT_EQ(washes(), 1);
        for (const Color& t : tints()) EXPECT_FALSE(t == Color::white());
        b.set_color_mult(Color::white());
        set_graphics(g, "rich", "high");
        redraw();
        EXPECT_TRUE(b.haze_folded());
        EXPECT_EQ(washes(), 0);
    }
    g.show_menu();
    p.run(2);
    b.update_draw_list();
    EXPECT_FALSE(b.haze_folded());
    EXPECT_EQ(washes(), 1);
}

// ---- the world pictures ---------------------------------------------------------------------------

TEST(WorldPictures, EachLoadsOpaqueFullSizedAndItsOwn) {
    FakeClock clock;
    SceneTree tree(clock);
    auto* depot = tree.root()->add<AssetDepot>();
    struct Stats {
        double r = 0, g = 0, b = 0, lum_sd = 0;
    };
    std::vector<Stats> stats;
    for (int w = 0; w < 5; ++w) {
        const std::string path = Backdrop::picture_path(w);
        TexturePtr tex = depot->texture_ready(path);
        for (int i = 0; i < 600 && !tex && !depot->is_failed(path); ++i) {
            depot->loader().wait_all();
            clock.advance(1.0 / 60);
            tree.step(1.0 / 60);
            tex = depot->texture_ready(path);
        }
        ASSERT_NE(tex, nullptr) << path;
        const Image& img = tex->image();
        ASSERT_EQ(img.width, 1440) << path;
        ASSERT_EQ(img.height, 810) << path;
        Stats s;
        double lum = 0, lum2 = 0;
        int opaque = 0;
        const double n = double(img.width) * img.height;
        for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
            const double r = img.rgba[i] / 255.0, g = img.rgba[i + 1] / 255.0, b = img.rgba[i + 2] / 255.0;
            s.r += r / n;
            s.g += g / n;
            s.b += b / n;
            const double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            lum += l;
            lum2 += l * l;
            opaque += img.rgba[i + 3] == 255;
        }
        EXPECT_EQ(opaque, img.width * img.height) << path << " is not opaque";
        s.lum_sd = std::sqrt(std::max(0.0, lum2 / n - (lum / n) * (lum / n)));
        EXPECT_GE(s.lum_sd, 0.05) << path << " is flat";
        stats.push_back(s);
    }
    for (size_t a = 0; a < stats.size(); ++a)
        for (size_t b = a + 1; b < stats.size(); ++b) {
            const double d = std::sqrt(std::pow(stats[a].r - stats[b].r, 2) + std::pow(stats[a].g - stats[b].g, 2) +
                                       std::pow(stats[a].b - stats[b].b, 2));
            EXPECT_GE(d, 0.05) << "worlds " << a << " and " << b << " look alike";
        }
}

// ---- ambient particles --------------------------------------------------------------------------

TEST(AmbientFxTest, WorldZeroScatterFromSeed23) {
    // The same world always shows the same scatter: x0, y0, s, phi, c drawn
    // in that order per particle from the generator seeded 23.
    const AmbientFx::Particle first[4] = {
        {0.362062699, 0.849673253, 1.296822952, 3.908811277, 0},
        {0.037803206, 0.595054405, 1.094450611, 3.823118702, 0},
        {0.191886182, 0.730476225, 0.964834664, 3.886372989, 1},
        {0.579497332, 0.924027172, 0.930072286, 5.617370213, 0},
    };
    const auto parts = AmbientFx::scatter(0);
    ASSERT_EQ(parts.size(), 34u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(parts[i].x0, first[i].x0, 1e-9) << i;
        EXPECT_NEAR(parts[i].y0, first[i].y0, 1e-9) << i;
        EXPECT_NEAR(parts[i].s, first[i].s, 1e-9) << i;
        EXPECT_NEAR(parts[i].phi, first[i].phi, 1e-9) << i;
        EXPECT_EQ(parts[i].c, first[i].c) << i;
    }
    std::string colours;
    for (const auto& q : parts) {
        colours += static_cast<char>('0' + q.c);
        EXPECT_TRUE(q.s >= 0.6 && q.s < 1.4 && q.phi >= 0 && q.phi < TAU);
    }
    EXPECT_EQ(colours, "0010000000110001101101000100111110");
    EXPECT_NE(AmbientFx::scatter(1)[0].x0, parts[0].x0) << "each world its own seed";
}

TEST(AmbientFxTest, AmountCadenceAndSettings) {
    PlayRig p(Json::array({level(1)}));
    Game& g = *p.g;
    set_graphics(g, "rich", "high");
    p.start();
    auto* fx = dynamic_cast<AmbientFx*>(g._ambient_fx);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->z_index(), 6);
    EXPECT_EQ(fx->amount, 34);
    EXPECT_EQ(redraws(p, *fx, 600), 300) << "30 a second";
    fx->update_draw_list();
    EXPECT_EQ(fx->drawn(), 34);
    fx->amount = 50;
    fx->queue_redraw();
    fx->update_draw_list();
    EXPECT_EQ(fx->drawn(), 34);
    set_graphics(g, "normal", "high");
    EXPECT_EQ(fx->amount, 16);
    EXPECT_EQ(redraws(p, *fx, 600), 150) << "15 a second";
    set_graphics(g, "off", "high");
    EXPECT_FALSE(fx->is_visible());
    // Motion off hides them whatever the effects.
    set_graphics(g, "rich", "high");
    g.store.data.settings.motion = false;
    g.apply_performance();
    EXPECT_FALSE(fx->is_visible());
    EXPECT_FALSE(fx->animated);
    // Without a camera nothing is drawn.
    AmbientFx lone;
    lone.parts = AmbientFx::scatter(0);
    lone.update_draw_list();
    EXPECT_EQ(lone.draw_list().size(), 0u);
}

// ---- mid-distance props and scenery -----------------------------------------------------------

TEST(LevelProps, CountsPatternAndFaintDesignLevels) {
    for (auto [width, props] : std::initializer_list<std::pair<double, int>>{{4000, 11}, {400, 2}, {839, 3}})
        EXPECT_EQ(LevelParallax::prop_count(Json{{"width", width}}), props) << width;
    EXPECT_EQ(LevelParallax::prop_count(Json::object()), 11);

    // Ground is 100 high or more; malformed entries are skipped.
    Json rec = level(2);
    rec["platforms"] = Json::parse(R"([[0, 560, 400, 240], [500, 500, 100, 99], [700, 560, 300, 100],
        [1100, 560, "x", 240], [1200, 560, 300], [1600, 560, 400, 240]])");
    EXPECT_EQ(LevelScenery::grounds(rec).size(), 3u);
    LevelScenery s;
    s.level = rec;
    s.update_draw_list();
    EXPECT_EQ(s.drawn_grounds(), 3);
    // g = 1 has the gateway: two pillars of 30 × 185 in the world's colour.
    const Color C = Color::hex(LevelScenery::COLORS[2]);
    int pillars = 0;
    for (const draw::Rect* r : s.draw_list().all<draw::Rect>()) pillars += r->color == C && r->rect.size == Vec2{30, 185};
    EXPECT_EQ(pillars, 2);
    LevelScenery none;
    none.level = rec;
    none.level["platforms"] = Json::parse("[[0, 560, 400, 99]]");
    none.update_draw_list();
    EXPECT_EQ(none.draw_list().size(), 0u);

    struct Case {
        bool design;
        int id;
        bool faint;
    };
    for (Case c : {Case{true, 3, true}, Case{true, 7, false}, Case{false, 3, false}}) {
        FakeClock clock;
        SceneTree tree(clock);
        auto sc = std::make_unique<LevelScenery>();
        sc->level = rec;
        sc->level["id"] = c.id;
        if (c.design) sc->level["design_cp13"] = true;
        auto* placed = static_cast<LevelScenery*>(tree.root()->add_child(std::move(sc)));
        EXPECT_EQ(placed->z_index(), c.faint ? -2 : 0) << c.id;
        EXPECT_FLOAT_EQ(placed->modulate().a, c.faint ? 0.32f : 1.0f) << c.id;
        tree.root()->free_children();
    }
}

TEST(LevelProps, TheHubBuildsTheLayersInOrderAndDrivesThem) {
    PlayRig p(Json::array({level(0)}));
    Game& g = *p.g;
    set_graphics(g, "rich", "high");
    p.start();
    // Order among the world's children: props, particles, far, pit, scenery, then the platforms.
    std::vector<std::string> kinds;
    for (const auto& c : g.world->children()) {
        if (dynamic_cast<LevelParallax*>(c.get())) kinds.push_back("mid");
        else if (dynamic_cast<AmbientFx*>(c.get())) kinds.push_back("fx");
        else if (c.get() == g._far_detail) kinds.push_back("far");
        else if (dynamic_cast<WorldPit*>(c.get())) kinds.push_back("pit");
        else if (dynamic_cast<LevelScenery*>(c.get())) kinds.push_back("scenery");
        else if (!g._platform_art.empty() && c.get() == g._platform_art[0]) kinds.push_back("platform");
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"mid", "fx", "far", "pit", "scenery", "platform"}));
    auto* mid = only<LevelParallax>(g);
    ASSERT_NE(mid, nullptr);
    ASSERT_NE(mid->art, nullptr);
    EXPECT_EQ(mid->motion_scale(), (Vec2{0.82, 1.0}));
    EXPECT_EQ(mid->z_index(), -5);
    auto* scenery = only<LevelScenery>(g);
    ASSERT_NE(scenery, nullptr);

    // Counts over 10 s with the camera still: far 1 (once, already), scenery
    // none after its first, mid props 20 a second at rich.
    g.playing = false;
    auto* far = static_cast<CanvasItem*>(g._far_detail->child(0));
    far->update_draw_list();
    scenery->update_draw_list();
    int far_n = 0, scenery_n = 0;
    mid->art->update_draw_list();
    int mid_n = 0;
    for (int i = 0; i < 600; ++i) {
        p.run(1);
        far_n += far->is_redraw_queued();
        scenery_n += scenery->is_redraw_queued();
        mid_n += mid->art->is_redraw_queued();
        mid->art->update_draw_list();
    }
    EXPECT_EQ(far_n, 0);
    EXPECT_EQ(scenery_n, 0);
    EXPECT_EQ(mid_n, 200);
    // Normal effects: shown, still.
    g.playing = true;
    set_graphics(g, "normal", "high");
    EXPECT_TRUE(mid->is_visible());
    EXPECT_FALSE(mid->art->animated);
    EXPECT_EQ(redraws(p, *mid->art, 600), 0);
    // Low detail: props and the far skyline hidden, the scenery kept.
    set_graphics(g, "rich", "low");
    EXPECT_FALSE(mid->is_visible());
    EXPECT_FALSE(static_cast<CanvasItem*>(g._far_detail)->is_visible());
    EXPECT_TRUE(scenery->is_visible());
    EXPECT_FALSE(g.world_grade->is_visible());
    // The pit animates exactly while effects are on.
    auto* pit = dynamic_cast<WorldPit*>(g._pit_art);
    ASSERT_NE(pit, nullptr);
    EXPECT_TRUE(pit->animated);
    set_graphics(g, "off", "high");
    EXPECT_FALSE(pit->animated);
    EXPECT_TRUE(g.world_grade->is_visible());
    // After a resize the grade covers the new viewport.
    p.rig->host.view.set_window_size(1600, 720);
    p.run(2);
    g.world_grade->update_draw_list();
    EXPECT_EQ(g.world_grade->drawn_size(), p.rig->host.view.visible_size());
}

TEST(LevelProps, TheOlderLookHasNoFarLayerOrPitAndShowsTheHaze) {
    PlayRig p(Json::array({level(0)}), {"--test-host", "--legacy-world"});
    Game& g = *p.g;
    set_graphics(g, "rich", "high");
    p.start();
    EXPECT_EQ(g._far_detail, nullptr);
    EXPECT_EQ(g._pit_art, nullptr);
    EXPECT_TRUE(g.world_haze->is_visible());
    EXPECT_FALSE(g.world_grade->is_visible());
    EXPECT_NE(g._mid_detail, nullptr);
    EXPECT_NE(g._ambient_fx, nullptr);
    WorldArt::enabled = true;
}

}  // namespace
}  // namespace pz

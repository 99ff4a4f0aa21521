// The hero in a real level under Xvfb: level 1 started by the hub with skin
// 30 equipped, drawn by the real renderer at two render sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/backend/sfml_backend.hpp"
#include "engine/canvas/sprite_2d.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/view3d/gl_fixture.hpp"
#include "heroes/cat_view.hpp"
#include "play/player.hpp"
#include "shell/backend_host.hpp"
#include "shell/game_host.hpp"
#include "shell/launch.hpp"
#include "shell/main.hpp"

namespace pz {
namespace {

using testing::WindowedGame;

// A pixel of the white bunny's fur, lit: bright and hardly tinted.
bool fur_like(uint32_t p) {
    // Pixels pack red in the top byte and alpha in the lowest, so 0xf0e6e4ff unpacks to 240, 230,
    // 228, 255 and counts as fur.
    const int r = int(p >> 24), g = int((p >> 16) & 0xff), b = int((p >> 8) & 0xff), a = int(p & 0xff);
    // The red and blue difference is signed, so only a warm tint is limited here. A bluish pixel
    // is held back by the green and blue bound alone.
    return a == 255 && r >= 215 && g >= 200 && b >= 200 && r - b <= 30 && std::abs(g - b) <= 12;
}

TEST(LevelHero, SkinThirtyIsAboutEightyEightPixelsWideAtEveryRenderSize) {
    WindowedGame rig;
    ASSERT_TRUE(rig.backend.is_open());
    Game* game = rig.game;
    game->store.data.skin = 30;
    game->start_level(0);
    auto run = [&](int frames) { rig.run(frames); };
    run(3);
    ZempPlayer* player = game->player;
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->visual_view, nullptr);
    EXPECT_EQ(player->visual_view->cat->skin_id, 30);

    // Both sizes run on one player, so the second pass also covers switching a live view from 192
    // to 128. The sprite must keep its 88 level pixels while the picture behind it changes size.
    for (int size : {192, 128}) {
        SCOPED_TRACE(size);
        player->apply_render_profile(size, 60, true, true, true);
        run(4);
        Sprite2D* sprite = player->visual_sprite;
        const Rect2 r = sprite->rect();
        const Transform2D to_world = sprite->global_transform();
        // Subtracting two mapped corners cancels the translation and leaves the scaled width.
        const double width = (to_world.xform(r.end()) - to_world.xform(r.position)).x;
        EXPECT_NEAR(width, 88.0, 1.0) << "in level pixels";
        EXPECT_EQ(player->visual_view->width(), size);

        // The view holds the fur, and so does the screen inside the sprite.
        const Image view = player->visual_view->read_back();
        ASSERT_EQ(view.width, size);
        int in_view = 0;
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x) in_view += fur_like(view.pixel(x, y));
        // A twentieth of the view must be fur: more than 1843 pixels at 192, more than 819 at 128.
        EXPECT_GT(in_view, size * size / 20);

        const Image shot = rig.backend.screenshot();
        ASSERT_FALSE(shot.empty());
        const double scale = rig.backend.viewport().scale();
        // The viewport scale turns viewport coordinates into screenshot pixels.
        const Vec2 a = sprite->to_viewport(r.position) * scale, b = sprite->to_viewport(r.end()) * scale;
        int on_screen = 0, area = 0;
        // The bounds are clamped to the shot, so the area counts only pixels that exist and the
        // fur share is taken of the visible part.
        for (int y = std::max(0, int(a.y)); y < std::min(shot.height, int(b.y)); ++y)
            for (int x = std::max(0, int(a.x)); x < std::min(shot.width, int(b.x)); ++x) {
                ++area;
                on_screen += fur_like(shot.pixel(x, y));
            }
        ASSERT_GT(area, 0) << "the sprite is on screen";
        EXPECT_GT(on_screen, area / 20);
        Image crop = Image::blank(int(b.x) - int(a.x), int(b.y) - int(a.y));
        for (int y = 0; y < crop.height; ++y)
            for (int x = 0; x < crop.width; ++x) crop.set_pixel(x, y, shot.pixel(int(a.x) + x, int(a.y) + y));
        io::save_png(crop, test::output_dir() + "/heroes_level_player_" + std::to_string(size) + ".png");
    }
}

}  // namespace
}  // namespace pz

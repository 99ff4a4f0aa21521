// Captures drawn by the real renderer under Xvfb: --capture-game pictures
// level 1 in play, and the tour's "lv14" puts the hero on the second sky
// step, where the picture shows it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/canvas/viewport.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "engine/loader/loader.hpp"
#include "play/player.hpp"
#include "shell/asset_depot.hpp"
#include "shell/backend_host.hpp"

namespace pz {
namespace {

// A pixel of the white bunny's fur, lit: bright and hardly tinted.
bool fur_like(uint32_t p) {
    const int r = int(p >> 24), g = int((p >> 16) & 0xff), b = int((p >> 8) & 0xff), a = int(p & 0xff);
    return a == 255 && r >= 215 && g >= 200 && b >= 200 && r - b <= 30 && std::abs(g - b) <= 12;
}

// The average colour of a block of the picture.
std::array<double, 3> mean_rgb(const Image& im, int x0, int y0, int x1, int y1) {
    std::array<double, 3> sum{0, 0, 0};
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(im.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(im.width, x1); ++x, ++n) {
            const uint32_t p = im.pixel(x, y);
            sum[0] += p >> 24, sum[1] += (p >> 16) & 0xff, sum[2] += (p >> 8) & 0xff;
        }
    for (double& v : sum) v /= std::max(1, n);
    return sum;
}

TEST(ShotsRender, CaptureGamePicturesLevelOneInPlay) {
    const std::filesystem::path dir = io::user_dir() / "capture_game";
    std::filesystem::remove_all(dir);
    setenv("ZEMP_CAPTURE_DIR", dir.c_str(), 1);
    testing::WindowedGame rig({"--capture-game"});
    Game& g = *rig.game;
    for (int i = 0; i < 120 && !std::filesystem::exists(dir / "gameplay.png"); ++i) {
        if (g.assets) g.assets->loader().wait_all();
        rig.run(1);
    }
    unsetenv("ZEMP_CAPTURE_DIR");
    ASSERT_TRUE(std::filesystem::exists(dir / "gameplay.png"));
    EXPECT_EQ(g.page, "game");
    EXPECT_EQ(g.level_index, 0);
    const Image im = io::load_image(dir / "gameplay.png");
    ASSERT_FALSE(im.empty());
    EXPECT_EQ(im.width, static_cast<int>(rig.backend.viewport().window_size().x));
    // Level 1's first ground block lies under the spawn: its pixels are not the sky's above it.
    ASSERT_NE(g.player, nullptr);
    const double scale = rig.backend.viewport().scale();
    const Vec2 ground = g.world->to_viewport(g.player->position() + Vec2{0, 60}) * scale;
    const Vec2 sky = g.world->to_viewport(g.player->position() + Vec2{0, -200}) * scale;
    const auto a = mean_rgb(im, int(ground.x) - 20, int(ground.y) - 10, int(ground.x) + 20, int(ground.y) + 10);
    const auto b = mean_rgb(im, int(sky.x) - 20, int(sky.y) - 10, int(sky.x) + 20, int(sky.y) + 10);
    EXPECT_GT(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]), 40) << "ground and sky alike";
}

TEST(ShotsRender, Lv14ShowsTheHeroOnTheSecondSkyStep) {
    testing::WindowedGame rig;
    ASSERT_TRUE(rig.backend.is_open());
    Game& g = *rig.game;
    g.store.data.skin = 30;
    TaskHandle shot = g.start_task(g._shot_action("lv14"));
    for (int i = 0; i < 200 && !shot.done(); ++i) {
        if (g.assets) g.assets->loader().wait_all();
        rig.run(1);
    }
    ASSERT_TRUE(shot.done());
    ASSERT_NE(g.player, nullptr);
    ASSERT_EQ(g.level_index, 13);
    // The second step 112 x 16 of the record, in the order of its platforms.
    Vec2 step{-1, -1};
    int seen = 0;
    for (const Json& p : json_arr(*g.current, "platforms"))
        if (as_num(p[2]) == 112 && as_num(p[3]) == 16 && ++seen == 2) step = {as_num(p[0]), as_num(p[1])};
    ASSERT_EQ(seen >= 2, true) << "level 14 has sky steps";
    EXPECT_NEAR(g.player->position().x, step.x + 40, 1.0);
    rig.run(90);  // the common wait of a shot, about
    EXPECT_NEAR(g.player->position().y, step.y, 3.0) << "it stands on the step";

    const Image shot_image = rig.backend.screenshot();
    ASSERT_FALSE(shot_image.empty());
    io::save_png(shot_image, io::user_dir() / "shot_lv14.png");
    // The body's middle, 24 px above the feet on the step, where the camera projects it.
    const double scale = rig.backend.viewport().scale();
    const Vec2 at = g.world->to_viewport(Vec2{step.x + 40, step.y - 24}) * scale;
    int fur = 0;
    const int r = static_cast<int>(std::lround(30 * scale));
    for (int y = int(at.y) - r; y <= int(at.y) + r; ++y)
        for (int x = int(at.x) - r; x <= int(at.x) + r; ++x) fur += fur_like(shot_image.pixel(x, y));
    EXPECT_GT(fur, r * r / 4) << "around " << at.x << "," << at.y;
}

}  // namespace
}  // namespace pz

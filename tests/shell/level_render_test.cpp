// A level drawn by the real renderer under Xvfb: platforms show in their
// world's accent where the camera projects them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/backend/sfml_backend.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "play/platform.hpp"
#include "shell/backend_host.hpp"
#include "shell/game_host.hpp"
#include "shell/launch.hpp"
#include "shell/main.hpp"

namespace pz {
namespace {

using testing::WindowedGame;
using testing::pixel_close_to;


TEST(LevelRender, PlatformsShowInTheWorldAccentWhereTheyAreProjected) {
    WindowedGame rig;
    ASSERT_TRUE(rig.backend.is_open());
    Game* game = rig.game;

    struct Case {
        int index;
        int world;
    };
    for (Case c : {Case{0, 0}, Case{7, 1}, Case{1000, 0}}) {
        game->start_level(c.index);
        rig.run(3);
        Image shot = rig.backend.screenshot();
        ASSERT_FALSE(shot.empty());
        const Color accent = Color::hex(Game::PALETTE[static_cast<size_t>(c.world)]);
        const double scale = rig.backend.viewport().scale();
        // Columns across every ground block on screen: the world's accent must
        // show somewhere in the top 30 px of the block (its cap, at least).
        int sampled = 0, matched = 0;
        for (Node* n : game->_platform_art) {
            auto* p = static_cast<Platform*>(n);
            if (p->size.y < 40) continue;
            for (double fx : {0.2, 0.4, 0.6, 0.8}) {
                Vec2 top = p->to_viewport({p->size.x * fx, 0}) * scale;
                const int x = static_cast<int>(top.x), y0 = static_cast<int>(top.y);
                if (x < 5 || y0 < 5 || x >= shot.width - 5 || y0 + 80 >= shot.height) continue;
                ++sampled;
                bool hit = false;
                for (int y = y0; y < y0 + 60 && !hit; ++y) hit = pixel_close_to(shot.pixel(x, y), accent, 3);
                matched += hit;
            }
        }
        ASSERT_GE(sampled, 2) << "level index " << c.index;
        // The hero, a trap or a pad may stand in front of a column or two.
        EXPECT_GE(matched, sampled - 3) << "level index " << c.index;
        EXPECT_GE(matched, 2) << "level index " << c.index;
        std::filesystem::create_directories(io::user_dir());
        rig.backend.save_screenshot(io::user_dir() / ("level_" + std::to_string(c.index) + ".png"));
    }
}

}  // namespace
}  // namespace pz

// Level 1 in play, drawn by the real renderer under Xvfb: coins, stars,
// platform caps and the finish gate show their colours where the camera
// projects them, and the out-of-lives dialog is up when the lives run out.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/backend/sfml_backend.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "interface/interface.hpp"
#include "play/collectible.hpp"
#include "play/platform.hpp"
#include "play/player.hpp"
#include "shell/backend_host.hpp"
#include "shell/game_host.hpp"
#include "shell/launch.hpp"
#include "shell/main.hpp"

namespace pz {
namespace {



struct Scene : testing::WindowedGame {
    // Whether the shot has the colour within `radius` px of where `item` draws `local`.
    bool shows(const Image& shot, const CanvasItem& item, Vec2 local, Color c, int radius = 3) const {
        const Vec2 at = item.to_viewport(local) * backend.viewport().scale();
        const int cx = static_cast<int>(std::lround(at.x)), cy = static_cast<int>(std::lround(at.y));
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if (x >= 0 && y >= 0 && x < shot.width && y < shot.height && testing::pixel_close_to(shot.pixel(x, y), c, 4))
                    return true;
        return false;
    }
    bool on_screen(const CanvasItem& item, Vec2 local) const {
        const Vec2 at = item.to_viewport(local);
        const Vec2 v = backend.viewport().visible_size();
        return at.x > 10 && at.y > 10 && at.x < v.x - 10 && at.y < v.y - 10;
    }
    // Keeps the player at `feet` until the camera has settled there.
    void stand_at(Vec2 feet) {
        for (int i = 0; i < 150; ++i) {
            game->player->teleport(feet);
            run(1);
        }
    }
    void save(const Image& shot, const std::string& name) const {
        std::filesystem::create_directories(io::user_dir());
        io::save_png(shot, io::user_dir() / name);
    }
};

TEST(LevelPlayRender, CoinsStarsCapsAndTheGateShowWhereTheyAreProjected) {
    Scene s;
    ASSERT_TRUE(s.backend.is_open());
    Game& g = *s.game;
    g.start_level(0);
    s.run(3);
    Image shot = s.backend.screenshot();
    ASSERT_FALSE(shot.empty());
    s.save(shot, "level1_start.png");

    // Coins near the spawn: the face, below the spin mark.
    int coins = 0, coins_seen = 0;
    for (const auto& c : g.world->children()) {
        auto* k = dynamic_cast<Collectible*>(c.get());
        if (!k || k->is_star()) continue;
        const Vec2 face{0, 4 * std::sin(3 * k->t) + 5.5};
        if (!s.on_screen(*k, face)) continue;
        ++coins;
        coins_seen += s.shows(shot, *k, face, Color::hex("f6cd79"));
    }
    EXPECT_GE(coins, 3);
    EXPECT_GE(coins_seen, coins - 1) << "a coin may stand behind the hero";
    // Ground caps in the world's accent.
    int caps = 0, caps_seen = 0;
    for (Node* n : g._platform_art) {
        auto* p = static_cast<Platform*>(n);
        for (double fx : {0.25, 0.6}) {
            const Vec2 at{p->size.x * fx, 5};
            if (!s.on_screen(*p, at)) continue;
            ++caps;
            caps_seen += s.shows(shot, *p, at, Color::hex(Game::PALETTE[0]), 1);
        }
    }
    EXPECT_GE(caps, 2);
    EXPECT_GE(caps_seen, caps - 1);

    // A star: stand beside the first one.
    Collectible* star = nullptr;
    for (const auto& c : g.world->children())
        if (auto* k = dynamic_cast<Collectible*>(c.get()); k && k->is_star() && !star) star = k;
    ASSERT_TRUE(star);
    s.stand_at({star->position().x - 160, 300});
    shot = s.backend.screenshot();
    s.save(shot, "level1_star.png");
    const Vec2 star_centre{0, 4 * std::sin(3 * star->t) + 2};
    ASSERT_TRUE(s.on_screen(*star, star_centre));
    EXPECT_TRUE(s.shows(shot, *star, star_centre, Color::hex("ffe6a5")));

    // The gate at the finish: its posts.
    Vec2 finish;
    ASSERT_TRUE(Game::record_point(*g.current, "finish", finish));
    s.stand_at({finish.x - 200, finish.y - 150});
    shot = s.backend.screenshot();
    s.save(shot, "level1_gate.png");
    const Vec2 post{finish.x + 45, finish.y - 20};
    ASSERT_TRUE(s.on_screen(g, post));
    EXPECT_TRUE(s.shows(shot, g, post, Color::hex(Game::LIME), 1));
    EXPECT_TRUE(s.shows(shot, g, {finish.x - 45, finish.y - 30}, Color::hex(Game::LIME), 1));
}

TEST(LevelPlayRender, TheOutOfLivesDialogOffersARetryAndNoAdvert) {
    Scene s;
    ASSERT_TRUE(s.backend.is_open());
    Game& g = *s.game;
    g.start_level(0);
    s.run(3);
    g.lives = 1;
    g.kill_player("Aduh!");
    s.run(40);
    ASSERT_TRUE(g.exhausted);
    const auto texts = g.ui->shown_texts();
    auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has("Nyawa Habis"));
    EXPECT_TRUE(has("ULANGI"));
    EXPECT_FALSE(has("IKLAN  +1 NYAWA"));
    EXPECT_FALSE(has("MEMUAT IKLAN..."));
    s.save(s.backend.screenshot(), "level1_out_of_lives.png");
}

}  // namespace
}  // namespace pz

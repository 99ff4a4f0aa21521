// Level 1 in play, drawn by the real renderer under Xvfb: coins, stars,
// platform caps and the finish gate show their colours where the camera
// projects them, and the out-of-lives dialog is up when the lives run out.
// A level of every trap kind, each held where its look shows its colours.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include "engine/backend/sfml_backend.hpp"
#include "engine/canvas/camera_2d.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "interface/interface.hpp"
#include "play/collectible.hpp"
#include "play/platform.hpp"
#include "play/trap.hpp"
#include "play/player.hpp"
#include "shell/backend_host.hpp"
#include "shell/game_host.hpp"
#include "shell/launch.hpp"
#include "shell/level_fixture.hpp"
#include "shell/main.hpp"

namespace pz {
namespace {



// The windowed game with helpers that turn a point in a node's own space into a place in the
// screenshot. A shot and the node's state belong together: run no frame between taking the shot
// and probing it, or the node will have moved on.
struct Scene : testing::WindowedGame {
    // Whether the shot has the colour within `radius` px of where `item` draws `local`.
    bool shows(const Image& shot, const CanvasItem& item, Vec2 local, Color c, int radius = 3) const {
        // to_viewport() gives viewport units, and the scale turns these into pixels of the shot. A
        // radius of 3 searches a square of 7 by 7 pixels, which absorbs rounding and soft edges;
        // pixels outside the image are skipped.
        const Vec2 at = item.to_viewport(local) * backend.viewport().scale();
        const int cx = static_cast<int>(std::lround(at.x)), cy = static_cast<int>(std::lround(at.y));
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if (x >= 0 && y >= 0 && x < shot.width && y < shot.height && testing::pixel_close_to(shot.pixel(x, y), c, 4))
                    return true;
        return false;
    }
    bool on_screen(const CanvasItem& item, Vec2 local) const {
        // Works in viewport units, without the scale. The margin of 10 keeps probes clear of the
        // screen edge, so a point that is cut off is not counted as missing.
        const Vec2 at = item.to_viewport(local);
        const Vec2 v = backend.viewport().visible_size();
        return at.x > 10 && at.y > 10 && at.x < v.x - 10 && at.y < v.y - 10;
    }
    // Keeps the player at `feet` until the camera has settled there.
    void stand_at(Vec2 feet) {
        // The body is put back before every frame, because gravity would otherwise pull it away
        // from `feet` while the camera is still travelling.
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
        // Follows the coin's bob, 4 * sin(3t), and adds 5.5 px to land on the face. k->t is still
        // the value the shot was drawn with, since no frame has run since.
        const Vec2 face{0, 4 * std::sin(3 * k->t) + 5.5};
        if (!s.on_screen(*k, face)) continue;
        ++coins;
        coins_seen += s.shows(shot, *k, face, Color::hex("f6cd79"));
    }
    // Without this lower bound the check below would pass with no coin on the screen at all.
    EXPECT_GE(coins, 3);
    EXPECT_GE(coins_seen, coins - 1) << "a coin may stand behind the hero";
    // Ground caps in the world's accent.
    int caps = 0, caps_seen = 0;
    for (Node* n : g._platform_art) {
        auto* p = static_cast<Platform*>(n);
        // Two places along each platform, so something standing in front of one does not hide
        // both. The probe lies 5 px under the top edge, inside the cap.
        for (double fx : {0.25, 0.6}) {
            const Vec2 at{p->size.x * fx, 5};
            if (!s.on_screen(*p, at)) continue;
            ++caps;
            // A radius of 1 is enough here: a cap does not move, so its place is known to the
            // pixel.
            caps_seen += s.shows(shot, *p, at, Color::hex(Game::PALETTE[0]), 1);
        }
    }
    EXPECT_GE(caps, 2);
    EXPECT_GE(caps_seen, caps - 1);

    // A star: stand beside the first one.
    Collectible* star = nullptr;
    // Keeps the first star in the order of the world's children.
    for (const auto& c : g.world->children())
        if (auto* k = dynamic_cast<Collectible*>(c.get()); k && k->is_star() && !star) star = k;
    ASSERT_TRUE(star);
    // 160 px to the side is far outside a star's reach, so the star is not collected and the
    // pointer stays good while the camera settles.
    s.stand_at({star->position().x - 160, 300});
    shot = s.backend.screenshot();
    s.save(shot, "level1_star.png");
    // Reads t after the frames of stand_at(), so that the bob matches the new shot.
    const Vec2 star_centre{0, 4 * std::sin(3 * star->t) + 2};
    ASSERT_TRUE(s.on_screen(*star, star_centre));
    EXPECT_TRUE(s.shows(shot, *star, star_centre, Color::hex("ffe6a5")));

    // The gate at the finish: its posts.
    Vec2 finish;
    ASSERT_TRUE(Game::record_point(*g.current, "finish", finish));
    // Up and to the left of the gate, which brings it into view without the body standing in front
    // of the posts.
    s.stand_at({finish.x - 200, finish.y - 150});
    shot = s.backend.screenshot();
    s.save(shot, "level1_gate.png");
    // The posts stand 45 px to either side of the finish. These points are in the space of the
    // game node, which is why `g` itself is passed as the item.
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
    // With one life left, a single death uses up the last one, and the 40 frames give the dialog
    // time to come up.
    g.lives = 1;
    g.kill_player("Aduh!");
    s.run(40);
    ASSERT_TRUE(g.exhausted);
    const auto texts = g.ui->shown_texts();
    // Compares whole texts, so each label has to be spelled exactly as it is shown.
    auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has("Nyawa Habis"));
    EXPECT_TRUE(has("ULANGI"));
    EXPECT_FALSE(has("IKLAN  +1 NYAWA"));
    EXPECT_FALSE(has("MEMUAT IKLAN..."));
    s.save(s.backend.screenshot(), "level1_out_of_lives.png");
}

// ---- traps ---------------------------------------------------------------------------------------------

// Whether the pixel where `item` draws `local` leans toward `c` more than the
// pixel `away` from it (for the see-through looks, blended over the backdrop).
bool tinted(const Scene& s, const Image& shot, const CanvasItem& item, Vec2 local, Vec2 away, Color c) {
    // The distance is the sum of the red, green and blue differences on a scale of 0 to 255 each,
    // with red in the top byte of the pixel. Unlike shows(), it reads one pixel without a range
    // check, so both points must be on the screen.
    auto distance = [&](Vec2 at) {
        const Vec2 px = item.to_viewport(at) * s.backend.viewport().scale();
        const uint32_t rgba = shot.pixel(static_cast<int>(std::lround(px.x)), static_cast<int>(std::lround(px.y)));
        auto ch = [](float v) { return static_cast<int>(std::lround(v * 255)); };
        return std::abs(static_cast<int>(rgba >> 24) - ch(c.r)) + std::abs(static_cast<int>((rgba >> 16) & 0xff) - ch(c.g)) +
               std::abs(static_cast<int>((rgba >> 8) & 0xff) - ch(c.b));
    };
    // The point has to be nearer to the colour by more than 30: distances of 200 and 240 count as
    // tinted, 200 and 225 do not. The margin keeps small differences in the backdrop from passing
    // as a tint.
    return distance(local) + 30 < distance(local + away);
}

TEST(LevelPlayRender, EveryTrapKindShowsItsColoursWhereItIsDrawn) {
    testing::DataRoot data;
    Json level = testing::small_level();
    level["width"] = 3000;
    level["spawn"] = {60, 560};
    level["finish"] = {1150, 560};  // the king hovers at x 930, clear of the touch pads
    // This flag adds the king as one more trap. With the 21 in the list it makes the 22 expected
    // below.
    level["boss"] = true;
    // One floor under the whole level keeps the body standing while the traps hang in rows above
    // it.
    level["platforms"] = Json::parse("[[0, 560, 3000, 240]]");
    level["coins"] = Json::array();
    level["stars"] = Json::array();
    // The kinds are spread over three rows with gaps between them, so a probe meets only its own
    // trap. Each kind appears once, because the map below is keyed by kind.
    level["traps"] = Json::parse(R"([
        {"kind": "reverse_control", "x": 40, "y": 20, "w": 60, "h": 140},
        {"kind": "gravity_zone", "x": 170, "y": 20, "w": 60, "h": 140},
        {"kind": "teleport_trap", "x": 300, "y": 80, "w": 64, "h": 32},
        {"kind": "spring_trap", "x": 440, "y": 90, "w": 56, "h": 24},
        {"kind": "moving_saw", "x": 590, "y": 50, "w": 56, "h": 56},
        {"kind": "falling_ceiling", "x": 760, "y": 10, "w": 90, "h": 36},
        {"kind": "chasing_wall", "x": 920, "y": 30, "w": 40, "h": 120},
        {"kind": "fake_platform", "x": 40, "y": 250, "w": 110, "h": 24},
        {"kind": "disappearing_bridge", "x": 190, "y": 250, "w": 110, "h": 24},
        {"kind": "reveal_platform", "x": 340, "y": 250, "w": 110, "h": 24},
        {"kind": "moving_block", "x": 490, "y": 250, "w": 110, "h": 24},
        {"kind": "timed_door", "x": 660, "y": 200, "w": 30, "h": 110},
        {"kind": "misleading_arrow", "x": 740, "y": 250, "w": 130, "h": 30, "direction": 1},
        {"kind": "enemy_ambush", "x": 960, "y": 250, "w": 48, "h": 40, "mode": "shooter"},
        {"kind": "hidden_spike", "x": 40, "y": 400, "w": 72, "h": 40},
        {"kind": "bait_coin", "x": 160, "y": 400, "w": 72, "h": 40},
        {"kind": "trap_button", "x": 280, "y": 400, "w": 72, "h": 40},
        {"kind": "fake_safe_zone", "x": 400, "y": 400, "w": 72, "h": 40},
        {"kind": "fake_checkpoint", "x": 520, "y": 380, "w": 72, "h": 60},
        {"kind": "fake_finish", "x": 640, "y": 380, "w": 72, "h": 60},
        {"kind": "mimic_block", "x": 780, "y": 400, "w": 48, "h": 40}])");
    // The levels have to be in the data root before the scene is made, as the game is already
    // running when the Scene exists.
    data.set_levels(Json::array({level}));
    Scene s;
    ASSERT_TRUE(s.backend.is_open());
    Game& g = *s.game;
    g.start_level(0);
    s.run(3);
    ASSERT_EQ(g.trap_nodes.size(), 22u);

    // Held where each look shows its colours: the hub stands still, so do the traps.
    g.paused = true;
    g.world_camera->set_zoom(1.0);
    // The probes depend on this fixed view: at zoom 1 around this point all three rows and the
    // king fit on the screen.
    g.world_camera->set_position({640, 290});
    std::map<std::string, Trap*> by_kind;
    for (Node* n : g.trap_nodes) {
        auto* t = static_cast<Trap*>(n);
        by_kind[t->kind] = t;
        // The three frames above may already have moved or triggered some traps, so each one is
        // first put back to its origin with the same plain state. The lines after the loop then
        // change only the kinds that need another moment to show their colours.
        t->set_position(t->origin);
        t->t = 0;
        // Zones, the timed door and the arrow are left unarmed; the other rules are set as if
        // triggered.
        t->armed = t->rule != Trap::Rule::Zone && t->rule != Trap::Rule::TimedDoor && t->rule != Trap::Rule::Arrow;
        t->spent = t->warning = false;
        t->phase = 0.2;
    }
    by_kind["timed_door"]->t = 2.0;  // closed
    by_kind["falling_ceiling"]->phase = 0.8;
    // Phase and position are set together, because the paused trap will not move itself: the
    // ceiling is put 65 px down, and the wall below 51 px to the right.
    by_kind["falling_ceiling"]->set_position(by_kind["falling_ceiling"]->origin + Vec2{0, 65});
    by_kind["chasing_wall"]->phase = 1.0;
    by_kind["chasing_wall"]->set_position(by_kind["chasing_wall"]->origin + Vec2{51, 0});
    for (const char* k : {"hidden_spike", "bait_coin", "trap_button", "fake_safe_zone", "fake_checkpoint", "fake_finish"})
        by_kind[k]->phase = 0.8;  // hot
    Trap& shooter = *by_kind["enemy_ambush"];
    shooter.phase = 1.5;
    shooter.shots = 1;
    // One bullet in flight, 50 px left of the shooter and 12 px below its origin. The probe table
    // works out the same offset from the bullet's p.
    shooter.bullets = {{shooter.position() + Vec2{-50, 12}, {-160, 0}, 3.2}};
    by_kind["mimic_block"]->phase = 1.0;
    Trap& king = *by_kind["boss"];
    king.hp = 2;
    king.invincible = 0;
    king.t = 0.2;  // between its strikes
    g.ui->set_visible(false);  // the HUD's bar and route strip would cover the probes
    // The fields were written directly, so each trap is asked to draw itself again. The two frames
    // that follow bring this into the shot.
    for (Node* n : g.trap_nodes) static_cast<Trap*>(n)->queue_redraw();
    s.run(2);
    Image shot = s.backend.screenshot();
    ASSERT_FALSE(shot.empty());
    const auto dir = std::filesystem::current_path() / "test-output" / "traps";
    std::filesystem::create_directories(dir);
    io::save_png(shot, dir / "all_kinds.png");

    const Color red = Color::hex("ff718b"), lime = Color::hex("d3ff53"), teal = Color::hex("76e1d3"),
                gold = Color::hex("ffd369"), sprung = Color::hex("ba85e8");
    struct Probe {
        const char* kind;
        Vec2 local;
        Color colour;
    };
    // The sizes are read from the trap, so a probe moves along if the level's numbers change: a
    // fake platform 110 wide is probed at 82.5.
    auto w = [&](const char* k) { return by_kind[k]->size.x; };
    auto h = [&](const char* k) { return by_kind[k]->size.y; };
    // Points are in each trap's own space and may lie outside its box: the teleport trap is probed
    // 12 px above its top and the ceiling 5 px below its bottom edge. A kind may have several
    // probes, as the shooter has for its body and its bullet.
    const Probe probes[] = {
        {"fake_platform", {w("fake_platform") * 0.75, 3}, lime},
        {"disappearing_bridge", {w("disappearing_bridge") * 0.75, 3}, lime},
        {"reveal_platform", {w("reveal_platform") * 0.75, 2}, teal},
        {"moving_block", {w("moving_block") * 0.25, 2}, teal},
        {"teleport_trap", {w("teleport_trap") / 2, -12}, Color::hex("a58aff")},
        {"spring_trap", {w("spring_trap") / 2, 9.5}, Color::hex("5cdbd1")},
        {"moving_saw", {w("moving_saw") * 0.76, h("moving_saw") / 2}, Color::hex("b2c2d8")},
        {"falling_ceiling", {9, h("falling_ceiling") + 5}, red},
        {"chasing_wall", {w("chasing_wall") - 7, h("chasing_wall") - 6}, red},
        {"timed_door", {w("timed_door") / 2, 2}, red},
        {"misleading_arrow", {w("misleading_arrow") / 2, h("misleading_arrow") / 2}, gold},
        {"hidden_spike", {27, h("hidden_spike") - 5}, red},
        {"bait_coin", {27, h("bait_coin") - 5}, red},
        {"trap_button", {27, h("trap_button") - 12}, red},
        {"fake_safe_zone", {27, h("fake_safe_zone") - 5}, red},
        {"fake_checkpoint", {27, h("fake_checkpoint") - 5}, red},
        {"fake_finish", {27, h("fake_finish") - 5}, red},
        {"enemy_ambush", {w("enemy_ambush") / 2, h("enemy_ambush") * 0.2}, sprung},
        {"enemy_ambush", shooter.bullets.front().p - shooter.position(), Color::hex("ffe9c7")},
        {"mimic_block", {w("mimic_block") / 2, h("mimic_block") * 0.2}, sprung},
        {"boss", {0, -36}, gold},
        {"boss", {-20, -83}, Color::hex("d7ff45")},
    };
    for (const Probe& pr : probes) {
        const Trap& t = *by_kind[pr.kind];
        // Stops at a probe that is out of view, so a misplaced trap is reported as such and not as
        // a wrong colour.
        ASSERT_TRUE(s.on_screen(t, pr.local)) << pr.kind;
        EXPECT_TRUE(s.shows(shot, t, pr.local, pr.colour)) << pr.kind << " at " << pr.local.x << ", " << pr.local.y;
    }
    // The zones are see-through: their edges lean toward their colour (most
    // points of the edge: a firefly may drift over one).
    for (const auto& [kind, colour] : {std::pair{"reverse_control", "a88bfa"}, std::pair{"gravity_zone", "5fe1de"}}) {
        int leaning = 0;
        // Five points down the left edge, at y 30, 50, 70, 90 and 110, each compared with the
        // backdrop 8 px outside the zone. Four of the five must lean toward the zone's colour.
        for (double y = 30; y <= 110; y += 20) leaning += tinted(s, shot, *by_kind[kind], {0, y}, {-8, 0}, Color::hex(colour));
        EXPECT_GE(leaning, 4) << kind;
    }
}

}  // namespace
}  // namespace pz

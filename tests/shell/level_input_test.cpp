// Input during a level: keys and pads together, fingers sliding between the
// pads, the mouse on desktop, the routing of Escape, R, the back action and
// focus, and the F12 screenshot.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "shell/play_fixture.hpp"

namespace pz {
namespace {

using testing::PlayRig;

Json quiet_level() {
    Json l = testing::small_level();
    l["traps"] = Json::array();
    return l;
}

TEST(LevelInput, KeysAndPadsMakeOneAxisWithinOne) {
    struct Case {
        const char* what;
        std::vector<const char*> keys;
        std::map<int, std::string> pads;
        double axis;
    };
    const Case cases[] = {
        {"nothing", {}, {}, 0},
        {"left key", {"left"}, {}, -1},
        {"left and right keys", {"left", "right"}, {}, 0},
        {"left and right pads", {}, {{0, "left"}, {1, "right"}}, 0},
        {"right key and right pad", {"right"}, {{0, "right"}}, 1},
        {"two fingers on the right pad", {}, {{0, "right"}, {1, "right"}}, 1},
        {"left key and right pad", {"left"}, {{-1, "right"}}, 0},
        {"the jump pad moves nothing", {}, {{2, "jump"}}, 0},
    };
    PlayRig p(Json::array({quiet_level()}));
    Game& g = *p.g;
    p.start();
    for (const Case& c : cases) {
        for (const char* k : c.keys) Input::main().press_action(k);
        g.touch = c.pads;
        EXPECT_DOUBLE_EQ(g._input_axis(), c.axis) << c.what;
        for (const char* k : c.keys) Input::main().release_action(k);
        p.run(1);  // a press stays "pressed" for the rest of its frame
    }
    g.touch = {{3, "jump"}};
    EXPECT_TRUE(g._input_jump_held());
    g.touch.clear();
    EXPECT_FALSE(g._input_jump_held());
}

TEST(LevelInput, AFingerSlidingOntoTheJumpPadJumpsOnceAndOffEveryPadLetsGo) {
    PlayRig p(Json::array({quiet_level()}));
    Game& g = *p.g;
    p.start();
    p.run(2);  // the HUD lays out its pads
    const Vec2 left = p.pad_centre("left"), right = p.pad_centre("right"), jump = p.pad_centre("jump");
    ASSERT_GE(left.x, 0);
    ASSERT_GE(jump.x, 0);
    p.finger(InputEventKind::PointerPress, 0, left);
    p.run(1);
    EXPECT_EQ(g.touch, (std::map<int, std::string>{{0, "left"}}));
    EXPECT_EQ(p.count_sound("jump"), 0);
    p.finger(InputEventKind::PointerMove, 0, jump);
    p.run(1);
    EXPECT_EQ(g.touch.at(0), "jump");
    EXPECT_EQ(p.count_sound("jump"), 1);
    p.finger(InputEventKind::PointerMove, 0, jump + Vec2{10, 5});
    p.run(1);
    EXPECT_EQ(p.count_sound("jump"), 1) << "sliding within the jump pad does not jump again";
    EXPECT_EQ(g.touch.at(0), "jump");
    // A second finger on the right pad; the first slides off every pad.
    p.finger(InputEventKind::PointerPress, 1, right);
    p.finger(InputEventKind::PointerMove, 0, {640, 200});
    p.run(1);
    EXPECT_EQ(g.touch, (std::map<int, std::string>{{1, "right"}}));
    p.finger(InputEventKind::PointerRelease, 1, right);
    p.run(1);
    EXPECT_TRUE(g.touch.empty());
    // A finger put down on the jump pad jumps; a press outside the pads is nothing.
    p.finger(InputEventKind::PointerPress, 2, jump);
    p.finger(InputEventKind::PointerPress, 3, {640, 200});
    p.run(1);
    EXPECT_EQ(p.count_sound("jump"), 2);
    EXPECT_EQ(g.touch, (std::map<int, std::string>{{2, "jump"}}));
    // A finger the system takes away lets go as well.
    p.finger(InputEventKind::PointerCancel, 2, jump);
    p.run(1);
    EXPECT_TRUE(g.touch.empty());
}

TEST(LevelInput, AFingerTheLevelNeverSawDownStaysIgnored) {
    PlayRig p(Json::array({quiet_level()}));
    Game& g = *p.g;
    p.start();
    p.run(2);
    const Vec2 right = p.pad_centre("right"), jump = p.pad_centre("jump");
    // A drag or release of a pointer never pressed in play changes nothing.
    p.finger(InputEventKind::PointerMove, 5, jump);
    p.finger(InputEventKind::PointerRelease, 6, right);
    p.run(1);
    EXPECT_TRUE(g.touch.empty());
    EXPECT_EQ(p.count_sound("jump"), 0);
    // A finger held across a pause must be lifted and pressed again.
    p.finger(InputEventKind::PointerPress, 0, right);
    p.run(1);
    ASSERT_EQ(g.touch, (std::map<int, std::string>{{0, "right"}}));
    g.pause_game();
    g.resume_game();
    p.run(2);
    EXPECT_TRUE(g.touch.empty());
    p.finger(InputEventKind::PointerMove, 0, right + Vec2{4, 0});
    p.run(1);
    EXPECT_TRUE(g.touch.empty());
    p.finger(InputEventKind::PointerPress, 0, right);
    p.run(1);
    EXPECT_EQ(g.touch, (std::map<int, std::string>{{0, "right"}}));
}

TEST(LevelInput, TheMouseIsPointerMinusOneExceptOnAndroid) {
    for (const char* os : {"Linux", "Android"}) {
        PlayRig p(Json::array({quiet_level()}));
        Game& g = *p.g;
        p.rig->host.os = os;
        p.start();
        p.run(2);
        Input::main().push_mouse_button(MouseButton::Left, true, p.pad_centre("right"));
        p.run(1);
        if (std::string(os) == "Android") {
            EXPECT_TRUE(g.touch.empty()) << os;
        } else {
            EXPECT_EQ(g.touch, (std::map<int, std::string>{{-1, "right"}})) << os;
        }
        Input::main().push_mouse_button(MouseButton::Left, false, p.pad_centre("right"));
        p.run(1);
        EXPECT_TRUE(g.touch.empty()) << os;
        // A phone's mouse copy of a touch is that touch, counted once.
        Input::main().inject_touch(InputEventKind::PointerPress, 0, p.pad_centre("left"));
        p.run(1);
        EXPECT_EQ(g.touch, (std::map<int, std::string>{{0, "left"}})) << os;
        Input::main().inject_touch(InputEventKind::PointerRelease, 0, p.pad_centre("left"));
        p.run(1);
    }
}

TEST(LevelInput, TheJumpKeyJumpsOncePerPress) {
    PlayRig p(Json::array({quiet_level()}));
    Game& g = *p.g;
    p.start();
    p.run(5);
    p.key(Key::Space, true);
    p.run(1);
    EXPECT_EQ(p.count_sound("jump"), 1);
    EXPECT_LT(g.player->velocity.y, 0) << "it left the floor";
    Input::main().push_key(Key::Space, true, true);  // a key repeat
    p.run(1);
    EXPECT_EQ(p.count_sound("jump"), 1);
    p.key(Key::Space, false);
    p.run(1);
}

TEST(LevelInput, TheTouchTableEmptiesOnDeathPauseAndFocusLoss) {
    struct Case {
        const char* what;
        void (*act)(Game&);
    };
    const Case cases[] = {
        {"death", [](Game& g) { g.kill_player("x"); }},
        {"pause", [](Game& g) { g.pause_game(); }},
        {"focus loss", [](Game&) { Input::main().push_focus(false); }},
    };
    for (const Case& c : cases) {
        PlayRig p(Json::array({quiet_level()}));
        Game& g = *p.g;
        p.start();
        g.touch = {{0, "right"}, {-1, "jump"}};
        c.act(g);
        p.run(1);
        EXPECT_TRUE(g.touch.empty()) << c.what;
    }
}

TEST(LevelInput, LosingFocusPausesAndSavesAndRegainingItKeepsThePause) {
    PlayRig p(Json::array({quiet_level()}));
    Game& g = *p.g;
    p.start();
    g.queue_save();
    Input::main().push_focus(false);
    p.run(1);
    EXPECT_TRUE(g.paused);
    EXPECT_EQ(p.writes, 1);
    EXPECT_FALSE(g.store.save_pending());
    EXPECT_FALSE(g.audio->is_focused());
    Input::main().push_focus(true);
    p.run(1);
    EXPECT_TRUE(g.audio->is_focused());
    EXPECT_TRUE(g.paused);
    EXPECT_EQ(g.ui->modal_kind, "pause");
}

TEST(LevelInput, EscapeAndBackFollowThePage) {
    PlayRig p(Json::array({quiet_level()}));
    Game& g = *p.g;
    p.start();
    // Escape pauses and resumes.
    p.tap_key(Key::Escape);
    p.run(1);
    EXPECT_TRUE(g.paused);
    p.tap_key(Key::Escape);
    p.run(1);
    EXPECT_FALSE(g.paused);
    // Settings opened from the pause: Escape resumes at once, back returns to the pause.
    g.pause_game();
    g.settings_from_pause = true;
    g.show_settings();
    ASSERT_EQ(g.page, "settings");
    Input::main().push_back_request();
    p.run(1);
    EXPECT_EQ(g.page, "game");
    EXPECT_TRUE(g.paused);
    g.settings_from_pause = true;
    g.show_settings();
    p.tap_key(Key::Escape);
    p.run(1);
    EXPECT_EQ(g.page, "game");
    EXPECT_FALSE(g.paused);
    // Out of lives Escape does nothing; R restarts.
    g.lives = 1;
    g.kill_player("x");
    p.finish_death();
    p.run(1);
    ASSERT_TRUE(g.exhausted);
    p.tap_key(Key::Escape);
    p.tap_key(Key::F12);
    p.run(2);
    EXPECT_TRUE(g.exhausted);
    EXPECT_EQ(g.ui->modal_kind, "lives");
    EXPECT_TRUE(p.rig->host.screenshots.empty());
    // ... unless a revive advert is on its way.
    g.pending_revive_id = 4;
    p.tap_key(Key::R);
    p.run(2);
    EXPECT_TRUE(g.exhausted);
    g.pending_revive_id = -1;
    p.tap_key(Key::R);
    p.run(2);
    EXPECT_FALSE(g.exhausted);
    EXPECT_TRUE(g.playing);
    EXPECT_EQ(g.lives, 3);
    // Escape on the menus: the lobby from a list, the quit dialog from the lobby.
    g.show_levels();
    p.tap_key(Key::Escape);
    p.run(1);
    EXPECT_EQ(g.page, "menu");
    p.tap_key(Key::Escape);
    p.run(1);
    EXPECT_EQ(g.ui->modal_kind, "quit");
    p.tap_key(Key::Escape);
    p.run(1);
    EXPECT_EQ(g.ui->modal_kind, "") << "Escape closes the quit dialog";
    EXPECT_EQ(g.page, "menu");
}

TEST(LevelInput, TheRestartKeyRebuildsTheLevel) {
    PlayRig p(Json::array({quiet_level()}));
    Game& g = *p.g;
    p.start();
    p.run_seconds(2);
    g.lives = 1;
    p.tap_key(Key::R);
    p.run(2);
    EXPECT_LT(g.elapsed, 0.1);
    EXPECT_EQ(g.lives, 3);
    EXPECT_EQ(g.page, "game");
}

TEST(LevelInput, F12SavesAScreenshotOnAnyPage) {
    PlayRig p(Json::array({quiet_level()}));
    Game& g = *p.g;
    p.tap_key(Key::F12);
    p.run(1);
    p.start();
    p.tap_key(Key::F12);
    p.run(1);
    ASSERT_EQ(p.rig->host.screenshots.size(), 2u);
    for (const std::string& s : p.rig->host.screenshots)
        EXPECT_EQ(std::filesystem::path(s), io::user_dir() / "screenshot.png");
    EXPECT_TRUE(g.playing) << "the game goes on";
}

}  // namespace
}  // namespace pz

// The loops of a level in play: the order of a tick, the control zones, the
// checkpoints and the finish, the camera, the HUD labels, the autosave, the
// music choice and the frame step's work on every page.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/canvas/camera_2d.hpp"
#include "engine/ui/label.hpp"
#include "heroes/cat_model.hpp"
#include "play/backdrop.hpp"
#include "play/level_objective.hpp"
#include "play/trap.hpp"
#include "shell/play_fixture.hpp"

namespace pz {
namespace {

using testing::PlayRig;

// Replaces the small level's own traps, so with the default the level has none and with a list the
// trap nodes begin at index 0 with the given ones.
Json level_with(const char* traps_json = "[]") {
    Json l = testing::small_level();
    l["traps"] = Json::parse(traps_json);
    return l;
}

// ---- a tick ----------------------------------------------------------------------------------------

TEST(LevelTick, ZonesAreAppliedAfreshEveryTickBeforeThePlayerMoves) {
    // The zones span x 200 to 300 and 400 to 500, so the player can be in one, in the other or in
    // neither, but not in both.
    PlayRig p(Json::array({level_with(R"([
        {"kind": "gravity_zone", "x": 200, "y": 300, "w": 100, "h": 100},
        {"kind": "reverse_control", "x": 400, "y": 300, "w": 100, "h": 100}])")}));
    Game& g = *p.g;
    p.start();
    ZempPlayer& pl = p.player();
    // Feet at y 360 put the 26 × 42 box inside the gravity zone, in the air:
    // the very tick that sees it falls at half gravity.
    pl.teleport({250, 360});
    // With the speed cleared, the velocity after one tick is exactly one tick of halved gravity.
    // Applying the zones after the move would show full gravity instead.
    pl.velocity = {};
    p.run(1);
    EXPECT_DOUBLE_EQ(pl.gravity_scale, 0.5);
    EXPECT_NEAR(pl.velocity.y, ZempPlayer::GRAVITY * 0.5 / 60.0, 1e-6);
    EXPECT_FALSE(pl.reverse_controls);
    pl.teleport({450, 360});
    p.run(1);
    // The first zone's effect is gone without any code that undoes it on leaving: the values start
    // from their defaults on each tick.
    EXPECT_DOUBLE_EQ(pl.gravity_scale, 1.0);
    EXPECT_TRUE(pl.reverse_controls);
    // A box that only touches the zone's edge is outside it.
    pl.teleport({400 - 13, 360});
    // The box is 26 wide, so its centre at 387 puts its right edge at 400, just where the zone
    // begins.
    p.run(1);
    EXPECT_FALSE(pl.reverse_controls);
    (void)g;
}

// Elapsed time and saved playtime advance with the ticks of play. Elapsed shows 61 ticks after 60
// because start() has already run one; playtime is measured from after start().
TEST(LevelTick, ClocksCountPlayOnly) {
    PlayRig p(Json::array({level_with()}));
    Game& g = *p.g;
    p.start();
    const double play0 = g.store.data.playtime;
    p.run(60);
    EXPECT_NEAR(g.elapsed, 61.0 / 60.0, 1e-9);
    EXPECT_NEAR(g.store.data.playtime - play0, 1.0, 1e-9);
    g.pause_game();
    p.run(60);
    EXPECT_NEAR(g.elapsed, 61.0 / 60.0, 1e-9);
}

// Reaching the second checkpoint also marks the first as used, so going back can't move the
// respawn point backwards.
TEST(LevelTick, CheckpointsAreTakenOnceAndTheSecondRetiresTheFirst) {
    Json l = level_with();
    l["checkpoint"] = {600, 560};
    l["checkpoint2"] = {1000, 560};
    struct Case {
        const char* what;
        std::vector<Vec2> visits;
        Vec2 checkpoint;
        bool first, second;
        int sounds;
    };
    // The first checkpoint is at x 600: standing at 640 is 40 px away and counts, 649 is 49 px
    // away and leaves the spawn point (100, 560) in force. In the last case both flags are set but
    // one sound plays, because the first was retired rather than taken.
    const Case cases[] = {
        {"the first, within 48 px", {{640, 560}}, {600, 560}, true, false, 1},
        {"not quite close enough", {{649, 560}}, {100, 560}, false, false, 0},
        {"the first twice", {{600, 560}, {900, 560}, {600, 560}}, {600, 560}, true, false, 1},
        {"both in order", {{600, 560}, {1000, 560}}, {1000, 560}, true, true, 2},
        {"the second first", {{1000, 560}, {600, 560}}, {1000, 560}, true, true, 1},
    };
    for (const Case& c : cases) {
        PlayRig p(Json::array({l}));
        Game& g = *p.g;
        p.start();
        // A visit to x 900 lies out of reach of both points, so the return to 600 in the third
        // case is a true second arrival.
        for (Vec2 at : c.visits) p.place(at);
        EXPECT_EQ(g.checkpoint, c.checkpoint) << c.what;
        EXPECT_EQ(g.checkpoint_used, c.first) << c.what;
        EXPECT_EQ(g.checkpoint2_used, c.second) << c.what;
        EXPECT_EQ(p.count_sound("checkpoint"), c.sounds) << c.what;
    }
    {
        PlayRig p(Json::array({l}));
        Game& g = *p.g;
        p.start();
        p.place({600, 560});
        EXPECT_EQ(g.toast_message, "Checkpoint asli! Kali ini boleh percaya.");
        // The feedback ring sits 8 px left of and 66 px above the point.
        ASSERT_FALSE(g.particles.empty());
        EXPECT_EQ(g.particles[0].p, Vec2(592, 494));
        p.place({1000, 560});
        EXPECT_EQ(g.toast_message, "Checkpoint 2! Tinggal sedikit lagi.");
    }
    // A frozen player takes nothing.
    PlayRig q(Json::array({l}));
    q.start();
    // The position alone would take the checkpoint, as the cases above show, so the frozen flag is
    // what prevents it.
    q.player().frozen = true;
    q.place({600, 560});
    EXPECT_FALSE(q.g->checkpoint_used);
}

// A player standing at a locked finish would ask for the hint again and again, so a hint that
// still has time to be read is left in place.
TEST(LevelTick, ALockedFinishHintsWithoutCoveringAFreshHint) {
    Json gate = level_with();
    gate["objective"] = Json::parse(R"({"points": [[300, 500]], "label": "Rune"})");
    Json boss = level_with();
    boss["boss"] = true;
    struct Case {
        const char* what;
        Json level;
        std::string hint;
        double seconds;
    };
    // The objective's hint ends with its changing status, so the prefix alone is listed here; the
    // full text is checked at the end.
    const Case cases[] = {
        {"the objective", gate, "Buka gerbang: ", 3.0},
        {"the boss", boss, "Gerbang terkunci. Pijak kepala Raja Troll tiga kali!", Game::TOAST_SECONDS},
    };
    for (const Case& c : cases) {
        PlayRig p(Json::array({c.level}));
        Game& g = *p.g;
        p.start();
        g.toast("Hint lain", 0.6);
        p.place({1400, 560});
        EXPECT_EQ(g.toast_message, "Hint lain") << c.what << ": an earlier hint with 0.5 s or more left stays";
        // Just below the half-second limit, so the same visit may now replace the hint.
        g.toast_time = 0.49;
        p.place({1400, 560});
        // Searching backwards from position 0 can match only at the start, which makes this a
        // "begins with" test.
        EXPECT_EQ(g.toast_message.rfind(c.hint, 0), 0u) << c.what << ": " << g.toast_message;
        // The tolerance of 0.02 s leaves room for one tick of countdown, about 0.0167 s.
        EXPECT_NEAR(g.toast_time, c.seconds, 0.02) << c.what;
        EXPECT_TRUE(g.playing) << c.what;
        EXPECT_EQ(g.page, "game") << c.what;
    }
    PlayRig p(Json::array({gate}));
    p.start();
    EXPECT_EQ(p.g->toast_message, "");
    p.g->toast_time = 0;
    p.place({1400, 560});
    // The game holds the objective through a base type, and the cast is needed to read its status.
    auto* obj = dynamic_cast<LevelObjective*>(p.g->objective);
    ASSERT_TRUE(obj);
    EXPECT_EQ(p.g->toast_message, "Buka gerbang: " + obj->status());
}

// ---- the camera ------------------------------------------------------------------------------------

Vec2 camera(const Game& g) { return g.world_camera->position(); }

// When the view is wider than the level, the right-hand limit of the camera falls left of the
// left-hand one, and the clamp has to settle on one of them: the view starts at x 0.
TEST(LevelCamera, ALevelNarrowerThanTheViewKeepsTheCameraAtHalfTheViewWidth) {
    Json l = level_with();
    l["width"] = 400;
    l["platforms"] = Json::parse("[[0, 560, 400, 240]]");
    // Spawning right of the middle gives the camera a reason to move, so staying put is a real
    // result.
    l["spawn"] = {300, 560};
    PlayRig p(Json::array({l}));
    p.start();
    p.run_seconds(3);
    // Half the view's width in world units; a zoom of 2 would give 320.
    const double half = 1280.0 / (2 * p.g->world_camera->zoom().x);
    EXPECT_NEAR(camera(*p.g).x, half, 0.5);
}

TEST(LevelCamera, HeightFollowsTheGroundLineAndOnlyHighJumps) {
    // Ground with a gap at 200..400, and a long upper floor at y 300.
    Json l = level_with();
    l["platforms"] = Json::parse("[[0, 560, 200, 240], [400, 560, 1200, 240], [0, 300, 1600, 20]]");
    PlayRig p(Json::array({l}));
    Game& g = *p.g;
    p.start();
    p.run_seconds(2);
    // The feet rest a hair below a floor's top (the capsule's round end).
    const double floor_gap = g.player->position().y - 560;
    ASSERT_GE(floor_gap, 0);
    ASSERT_LT(floor_gap, 3);
    const double rest = camera(g).y;
    // Distance from the feet to the camera's centre, in world units, that places the feet at the
    // anchor's fraction of the 720-high view. An anchor below the middle of the screen makes it
    // negative, so the camera sits above the feet.
    const double shift = (0.5 - Game::GAMEPLAY_ANCHOR_Y) * 720 / g.world_camera->zoom().x;
    EXPECT_NEAR(rest, 560 + floor_gap + shift, 0.5);
    // Repeats the teleport and clears the speed every frame so that gravity can't build up. The
    // player hangs in the air and never counts as standing.
    auto hover = [&](Vec2 at, int frames) {
        for (int i = 0; i < frames; ++i) {
            g.player->teleport(at);
            g.player->velocity = {};
            p.run(1);
        }
    };
    // 90 px above the ground line, in the air: the camera keeps its height.
    hover({300, 470}, 30);
    EXPECT_NEAR(camera(g).y, rest, 0.5);
    EXPECT_NEAR(g.camera_ground_y, 560 + floor_gap, 1e-6);
    // 140 px above it: the camera rises toward feet + 100.
    hover({300, 420}, 60);
    // Feet at 420 plus 100 is 520, some 40 px above the ground line. Asking for 30 allows for the
    // easing still being on its way.
    EXPECT_LT(camera(g).y, rest - 30);
    // Standing on the upper floor moves the ground line there, eased.
    g.player->teleport({300, 300});
    p.run(2);
    // After two frames the line must lie strictly between the two floors: a jump straight to 300
    // would fail the next check.
    EXPECT_LT(g.camera_ground_y, 560);
    EXPECT_GT(g.camera_ground_y, 300 + floor_gap);
    p.run_seconds(2);
    EXPECT_NEAR(g.camera_ground_y, 300 + floor_gap, 0.5);
    // A fall below the line does not lower it until the player stands again.
    hover({300, 700}, 30);
    // x 300 is in the gap of the lower floor, so at y 700 the player is below the line with
    // nothing to stand on.
    EXPECT_NEAR(g.camera_ground_y, 300 + floor_gap, 0.5);
}

TEST(LevelCamera, RunningZoomsOutAndTheLeftEdgeFollows) {
    Json l = level_with();
    // Long enough that three seconds of running do not bring the camera up against the level's
    // end.
    l["width"] = 6000;
    l["platforms"] = Json::parse("[[0, 560, 6000, 240]]");
    PlayRig p(Json::array({l}));
    Game& g = *p.g;
    p.start();
    EXPECT_DOUBLE_EQ(g.world_camera->zoom().x, Game::GAMEPLAY_ZOOM);
    p.key(Key::Right, true);
    p.run_seconds(3);
    const double z = g.world_camera->zoom().x;
    EXPECT_LT(z, 1.8);
    EXPECT_GE(z, Game::GAMEPLAY_MIN_ZOOM);
    // The left edge is a fixed 320 px from the camera's centre and not below 0. It does not follow
    // the zoom, which here would make half the view wider than 355 px.
    EXPECT_DOUBLE_EQ(g.cam_x, std::max(0.0, camera(g).x - 1280.0 / 4));
    EXPECT_GT(g.cam_x, 0);
    // The camera leads the player by 0.16 of the view.
    EXPECT_GT(camera(g).x, g.player->position().x);
    p.key(Key::Right, false);
    p.run_seconds(4);
    EXPECT_NEAR(g.world_camera->zoom().x, Game::GAMEPLAY_ZOOM, 0.01);
}

// The shake value decays either way; the motion setting decides whether it reaches the camera.
TEST(LevelCamera, ShakeDecaysAndMovesTheViewOnlyWithMotionOn) {
    for (bool motion : {true, false}) {
        PlayRig p(Json::array({level_with()}));
        Game& g = *p.g;
        g.store.data.settings.motion = motion;
        p.start();
        g.shake = 1.7;
        p.run(1);
        // The decay is 18 a second, so one tick takes 0.3 and leaves 1.4. The offset below is
        // computed from this reduced value, for a swing of at most 0.7.
        EXPECT_NEAR(g.shake, 1.7 - 18.0 / 60, 1e-9);
        const double want = motion ? std::sin(g.frame_time * 75) * g.shake / 2 : 0.0;
        EXPECT_NEAR(g.world_camera->offset().y, want, 1e-9) << motion;
        p.run(10);
        // Ten more ticks would take off 3.0, more than is left, so the value must stop at 0
        // instead of going negative.
        EXPECT_DOUBLE_EQ(g.shake, 0.0);
    }
}

// ---- the HUD labels and the frame step ------------------------------------------------------------

TEST(LevelFrame, TheClockAndTheHintReachTheirLabels) {
    PlayRig p(Json::array({level_with()}));
    Game& g = *p.g;
    p.start();
    auto* clock = dynamic_cast<Label*>(g.hud_stats);
    auto* hint = dynamic_cast<Label*>(g.hint_text);
    ASSERT_TRUE(clock && hint);
    g.elapsed = 75.9;
    p.run(1);
    EXPECT_EQ(clock->text(), "01:15");  // 75.9 s and one tick
    g.elapsed = 74.0;
    g.toast("Halo", 0.2);
    p.run(1);
    EXPECT_EQ(clock->text(), "01:14");
    EXPECT_EQ(hint->text(), "Halo");
    // 0.2 s is 12 ticks; together with the one above, 14 have passed and the label is empty again.
    p.run(13);
    EXPECT_EQ(hint->text(), "");
    // Paused, the labels still show the run.
    g.pause_game();
    g.toast("Jeda", 2);
    p.run(1);
    hint = dynamic_cast<Label*>(g.hint_text);  // the pause rebuilt the HUD
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text(), "Jeda");
    EXPECT_DOUBLE_EQ(g.toast_time, 2) << "the hint does not count down in a pause";
    // The time is cut to whole seconds, not rounded: 3599.99 would otherwise read as a full hour.
    EXPECT_EQ(Game::_time(75.9), "01:15");
    EXPECT_EQ(Game::_time(3599.99), "59:59");
}

// The autosave clock carries on through a level change: 20 s in the first level and 9.9 s in the
// second stay just under 30, and 0.2 s more crosses it.
TEST(LevelFrame, TheAutosaveCountsPlayAcrossLevels) {
    PlayRig p(Json::array({level_with(), level_with()}));
    Game& g = *p.g;
    p.start(0);
    p.run_seconds(20);
    EXPECT_EQ(p.writes, 0);
    p.start(1);
    p.run_seconds(9.9);
    EXPECT_EQ(p.writes, 0);
    // A save is queued right before the autosave falls due, so that one write has to serve both; a
    // leftover queue would write a second time.
    g.queue_save();
    p.run_seconds(0.2);
    EXPECT_EQ(p.writes, 1) << "saved at once past 30 s of play";
    EXPECT_FALSE(g.store.save_pending()) << "the queued save went with it";
    EXPECT_LT(g.autosave_clock, 1);
    // A pause stops the clock.
    g.pause_game();
    // 40 s would be past another interval if the clock ran during the pause.
    p.run_seconds(40);
    EXPECT_EQ(p.writes, 1);
}

TEST(LevelFrame, TheSaveQueueAndTheParticlesRunOnEveryPage) {
    PlayRig p(Json::array({level_with()}));
    Game& g = *p.g;
    ASSERT_EQ(g.page, "menu");
    g.queue_save();
    p.run_seconds(1.25);
    EXPECT_EQ(p.writes, 1);
    WorldParticle dot;
    dot.life = 0.5;
    g.particles.push_back(dot);
    // A quarter second halves the life of 0.5 and, at 260 px/s², gives a downward speed of 65.
    p.run_seconds(0.25);
    ASSERT_EQ(g.particles.size(), 1u);
    EXPECT_NEAR(g.particles[0].life, 0.25, 1e-9);
    EXPECT_NEAR(g.particles[0].v.y, 260 * 0.25, 1e-6);
    // Longer than the 0.25 s of life left, so the particle must have been removed and not merely
    // stopped.
    p.run_seconds(0.3);
    EXPECT_TRUE(g.particles.empty());
    // The backdrop fills the view and stands still behind the menus.
    EXPECT_TRUE(g.backdrop->static_menu);
    EXPECT_TRUE(g.backdrop->in_menu);
    p.start();
    p.run(1);
    EXPECT_FALSE(g.backdrop->static_menu);
    EXPECT_FALSE(g.backdrop->in_menu);
    g.pause_game();
    p.run(1);
    EXPECT_TRUE(g.backdrop->static_menu);
    g.store.data.settings.motion = false;
    p.run(1);
    EXPECT_TRUE(AnimalModel::calm) << "the figures move calmly with motion off";
    // The calm flag is static, shared by every figure, so turning motion back on also leaves it
    // clear for tests that run later in the same process.
    g.store.data.settings.motion = true;
    p.run(1);
    EXPECT_FALSE(AnimalModel::calm);
    // At 1080 px high the 720-unit view is scaled by 1.5, so 2400 px show 1600 units across. The
    // backdrop is 1280 wide and must stretch by 1.25 in x and not at all in y.
    p.rig->host.view.set_window_size(2400, 1080);
    p.run(1);
    EXPECT_NEAR(g.backdrop->scale().x, 1600.0 / 1280.0, 1e-9);
    EXPECT_NEAR(g.backdrop->scale().y, 1.0, 1e-9);
}

TEST(LevelFrame, TheGovernorWatchesOnlyRealPlay) {
    PlayRig p(Json::array({level_with()}));
    Game& g = *p.g;
    p.start();
    // 40 frames of 0.05 s are 2 s, inside the opening grace period; the second batch reaches 4 s,
    // about one second beyond it.
    p.rig->run(40, 0.05);  // slow frames, but within the first 3 s
    EXPECT_DOUBLE_EQ(g._slow_seconds, 0.0);
    p.rig->run(40, 0.05);
    EXPECT_GT(g._slow_seconds, 0.0);
    g.pause_game();
    const double slow = g._slow_seconds;
    p.rig->run(20, 0.05);
    EXPECT_DOUBLE_EQ(g._slow_seconds, slow);
}

// Danger needs a trap that is close, armed and not yet spent; the steps below change one of these
// at a time.
TEST(LevelFrame, MusicTurnsToDangerNearAnArmedTrap) {
    PlayRig p(Json::array({level_with(R"([{"kind": "misleading_arrow", "x": 180, "y": 300},
                                          {"kind": "misleading_arrow", "x": 1300, "y": 300}])")}));
    Game& g = *p.g;
    p.start();
    p.run_seconds(0.5);
    EXPECT_EQ(g.audio->desired(), "world0");
    // The nodes follow the order of the level's list: the first stands at x 180, near the spawn at
    // 100, the second at 1300.
    auto* near_saw = dynamic_cast<Trap*>(g.trap_nodes[0]);
    auto* far_saw = dynamic_cast<Trap*>(g.trap_nodes[1]);
    far_saw->armed = true;
    p.run_seconds(0.5);
    EXPECT_EQ(g.audio->desired(), "world0") << "an armed trap far away";
    near_saw->armed = true;
    p.run_seconds(0.5);
    EXPECT_EQ(g.audio->desired(), "danger");
    // The trap stays armed here, so being spent must outweigh it for the music to return to the
    // world's own.
    near_saw->spent = true;
    p.run_seconds(0.5);
    EXPECT_EQ(g.audio->desired(), "world0");
}

TEST(LevelFrame, MusicTurnsToTheBossWhileItStandsWithin660Px) {
    // The boss wins over danger while it has hit points and is within 660 px.
    Json b = level_with();
    b["boss"] = true;
    // The player stays at the spawn, so the finish is brought in from 1400 to have the boss in
    // range from the start.
    b["finish"] = {800, 560};
    PlayRig p(Json::array({b}));
    p.start();
    p.run_seconds(0.5);
    EXPECT_EQ(p.g->audio->desired(), "boss");
    // The boss is the last trap node. It is not removed, so it is its hit points, not its absence,
    // that end the boss music.
    dynamic_cast<Trap*>(p.g->trap_nodes.back())->hp = 0;
    p.run_seconds(0.5);
    EXPECT_EQ(p.g->audio->desired(), "world0");
}

}  // namespace
}  // namespace pz

// The bot play-through: its jump model as tables, then the bot playing
// levels in-process through the person's input path (headless, stepped clock),
// and its pilot steering through the keys as the frame profiler drives it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/file.hpp"
#include "engine/loader/loader.hpp"
#include "play/bot_pilot.hpp"
#include "play/jump_model.hpp"
#include "play/tutorials.hpp"
#include "shell/asset_depot.hpp"
#include "shell/play_fixture.hpp"
#include "shell/profile_fx.hpp"

namespace pz {
namespace {

using testing::PlayRig;

// Checks the route planner from its smallest part upward: how far a jump carries, which platform a
// point stands on, then whole paths and sky legs built on both. The numbers pin the jump model, so
// a change to the body's movement that alters its jump has to be matched here.
TEST(BotJumpModel, ReachOnAndPath) {
    const Rect2 a{0, 500, 200, 40};
    struct Reach {
        double rise, want;
    };
    // Reach shrinks as the target gets higher and grows as it gets lower. A rise of 116.27 is more
    // than the jump can climb, so the answer is the marker -999 and not a distance.
    for (const Reach& c : {Reach{0, 264.7}, Reach{100, 196.4}, Reach{-200, 340.0}, Reach{116.27, -999.0}}) {
        // Y grows downward, so a rise of 100 puts the target's top at 400 and a rise of -200 puts
        // it at 700.
        const Rect2 b{200, 500 - c.rise, 100, 20};  // edge to edge: no gap
        EXPECT_NEAR(Game::_bot_reach(a, b), c.want, 0.05) << "rise " << c.rise;
    }
    // The target starts at 300 while the first platform ends at 200, so 100 of the 264.7 is used
    // up and 164.7 is left. A result below zero therefore means out of reach.
    EXPECT_NEAR(Game::_bot_reach(a, Rect2{300, 500, 100, 20}), 264.7 - 100, 0.05) << "a gap counts against it";

    // The first two platforms overlap between y 520 and 540, which makes the choice between them
    // testable.
    const std::vector<Rect2> plats = {{0, 500, 100, 40}, {0, 520, 100, 40}, {200, 500, 100, 40}};
    struct On {
        Vec2 at;
        int want;
    };
    // Feet may hang 6 px past a side and about as far above a top. Where two platforms hold the
    // point the nearer top wins: at 515 the tops are 15 and 5 away, so the answer is 1, while at
    // 510 both are 10 away and the first is kept. The bottom edge is outside, so 560 gives -1.
    for (const On& c : {On{{-6, 500}, 0}, On{{-6.5, 500}, -1}, On{{106, 500}, 0}, On{{50, 494.5}, 0}, On{{50, 493.9}, -1},
                        On{{50, 510}, 0}, On{{50, 515}, 1}, On{{50, 559.9}, 1}, On{{50, 560}, -1}, On{{250, 539.9}, 2}})
        EXPECT_EQ(Game::_bot_on(plats, c.at), c.want) << c.at.x << "," << c.at.y;
    EXPECT_EQ(Game::_bot_on({{0, 500, 100, 40}, {0, 500, 100, 40}}, {50, 500}), 0) << "the first of equals";

    // Too high, going back, and the sky preference.
    EXPECT_TRUE(Game::_bot_path({{0, 500, 200, 40}, {250, 380, 200, 40}}, 0, 1).empty());
    // The second platform lies to the left of the first at the same height, so distance alone is
    // not what rules it out.
    EXPECT_TRUE(Game::_bot_path({{500, 500, 200, 40}, {200, 500, 200, 40}}, 0, 1).empty()) << "never goes back";
    const std::vector<Rect2> sky = {{0, 500, 300, 200}, {340, 500, 80, 60}, {330, 420, 112, 16}, {540, 500, 300, 200}};
    // The gap from 300 to 540 is 240, within the 264.7 of a level jump, so the plain route skips
    // both platforms between.
    EXPECT_EQ(Game::_bot_path(sky, 0, 3), (std::vector<int>{0, 3}));
    EXPECT_EQ(Game::_bot_path(sky, 0, 3, true), (std::vector<int>{0, 2, 3})) << "a sky step costs nothing extra";

    // A sky route over one long ground: the cheapest route runs under it, so
    // in sky mode each of its steps is a leg of its own, and the last drops
    // back onto the ground it rose from.
    const std::vector<Rect2> over = {{0, 560, 560, 240},   {680, 540, 900, 260}, {1710, 560, 300, 240},
                                     {770, 444, 112, 16},  {994, 342, 112, 16},  {1218, 340, 112, 16},
                                     {2200, 470, 112, 16}};
    // Ground 1 ends at 1580 and ground 2 starts at 1710, a level enough jump of 130, so even with
    // the sky preference a single search stays on the ground.
    EXPECT_EQ(Game::_bot_path(over, 1, 2, true), (std::vector<int>{1, 2})) << "the detour is never the cheapest";
    struct Leg {
        int from;
        // Indexed by platform. The lists below may stop early, and a platform past the end of its
        // list counts as not yet stood on.
        std::vector<bool> stood;
        std::vector<int> want;
    };
    const std::vector<bool> none(over.size(), false);
    // A leg heads for the next sky step not yet stood on, or for the finish once none is left.
    // From 1 with step 4 missed, the leg climbs by way of 3 again although 3 was stood on, because
    // 4 is 198 px above the ground and cannot be reached from there.
    for (const Leg& c : {Leg{0, none, {0, 1, 3}}, Leg{3, {false, false, false, true}, {3, 4}},
                         Leg{4, {false, false, false, true, true}, {4, 5}},
                         Leg{5, {false, false, false, true, true, true}, {5, 1, 2}},
                         Leg{1, {false, false, false, true, false, true}, {1, 3, 4}}}) {
        EXPECT_EQ(jump_model::sky_leg(over, c.from, 2, c.stood), c.want) << "from " << c.from;
    }
    // Step 6 at x 2200 was never stood on, but it lies beyond the finish platform, so the leg ends
    // where it starts.
    EXPECT_EQ(jump_model::sky_leg(over, 2, 2, none), (std::vector<int>{2})) << "a step past the finish is no goal";

    EXPECT_EQ(Game::_bot_name("Hutan Lumut Berkilauan Selamanya", 22), "Hutan Lumut Berkilauan");
    // The accented letter is two bytes but one code point, so five characters get three spaces to
    // make eight. Counting bytes would add one too few and shift the columns.
    EXPECT_EQ(Game::_bot_name("Gua \xC3\xA9", 8), "Gua \xC3\xA9   ") << "padded by code points";
}

// The bot's run of the levels: lines, exit code and the per-tick speed of the body.
struct BotRun {
    explicit BotRun(std::vector<std::string> args, const Json& levels = Json()) : p(levels, std::move(args)) {}
    PlayRig p;
    // Largest sideways move of the body in one tick, in pixels. It shows whether the bot moved the
    // body faster than a player could.
    double worst_step = 0;
    // The default limit is 720,000 frames, 200 minutes of game time at 60 per second, so a run
    // that never quits still ends.
    void play(int max_frames = 60 * 60 * 200) {
        Game& g = *p.g;
        Vec2 last;
        int deaths = -1;
        ZempPlayer* body = nullptr;
        for (int i = 0; i < max_frames && p.rig->host.quit_calls == 0; ++i) {
            // Waits for background loading before the frame is stepped, so the run does not depend
            // on how fast the machine loads.
            if (g.assets) g.assets->loader().wait_all();
            p.rig->run(1);
            // Compares positions only for the same body, with no death since the last frame and
            // the level in play. A respawn or a new level moves the body far in one frame and
            // would otherwise count as speed.
            if (g.player && g.player == body && g.run_deaths == deaths && g.playing)
                worst_step = std::max(worst_step, std::abs(g.player->position().x - last.x));
            body = g.player;
            deaths = g.run_deaths;
            if (body) last = body->position();
        }
        // Saves may still be under way when the game quits, and a test below looks for the save
        // file on disk.
        g.store.wait_for_saves();
    }
    // Joins the lines of the levels that failed, so an expectation against the empty string prints
    // them when it breaks.
    std::string failed() const {
        std::string out;
        for (const auto& l : p.g->bot_lines)
            if (l.find("GAGAL") != std::string::npos) out += l + "\n";
        return out;
    }
};

TEST(BotRun, PlaysEveryStoryLevelThroughThePlayersInput) {
    BotRun run({"--bot"});
    run.play();
    Game& g = *run.p.g;
    // Must stop the test here, since back() below is undefined on an empty list.
    ASSERT_FALSE(g.bot_lines.empty());
    for (const auto& l : g.bot_lines) std::printf("%s\n", l.c_str());
    EXPECT_EQ(run.failed(), "");
    EXPECT_EQ(g.bot_lines.back(), "[bot] HASIL 30/30 level tamat");
    EXPECT_EQ(run.p.rig->host.quit_code, 0);
    // One tick at full speed covers SPEED / 60, and half a pixel is allowed on top.
    EXPECT_LE(run.worst_step, ZempPlayer::SPEED / 60 + 0.5);
}

TEST(BotRun, SkyModeFinishesEveryLevelOverSkySteps) {
    BotRun run({"--bot", "--botsky"});
    run.play();
    Game& g = *run.p.g;
    for (const auto& l : g.bot_lines) std::printf("%s\n", l.c_str());
    EXPECT_EQ(run.failed(), "");
    EXPECT_EQ(g.bot_lines.back(), "[bot] HASIL 30/30 level tamat");
    // Every step of every sky route is stood on.
    int total = 0, sky_levels = 0;
    for (const auto& l : g.bot_lines) {
        int routes = 0, hits = 0;
        const size_t at = l.find("rute_langit=");
        // Lines without the route field, such as the closing summary, are passed over.
        if (at == std::string::npos) continue;
        ASSERT_EQ(std::sscanf(l.c_str() + at, "rute_langit=%d  pijakan_langit_diinjak=%d", &routes, &hits), 2) << l;
        if (routes > 0) {
            ++sky_levels;
            // A route has three steps, so a level with 2 routes must report 6 hits.
            EXPECT_EQ(hits, 3 * routes) << "every step of every route: " << l;
        }
        total += hits;
    }
    // Without these two checks the test would pass if no level had a sky route at all.
    EXPECT_GT(sky_levels, 0);
    EXPECT_GT(total, 0);
    EXPECT_EQ(run.p.rig->host.quit_code, 0);
    EXPECT_LE(run.worst_step, ZempPlayer::SPEED / 60 + 0.5);
}

TEST(BotRun, OneLevelSavesToItsOwnFile) {
    BotRun run({"--bot=5"});
    run.play();
    Game& g = *run.p.g;
    ASSERT_EQ(g.bot_lines.size(), 2u);
    // rfind from position 0 is a prefix test: the line must begin with this text, not merely
    // contain it.
    EXPECT_EQ(g.bot_lines[0].rfind("[bot] L05 ", 0), 0u) << g.bot_lines[0];
    EXPECT_NE(g.bot_lines[0].find("TAMAT"), std::string::npos) << g.bot_lines[0];
    EXPECT_EQ(g.bot_lines[1], "[bot] HASIL 1/1 level tamat");
    EXPECT_EQ(g.store.save_path.filename(), "bot_progress.json");
    EXPECT_TRUE(std::filesystem::exists(g.store.save_path));
    // The bot's run must leave the player's own progress file uncreated.
    EXPECT_FALSE(std::filesystem::exists(g.store.save_path.parent_path() / "progress.json"));
}

TEST(BotRun, ALevelItCannotFinishFailsTheRun) {
    struct Case {
        const char* what;
        Json platforms;
        double finish_y;
        const char* why;
    };
    // The first finish is 160 px up, more than a jump climbs. The wall stands on the ground that
    // also holds the finish, so a route exists and the bot fails by getting stuck, not by finding
    // no path.
    const std::vector<Case> cases = {
        {"finish too high", Json{{0, 560, 700, 240}, {760, 400, 800, 240}}, 400, "tak ada jalur dari platform [0, 560, 700, 240]"},
        {"finish on a ledge under 40 px", Json{{0, 560, 1600, 240}, {1380, 520, 30, 16}}, 520,
         "tak ada jalur dari platform [0, 560, 1600, 240]"},
        {"a wall", Json{{0, 560, 1600, 240}, {600, 300, 60, 260}}, 560, "macet di x="},
        {"no finish", Json{{0, 560, 1600, 240}}, 400, "tak ada jalur dari platform []"},
        {"no platforms", Json(), 560, "macet di x="},
    };
    for (const Case& c : cases) {
        Json level = testing::small_level();
        // With the traps gone, platforms and finish alone decide the outcome.
        level["traps"] = Json::array();
        const std::string what = c.what;
        // A null entry stands for a level without the key, which is a different case from an empty
        // list.
        if (c.platforms.is_null()) level.erase("platforms");
        else level["platforms"] = c.platforms;
        level["finish"] = Json::array({1400, c.finish_y});
        if (what == "no finish") level.erase("finish");
        BotRun run({"--bot"}, Json::array({level}));
        run.play(60 * 60);
        Game& g = *run.p.g;
        ASSERT_EQ(g.bot_lines.size(), 2u) << c.what;
        EXPECT_NE(g.bot_lines[0].find("GAGAL"), std::string::npos) << g.bot_lines[0];
        EXPECT_NE(g.bot_lines[0].find(c.why), std::string::npos) << g.bot_lines[0];
        EXPECT_EQ(g.bot_lines[1], "[bot] HASIL 0/1 level tamat");
        EXPECT_EQ(run.p.rig->host.quit_code, 1) << c.what;
    }
}

// ---- the pilot through the keys ---------------------------------------------------------------------

// A gap, a step up and a wall 100 px high with the finish on top; no traps.
Json pilot_level() {
    Json level = testing::small_level();
    level["traps"] = Json::array();
    level["width"] = 2000;
    // The obstacles in order are a gap of 100, a step of 60 and a wall of 100, all within the
    // jump. The indexes 0 to 3 are the ones the tests expect in paths.
    level["platforms"] = Json{{0, 560, 600, 240}, {700, 560, 400, 240}, {1100, 500, 300, 300}, {1400, 400, 400, 400}};
    level["finish"] = Json::array({1700, 400});
    return level;
}

// A PilotedRun of the fixture, stepped frame by frame while the level is in play.
struct PilotRig {
    // p must be declared before run, because members are built in that order and run is given the
    // game that p owns.
    explicit PilotRig(const Json& level) : p(Json::array({level})), run(*p.g) {}
    PlayRig p;
    PilotedRun run;
    std::vector<int> stood;  // platforms stood on, in order, each change once
    // These stay true once set, so a key pressed for a single frame is still seen at the end.
    bool right = false, left = false, jump = false, axis_set = false;

    // Until the level is left or `frames` have run; `each` runs after every frame.
    template <class F>
    void play(int frames, F&& each) {
        Game& g = *p.g;
        for (int i = 0; i < frames && g.page == "game"; ++i) {
            // The pilot ticks before the frame is stepped, so the keys it sets act in that same
            // frame.
            run.tick();
            p.run(1);
            right = right || Input::main().is_key_pressed(Key::Right);
            left = left || Input::main().is_key_pressed(Key::Left);
            jump = jump || Input::main().is_key_pressed(Key::Space);
            axis_set = axis_set || g.bot_active || g.bot_axis != 0 || g.bot_jump;
            if (g.player && g.player->is_on_floor()) {
                const int on = jump_model::on(run.pilot()->platforms(), g.player->position());
                // Feet over no platform give -1 and are left out. Coming back to an earlier
                // platform is recorded again, which is how a fall or a respawn shows.
                if (on >= 0 && (stood.empty() || stood.back() != on)) stood.push_back(on);
            }
            each();
        }
    }
};

TEST(BotPilot, SteersOverAGapAStepAndAWallToTheFinishThroughTheKeys) {
    PilotRig r(pilot_level());
    Game& g = *r.p.g;
    ASSERT_TRUE(r.run.start(0));
    ASSERT_EQ(r.run.pilot()->platforms().size(), 4u);
    EXPECT_EQ(r.run.pilot()->finish_platform(), 3);
    r.play(60 * 30, [] {});
    ASSERT_EQ(g.page, "complete") << "stopped at " << g.player->position().x << ", " << r.run.pilot()->why();
    EXPECT_EQ(r.stood, (std::vector<int>{0, 1, 2, 3})) << "one platform after the other, no fall";
    EXPECT_EQ(g.run_deaths, 0);
    EXPECT_EQ(r.run.restarts(), 0);
    EXPECT_TRUE(r.right && r.jump) << "Right and jump pressed as keys";
    EXPECT_FALSE(r.axis_set) << "the bot's own input fields stay unused";
    EXPECT_FALSE(g.tutorials && g.tutorials->enabled);
}

TEST(BotPilot, PlansAgainFromWhereARespawnPutsTheBody) {
    PilotRig r(pilot_level());
    Game& g = *r.p.g;
    ASSERT_TRUE(r.run.start(0));
    // Killed on the step, the body comes back at the spawn, behind its route.
    bool killed = false, replanned = false;
    r.play(60 * 40, [&] {
        const BotPilot& pilot = *r.run.pilot();
        // Platform 2 is the step, so the route is partly done when the body dies and the old plan
        // no longer fits the spawn.
        if (!killed && pilot.under() == 2) {
            g.kill_player("uji");
            killed = true;
        } else if (killed && !replanned && pilot.under() == 0) {
            replanned = true;
            EXPECT_EQ(pilot.path(), (std::vector<int>{0, 1, 2, 3}));
            EXPECT_EQ(pilot.step(), 0);
        }
    });
    ASSERT_TRUE(killed);
    EXPECT_TRUE(replanned) << "never stood on the spawn's platform again";
    ASSERT_EQ(g.page, "complete") << "stopped at " << g.player->position().x << ", " << r.run.pilot()->why();
    EXPECT_EQ(g.run_deaths, 1);
    EXPECT_EQ(r.run.restarts(), 0) << "finished after the respawn, not by a fresh start";
    // The second 0 is the respawn. After it the whole route is walked once more.
    EXPECT_EQ(r.stood, (std::vector<int>{0, 1, 2, 0, 1, 2, 3}));
}

// Ticks of a frozen, dying or celebrating body steer nothing new and do not
// count toward being stuck: a long death pose is no stall.
TEST(BotPilot, HeldTicksKeepTheControlsAndStopTheStallClock) {
    BotPilot pilot(pilot_level(), false, 100);
    const BotSight standing{{100, 560}, {}, true, false};
    BotSight held = standing;
    held.held = true;
    const BotControls first = pilot.tick(standing);
    EXPECT_EQ(pilot.path(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(first.axis, 1.0);
    EXPECT_FALSE(first.jump_held);
    // 30 s of held ticks is longer than the 20 s stall limit, so the pilot would give up inside
    // this loop if they counted.
    for (int i = 0; i < 60 * 30; ++i) {
        const BotControls c = pilot.tick(held);
        ASSERT_EQ(c.axis, first.axis) << "tick " << i;
        ASSERT_FALSE(c.jump_request) << "tick " << i;
    }
    EXPECT_EQ(pilot.state(), BotPilot::State::Steering);
    // Standing still for 20 s more is stuck, where the feet are.
    int ticks = 1;  // the first tick counted too
    // The upper bound of one minute keeps the loop finite should the pilot never get stuck.
    for (; pilot.state() == BotPilot::State::Steering && ticks < 60 * 60; ++ticks) pilot.tick(standing);
    EXPECT_EQ(pilot.state(), BotPilot::State::Stuck);
    EXPECT_EQ(pilot.why(), "macet di x=100");
    EXPECT_NEAR(ticks / 60.0, BotPilot::STALL_SECONDS, 2.0 / 60);
    EXPECT_EQ(pilot.tick(standing).axis, 0.0) << "given up, it lets go";
}

// Where the pilot gives up, the run starts the level again and steers on.
TEST(BotPilot, ARunStartsALevelAgainWhereThePilotGivesUp) {
    struct Case {
        const char* what;
        Json platforms;
        double finish_y;
        int frames;
        const char* why;
    };
    // The wall case runs 24 s, enough to pass the 20 s limit once but not twice, hence exactly one
    // restart. A missing path is noticed without that wait, so 3 s is enough and the number of
    // restarts is left open.
    const std::vector<Case> cases = {
        {"a wall", Json{{0, 560, 1600, 240}, {600, 300, 60, 260}}, 560, 60 * 24, "macet di x="},
        {"finish too high", Json{{0, 560, 700, 240}, {760, 400, 800, 240}}, 400, 60 * 3,
         "tak ada jalur dari platform [0, 560, 700, 240]"},
    };
    for (const Case& c : cases) {
        Json level = pilot_level();
        level["platforms"] = c.platforms;
        level["finish"] = Json::array({1400, c.finish_y});
        PilotRig r(level);
        Game& g = *r.p.g;
        ASSERT_TRUE(r.run.start(0)) << c.what;
        std::string why;
        int restarted_at = -1, frame = 0;
        double x_after = -1;
        r.play(c.frames, [&] {
            ++frame;
            // Keeps the first reason seen, since a restart brings a fresh pilot whose reason is
            // empty again.
            if (why.empty()) why = r.run.pilot()->why();
            // The position is taken on the very frame the restart is first seen, before the body
            // can walk far from the spawn.
            if (restarted_at < 0 && r.run.restarts() > 0) restarted_at = frame, x_after = g.player->position().x;
        });
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
        EXPECT_GE(r.run.restarts(), 1) << c.what;
        EXPECT_EQ(g.page, "game") << c.what;
        if (std::string(c.what) == "a wall") {
            EXPECT_EQ(r.run.pilot()->state(), BotPilot::State::Steering) << "a fresh pilot";
            EXPECT_GT(restarted_at, 60 * 20) << "stuck only after 20 s without progress";
            EXPECT_EQ(r.run.restarts(), 1);
            EXPECT_NEAR(x_after, 100, 8) << "started again at the spawn";
        }
    }
}

}  // namespace
}  // namespace pz

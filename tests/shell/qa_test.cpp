// The automated checks in-process (headless, stepped clock): the target
// test of the gameplay check as a table, the smoke test and the gameplay
// check over the packaged levels, and fixtures that make each verdict.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/paths.hpp"
#include "engine/loader/loader.hpp"
#include "shell/asset_depot.hpp"
#include "shell/play_fixture.hpp"

namespace pz {
namespace {

using testing::PlayRig;
namespace fs = std::filesystem;

TEST(QaTargets, PointOkAtTheEdgesOfItsPadAndAirBounds) {
    const std::vector<Rect2> plats = {{100, 500, 200, 40}, {2000, 500, 200, 40}};
    const std::set<int> reach = {0};  // the second platform is not reached
    const double rise = 650.0 * 650.0 / (2 * 1700.0);
    struct Case {
        Vec2 at;
        double radius;
        bool pad, want;
    };
    const Case cases[] = {
        // Pad: x within 4 px of the platform, y less than 10 px from its top.
        {{96, 500}, 0, true, true},        {{95.9, 500}, 0, true, false},   {{304, 500}, 0, true, true},
        {{304.1, 500}, 0, true, false},    {{200, 490.1}, 0, true, true},   {{200, 490}, 0, true, false},
        {{200, 509.9}, 0, true, true},     {{200, 510}, 0, true, false},
        // Air: 150 px to each side, from the top of a jump (plus the radius) down to 12 px below the top.
        {{-50, 450}, 33, false, true},     {{-50.1, 450}, 33, false, false}, {{450, 450}, 33, false, true},
        {{450.1, 450}, 33, false, false},  {{200, 512}, 33, false, true},   {{200, 512.1}, 33, false, false},
        {{200, 500 - 24 - rise - 33 + 0.01}, 33, false, true},
        {{200, 500 - 24 - rise - 33 - 0.01}, 33, false, false},
        {{200, 500 - 24 - rise - 33 + 0.01}, 6, false, false},
        // Only reachable platforms count.
        {{2100, 500}, 0, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Game::_qa_point_ok(plats, reach, c.at, c.radius, c.pad), c.want)
            << c.at.x << "," << c.at.y << " r" << c.radius << (c.pad ? " pad" : "");
    // Reached by jumps of margin 0 or more; too high a step is no edge.
    const std::vector<Rect2> chain = {{0, 560, 300, 40}, {500, 560, 300, 40}, {1000, 430, 300, 40}, {860, 760, 60, 40}};
    EXPECT_EQ(Game::_qa_reachable_set(chain, 0), (std::set<int>{0, 1, 3}));
    EXPECT_TRUE(Game::_qa_reachable_set(chain, 9).empty());
}

// A hub running one of the checks to its end.
struct CheckRun {
    explicit CheckRun(std::vector<std::string> args, const Json& levels = Json()) : p(levels, std::move(args)) {}
    PlayRig p;
    double seconds = 0;
    void play(int max_frames = 60 * 60 * 60) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < max_frames && p.rig->host.quit_calls == 0; ++i) {
            if (p.g->assets) p.g->assets->loader().wait_all();
            p.rig->run(1);
        }
        p.g->store.wait_for_saves();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    int code() const { return p.rig->host.quit_code; }
    const std::vector<std::string>& lines() const { return p.g->qa_lines; }
    std::vector<std::string> with(const std::string& part) const {
        std::vector<std::string> out;
        for (const auto& l : lines())
            if (l.find(part) != std::string::npos) out.push_back(l);
        return out;
    }
    void print() const {
        for (const auto& l : lines()) std::printf("%s\n", l.c_str());
        std::printf("(%.1f s)\n", seconds);
    }
};

TEST(SmokeRun, EveryStoryLevelLoadsRunsAndResets) {
    CheckRun run({"--qa"});
    run.play();
    run.print();
    EXPECT_EQ(run.lines(), (std::vector<std::string>{
                               "ZEMP_QA scene_load_and_reset=30/30",
                               "ZEMP_QA NOTE: this smoke check does not prove complete routes or Android input.",
                           }));
    EXPECT_EQ(run.code(), 0);
    EXPECT_EQ(run.p.g->store.save_path.filename(), "qa_progress.json");
    EXPECT_FALSE(fs::exists(io::user_dir() / "progress.json"));
}

TEST(SmokeRun, AFailedSetupFailsTheRun) {
    struct Case {
        const char* what;
        Json levels;
        const char* line;
    };
    Json few_traps = testing::small_level();  // one trap is fewer than three
    const Case cases[] = {
        {"one trap", Json::array({few_traps}), "ZEMP_QA FAIL Scene setup failed (level 1)"},
        {"no levels", Json::array(), "ZEMP_QA FAIL Scene setup failed"},
    };
    for (const Case& c : cases) {
        CheckRun run({"--qa"}, c.levels);
        run.play(60 * 60);
        ASSERT_FALSE(run.lines().empty()) << c.what;
        EXPECT_EQ(run.lines()[0], c.line) << c.what;
        EXPECT_EQ(run.with("scene_load_and_reset=0/30").size(), 1u) << c.what;
        EXPECT_EQ(run.code(), 1) << c.what;
    }
}

// Headless, a capture is skipped and the run goes on; but when a display was
// named and refused, the picture asked for is missing: status 1, not 0.
TEST(HeadlessCapture, SkippedWithoutADisplayFailedWhenTheDisplayRefused) {
    for (const bool refused : {false, true}) {
        CheckRun run({"--capture-game"});
        run.p.rig->host.refused = refused;
        run.play(60 * 20);
        EXPECT_EQ(run.code(), refused ? 1 : 0) << "refused " << refused;
        EXPECT_TRUE(run.p.rig->host.screenshots.empty());
        EXPECT_EQ(run.p.g->page, "game") << "level 1 was started";
    }
}

// Lines of one level's checks, without the verdict.
std::vector<std::string> checks_of(const CheckRun& run, const std::string& tag) {
    std::vector<std::string> out;
    for (const auto& l : run.lines()) {
        const size_t at = l.find(" " + tag + " ");
        if (l.rfind("QA126 ", 0) != 0 || at == std::string::npos) continue;
        const std::string rest = l.substr(at + tag.size() + 2);
        out.push_back(rest.substr(0, rest.find(' ')));
    }
    return out;
}

TEST(GameplayCheck, FixturesGiveEachVerdictAndTheExitCodeFollowsTheFails) {
    Json plain = testing::small_level();
    plain["traps"] = Json::array();
    // A star no jump reaches, in a level with a spring: doubtful, not failed.
    Json doubtful = plain;
    doubtful["stars"] = Json::array({Json::array({300, 100})});
    doubtful["traps"] = Json::array({Json{{"kind", "spring_trap"}, {"x", 1200}, {"y", 540}, {"w", 48}, {"h", 20}}});
    Json with_cp = plain;
    with_cp["checkpoint"] = Json::array({1000, 560});
    Json floating = plain;
    floating["spawn"] = Json::array({100, 300});

    {
        SCOPED_TRACE("warn, checkpoint, save");
        CheckRun run({"--qa126"}, Json::array({doubtful, with_cp}));
        run.play();
        run.print();
        EXPECT_EQ(run.with("QA126 WARN L01 reachability needs spring/gravity/teleport (not simulated): star1").size(), 1u);
        EXPECT_EQ(checks_of(run, "L01"), (std::vector<std::string>{"reachability", "move+touch", "jump"}))
            << "no checkpoint, no checkpoint lines";
        EXPECT_EQ(checks_of(run, "L02"),
                  (std::vector<std::string>{"reachability", "move+touch", "jump", "checkpoint+respawn", "no-softlock"}));
        EXPECT_EQ(run.with("QA126 FAIL").size(), 0u);
        EXPECT_EQ(run.with("QA126 PASS save reload unlocked").size(), 1u);
        EXPECT_EQ(run.with("QA126 PASS save corruption recovery loaded from .bak: stars L2=3 coins ").size(), 1u);
        EXPECT_EQ(run.with("QA126 RESULT pass=").size(), 1u);
        EXPECT_EQ(run.lines().back(),
                  "QA126 NOTE: traps/enemies are paused during the movement checks; Android touch hardware still needs a device test.");
        EXPECT_EQ(run.code(), 0) << "a warning alone does not fail the run";
        // The save check leaves nothing behind; the lessons were confirmed as each level began.
        for (const auto& e : fs::directory_iterator(io::user_dir()))
            EXPECT_EQ(e.path().filename().string().rfind("qa126_save", 0), std::string::npos) << e.path();
        EXPECT_TRUE(run.p.g->store.data.tutorials.count("controls"));
        EXPECT_EQ(run.p.g->store.save_path.filename(), "qa_progress.json");
    }
    {
        SCOPED_TRACE("spawn on no platform");
        CheckRun run({"--qa126"}, Json::array({floating, plain}));
        run.play();
        run.print();
        EXPECT_EQ(run.with("QA126 FAIL L01 spawn spawn (100, 300) is not on a platform").size(), 1u);
        EXPECT_EQ(checks_of(run, "L01"), (std::vector<std::string>{"spawn"}));
        EXPECT_EQ(run.with("fail=1").size(), 1u);
        EXPECT_EQ(run.code(), 1);
    }
}

TEST(GameplayCheck, RecordsLackingPartsGiveFailLinesNotACrash) {
    Json no_platforms = testing::small_level();
    no_platforms.erase("platforms");
    Json no_finish = testing::small_level();
    no_finish.erase("finish");
    no_finish["traps"] = Json::array();
    Json no_spawn = testing::small_level();
    no_spawn.erase("spawn");
    CheckRun run({"--qa126"}, Json::array({no_platforms, no_finish, no_spawn}));
    run.play();
    run.print();
    EXPECT_EQ(run.with("QA126 FAIL L01 spawn spawn (100, 560) is not on a platform").size(), 1u);
    EXPECT_EQ(run.with("QA126 FAIL L02 reachability unreachable: finish").size(), 1u);
    EXPECT_EQ(run.with("QA126 FAIL L03 spawn spawn is missing").size(), 1u);
    EXPECT_EQ(run.with("QA126 RESULT").size(), 1u);
    EXPECT_EQ(run.code(), 1);
}

TEST(GameplayCheck, EveryPackagedLevelPasses) {
    CheckRun run({"--qa126"});
    run.play(60 * 60 * 60);
    run.print();
    EXPECT_EQ(run.with("QA126 FAIL"), std::vector<std::string>{});
    ASSERT_FALSE(run.with("QA126 RESULT").empty());
    EXPECT_NE(run.with("QA126 RESULT")[0].find("fail=0"), std::string::npos);
    EXPECT_EQ(run.code(), 0);
}

}  // namespace
}  // namespace pz

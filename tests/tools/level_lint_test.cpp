// The lint as a program: every rule turns down its own small fixture with its
// own message, and nothing else; the clean fixture passes.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// status stays -1 if the program could not be started or did not exit normally. lines holds its
// output without the newlines.
struct LintRun {
    int status = -1;
    std::vector<std::string> lines;
};

// The path ends in a slash, so callers append the fixture's name directly.
std::string fixtures() {
    const char* s = std::getenv("PZ_SOURCE_DIR");
    return std::string(s ? s : ".") + "/tests/tools/fixtures/";
}

LintRun lint(const std::string& args) {
    LintRun r;
    // The command goes through the shell, which splits args at spaces. 2>&1 sends the error output
    // down the same pipe, so the tests see both streams.
    const std::string cmd = std::string(LEVEL_LINT) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    std::string line;
    // One read gives at most 4095 characters, so a longer line arrives in pieces. They are joined
    // until the newline comes, and only then is the line stored.
    while (fgets(buf.data(), buf.size(), p)) {
        line += buf.data();
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            r.lines.push_back(line);
            line.clear();
        }
    }
    const int st = pclose(p);
    // pclose gives a wait status, not the exit code, and WEXITSTATUS only means something after a
    // normal exit. A crash gives -1, which no test expects.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Finding lines only, without the summary.
std::vector<std::string> findings(const LintRun& r) {
    // rfind from position 0 can only match at the start, so a finding that has the prefix further
    // along is kept.
    std::vector<std::string> out;
    for (const std::string& l : r.lines)
        if (l.rfind("level_lint:", 0) != 0) out.push_back(l);
    return out;
}

TEST(LevelLint, EachRuleRejectsItsFixture) {
    struct Case {
        const char* fixture;
        // Counts from 0, while a level's id counts from 1: at index 0 the id must be 1.
        int index;
        const char* extra;  // more arguments
        const char* rule;
        const char* message;
    };
    // A fixture may appear more than once: "ok" fails only through its extra argument, and
    // "coordinate_range" must give two messages, each looked for in its own run.
    const Case cases[] = {
        {"id", 0, "", "id", "id 2 should be 1"},
        {"world", 0, "", "world", "world 1 should be 0"},
        {"ok", 0, "--entry-world 2", "world", "the level index says world 2, the level file 0"},
        {"kind_trap", 0, "", "kind", "unknown kind \"spikes\""},
        {"kind_encounter", 0, "", "kind", "unknown kind \"ghost\""},
        {"kind_boss", 0, "", "kind", "the boss is not written as a trap"},
        {"traps", 0, "", "traps", "2 traps; a level needs at least 3"},
        {"checkpoint2", 0, "", "checkpoint2", "a level file never sets it"},
        {"spawn_air", 0, "", "spawn", "stands on no platform 40 px wide"},
        {"spawn_floor", 0, "", "spawn", "only 150 px of floor right of spawn"},
        {"spawn_headroom", 0, "", "spawn", "leaves only 90 px of headroom"},
        {"checkpoint", 0, "", "checkpoint", "checkpoint [800, 500] is not on a platform top"},
        {"ground_fall", 0, "", "ground", "ends at y 740, above the fall line"},
        {"ground_last", 0, "", "ground", "the extension needs it near 560"},
        {"sky_trap_size", 13, "", "sky-trap-size", "trap 0 (hidden_spike) needs `w` and `h`"},
        {"sky_step", 0, "", "sky-step", "has the shape of a sky step"},
        {"stars", 0, "", "stars", "2 stars; a level has 3"},
        {"reach", 0, "", "reach", "unreachable under the jump limits: star2 [900, 250]"},
        // A plate 9 px above where the feet rest on the top (7 px above the top itself).
        {"reach_pad", 0, "", "reach", "unreachable under the jump limits: objective1 [800, 533]"},
        {"reach_extended", 0, "", "reach-extended", "finish [4862, 560]"},
        {"route_jump", 0, "", "reach", "falls short after its head meets [540, 480, 100, 20]"},
        {"form", 0, "", "form", "platform 3 is not [x, y, w, h]"},
        {"coordinate_range", 0, "", "coordinate-range", "spawn x 1e+308 lies beyond ±1000000"},
        {"coordinate_range", 0, "", "coordinate-range", "trap 0 `x` 1e+308 lies beyond"},
        {"size_range", 0, "", "size-range", "platform 1 w 250000 is larger than 100000"},
        {"width_negative", 0, "", "width", "width -5 is negative"},
        {"width_short", 0, "", "width", "width 1000.5 ends before the finish at x 1400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const LintRun r = lint("--level " + fixtures() + c.fixture + ".json --index " + std::to_string(c.index) + " " + c.extra);
        EXPECT_EQ(r.status, 1);
        const std::vector<std::string> f = findings(r);
        // This leaves the whole test, so after a case without findings the later cases don't run.
        ASSERT_FALSE(f.empty());
        bool said = false;
        for (const std::string& l : f) {
            // Each finding must carry the case's rule, so a fixture that also breaks another rule
            // fails here. The message need only be in one of them.
            EXPECT_NE(l.find(std::string("error [") + c.rule + "]: "), std::string::npos) << l;
            said = said || l.find(c.message) != std::string::npos;
        }
        EXPECT_TRUE(said) << "no line says: " << c.message;
    }
}

TEST(LevelLint, CleanLevelPassesAndPickupsOnlyWarn) {
    LintRun r = lint("--level " + fixtures() + "ok.json --index 0");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(findings(r).empty());

    r = lint("--level " + fixtures() + "pickup.json --index 0");
    EXPECT_EQ(r.status, 0);
    // Stops before the subscript below if there is no finding.
    ASSERT_EQ(findings(r).size(), 1u);
    EXPECT_NE(findings(r)[0].find("warning [pickup]: coin 2 at [900, 200] is out of reach"), std::string::npos);
}

TEST(LevelLint, PastTheStoryLevelsTheWorldNamedIsStillOneOfTheFive) {
    const LintRun r = lint("--level " + fixtures() + "ok.json --index 100");
    EXPECT_EQ(r.status, 1);
    bool said = false;
    // Index 100 divided by six levels a world would give 16, which is no world; the lint must ask
    // for 4. Other findings may stand beside this one.
    for (const std::string& l : findings(r)) said = said || l.find("[world]: world 0 should be 4 (") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST(LevelLint, DataFolderIndexAndMissingFiles) {
    LintRun r = lint(fixtures() + "data_missing");
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> f = findings(r);
    // The order counts as well: the index's finding comes before the level file's.
    ASSERT_EQ(f.size(), 2u);
    EXPECT_NE(f[0].find("level_index.json: error [world]: entry 0 says world 1"), std::string::npos) << f[0];
    EXPECT_NE(f[1].find("levels/01.json: error [form]: cannot read or parse"), std::string::npos) << f[1];

    r = lint(fixtures() + "no_such_folder");
    EXPECT_EQ(r.status, 1);
    // at() throws when there is no output, which gtest reports as a failure of this test.
    EXPECT_NE(r.lines.at(0).find("the level index is missing"), std::string::npos);

    // Status 2 is for a command line that can't be used: no arguments, half of the pair, or an
    // index that is negative or not a number. A well-formed call whose file is missing gives 1, as
    // the last check shows.
    for (const char* bad : {"", "--index 3", "--level x.json", "--level x.json --index -1", "--index x"})
        EXPECT_EQ(lint(bad).status, 2) << bad;
    EXPECT_EQ(lint("--level " + fixtures() + "missing.json --index 0").status, 1);
}

}  // namespace

// Which worlds and levels are open, current or completed, from progress
// records the player can reach, and records a damaged save may hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/journey_progress.hpp"
#include "shell/progress_record.hpp"

namespace pz {
namespace {

// Levels 1 .. n completed with the given stars each.
ProgressRecord record(int unlocked, int completed_through = 0, int stars = 3) {
    // The keys are level numbers in decimal starting at 1, while level_state() takes indices
    // starting at 0, so level 7 is index 6.
    ProgressRecord r;
    r.unlocked = unlocked;
    // The default of 0 for completed_through leaves the map empty, so nothing counts as completed.
    // For example, record(7, 3, 2) writes 2 under "1", "2" and "3", which makes 6 stars over 3
    // levels.
    for (int n = 1; n <= completed_through; ++n) r.stars[std::to_string(n)] = stars;
    return r;
}

// Names the states of one world's six levels in order. World 1 covers indices 6 to 11, which are
// levels 7 to 12.
std::vector<std::string> states(const JourneyProgress& p, int world) {
    std::vector<std::string> out;
    for (int i = world * 6; i < world * 6 + 6; ++i) out.emplace_back(level_state_name(p.level_state(i)));
    return out;
}

TEST(JourneyProgress, WorldsFollowTheUnlockedCountAndCompletedLevels) {
    // The two WorldProgress columns hold stars, then completed levels. `first` is for world 0 and
    // `current_progress` for the world in `current`; where that is 0, both describe the same
    // world.
    struct Case {
        const char* what;
        ProgressRecord rec;
        int unlocked, current;
        std::vector<bool> open;
        std::vector<std::string> status;
        WorldProgress first, current_progress;
    };
    // The current world is the one holding the last unlocked level: 7 unlocked gives index 6 and 6
    // / 6 = world 1, and 30 gives 29 / 6 = world 4. A world reads "Selesai" once its six levels
    // are completed, even if it is the current one, as the row with everything completed shows. An
    // earlier world with levels left over reads "Tersedia" and stays open.
    const std::vector<Case> cases = {
        {"fresh", record(1), 1, 0, {true, false, false, false, false},
         {"Dunia saat ini", "Terkunci", "Terkunci", "Terkunci", "Terkunci"}, {0, 0}, {0, 0}},
        {"U 7, nothing of world 0 completed", record(7), 7, 1, {true, true, false, false, false},
         {"Tersedia", "Dunia saat ini", "Terkunci", "Terkunci", "Terkunci"}, {0, 0}, {0, 0}},
        {"U 7, three of world 0", record(7, 3, 2), 7, 1, {true, true, false, false, false},
         {"Tersedia", "Dunia saat ini", "Terkunci", "Terkunci", "Terkunci"}, {6, 3}, {0, 0}},
        {"U 7, all of world 0", record(7, 6), 7, 1, {true, true, false, false, false},
         {"Selesai", "Dunia saat ini", "Terkunci", "Terkunci", "Terkunci"}, {18, 6}, {0, 0}},
        {"U 30, level 30 to go", record(30, 29), 30, 4, {true, true, true, true, true},
         {"Selesai", "Selesai", "Selesai", "Selesai", "Dunia saat ini"}, {18, 6}, {15, 5}},
        {"all completed", record(30, 30), 30, 4, {true, true, true, true, true},
         {"Selesai", "Selesai", "Selesai", "Selesai", "Selesai"}, {18, 6}, {18, 6}},
        {"unlocked past the index", record(99), 30, 4, {true, true, true, true, true},
         {"Tersedia", "Tersedia", "Tersedia", "Tersedia", "Dunia saat ini"}, {0, 0}, {0, 0}},
        {"unlocked below 1", record(-4), 1, 0, {true, false, false, false, false},
         {"Dunia saat ini", "Terkunci", "Terkunci", "Terkunci", "Terkunci"}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Thirty levels make five worlds of six. The count also bounds the record's own value: 99
        // is read as 30 and -4 as 1.
        JourneyProgress p(c.rec, 30);
        EXPECT_EQ(p.unlocked(), c.unlocked);
        EXPECT_EQ(p.current_world(), c.current);
        for (int w = 0; w < 5; ++w) {
            EXPECT_EQ(p.world_open(w), c.open[size_t(w)]) << "world " << w;
            EXPECT_EQ(p.world_status(w), c.status[size_t(w)]) << "world " << w;
        }
        EXPECT_EQ(p.world_progress(0).stars, c.first.stars);
        EXPECT_EQ(p.world_progress(0).completed, c.first.completed);
        EXPECT_EQ(p.world_progress(c.current).stars, c.current_progress.stars);
        EXPECT_EQ(p.world_progress(c.current).completed, c.current_progress.completed);
    }
}

// The record is edited after `p` is built and the later checks expect `p` to see the edits.
// JourneyProgress must therefore keep reading the caller's record, and the record has to outlive
// it.
TEST(JourneyProgress, LevelStatesAndWhatCountsAsCompleted) {
    ProgressRecord r = record(7, 2);
    JourneyProgress p(r, 30);
    // Levels 3 to 6 lie below the unlocked count of 7, so they are available although they were
    // never completed. Level 7, the last unlocked one, is current.
    EXPECT_EQ(states(p, 0), (std::vector<std::string>{"completed", "completed", "available", "available",
                                                      "available", "available"}));
    EXPECT_EQ(states(p, 1), (std::vector<std::string>{"current", "locked", "locked", "locked", "locked", "locked"}));

    // A stars entry of 0 is a completion with no stars; a clear in the
    // statistics counts too; deaths alone do not.
    r.stars["3"] = 0;
    // Key "4" has no stars entry, so this clear alone makes index 3 completed, with 0 stars
    // earned.
    r.level_stats["4"] = LevelStat{.clears = 1, .deaths = 0};
    r.level_stats["5"] = LevelStat{.clears = 0, .deaths = 9};
    EXPECT_EQ(p.level_state(2), LevelState::Completed);
    EXPECT_EQ(p.earned_stars(2), 0);
    EXPECT_EQ(p.level_state(3), LevelState::Completed);
    EXPECT_EQ(p.earned_stars(3), 0);
    EXPECT_EQ(p.level_state(4), LevelState::Available);
    // Levels 1 and 2 count through their stars, level 3 through its entry of 0 and level 4 through
    // its clear. The stars are 3 + 3 + 0 + 0 = 6.
    EXPECT_EQ(p.world_progress(0).completed, 4);
    EXPECT_EQ(p.world_progress(0).stars, 6);

    // The current level once completed is not current any more.
    r.stars["7"] = 1;
    EXPECT_EQ(p.level_state(6), LevelState::Completed);

    // Out-of-range stars are read within 0 .. 3; indices outside the list are locked.
    r.stars["1"] = 40;
    EXPECT_EQ(p.earned_stars(0), 3);
    EXPECT_EQ(p.level_state(-1), LevelState::Locked);
    EXPECT_EQ(p.level_state(30), LevelState::Locked);
}

// The record claims 30 levels but the index has 8, so the smaller number wins. The current world
// is then (8 - 1) / 6 = 1, and index 7 is the last one that can be played. World 2 would start at
// index 12, past the end, so it stays closed.
TEST(JourneyProgress, AShortLevelIndexBoundsTheUnlockedCount) {
    ProgressRecord r = record(30);
    JourneyProgress p(r, 8);
    EXPECT_EQ(p.unlocked(), 8);
    EXPECT_EQ(p.current_world(), 1);
    EXPECT_EQ(p.level_state(7), LevelState::Current);
    EXPECT_EQ(p.level_state(8), LevelState::Locked);
    EXPECT_FALSE(p.world_open(2));
    // With no levels at all the unlocked count still keeps its lower bound of 1. Index 0 is
    // nevertheless locked, because it lies outside the list.
    EXPECT_EQ(JourneyProgress(r, 0).unlocked(), 1);
    EXPECT_EQ(JourneyProgress(r, 0).level_state(0), LevelState::Locked);
}

TEST(JourneyProgress, NotesAndNames) {
    const char* notes[] = {"Selesaikan Level 06 untuk membuka dunia ini.", "Selesaikan Level 12 untuk membuka dunia ini.",
                           "Selesaikan Level 18 untuk membuka dunia ini.", "Selesaikan Level 24 untuk membuka dunia ini."};
    // World w opens after level 6 × w, written with two digits, so world 1 names Level 06. World 0
    // is open from the start and is left out, hence notes[w - 1].
    for (int w = 1; w < 5; ++w) EXPECT_EQ(JourneyProgress::unlock_note(w), notes[w - 1]);
    struct Case { const char* in; const char* out; };
    // Underscores turn into spaces one for one, so the double underscore leaves two spaces.
    // Letters after the first of a word are lowered.
    for (Case c : {Case{"MOONLIT_RUINS", "Moonlit Ruins"}, Case{"THE TROLL KINGDOM", "The Troll Kingdom"},
                   Case{"gear_pit__2", "Gear Pit  2"}, Case{"", ""}})
        EXPECT_EQ(JourneyProgress::display_name(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace pz

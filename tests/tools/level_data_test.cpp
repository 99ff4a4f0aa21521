// The packaged story levels as a whole: what the thirty of them must hold
// between them, the boss arena, and the race server's copy of the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "engine/core/log.hpp"
#include "level_lint/level_check.hpp"
#include "play/endless_gen.hpp"

namespace pz {
namespace {

namespace fs = std::filesystem;

// An unset variable falls back to the current directory, so the tests can also be run by hand from
// the source root.
fs::path env_dir(const char* name) {
    const char* s = std::getenv(name);
    return s ? fs::path(s) : fs::path(".");
}

// records[i] is the level file of index[i]. The loader pushes one record for each index entry, so
// the two have the same length even when a file can't be read.
struct Levels {
    Json index;
    std::vector<Json> records;
};

const Levels& levels() {
    // The files are read once, on the first call, and the tests of this process share the result.
    // It is const: a test that needs to change a level takes a copy.
    static const Levels l = [] {
        Levels out;
        const fs::path data = env_dir("PZ_SOURCE_DIR") / "data";
        // An unreadable index becomes an empty array and gives no records, so the failure shows in
        // the tests' size checks and not here.
        out.index = io::read_json_file(data / "level_index.json").value_or(Json::array());
        // File names count from 1 and the index from 0: entry 0 is levels/01.json, entry 29
        // levels/30.json. An unreadable file leaves an empty object, which keeps the later records
        // in their places.
        for (size_t i = 0; i < out.index.size(); ++i)
            out.records.push_back(io::read_json_file(data / strf("levels/%02zu.json", i + 1)).value_or(Json::object()));
        return out;
    }();
    return l;
}

TEST(PackagedLevels, ThirtyLevelsSixAWorldAndTheLintPasses) {
    const Levels& l = levels();
    // This must stop the test, because the loop below indexes up to 29.
    ASSERT_EQ(l.index.size(), 30u);
    for (size_t i = 0; i < 30; ++i) {
        EXPECT_FALSE(json_str(l.index[i], "name").empty()) << i;
        EXPECT_EQ(json_str(l.index[i], "name"), json_str(l.records[i], "name")) << i;
        // Entries 0 to 5 are world 0 and entry 29 is world 4. The default of -1 makes a missing
        // world fail, where 0 would pass for the first six.
        EXPECT_EQ(json_int(l.index[i], "world", -1), static_cast<int64_t>(i / 6)) << i;
    }
    // The count shows that the lint really looked at thirty levels; an empty list of findings
    // alone would not.
    size_t checked = 0;
    const auto found = lint::check_data_dir(env_dir("PZ_SOURCE_DIR") / "data", &checked);
    EXPECT_EQ(checked, 30u);
    // The severity is not looked at, so a mere warning in the packaged levels fails here too.
    for (const auto& f : found) ADD_FAILURE() << f.file << ": [" << f.finding.rule << "] " << f.finding.message;
}

TEST(PackagedLevels, EveryKindEveryLessonAndEveryPickupForm) {
    const Levels& l = levels();
    std::set<std::string> traps, encounters;
    int fleeing = 0, with_tokens = 0, bosses = 0;
    for (size_t i = 0; i < l.records.size(); ++i) {
        const Json& r = l.records[i];
        for (const Json& t : json_arr(r, "traps")) traps.insert(json_str(t, "kind"));
        for (const Json& e : json_arr(r, "encounters")) encounters.insert(json_str(e, "kind"));
        // The boss is a flag on the level, not an entry in its traps. Adding it to the set lets
        // one list cover it.
        if (json_bool(r, "boss")) traps.insert("boss"), ++bosses;
        for (auto it = json_obj(r, "coin_meta").begin(); it != json_obj(r, "coin_meta").end(); ++it)
            fleeing += json_bool(*it, "flee");
        with_tokens += !json_arr(r, "tokens").empty();
        EXPECT_EQ(json_arr(r, "stars").size(), 3u) << i;
        // Checked both ways: the first six levels must have the key and the later ones must not.
        EXPECT_EQ(r.contains("design_cp13"), i < 6) << i;
    }
    // The comparison is exact: a listed kind that no level uses fails, and so does a used kind
    // that is not listed.
    const std::set<std::string> all_traps = {
        "fake_platform", "disappearing_bridge", "reveal_platform", "moving_block", "reverse_control", "gravity_zone",
        "teleport_trap", "spring_trap", "moving_saw", "falling_ceiling", "chasing_wall", "timed_door",
        "hidden_spike", "bait_coin", "trap_button", "fake_safe_zone", "fake_checkpoint", "fake_finish",
        "misleading_arrow", "enemy_ambush", "mimic_block", "boss"};
    EXPECT_EQ(traps, all_traps);  // the lessons' kinds are among them
    EXPECT_EQ(encounters, (std::set<std::string>{"pursuer", "pendulum", "geyser"}));
    EXPECT_GE(fleeing, 3);
    EXPECT_GE(with_tokens, 10);
    EXPECT_EQ(bosses, 1);
}

TEST(PackagedLevels, EachWorldsGateIsTheOneItsLessonTeaches) {
    struct Gate {
        size_t points;
        bool pad;
    };
    // Indexed by world number: world 2, for instance, wants three points and no pad.
    const Gate gates[5] = {{2, false}, {2, true}, {3, false}, {2, true}, {2, false}};
    std::map<int64_t, int> with_gate;
    const Levels& l = levels();
    for (size_t i = 0; i < l.records.size(); ++i) {
        const Json& r = l.records[i];
        if (!r.contains("objective")) continue;
        const int64_t w = json_int(r, "world");
        const Json& o = r["objective"];
        ++with_gate[w];
        EXPECT_EQ(json_arr(o, "points").size(), gates[w].points) << i;
        EXPECT_EQ(json_str(o, "mode") == "pad", gates[w].pad) << i;
        if (gates[w].pad) {
            EXPECT_GT(json_num(o, "hold"), 0) << i;
        }
        EXPECT_FALSE(json_str(o, "label").empty()) << i;
    }
    // With six levels to a world, at most one of them may go without an objective.
    for (int64_t w = 0; w < 5; ++w) EXPECT_GE(with_gate[w], 5) << "world " << w;
}

TEST(PackagedLevels, BossArenaHasItsGroundAndBalcony) {
    const Levels& l = levels();
    int boss_index = -1;
    for (size_t i = 0; i < l.records.size(); ++i)
        if (json_bool(l.records[i], "boss")) boss_index = static_cast<int>(i);
    // Without a boss the index would still be -1, and the cast below would turn it into a huge
    // subscript.
    ASSERT_EQ(boss_index, 29);
    EXPECT_FALSE(EndlessGen::is_sky_level(boss_index));
    const Json& r = l.records[static_cast<size_t>(boss_index)];
    EXPECT_EQ(json_int(r, "world"), 4);
    Json copy = r;
    EXPECT_EQ(EndlessGen::extend(copy, boss_index), r) << "a boss level is never extended";

    std::vector<lint::Plat> plats;
    for (const Json& p : json_arr(r, "platforms"))
        plats.push_back({p[0].get<double>(), p[1].get<double>(), p[2].get<double>(), p[3].get<double>()});
    const double fx = json_arr(r, "finish")[0].get<double>();
    const double bx = fx - 220, by = 450;  // where the game puts the king
    // The three strike zones lie on ground whose top is the strikes' floor, y 560.
    for (int i = 0; i < 3; ++i) {
        // The zones start at bx - 170, bx - 40 and bx + 90, each 65 px wide. One platform must
        // span a whole zone; two that meet inside it don't count.
        const double zx = bx - 170 + 130 * i;
        EXPECT_TRUE(std::any_of(plats.begin(), plats.end(), [&](const lint::Plat& p) {
            return p.h > 100 && p.y == 560 && p.x <= zx && p.right() >= zx + 65;
        })) << "strike zone " << i;
    }
    // A balcony above the head at its highest, reachable from the spawn, from
    // whose end a falling jump comes down on the head zone.
    const double head_top = by - 25 - 44;
    const double head_left = bx - 34 - 45, head_right = bx + 34 + 45;
    // reach runs parallel to plats: reach[i] tells whether platform i can be reached from the one
    // under the spawn.
    const auto reach = lint::reachable_set(plats, lint::platform_under(plats, 100, 560));
    bool balcony = false;
    for (size_t i = 0; i < plats.size(); ++i) {
        const lint::Plat& p = plats[i];
        // y grows downwards. The head's top is 450 - 25 - 44 = 381, so a balcony must lie at y 371
        // or less.
        if (!reach[i] || p.y > head_top - 10) continue;
        // A full jump covers about 245 px; the head is met on the way down.
        if (p.right() < head_left && p.right() + 245 > head_left && p.right() + 60 < head_right) balcony = true;
    }
    EXPECT_TRUE(balcony);
}

TEST(PackagedLevels, RaceServerListMatchesTheIndex) {
    const fs::path built = env_dir("PZ_DATA_ROOT") / "data" / "levels.json";
    std::optional<Json> list = io::read_json_file(built);
    // Stops here if the file could not be read, since the loop below dereferences the optional.
    ASSERT_TRUE(list && list->is_array()) << built;
    const Levels& l = levels();
    ASSERT_EQ(list->size(), l.records.size());
    for (size_t i = 0; i < l.records.size(); ++i) EXPECT_EQ((*list)[i], l.records[i]) << i;
}

}  // namespace
}  // namespace pz

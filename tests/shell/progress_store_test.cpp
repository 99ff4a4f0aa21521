// Loading, upgrading and saving the progress record, and the save queue.
#include <functional>

#include "store_fixture.hpp"

namespace pz {
namespace {

using testing::StoreTest;
using testing::NOON;
namespace fs = std::filesystem;

// A record that differs from a new one in every kind of field.
ProgressRecord busy_record() {
    // Round-trip tests compare this record after a save and a load, so each value has to survive
    // loading unchanged: in range, of an accepted spelling and already in the form the loader
    // produces.
    ProgressRecord r;
    r.coins = 4321;
    r.unlocked = 7;
    r.stars = {{"1", 3}, {"2", 1}};
    r.picked = {"1:0", "1:4"};
    // The four skins a new record owns (0, 1, 17, 24) have to be in the list, because loading
    // appends whichever of them is absent and the comparison would then fail.
    r.owned = {0, 1, 17, 24, 29};
    r.skin = 29;
    r.best_times = {{"1", 41.25}};
    r.playtime = 1234.5;
    r.level_stats = {{"1", {3, 2}}, {"1001", {0, 5}}};
    r.owned_items = {"hat:crown", "wings:phoenix"};
    // Setting one slot by index leaves the other slots at their defaults. Assigning a whole new
    // map here would lose them, and loading fills them back in.
    r.outfit["hat"] = "crown";
    r.settings.motion = false;
    r.settings.control_margin = 40.0;
    r.settings.graphics.quality = "high";
    r.settings.graphics.performance = "quality";
    r.settings.graphics.effects = "off";
    r.tutorials = {"jump"};
    // The half survives only if the value stays a real from end to end; one pass through an
    // integer would show up as a difference.
    r.last_free_spin = 1767225600.5;
    r.chests = {15, 30};
    r.quest_day = "2026-01-01";
    r.quest_progress = {{"coin", 12}};
    r.quest_claimed = {"clear"};
    r.gift_day = "2026-01-01";
    r.gift_streak = 3;
    r.ach_claimed = {{"stars", 2}};
    r.profile_name = "Pemain0042";
    r.border = 5;
    PlayerInfo ana;
    // The name has to equal the key under which the friend is stored below, since a loaded friend
    // takes its name from that key.
    ana.name = "Ana";
    ana.skin = 30;
    ana.full_time = 2100.5;
    r.friends = {{"Ana", ana}};
    r.diamonds = 77;
    r.emotes_owned.push_back("cool");
    r.server_addr = "127.0.0.1";
    r.login_streak = 3;
    r.best_login_streak = 9;
    // Both time tables are filled while times_v122 keeps its default of true. With the flag false,
    // loading would empty best_times and the round trip would fail.
    r.best_times_v121 = {{"3", 99.0}};
    return r;
}

TEST_F(StoreTest, NewRecordIsSavedWithEveryKeyAndItsDefault) {
    ProgressStore store = make();
    ASSERT_TRUE(store.save_progress());
    // The file is parsed directly instead of being loaded by a store, because loading fills in
    // missing keys and would hide one that was never written.
    std::optional<Json> j = io::parse_json(read(save_path()));
    ASSERT_TRUE(j && j->is_object());
    const std::pair<const char*, Json> expected[] = {
        {"version", 2}, {"coins", 100}, {"unlocked", 1}, {"stars", Json::object()}, {"picked", Json::object()},
        {"owned", {0, 1, 17, 24}}, {"skin", 24}, {"deaths", 0}, {"completed", 0}, {"best_times", Json::object()},
        {"playtime", 0.0}, {"level_stats", Json::object()}, {"owned_items", Json::array()},
        {"tutorials", Json::object()}, {"last_free_spin", 0.0}, {"spin_count", 0}, {"tokens", 100},
        {"chests", Json::array()}, {"quest_day", ""}, {"quest_progress", Json::object()},
        {"quest_claimed", Json::array()}, {"ad_day", ""}, {"ad_count", 0}, {"token_picked", Json::object()},
        {"level_token_day", ""}, {"level_token_count", 0}, {"gift_day", ""}, {"gift_streak", 0}, {"stomps", 0},
        {"ach_claimed", Json::object()}, {"intro_seen", false}, {"profile_name", ""}, {"border", 0}, {"xp", 0},
        {"endless_best", 0}, {"endless_runs", 0}, {"coop_clears", 0}, {"friends", Json::object()},
        {"quests_done", 0}, {"diamonds", 20},
        {"emotes_owned", {"hi", "laugh", "love", "angry", "gg", "honk", "boing"}}, {"server_addr", ""},
        {"races", 0}, {"race_wins", 0}, {"login_streak", 0}, {"best_login_streak", 0}, {"times_v122", true},
        {"best_times_v121", Json::object()},
        {"outfit", {{"hat", "none"}, {"body", "none"}, {"glasses", "none"}, {"head", "none"}, {"wings", "none"},
                    {"backpack", "none"}, {"trail", "none"}, {"jump_fx", "none"}}},
        {"settings", {{"sound", true}, {"music", true}, {"vibration", true}, {"motion", true},
                      {"sensitivity", 1.0}, {"master_volume", 0.85}, {"music_volume", 0.65},
                      {"sfx_volume", 0.85}, {"voice_volume", 0.9}, {"mute", false}, {"button_size", 1.0},
                      {"control_margin", 24.0}, {"performance", "balanced"}, {"graphics_quality", "auto"},
                      {"graphics_fps", "auto"}, {"graphics_effects", ""}, {"graphics_shadows", ""},
                      {"graphics_outline", ""}, {"graphics_background", ""}}},
    };
    for (const auto& [key, value] : expected) {
        // This has to come before the lookups below: indexing a mutable Json object with an absent
        // key inserts a null, which would also upset the size check at the end.
        ASSERT_TRUE(j->contains(key)) << key;
        // Equality alone does not tell 0 from 0.0, since Json compares numbers by value; hence the
        // separate check of the number type.
        EXPECT_EQ((*j)[key], value) << key;
        // Integers stay integers and reals reals, so other readers see the same types.
        EXPECT_EQ((*j)[key].is_number_float(), value.is_number_float()) << key;
    }
    // With each expected key found above, equal counts mean the file has no extra ones. A field
    // added to the saved record therefore needs a row in the table too.
    EXPECT_EQ(j->size(), std::size(expected));
}

TEST_F(StoreTest, SavedTwiceThenLoadedGivesTheSameRecord) {
    ProgressStore store = make();
    store.data = busy_record();
    ASSERT_TRUE(store.save_progress());
    // The second save turns the first into the backup, so the two files now differ: 4321 coins in
    // the backup, 4322 in the main file. Equality below thus also shows which file was read.
    store.data.coins += 1;
    ASSERT_TRUE(store.save_progress());

    ProgressStore again = make();
    EXPECT_EQ(again.load_progress(), LoadSource::main);
    EXPECT_EQ(again.data, store.data);
    // Loading an up-to-date record writes nothing.
    std::string before = read(save_path());
    ProgressStore third = make();
    third.load_progress();
    EXPECT_EQ(read(save_path()), before);
}

TEST_F(StoreTest, UnusableMainFileGivesTheBackupsRecordAndIsKept) {
    // One bad trait rejects a file as a whole. Several of these texts carry coins of 5, and that
    // value must not leak into the record taken from the backup.
    const char* unusable[] = {
        "{\"coins\": 5, \"version\": 2",           // cut short
        "not json at all",                       //
        "[1, 2, 3]",                             // not an object
        "{\"coins\": 5}",                        // no version
        "{\"coins\": 5, \"version\": 3}",        // a newer game's
        "{\"coins\": 5, \"version\": \"2\"}",    // version of another type
        "",                                      //
    };
    for (const char* text : unusable) {
        SCOPED_TRACE(text);
        // Starting from an empty folder lets each case expect its copy under the plain .unreadable
        // name. A different copy left by the case before would push this one on to .unreadable.2.
        fs::remove_all(dir);
        fs::create_directories(dir);
        ProgressStore store = make();
        // Two saves leave 111 in the backup and 222 in the main file, which is then overwritten.
        // Loading 111 can therefore come only from the backup, not from the damaged text (5) or a
        // new record (100).
        store.data.coins = 111;
        ASSERT_TRUE(store.save_progress());
        store.data.coins = 222;
        ASSERT_TRUE(store.save_progress());
        write(save_path(), text);

        ProgressStore loaded = make();
        EXPECT_EQ(loaded.load_progress(), LoadSource::backup);
        EXPECT_EQ(loaded.data.coins, 111);
        EXPECT_EQ(read(beside(".unreadable")), text);
    }
}

// Follows one damaged pair of files through loading, saving and loading again. Copies are made
// while loading, and whether another is needed depends on the contents: equal bytes reuse the
// existing copy, different bytes get the next number.
TEST_F(StoreTest, BothFilesUnusableStartsFreshAndKeepsTheMainFileOnce) {
    const std::string newer = R"({"version": 3, "coins": 999999})";
    write(save_path(), newer);
    write(beside(".bak"), "{broken");

    ProgressStore store = make();
    EXPECT_EQ(store.load_progress(), LoadSource::fresh);
    EXPECT_EQ(store.data, ProgressRecord{});
    EXPECT_EQ(read(beside(".unreadable")), newer);
    EXPECT_EQ(read(beside(".bak.unreadable")), "{broken");

    // Saves replace the main file and its backup, never the kept copy.
    ASSERT_TRUE(store.save_progress());
    // One save replaces the main file only with new data; it takes a second to put a saved record
    // in the backup as well, so both paths have been rewritten when the copy is checked.
    ASSERT_TRUE(store.save_progress());
    EXPECT_EQ(read(beside(".unreadable")), newer);

    // The same file again is not kept twice; a different one is kept beside it.
    write(save_path(), newer);
    write(beside(".bak"), newer);
    // A temporary store is enough, as the keeping aside happens inside load_progress and needs no
    // later save.
    make().load_progress();
    EXPECT_FALSE(exists(beside(".unreadable.2")));
    write(save_path(), "{also broken");
    write(beside(".bak"), "{also broken");
    make().load_progress();
    EXPECT_EQ(read(beside(".unreadable")), newer);
    EXPECT_EQ(read(beside(".unreadable.2")), "{also broken");
}

// The upgrade renumbers skins in both owned and skin, then adds the missing starting skins at the
// end. Here [0, 2, 9] becomes [0, 3, 9], 0 is already there, and 1, 17 and 24 follow.
TEST_F(StoreTest, VersionOneRecordIsUpgradedAndItsFileKeptOnce) {
    const std::string v1 = R"({"version": 1, "owned": [0, 2, 9], "skin": 2, "coins": 300, "times_v122": true})";
    write(save_path(), v1);
    ProgressStore store = make();
    ASSERT_EQ(store.load_progress(), LoadSource::main);
    EXPECT_EQ(store.data.owned, (std::vector<int>{0, 3, 9, 1, 17, 24}));
    EXPECT_EQ(store.data.skin, 3);
    EXPECT_EQ(store.data.coins, 300);
    EXPECT_EQ(store.data.version, 2);
    EXPECT_EQ(read(beside(".v1-backup")), v1);

    // The upgraded record saves as version 2 and loads unchanged.
    ASSERT_TRUE(store.save_progress());
    // If the saved file still said version 1, this load would renumber the skins a second time and
    // the records would differ.
    ProgressStore again = make();
    again.load_progress();
    EXPECT_EQ(again.data, store.data);

    // Another version 1 file later never overwrites the first copy.
    write(save_path(), R"({"version": 1, "owned": [4]})");
    ProgressStore other = make();
    other.load_progress();
    // Skin 4 becomes 5, and then all four starting skins are appended, because none of them was in
    // the list.
    EXPECT_EQ(other.data.owned, (std::vector<int>{5, 0, 1, 17, 24}));
    EXPECT_EQ(read(beside(".v1-backup")), v1);
}

TEST_F(StoreTest, NumbersReadAsRealsAreNormalised) {
    write_record({{"owned", {5, 5.0, 24.0, 1}}, {"coins", 150.0}, {"skin", 5.0}, {"unlocked", 3.7}});
    ProgressStore store = make();
    store.load_progress();
    // Reals are turned into integers before duplicates are removed, so 5 and 5.0 count as one
    // skin. The first occurrence sets the order, giving 5, 24, 1, and the missing 0 and 17 go
    // last.
    EXPECT_EQ(store.data.owned, (std::vector<int>{5, 24, 1, 0, 17}));
    EXPECT_EQ(store.data.coins, 150);
    EXPECT_EQ(store.data.skin, 5);
    // A fraction is cut off, not rounded: 3.7 gives 3.
    EXPECT_EQ(store.data.unlocked, 3);
}

TEST_F(StoreTest, OldBestTimesMoveAsideOnceWithACopyOfTheFile) {
    struct Case {
        const char* name;
        Json changes;
        // The expected best_times_v121 after loading. In the last case the old times already there
        // win: {"9": 70.0} stays alone, and the 12.0 from best_times is dropped from the record
        // instead of being merged in.
        std::map<std::string, double> v121;
    };
    const Case cases[] = {
        {"no flag", {{"times_v122", nullptr}, {"best_times", {{"1", 40.5}, {"2", 38.0}}}}, {{"1", 40.5}, {"2", 38.0}}},
        {"flag false", {{"times_v122", false}, {"best_times", {{"4", 12.0}}}}, {{"4", 12.0}}},
        {"old times kept already",
         {{"times_v122", false}, {"best_times", {{"4", 12.0}}}, {"best_times_v121", {{"9", 70.0}}}},
         {{"9", 70.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case checks the copy against its own file, so the copy made for the previous case
        // has to go first.
        fs::remove(beside(".v121-backup"));
        write_record(c.changes);
        // Taken before loading, so that the copy is compared with the bytes as they were before
        // any change.
        std::string original = read(save_path());
        ProgressStore store = make();
        store.load_progress();
        EXPECT_TRUE(store.data.best_times.empty());
        EXPECT_EQ(store.data.best_times_v121, c.v121);
        EXPECT_TRUE(store.data.times_v122);
        EXPECT_EQ(read(beside(".v121-backup")), original);

        // After a save, loading again changes nothing more.
        store.data.best_times["1"] = 50.0;
        ASSERT_TRUE(store.save_progress());
        ProgressStore again = make();
        again.load_progress();
        EXPECT_EQ(again.data, store.data);
        EXPECT_EQ(read(beside(".v121-backup")), original);
    }
}

// Without a login_streak in the file, the gift streak stands in for it if the last gift was today
// or yesterday. An older gift day means the streak is broken and counts as 0.
TEST_F(StoreTest, MissingLoginStreakFollowsTheGiftDay) {
    struct Case {
        int gift_day_offset;
        // A streak taken over also raises the best one: with 4 and 2 in the file, today gives 4
        // and 4. Two days ago gives 0, and the best stays at 2.
        int64_t streak, best;
    };
    // gift_streak 4 and best_login_streak 2 in the file.
    const Case cases[] = {{0, 4, 4}, {-1, 4, 4}, {-2, 0, 2}, {-30, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gift_day_offset);
        write_record({{"login_streak", nullptr}, {"gift_day", today(c.gift_day_offset)}, {"gift_streak", 4},
                      {"best_login_streak", 2}});
        ProgressStore store = make();
        store.load_progress();
        EXPECT_EQ(store.data.login_streak, c.streak);
        EXPECT_EQ(store.data.best_login_streak, c.best);
    }
    // A record that has the key keeps it.
    write_record({{"login_streak", 1}, {"gift_day", today()}, {"gift_streak", 4}});
    ProgressStore store = make();
    store.load_progress();
    EXPECT_EQ(store.data.login_streak, 1);
}

TEST_F(StoreTest, RangedValuesAreClamped) {
    struct Case {
        const char* key;
        Json value;
        // A getter per row lets one table cover fields of different types, and even two map
        // entries folded into a single number.
        std::function<int64_t(const ProgressRecord&)> get;
        int64_t expected;
    };
    // Rows sit on both sides of the limits. 1e300 has to be limited while it is still a real, as
    // converting it to an integer first is undefined. In the stars row 9 becomes 3 and -1 becomes
    // 0, folded to 3 * 10 + 0 = 30; an entry dropped instead of clamped would make at() throw.
    const Case cases[] = {
        {"unlocked", 0, [](auto& r) { return r.unlocked; }, 1},
        {"unlocked", 99, [](auto& r) { return r.unlocked; }, 30},
        {"unlocked", 15, [](auto& r) { return r.unlocked; }, 15},
        {"skin", 80, [](auto& r) { return r.skin; }, 53},
        {"skin", -3, [](auto& r) { return r.skin; }, 0},
        {"border", 12, [](auto& r) { return r.border; }, 8},
        {"gift_streak", 9, [](auto& r) { return r.gift_streak; }, 7},
        {"coins", -50, [](auto& r) { return r.coins; }, 0},
        {"diamonds", 1e300, [](auto& r) { return r.diamonds; }, record::MAX_COUNT},
        {"deaths", -1, [](auto& r) { return r.deaths; }, 0},
        {"stars", {{"1", 9}, {"2", -1}}, [](auto& r) { return r.stars.at("1") * 10 + r.stars.at("2"); }, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value.dump());
        write_record({{c.key, c.value}});
        ProgressStore store = make();
        store.load_progress();
        EXPECT_EQ(c.get(store.data), c.expected);
    }
}

TEST_F(StoreTest, AValueOfTheWrongTypeKeepsItsDefaultAndTheRestLoads) {
    struct Case {
        const char* key;
        Json bad;
        std::function<bool(const ProgressRecord&)> is_default;
    };
    // Defaults are read from a new record instead of being repeated here, so changing one does not
    // break this test. The getters hold a reference to it, so it has to outlive the table.
    const ProgressRecord fresh;
    const Case cases[] = {
        {"coins", "lots", [&](auto& r) { return r.coins == fresh.coins; }},
        {"unlocked", true, [&](auto& r) { return r.unlocked == fresh.unlocked; }},
        {"stars", Json::array({3, 3}), [&](auto& r) { return r.stars.empty(); }},
        {"owned", "0,1,2", [&](auto& r) { return r.owned == fresh.owned; }},
        {"settings", 5, [&](auto& r) { return r.settings == fresh.settings; }},
        {"outfit", Json::array(), [&](auto& r) { return r.outfit == fresh.outfit; }},
        {"friends", "Ana", [&](auto& r) { return r.friends.empty(); }},
        {"intro_seen", 1, [&](auto& r) { return r.intro_seen == false; }},
        {"profile_name", 7, [&](auto& r) { return r.profile_name.empty(); }},
        {"playtime", "long", [&](auto& r) { return r.playtime == 0.0; }},
        {"emotes_owned", Json::object(), [&](auto& r) { return r.emotes_owned == fresh.emotes_owned; }},
        {"gift_day", 20260101, [&](auto& r) { return r.gift_day.empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The two extra values differ from their defaults (100 and 0), so they show that loading
        // went on past the bad value instead of giving up on the file.
        write_record({{"tokens", 555}, {"xp", 321}, {c.key, c.bad}});
        ProgressStore store = make();
        EXPECT_EQ(store.load_progress(), LoadSource::main);
        EXPECT_TRUE(c.is_default(store.data));
        EXPECT_EQ(store.data.tokens, 555);
        EXPECT_EQ(store.data.xp, 321);
    }
}

// Tries each key of a full record except version with each shape, one at a time. The result may be
// anything the loader makes of it, as long as the file still counts as usable, the watched
// neighbours are intact and a further save and load changes nothing.
TEST_F(StoreTest, EveryKeyToleratesEveryShapeOfValue) {
    const Json shapes[] = {nullptr, true, "x", 1.5, -1, 1e300, Json::array(), Json::object(),
                           Json::array({1, "a", Json::object(), nullptr}),
                           Json::object({{"1", Json::array({1})}, {"a", "b"}, {"2", nullptr}})};
    const Json good = record::to_json(busy_record());
    for (auto it = good.begin(); it != good.end(); ++it) {
        // Any other value here makes the whole file unusable, which is the one case where a single
        // key may cost the rest.
        if (it.key() == "version") continue;
        for (const Json& shape : shapes) {
            SCOPED_TRACE(it.key() + " = " + shape.dump());
            // A new copy for each shape, so only one key is ever wrong and a failure points to it.
            Json j = good;
            j[it.key()] = shape;
            write(save_path(), j.dump());
            ProgressStore store = make();
            ASSERT_EQ(store.load_progress(), LoadSource::main);
            // Whatever that key became, the others loaded as saved.
            Json back = record::to_json(store.data);
            for (const char* other : {"coins", "tokens", "friends", "settings", "stars"}) {
                // The key under test may rightly have changed, so it is left out of the
                // comparison.
                if (it.key() != other) {
                    EXPECT_EQ(back[other], good[other]) << other;
                }
            }
            // And the record saves and loads back the same.
            ASSERT_TRUE(store.save_progress());
            ProgressStore again = make();
            again.load_progress();
            // Whatever the loader settled on has to be a stable form: if it kept something that
            // the next load would alter, the record would drift from one session to the next.
            EXPECT_EQ(again.data, store.data);
        }
    }
}

TEST_F(StoreTest, NestedEntriesOfTheWrongTypeFallBackOneByOne) {
    write_record({
        {"settings", {{"sound", "loud"}, {"music", false}, {"sensitivity", "x"}, {"master_volume", 7.0},
                      {"button_size", 1.2}, {"control_margin", 2}}},
        {"stars", {{"1", "three"}, {"2", 2}, {"abc", 3}, {"03", 1}}},
        {"best_times", {{"1", "fast"}, {"2", 30.5}, {"3", -1}}},
        {"level_stats", {{"1", {{"clears", "x"}, {"deaths", 3}}}, {"2", 5}}},
        {"owned_items", {"hat:cap", 5, nullptr, "hat:cap", "wings:bat"}},
        {"picked", {{"1:0", true}, {"1:1", "yes"}, {"1:2", false}}},
        {"outfit", {{"hat", "crown"}, {"body", 5}, {"wings", "jetpack"}, {"cape", "red"}}},
        {"ach_claimed", {{"rich", 9}, {"stars", "x"}, {"clear", 1}}},
        {"chests", {15, "30", 45, 15}},
        {"friends", {{"Ana", {{"skin", "x"}, {"border", 99}, {"stars", -4}, {"level", 6}}},
                     {"Bob", 5},
                     {"", {{"skin", 1}}}}},
    });
    // Numbers out of range are mostly pulled to the limit, while values of the wrong type give way
    // to a default or are left out. The checks below spell out which applies where.
    ProgressStore store = make();
    ASSERT_EQ(store.load_progress(), LoadSource::main);
    const ProgressRecord& r = store.data;
    EXPECT_TRUE(r.settings.sound);
    EXPECT_FALSE(r.settings.music);
    EXPECT_EQ(r.settings.sensitivity, 1.0);
    // The right type but out of range, so it is limited (7.0 to 1.0, and the margin below from 2
    // to 8.0). The sensitivity above was text and went back to its default.
    EXPECT_EQ(r.settings.master_volume, 1.0);
    EXPECT_EQ(r.settings.button_size, 1.2);
    EXPECT_EQ(r.settings.control_margin, 8.0);
    // Keys are checked as well as values: "abc" is no number and "03" is not the plain spelling of
    // 3, so both go, along with the entry whose value is text.
    EXPECT_EQ(r.stars, (std::map<std::string, int>{{"2", 2}}));
    // A negative time is dropped, unlike a negative star count, which is raised to 0.
    EXPECT_EQ(r.best_times, (std::map<std::string, double>{{"2", 30.5}}));
    ASSERT_EQ(r.level_stats.size(), 1u);
    // Inside an entry the fields fall back separately: the bad clears becomes 0 and the 3 deaths
    // stay. Level 2, whose entry is no object at all, is dropped.
    EXPECT_EQ(r.level_stats.at("1"), (LevelStat{0, 3}));
    EXPECT_EQ(r.owned_items, (std::vector<std::string>{"hat:cap", "wings:bat"}));
    EXPECT_EQ(r.picked, (std::set<std::string>{"1:0"}));
    // An item unknown for its slot gives the default back, and an unknown slot such as cape is not
    // added, so only the hat differs.
    Outfit outfit = default_outfit();
    outfit["hat"] = "crown";
    EXPECT_EQ(r.outfit, outfit);
    // The claimed step for rich is limited from 9 to 3, while the one for stars is text and
    // disappears.
    EXPECT_EQ(r.ach_claimed, (std::map<std::string, int64_t>{{"clear", 1}, {"rich", 3}}));
    EXPECT_EQ(r.chests, (std::vector<int>{15, 45}));
    // Bob is dropped because his entry is no object, and the nameless friend because the key is
    // empty.
    ASSERT_EQ(r.friends.size(), 1u);
    const PlayerInfo& ana = r.friends.at("Ana");
    EXPECT_EQ(ana.name, "Ana");
    EXPECT_EQ(ana.skin, 0);
    EXPECT_EQ(ana.border, 8);
    EXPECT_EQ(ana.stars, 0);
    EXPECT_EQ(ana.level, 6);
}

TEST_F(StoreTest, MissingKeysAreFilledFromTheNewRecord) {
    // A sparse older record: no diamonds, few settings, half an outfit.
    write(save_path(), R"({"version": 2, "times_v122": true, "coins": 40,
                           "settings": {"music": false, "performance": "battery"},
                           "outfit": {"hat": "cap"}})");
    ProgressStore store = make();
    ASSERT_EQ(store.load_progress(), LoadSource::main);
    EXPECT_EQ(store.data.coins, 40);
    EXPECT_EQ(store.data.diamonds, 20);
    EXPECT_FALSE(store.data.settings.music);
    EXPECT_TRUE(store.data.settings.sound);
    EXPECT_EQ(store.data.settings.master_volume, 0.85);
    // The old performance setting fills in graphics keys that the file lacks: battery gives low
    // quality and 30 fps instead of the usual auto. Effects are not derived from it and stay
    // empty.
    EXPECT_EQ(store.data.settings.graphics.quality, "low");
    EXPECT_EQ(store.data.settings.graphics.fps, "30");
    EXPECT_EQ(store.data.settings.graphics.effects, "");
    EXPECT_EQ(store.data.outfit.size(), 8u);
    EXPECT_EQ(store.data.outfit.at("hat"), "cap");
    EXPECT_EQ(store.data.outfit.at("jump_fx"), "none");
}

// Writes through the real writer but fails once `budget` bytes have gone out,
// as a full disk does, leaving what was written so far.
struct FailingWriter {
    // Shared, so the test can change the limit after the writer has been handed to the store, and
    // all copies of the writer draw on the same count. A negative budget means no limit.
    std::shared_ptr<int64_t> budget;
    bool operator()(const fs::path& p, std::string_view bytes) const {
        size_t n = *budget < 0 ? bytes.size() : std::min<size_t>(bytes.size(), static_cast<size_t>(*budget));
        // The file is opened and emptied even when nothing may be written, so a budget of 0 still
        // leaves an empty file behind for the store to deal with.
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(n));
        if (*budget < 0) return true;
        *budget -= static_cast<int64_t>(n);
        // Using up the budget exactly also counts as failure: 1000 bytes with a budget of 1000 are
        // all written, yet the result is false. The budget then stays at 0 and later writes fail
        // too.
        return n == bytes.size() && *budget > 0;
    }
};

TEST_F(StoreTest, AWriteThatFailsPartWayLeavesBothFilesUnchanged) {
    auto budget = std::make_shared<int64_t>(-1);
    ProgressStore store = make(FailingWriter{budget});
    // Leaves coins of 1 in the backup and 2 in the main file, so that a mix-up between the two
    // would be noticed.
    store.data.coins = 1;
    ASSERT_TRUE(store.save_progress());
    store.data.coins = 2;
    ASSERT_TRUE(store.save_progress());
    const std::string main_before = read(save_path()), bak_before = read(beside(".bak"));
    // Measured with coins at 2 but used for saves with 3. Both have one digit, so the length is
    // the same and the limits below fall exactly on the end of the file.
    const int64_t size = static_cast<int64_t>(io::dump_json(record::to_json(store.data)).size());

    // Covers nothing written, a little, all but the last byte, and a full write that still reports
    // failure. A complete temporary file must not be put in place when its writer returned false.
    for (int64_t n : {int64_t{0}, int64_t{1}, int64_t{10}, size - 1, size}) {
        SCOPED_TRACE(n);
        *budget = n;
        store.data.coins = 3;
        EXPECT_FALSE(store.save_progress());
        EXPECT_EQ(read(save_path()), main_before);
        EXPECT_EQ(read(beside(".bak")), bak_before);
        EXPECT_FALSE(exists(beside(".tmp")));
        // The change is still in memory for the next save.
        EXPECT_EQ(store.data.coins, 3);
    }

    // A backup that cannot be refreshed does not stop the save; the old backup stays whole.
    ProgressStore partial = make([](const fs::path& p, std::string_view bytes) {
        // Matches only the temporary file of the backup. The one for the main file ends in plain
        // .tmp and goes through the real writer.
        if (p.string().ends_with(".bak.tmp")) return false;
        return io::write_file_synced(p, bytes);
    });
    partial.data.coins = 4;
    EXPECT_TRUE(partial.save_progress());
    EXPECT_EQ(read(beside(".bak")), bak_before);
    ProgressStore loaded = make();
    loaded.load_progress();
    EXPECT_EQ(loaded.data.coins, 4);
}

TEST_F(StoreTest, SaveIntoAFolderThatCannotBeWrittenReturnsFalse) {
    ProgressStore store(dir / "missing" / "progress.json", clock, skins_path());
    fs::create_directories(dir / "missing");
    // Opening a folder for writing fails whatever the user's rights are, so this also works when
    // the tests run as root.
    fs::create_directories(dir / "missing" / "progress.json.tmp");  // a folder where the file should go
    EXPECT_FALSE(store.save_progress());
    EXPECT_FALSE(exists(dir / "missing" / "progress.json"));
}

TEST_F(StoreTest, QueuedSavesWriteOnce1_2SecondsAfterTheLastRequest) {
    // Declared before the store, as is the clock value below, because the store's writer uses both
    // for as long as the store lives.
    auto writes = std::make_shared<std::vector<double>>();
    double now = 0.0;
    ProgressStore store = make([&, writes](const fs::path& p, std::string_view bytes) {
        // A save may also write the backup, so counting only the main temporary file gives one
        // entry per save.
        if (p == beside(".tmp")) writes->push_back(now);
        return io::write_file_synced(p, bytes);
    });
    const double dt = 0.1;
    for (int frame = 0; frame <= 50; ++frame) {
        // Requests at 0, 0.5 and 1.0 s; each frame then moves time on by dt.
        if (frame == 0 || frame == 5 || frame == 10) store.queue_save();
        // Time moves before the tick, so a write started by this tick is stamped with the end of
        // the frame.
        now += dt;
        store.tick(dt);
        // The worker writes what the tick handed over before time moves on.
        store.wait_for_saves();
    }
    ASSERT_EQ(writes->size(), 1u);
    // Each request restarts the countdown. The last comes in frame 10 at 1.0 s, and the ticks of
    // frames 10 to 21 add 12 * 0.1 = 1.2 s, so the write falls at 2.2 s. The tolerance covers the
    // rounding of repeated additions of 0.1.
    EXPECT_NEAR((*writes)[0], 2.2, 1e-9);
    EXPECT_FALSE(store.save_pending());

    // A flush writes at once and disarms; without a queued save it does nothing.
    writes->clear();
    store.queue_save();
    EXPECT_TRUE(store.flush_pending_save());
    // Checked without waiting for the worker, so the flush has to finish the write before it
    // returns.
    EXPECT_EQ(writes->size(), 1u);
    // Three seconds of ticks, well past the delay, would bring out a second write if the flush had
    // left the countdown running.
    for (int i = 0; i < 30; ++i) store.tick(dt);
    EXPECT_EQ(writes->size(), 1u);
    EXPECT_FALSE(store.flush_pending_save());
    EXPECT_EQ(writes->size(), 1u);

    // Cancelling (autosave, focus loss) drops the queued write.
    store.queue_save();
    store.cancel_pending_save();
    for (int i = 0; i < 30; ++i) store.tick(dt);
    EXPECT_EQ(writes->size(), 1u);
}

TEST_F(StoreTest, StoresOnDifferentPathsKeepTheirOwnRecords) {
    ProgressStore a(dir / "a.json", clock, skins_path());
    ProgressStore b(dir / "b.json", clock, skins_path());
    a.data.coins = 10;
    b.data.coins = 20;
    ASSERT_TRUE(a.save_progress());
    ASSERT_TRUE(b.save_progress());
    // New stores read the values back from disk; the first two would only show what they still
    // hold in memory.
    ProgressStore a2(dir / "a.json", clock, skins_path());
    ProgressStore b2(dir / "b.json", clock, skins_path());
    a2.load_progress();
    b2.load_progress();
    EXPECT_EQ(a2.data.coins, 10);
    EXPECT_EQ(b2.data.coins, 20);
}

TEST_F(StoreTest, LoadingAgainStartsFromANewRecord) {
    ProgressStore store = make();
    // Loading replaces the record in memory even when there is no file, so unsaved changes such as
    // this one are lost.
    store.data.coins = 999;
    store.load_progress();  // no file at all
    EXPECT_EQ(store.data, ProgressRecord{});
}

}  // namespace
}  // namespace pz

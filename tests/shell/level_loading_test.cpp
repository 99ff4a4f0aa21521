// Level records and the loading page: the catalogue's two-record cache, the
// hub's level bands, the loading wait with its abandonment rules, and the
// mode starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/loader/loader.hpp"
#include "interface/interface.hpp"
#include "play/endless_gen.hpp"
#include "play/player.hpp"
#include "play/trap.hpp"
#include "shell/asset_depot.hpp"
#include "shell/audio_director.hpp"
#include "shell/game_fixture.hpp"
#include "shell/level_catalog.hpp"
#include "shell/level_fixture.hpp"

namespace pz {
namespace {

using testing::DataRoot;
using testing::GameRig;
using testing::LogCapture;

// Frames until the page is "game" or `frames` ran; loads finish before each frame.
void run_until_playing(GameRig& rig, int frames = 30) {
    // The loader is drained before the frame, so the frame finds its results ready and the test
    // doesn't depend on disk speed. The cap ends the wait when the page never becomes "game";
    // callers therefore check the page themselves.
    for (int i = 0; i < frames && rig.game->page != "game"; ++i) {
        rig.game->assets->loader().wait_all();
        rig.run(1);
    }
}

// ---- the catalogue ----------------------------------------------------------------------------

TEST(LevelCatalog, KeepsTheTwoMostRecentRecords) {
    // `visits` holds zero-based level numbers, so 0 is the level the descriptions call 1. `reads`
    // counts file reads, which tells a cache hit from a second load.
    struct Case {
        const char* what;
        std::vector<int> visits;
        int reads;
        std::vector<int> cached;  // least recently used first
    };
    // In the second case levels 0 and 1 fill the cache, 2 pushes out 0, and asking for 0 again is
    // a fourth read that pushes out 1, leaving {2, 0}. In the third case the two later visits are
    // hits: they cost no read but still refresh the order.
    const Case cases[] = {
        {"the same level twice", {0, 0}, 1, {0}},
        {"levels 1, 2, 3 and 1 again", {0, 1, 2, 0}, 4, {2, 0}},
        {"two levels back and forth", {0, 1, 0, 1}, 2, {0, 1}},
        {"numbers outside the index", {-1, 30, 999}, 0, {}},
    };
    for (const Case& c : cases) {
        // A fresh catalogue per case keeps the read count and the cache from carrying over.
        LevelCatalog cat;
        cat.open();
        ASSERT_EQ(cat.size(), 30);
        for (int v : c.visits) cat.get_level(v);
        EXPECT_EQ(cat.reads(), c.reads) << c.what;
        EXPECT_EQ(std::vector<int>(cat.order.begin(), cat.order.end()), c.cached) << c.what;
        // The order list and the record map are separate containers, so their sizes must agree
        // after an eviction.
        EXPECT_EQ(cat.cache.size(), c.cached.size()) << c.what;
    }
}

// Callers hold a shared pointer to the cached record, so eviction drops the catalogue's share
// while the holder's record lives on.
TEST(LevelCatalog, HandsOutTheSharedRecordWhichOutlivesItsEviction) {
    LevelCatalog cat;
    cat.open();
    LevelRecordPtr first = cat.get_level(0);
    ASSERT_TRUE(first);
    // Compares addresses, not contents: a hit must return the same object.
    EXPECT_EQ(cat.get_level(0).get(), first.get());
    // Two more levels fill the two slots, which pushes level 0 out while `first` still holds it.
    cat.get_level(1);
    cat.get_level(2);
    EXPECT_EQ(cat.cache.count(0), 0u);
    EXPECT_EQ(json_int(*first, "id"), 1);
    EXPECT_FALSE(json_arr(*first, "platforms").empty());
}

// Three levels fail in different ways: the first file is not JSON, the second is gone, and the
// third parses but names world -2. The index separately gives its second entry world 7.
TEST(LevelCatalog, UnreadableFilesAreNotCachedAndWorldsAreClamped) {
    DataRoot data;
    Json bad_world = testing::small_level();
    bad_world["world"] = -2;
    data.set_levels(Json::array({testing::small_level(), testing::small_level(), bad_world}));
    // The damage comes after set_levels, which would otherwise put the good files back.
    data.write("data/levels/01.json", "{ not json");
    data.remove("data/levels/02.json");
    Json index = Json::parse(R"([{"name": "a", "world": 0}, {"name": "b", "world": 7}, {"name": "c", "world": 1}])");
    data.write_json("data/level_index.json", index);

    // Capturing starts before open(), because the index is clamped and its warning logged there.
    LogCapture logs;
    LevelCatalog cat;
    cat.open();
    ASSERT_EQ(cat.size(), 3);
    // World 7 is brought down to 4, the highest world.
    EXPECT_EQ(cat.index[1].world, 4);
    EXPECT_EQ(logs.count("world 7"), 1);
    for (int number : {0, 1}) {
        EXPECT_EQ(cat.get_level(number), nullptr) << number;
        EXPECT_EQ(cat.get_level(number), nullptr) << number;  // tried again, still nothing
        EXPECT_EQ(cat.cache.count(number), 0u) << number;
    }
    // Two levels with two tries apiece make 4: a failed read counts too, and a failure is not
    // remembered.
    EXPECT_EQ(cat.reads(), 4);
    LevelRecordPtr r = cat.get_level(2);
    ASSERT_TRUE(r);
    EXPECT_EQ(json_int(*r, "world"), 0);
    // This second request is answered from the cache, so the record is not clamped again and its
    // warning stays at one.
    cat.get_level(2);
    EXPECT_EQ(logs.count("03.json: world -2"), 1);
}

// The values are finite, so they parse as ordinary numbers, yet they would ruin later arithmetic.
// Positions are limited to ±1e6 and sizes to 1e5.
TEST(LevelCatalog, HugeFiniteValuesAreClampedWithOneLineARecord) {
    DataRoot data;
    Json far = testing::small_level();
    far["spawn"] = {1e308, 560};
    far["finish"] = {1e308, -1e308};
    far["width"] = 1e308;
    far["platforms"].push_back({-1e308, 100, 1e308, 1e300});
    far["traps"].push_back({{"kind", "moving_saw"}, {"x", 1e308}, {"y", 1e308}, {"w", 1e308}, {"end_x", -1e308}});
    // A size of 0 or less is each object's own affair: a trap's default size.
    far["traps"].push_back({{"kind", "hidden_spike"}, {"x", 10}, {"y", 20}, {"w", 0}, {"h", -5}});
    data.set_levels(Json::array({far, testing::small_level()}));

    LogCapture logs;
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    g.start_level(0);
    ASSERT_TRUE(g.playing);
    // `current` is the record in play, so these checks see the values the level was built from.
    const Json& r = *g.current;
    EXPECT_EQ(r["spawn"], Json({1e6, 560}));
    EXPECT_EQ(r["finish"], Json({1e6, -1e6}));
    EXPECT_EQ(json_num(r, "width"), 1e5);
    // Index 2 is the platform added above, after the two of the small level. Its first two numbers
    // are a position and its last two a size, hence the different limits.
    EXPECT_EQ(r["platforms"][2], Json({-1e6, 100, 1e5, 1e5}));
    EXPECT_EQ(g.player->position().x, 1e6);
    std::vector<Trap*> traps;
    // The world also holds children that are not traps; the cast keeps the traps in child order,
    // so index 1 is the saw and index 2 the spike.
    for (const auto& c : g.world->children())
        if (auto* t = dynamic_cast<Trap*>(c.get())) traps.push_back(t);
    ASSERT_GE(traps.size(), 3u);
    EXPECT_EQ(traps[1]->origin, Vec2(1e6, 1e6));
    EXPECT_EQ(traps[1]->size.x, 1e5);
    EXPECT_EQ(json_num(traps[1]->info, "end_x"), -1e6);
    EXPECT_EQ(traps[2]->size, Vec2(64, 32));
    // The 11 are one in spawn, two in finish, the width, three in the platform and four in the
    // saw. The spike's 0 and -5 are not counted.
    EXPECT_EQ(logs.count("01.json: 11 values beyond the sane range"), 1);
    // A sane record is left alone, and says nothing.
    g.start_level(1);
    EXPECT_EQ(logs.count("beyond the sane range"), 1);
}

// ---- the hub's level bands --------------------------------------------------------------------------

TEST(LevelBands, GeneratedStagesComeFromTheirSeeds) {
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    // Setting the seeds by hand makes the expected stages reproducible.
    g.endless_seed = 4242;
    g.coop_seed = 77;
    struct Case {
        int index;
        Json expected;
    };
    // An index from 1000 is an endless stage and one from 2000 a co-op stage, so 1007 is stage 7
    // with the endless seed and 2003 is stage 3 with the co-op seed. 12000 asks for stage 10000
    // and yields an empty object, not a null pointer.
    const Case cases[] = {
        {1000, EndlessGen::generate(0, 4242)},
        {1007, EndlessGen::generate(7, 4242)},
        {2003, EndlessGen::generate(3, 77, true)},
        {2000 + 10000, Json::object()},  // beyond the last stage
    };
    for (const Case& c : cases) {
        LevelRecordPtr r = g.get_level(c.index);
        ASSERT_TRUE(r) << c.index;
        EXPECT_EQ(*r, c.expected) << c.index;
    }
    // A generated stage carries its whole index as id, unlike a story record, where level 0 has id
    // 1.
    EXPECT_EQ(json_int(*g.get_level(1000), "id"), 1000);
    EXPECT_EQ(json_int(*g.get_level(2003), "id"), 2003);
    EXPECT_TRUE(json_bool(*g.get_level(2003), "coop"));
}

// The extension is written into the cached record itself, so a second request must notice the
// "extended" mark or it would lengthen the level again.
TEST(LevelBands, AStoryLevelIsReadOnceAndExtendedOnce) {
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    const int reads = g.catalog.reads();
    LevelRecordPtr a = g.get_level(0);
    ASSERT_TRUE(a);
    // The platform count and the finish are copied before the second request. `a` and `b` are the
    // same object, so comparing them afterwards would prove nothing.
    const size_t platforms = json_arr(*a, "platforms").size();
    const Json finish = (*a)["finish"];
    LevelRecordPtr b = g.get_level(0);
    EXPECT_EQ(g.catalog.reads(), reads + 1);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_TRUE(json_bool(*b, "extended"));
    EXPECT_EQ(json_arr(*b, "platforms").size(), platforms);
    EXPECT_EQ((*b)["finish"], finish);
    EXPECT_TRUE(b->contains("checkpoint2"));
}

// Here the cached record stays untouched and the extension goes onto a copy, so two requests give
// equal but separate records.
TEST(LevelBands, ASkyLevelIsExtendedAfreshFromTheCachedOriginal) {
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    ASSERT_TRUE(EndlessGen::is_sky_level(13));
    LevelRecordPtr a = g.get_level(13);
    LevelRecordPtr b = g.get_level(13);
    ASSERT_TRUE(a && b);
    // Both pointers are still held, so different addresses really mean two objects.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(*a, *b);
    EXPECT_TRUE(json_bool(*a, "sky_v123"));
    EXPECT_TRUE(json_bool(*a, "extended"));
    LevelRecordPtr original = g.catalog.get_level(13);
    EXPECT_FALSE(json_bool(*original, "sky_v123"));
    EXPECT_FALSE(json_bool(*original, "extended"));
    EXPECT_GT(json_arr(*a, "platforms").size(), json_arr(*original, "platforms").size());
    // Three requests, two through the game and one direct, cost a single file read.
    EXPECT_EQ(g.catalog.reads(), 1);
}

// ---- requests ----------------------------------------------------------------------------------------

TEST(LevelRequest, StartsOnlyUnlockedListedLevels) {
    struct Case {
        int index, unlocked;
        bool starts;
    };
    // A level starts when its index is below `unlocked`: with 5 unlocked, indices 0 to 4 are open
    // and 5 is refused, while 6 admits it. 30 lies past the 30 listed levels, and 1000 belongs to
    // the generated band, which this request does not start.
    const Case cases[] = {{5, 5, false}, {5, 6, true}, {0, 1, true}, {1, 1, false},
                          {-1, 30, false}, {30, 30, false}, {1000, 30, false}};
    for (const Case& c : cases) {
        GameRig rig({"--test-host"});
        Game& g = *rig.game;
        g.store.data.unlocked = c.unlocked;
        const int seq = g._load_sequence;
        g.request_start_level(c.index);
        // A refused request runs through all 30 frames here, so a late start would show as well.
        run_until_playing(rig);
        if (c.starts) {
            EXPECT_EQ(g.page, "game") << c.index << "/" << c.unlocked;
            EXPECT_EQ(g.level_index, c.index);
            EXPECT_TRUE(g.playing);
        } else {
            EXPECT_EQ(g.page, "menu") << c.index << "/" << c.unlocked;
            // An unchanged sequence number shows that the refusal came before any load was begun.
            EXPECT_EQ(g._load_sequence, seq);
            EXPECT_EQ(g.loading_level, -1);
            EXPECT_FALSE(g.playing);
        }
    }
}

TEST(LevelRequest, WaitsOnTheLoadingPageThenOpensTheLevel) {
    DataRoot data;  // without the packaged pictures
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    g.store.data.unlocked = 30;
    // Rebuilds are counted from here, so that showing the loading page accounts for exactly one.
    const int rebuilds = g.ui->rebuild_count();
    g.request_start_level(7);
    EXPECT_EQ(g.page, "loading");
    EXPECT_EQ(g.loading_level, 7);
    EXPECT_EQ(g.loading_note, "Memuat dunia…");
    EXPECT_EQ(g.ui->rebuild_count(), rebuilds + 1);
    EXPECT_TRUE(g.assets->is_pending(Game::world_picture(1)));
    bool saw_opening = false;
    // The loop is written out instead of using run_until_playing because the "opening" note is on
    // the page for a short while and has to be looked for after every frame.
    for (int i = 0; i < 30 && g.page != "game"; ++i) {
        g.assets->loader().wait_all();
        rig.run(1);
        saw_opening |= g.page == "loading" && g.loading_indeterminate && g.loading_note == "Membuka level…";
    }
    EXPECT_TRUE(saw_opening);
    EXPECT_EQ(g.page, "game");
    EXPECT_EQ(g.level_index, 7);
    EXPECT_DOUBLE_EQ(g.loading_progress, 1.0);
    // The missing picture counts as done: the page did not wait for it.
    EXPECT_TRUE(g.assets->is_failed(Game::world_picture(1)));
}

TEST(LevelRequest, ACachedPictureStartsTheLevelInTheSameCall) {
    DataRoot data;
    data.write_picture("assets/scenery/world_0.png");
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    g.store.data.unlocked = 30;
    // The first start waits for the picture, the second finds it cached.
    g.request_start_level(0);
    EXPECT_EQ(g.page, "loading");
    run_until_playing(rig);
    ASSERT_EQ(g.page, "game");
    ASSERT_TRUE(g.assets->has(Game::world_picture(0)));
    // Leaves the game page, so that "game" below can only come from the second request.
    g.show_levels();
    const int rebuilds = g.ui->rebuild_count();
    // Level 2 shares world 0's picture with level 0. No frame runs between this call and the
    // checks, so the start must happen inside it.
    g.request_start_level(2);
    EXPECT_EQ(g.page, "game");
    EXPECT_EQ(g.level_index, 2);
    EXPECT_DOUBLE_EQ(g.loading_progress, 1.0);
    // Only the HUD was built: never the loading page.
    EXPECT_EQ(g.ui->rebuild_count(), rebuilds + 1);
}

TEST(LevelRequest, LeavingTheLoadingPageOrANewerRequestAbandonsIt) {
    struct Case {
        const char* what;
        // Runs straight after the request, before any frame, while the load is still outstanding.
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*after)(Game&);
        std::string page;
        int level;  // the level that starts, -1 for none
    };
    const Case cases[] = {
        {"back to the level list", [](Game& g) { g.show_levels(); }, "levels", -1},
        {"back to the lobby", [](Game& g) { g.show_menu(); }, "menu", -1},
        {"another level asked for", [](Game& g) { g.request_start_level(6); }, "game", 6},
    };
    for (const Case& c : cases) {
        GameRig rig({"--test-host"});
        Game& g = *rig.game;
        g.store.data.unlocked = 30;
        g.request_start_level(0);
        ASSERT_EQ(g.page, "loading") << c.what;
        c.after(g);
        // Collects the music wanted at any moment, since a level that started briefly and was
        // replaced would leave no trace in the final page.
        std::set<std::string> music{g.audio->desired()};
        // All 20 frames run without an early exit, giving the abandoned load time to finish and be
        // ignored.
        for (int i = 0; i < 20; ++i) {
            g.assets->loader().wait_all();
            rig.run(1);
            music.insert(g.audio->desired());
        }
        EXPECT_EQ(g.page, c.page) << c.what;
        // Level 1 (world 0) never started: its music was never asked for.
        EXPECT_FALSE(music.count("world0")) << c.what;
        if (c.level >= 0) {
            EXPECT_EQ(g.level_index, c.level) << c.what;
            EXPECT_TRUE(music.count("world1")) << c.what;
        } else {
            EXPECT_FALSE(g.playing) << c.what;
        }
    }
}

TEST(LevelRequest, AListedLevelWhoseFileCannotBeReadStaysOnTheLevelList) {
    DataRoot data;
    // Cut-off JSON in the file of level index 1; the file numbers and the log count from 1.
    data.write("data/levels/02.json", "[1, 2");
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    g.store.data.unlocked = 30;
    // The request is made from the level list, so that is the page a failed load must return to.
    g.show_levels();
    LogCapture logs;
    g.request_start_level(1);
    run_until_playing(rig, 10);
    EXPECT_EQ(g.page, "levels");
    EXPECT_EQ(g.loading_level, -1);
    EXPECT_FALSE(g.playing);
    EXPECT_EQ(logs.count("level 2: its file cannot be read"), 1);
    // Straight through start_level (a retry button, say) it is refused the same way.
    g.start_level(1);
    EXPECT_EQ(g.page, "levels");
    EXPECT_FALSE(g.playing);
    EXPECT_EQ(logs.count("level index 1 has no record"), 1);
}

// ---- the mode starts -------------------------------------------------------------------------------------

TEST(ModeStarts, EndlessCoopAndRace) {
    GameRig rig({"--test-host"});
    Game& g = *rig.game;

    // A leftover value other than 3 makes the reset by start_endless visible.
    g.endless_lives = 1;
    const int64_t runs = g.store.data.endless_runs;
    g.start_endless();
    EXPECT_EQ(g.level_index, 1000);
    EXPECT_EQ(g.endless_lives, 3);
    EXPECT_EQ(g.lives, 3);
    EXPECT_EQ(g.store.data.endless_runs, runs + 1);
    EXPECT_EQ(*g.current, EndlessGen::generate(0, g.endless_seed));

    // 0x100000005 cut to 32 bits is 5; stage 3 then becomes level index 2003.
    g.start_coop(0x1'0000'0005LL, 3);  // only the low 32 bits are a seed
    EXPECT_EQ(g.coop_seed, 5u);
    EXPECT_EQ(g.level_index, 2003);
    EXPECT_EQ(g.lives, 99);
    EXPECT_EQ(*g.current, EndlessGen::generate(3, 5, true));

    // A stage a peer could not mean changes nothing.
    for (int stage : {-1, -1000, 10000, 2147483647}) {
        // Without the range check, -1 would give index 1999, -1000 would land on 1000, the first
        // endless stage, and the largest int would overflow when 2000 is added.
        g.start_coop(5, stage);
        EXPECT_EQ(g.level_index, 2003) << stage;
    }

    g.start_race(2);
    EXPECT_TRUE(g.race_mode);
    EXPECT_FALSE(g._race_start);
    EXPECT_EQ(g.level_index, 2);
    EXPECT_EQ(g.lives, 99);
    EXPECT_EQ(g.audio->desired(), "race");
    // An ordinary start must clear the race flag and bring the lives back from 99 to 3.
    g.start_level(2);
    EXPECT_FALSE(g.race_mode);
    EXPECT_EQ(g.lives, 3);
}

}  // namespace
}  // namespace pz

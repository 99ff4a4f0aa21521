// Building a level from its record: what start_level accepts, the world it
// builds and in what order, the run state and lives of each mode, the
// camera's first place, the music context, and clearing the world again.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/canvas/camera_2d.hpp"
#include "engine/loader/loader.hpp"
#include "engine/physics/physics_world_node.hpp"
#include "interface/interface.hpp"
#include "play/collectible.hpp"
#include "play/encounter.hpp"
#include "play/endless_gen.hpp"
#include "play/level_objective.hpp"
#include "play/level_scenery.hpp"
#include "play/platform.hpp"
#include "play/player.hpp"
#include "play/token_pickup.hpp"
#include "play/trap.hpp"
#include "shell/asset_depot.hpp"
#include "shell/audio_director.hpp"
#include "shell/game_fixture.hpp"
#include "shell/level_fixture.hpp"

namespace pz {
namespace {

using testing::DataRoot;
using testing::GameRig;
using testing::LogCapture;

// Keeps the direct children of the world whose dynamic type is T or derives from it, in child
// order, so results can be read by position: nodes deeper down are not looked at. The pointers are
// borrowed from the world, which owns its children, so a result must not be used after the next
// start or a return to the menu.
template <class T>
std::vector<T*> in_world(const Game& g) {
    std::vector<T*> out;
    for (const auto& c : g.world->children())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

// Stars share the Collectible class and count their indices from 0 as well, so without the is_star
// test star 0 could stand in for a missing coin 0. A set also folds duplicates: a coin built twice
// has to be caught by comparing counts.
std::set<int> coin_indices(const Game& g) {
    std::set<int> out;
    for (Collectible* c : in_world<Collectible>(g))
        if (!c->is_star()) out.insert(c->index);
    return out;
}

std::set<int> token_indices(const Game& g) {
    std::set<int> out;
    for (TokenPickup* t : in_world<TokenPickup>(g)) out.insert(t->index);
    return out;
}

// The full set 0 to n - 1, from which tests erase what should be hidden: n = 3 gives {0, 1, 2},
// and n = 0 gives an empty set that matches a record without entries.
std::set<int> all_indices(size_t n) {
    std::set<int> out;
    for (size_t i = 0; i < n; ++i) out.insert(static_cast<int>(i));
    return out;
}

// ---- what start_level accepts ---------------------------------------------------------------------

TEST(LevelBuilding, IndicesOutsideTheBandsChangeNothing) {
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    // A value that none of the refused indices below has, so a start that stored its index before
    // checking it would show.
    g.level_index = 4;
    // -1 and 30 are the nearest neighbours of the packaged levels 0 to 29, and 999 is the last
    // index before the endless stages begin at 1000.
    for (int index : {-1, 30, 999, -1000}) {
        g.start_level(index);
        EXPECT_EQ(g.page, "menu") << index;
        EXPECT_EQ(g.level_index, 4) << index;
        EXPECT_FALSE(g.current) << index;
        EXPECT_EQ(g.world->child_count(), 0) << index;
    }
    // The first endless and the first co-op index, started in the same game, so the refusals
    // before them must also have left it able to start a level.
    for (int index : {1000, 2000}) {
        g.start_level(index);
        EXPECT_EQ(g.page, "game") << index;
        EXPECT_EQ(g.level_index, index);
        EXPECT_EQ(json_int(*g.current, "id"), index);
    }
}

// These indices lie in the co-op band, so a range test on the band alone would let them through.
// The refusal has to come from the missing record, and before the page, the playing flag or the
// world is touched.
TEST(LevelBuilding, AStageWithoutARecordIsRefusedWithALogLine) {
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    LogCapture logs;
    // The first index is just past the generator's largest stage, the second far past it, and the
    // last is the largest 32-bit int, where any step that adds one to the index before checking it
    // would overflow.
    for (int index : {Game::COOP_BASE + static_cast<int>(EndlessGen::MAX_STAGE) + 1, Game::COOP_BASE + 50000,
                      2147483647}) {
        g.start_level(index);
        EXPECT_EQ(g.page, "menu") << index;
        EXPECT_FALSE(g.playing) << index;
        EXPECT_EQ(g.world->child_count(), 0) << index;
    }
    // One line for each refused call: this message is not held back after its first appearance.
    EXPECT_EQ(logs.count("has no record"), 3);
}

// ---- run state and lives ------------------------------------------------------------------------------

TEST(LevelBuilding, LivesFollowTheMode) {
    struct Case {
        const char* what;
        int index;
        bool race;
        int endless_lives;
        int lives;
    };
    // Endless stages count from 1, so index 1000 is stage 1 and 1009 is stage 10. Stage 1 ignores
    // the stored endless_lives of 1 and gives 3, while 1001 takes the stored 2 as it is. Co-op and
    // race get 99 whatever is stored.
    const Case cases[] = {
        {"a story level", 0, false, 1, 3},
        {"endless stage 1 always starts with three", 1000, false, 1, 3},
        {"endless stage 2 carries the lives over", 1001, false, 2, 2},
        {"a later endless stage", 1009, false, 1, 1},
        {"a co-op stage", 2003, false, 1, 99},
        {"the first co-op stage", 2000, false, 1, 99},
        {"a race", 4, true, 1, 99},
    };
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    for (const Case& c : cases) {
        g.endless_lives = c.endless_lives;
        // No mode hands out -5, so a start that forgets to set the lives fails here. Otherwise the
        // 99 left by one co-op row would let the next one pass.
        g.lives = -5;
        if (c.race) g.start_race(c.index);
        else g.start_level(c.index);
        EXPECT_EQ(g.lives, c.lives) << c.what;
        EXPECT_FALSE(g.exhausted) << c.what;
        EXPECT_TRUE(g.playing) << c.what;
    }
}

// Works by spoiling: a level is started, its run fields are given values a fresh run does not
// have, and the same index is started again. A new field of the run's state belongs in both
// halves, the spoiling and the checks, since a field that was never spoiled proves nothing.
TEST(LevelBuilding, ARestartResetsTheRun) {
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    g.start_level(3);
    const Json& spawn = (*g.current)["spawn"];
    // Counted before any frame runs. If the restart built the new world without clearing the old
    // one, the later count would be about twice this.
    const int children = g.world->child_count();
    rig.run(5);
    g.elapsed = 50;
    g.stars = 2;
    g.collected_stars[0] = true;
    g.replay_coins[1] = true;
    g.run_deaths = 4;
    g.lives = 1;
    g.exhausted = true;
    g.pending_revive_id = 9;
    g.checkpoint = {999, 999};
    g.checkpoint_used = g.checkpoint2_used = true;
    g._combo = 3;
    g._combo_time = 12;
    g.paused = true;
    g._slow_seconds = 2;
    g.start_level(g.level_index);
    EXPECT_DOUBLE_EQ(g.elapsed, 0);
    EXPECT_EQ(g.stars, 0);
    EXPECT_TRUE(g.collected_stars.empty());
    EXPECT_TRUE(g.replay_coins.empty());
    EXPECT_EQ(g.run_deaths, 0);
    EXPECT_EQ(g.lives, 3);
    EXPECT_FALSE(g.exhausted);
    EXPECT_EQ(g.pending_revive_id, -1);
    // The checkpoint falls back from (999, 999) to the record's spawn, and the player is placed on
    // the checkpoint, so a stale one would also put the hero in the wrong place.
    EXPECT_EQ(g.checkpoint, Vec2(spawn[0].get<double>(), spawn[1].get<double>()));
    EXPECT_FALSE(g.checkpoint_used || g.checkpoint2_used);
    EXPECT_EQ(g._combo, 0);
    // The fresh value is -10 and not 0, because 0 is the elapsed time at which the new run itself
    // begins.
    EXPECT_DOUBLE_EQ(g._combo_time, -10);
    EXPECT_FALSE(g.paused);
    EXPECT_TRUE(g.playing);
    EXPECT_DOUBLE_EQ(g._slow_seconds, 0);
    EXPECT_EQ(g.world->child_count(), children);
    ASSERT_NE(g.player, nullptr);
    EXPECT_EQ(g.player->position(), g.checkpoint);
}

TEST(LevelBuilding, MusicContextByMode) {
    struct Case {
        int index;
        bool race;
        const char* music;
    };
    // The digit in a world's track counts from 0, so level index 29 in the fifth world gives
    // world4. The race runs on a packaged level too, yet gets its own track: the mode outranks the
    // level's world.
    const Case cases[] = {{0, false, "world0"}, {7, false, "world1"}, {29, false, "world4"}, {1000, false, "endless"},
                          {1013, false, "endless"}, {2000, false, "coop"}, {2, true, "race"}};
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    for (const Case& c : cases) {
        if (c.race) g.start_race(c.index);
        else g.start_level(c.index);
        EXPECT_EQ(g._level_music(), c.music) << c.index;
        // The line before checks the game's choice, this one that the choice was passed on to the
        // audio director. A start that worked out the track but never asked for it would fail only
        // here.
        EXPECT_EQ(g.audio->desired(), c.music) << c.index;
        EXPECT_FALSE(g.audio->is_paused());
    }
}

// ---- pickups --------------------------------------------------------------------------------------------

TEST(LevelBuilding, CoinsTakenBeforeStayTakenUntilTheLevelIsCleared) {
    struct Case {
        const char* what;
        int index;
        bool cleared;          // the level has a star record
        std::set<int> hidden;  // coin indices left out
    };
    const Case cases[] = {
        {"a first run leaves out the coins already taken", 0, false, {0, 2}},
        {"a replay shows every coin again", 0, true, {}},
        {"another level's coins are its own", 1, false, {}},
        {"a generated stage shows every coin", 1000, false, {}},
    };
    for (const Case& c : cases) {
        GameRig rig({"--test-host"});
        Game& g = *rig.game;
        // The keys are level number and coin index, with the number counted from 1: "1:0" is coin
        // 0 of level index 0. By the same rule "1001:0" would belong to index 1000, and the last
        // case shows that it hides nothing there.
        g.store.data.picked = {"1:0", "1:2", "1001:0", "1001:1"};
        // A star entry is what makes the level count as cleared; it turns the start into a replay,
        // which brings the picked coins back for that run.
        if (c.cleared) g.store.data.stars["1"] = 2;
        g.start_level(c.index);
        EXPECT_EQ(g.replay_run, c.cleared) << c.what;
        // The number of coins is taken from the record in play, so the test holds when the
        // packaged level gains or loses coins, as long as it keeps coins 0 and 2.
        std::set<int> expected = all_indices(json_arr(*g.current, "coins").size());
        for (int h : c.hidden) expected.erase(h);
        EXPECT_EQ(coin_indices(g), expected) << c.what;
        // All collectibles less the distinct coin indices must leave exactly the stars. This
        // catches a star that was not built and also a coin built twice, which the set comparison
        // above cannot see.
        EXPECT_EQ(in_world<Collectible>(g).size() - coin_indices(g).size(), json_arr(*g.current, "stars").size())
            << c.what;
    }
}

TEST(LevelBuilding, ABonusPieceTakenOnceNeverReturns) {
    for (bool cleared : {false, true}) {
        GameRig rig({"--test-host"});
        Game& g = *rig.game;
        // Level 14 has a bonus piece of its own and more on its sky routes.
        g.store.data.token_picked = {"14:0", "13:1"};
        // Clearing the level brings coins back but not bonus pieces, so both passes of the loop
        // expect the same set.
        if (cleared) g.store.data.stars["14"] = 3;
        g.start_level(13);
        const size_t n = json_arr(*g.current, "tokens").size();
        // Two pieces are needed for the check to mean anything: piece 0 is the one taken, and
        // piece 1 is the one that the entry "13:1" of another level would wrongly hide.
        ASSERT_GE(n, 2u);
        std::set<int> expected = all_indices(n);
        expected.erase(0);
        EXPECT_EQ(token_indices(g), expected) << (cleared ? "replay" : "first run");
        for (TokenPickup* t : in_world<TokenPickup>(g)) EXPECT_EQ(t->z_index(), 8);
    }
}

// ---- the boss -------------------------------------------------------------------------------------------------

TEST(LevelBuilding, TheBossIsTheLastTrapBeforeTheFinish) {
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    g.start_level(29);
    ASSERT_TRUE(json_bool(*g.current, "boss"));
    // The flag starts false where there is a boss to beat and true where there is none, as the
    // second start below shows.
    EXPECT_FALSE(g.boss_defeated);
    const size_t listed = json_arr(*g.current, "traps").size();
    // The boss is not among the record's traps: it is added after them, so the list is one longer
    // and its last entry is the boss.
    ASSERT_EQ(g.trap_nodes.size(), listed + 1);
    auto* boss = dynamic_cast<Trap*>(g.trap_nodes.back());
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->kind, "boss");
    EXPECT_EQ(boss->rule, Trap::Rule::Boss);
    const double finish_x = (*g.current)["finish"][0].get<double>();
    // The place is worked out from the finish and not read from the record: a finish at x 3000
    // would put the boss at x 2780, with y fixed at 450.
    EXPECT_EQ(boss->origin, Vec2(finish_x - 220, 450));
    EXPECT_EQ(boss->size, Vec2(90, 90));
    EXPECT_EQ(boss->hp, 3);
    // A boss level is never extended.
    EXPECT_FALSE(json_bool(*g.current, "extended"));

    // An ordinary level in the same game: the flag must be set anew at each start, and the old
    // boss must be gone from the trap list.
    g.start_level(0);
    EXPECT_TRUE(g.boss_defeated);
    for (Node* n : g.trap_nodes) EXPECT_NE(dynamic_cast<Trap*>(n)->kind, "boss");
}

// ---- the world from a record ---------------------------------------------------------------------------------

TEST(LevelBuilding, TheWorldIsBuiltInTheRecordsOrder) {
    // The data root is declared before the rig, and the levels are written before the rig is made,
    // so the game comes up with this index and its files outlive the game.
    DataRoot data;
    Json level = testing::small_level(2);
    level["objective"] = Json::parse(R"({"points": [[300, 500], [900, 500]], "label": "Rune"})");
    // The unknown kind appears twice, once without a size and once with 40 × 40, so that both the
    // fallback size and the single log line per kind can be checked.
    level["traps"] = Json::parse(R"([
        {"kind": "hidden_spike", "x": 500, "y": 528},
        {"kind": "laser_grid", "x": 600, "y": 500},
        {"kind": "fake_platform", "x": 700, "y": 480, "w": 90, "h": 20},
        {"kind": "laser_grid", "x": 1000, "y": 500, "w": 40, "h": 40}])");
    level["encounters"] = Json::parse(R"([
        {"kind": "pendulum", "x": 1100, "y": 300},
        {"kind": "wisp", "x": 1200, "y": 500},
        {"kind": "wisp", "x": 1300, "y": 500}])");
    // Keyed by coin index as text: only coin 1 has an entry, and coins 0 and 2 show the default.
    level["coin_meta"] = Json::parse(R"({"1": {"flee": true, "distance": -40}})");
    level["tokens"] = Json::parse("[[400, 300], [450, 300]]");
    data.set_levels(Json::array({level}));

    LogCapture logs;
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    g.start_level(0);
    ASSERT_EQ(g.page, "game");

    std::vector<std::string> kinds;
    for (const auto& c : g.world->children()) {
        Node* n = c.get();
        // The pointer comparisons stand before the LevelScenery cast, so that a layer the game
        // keeps a pointer to is named by its role, whatever its class. A node that fits nothing
        // goes in under its own name, which makes the failed comparison readable.
        if (dynamic_cast<PhysicsWorldNode*>(n)) kinds.push_back("solids");
        else if (dynamic_cast<Platform*>(n)) kinds.push_back("platform");
        else if (dynamic_cast<ZempPlayer*>(n)) kinds.push_back("player");
        else if (dynamic_cast<LevelObjective*>(n)) kinds.push_back("objective");
        else if (auto* t = dynamic_cast<Trap*>(n)) kinds.push_back("trap:" + t->kind);
        else if (auto* e = dynamic_cast<Encounter*>(n)) kinds.push_back("encounter:" + e->kind);
        else if (auto* p = dynamic_cast<Collectible*>(n)) kinds.push_back(p->kind + std::to_string(p->index));
        else if (auto* b = dynamic_cast<TokenPickup*>(n)) kinds.push_back("token" + std::to_string(b->index));
        else if (n == g._mid_detail) kinds.push_back("mid");
        else if (n == g._ambient_fx) kinds.push_back("ambient");
        else if (n == g._far_detail) kinds.push_back("far");
        else if (n == g._pit_art) kinds.push_back("pit");
        else if (dynamic_cast<LevelScenery*>(n)) kinds.push_back("scenery");
        else kinds.push_back("? " + n->name());
    }
    // The order is that of the children, so moving a build step changes this list. Coins come
    // before stars and stars before tokens, and the player stands before the traps.
    const std::vector<std::string> expected = {
        "solids", "mid", "ambient", "far", "pit", "scenery", "platform", "platform", "player", "objective",
        "trap:hidden_spike", "trap:laser_grid", "trap:fake_platform", "trap:laser_grid",
        "encounter:pendulum", "encounter:wisp", "encounter:wisp",
        "coin0", "coin1", "coin2", "star0", "token0", "token1"};
    EXPECT_EQ(kinds, expected);

    // References and lists the loops read.
    EXPECT_EQ(g.player, g.world->find_child("Player", false));
    EXPECT_EQ(g.trap_nodes.size(), 4u);
    EXPECT_EQ(g.encounter_nodes.size(), 3u);
    EXPECT_EQ(g._platform_art.size(), 2u);
    ASSERT_NE(g.objective, nullptr);
    auto* obj = static_cast<LevelObjective*>(g.objective);
    EXPECT_FALSE(obj->is_open());
    EXPECT_EQ(obj->status(), "Rune 0/2");

    // Unknown kinds keep their place with the fallback, one log line per kind.
    auto* laser = dynamic_cast<Trap*>(g.trap_nodes[1]);
    EXPECT_EQ(laser->rule, Trap::Rule::PopUpSpike);
    // 64 × 32 is the size when the record gives none; the other trap of this kind keeps the 40 ×
    // 40 written for it.
    EXPECT_EQ(laser->size, Vec2(64, 32));
    EXPECT_EQ(dynamic_cast<Trap*>(g.trap_nodes[3])->size, Vec2(40, 40));
    EXPECT_EQ(logs.count("laser_grid"), 1);
    EXPECT_EQ(dynamic_cast<Encounter*>(g.encounter_nodes[1])->form, Encounter::Form::Vent);
    EXPECT_EQ(logs.count("wisp"), 1);

    // Platforms carry the world's accent and stand as solids, with the fake platform's.
    for (Platform* p : in_world<Platform>(g)) {
        // Both values come from the record's world, the 2 passed to small_level.
        EXPECT_EQ(p->accent, Color::hex(Game::PALETTE[2]));
        EXPECT_EQ(p->biome, 2);
    }
    ASSERT_NE(g.level_physics, nullptr);
    PhysicsWorld& solids = g.level_physics->world();
    // The two platforms and the fake one; the other three traps add no solid. The first probe
    // below lies inside the fake platform's 700 to 790 by 480 to 500, the second inside the first
    // ground, which starts at y 560.
    EXPECT_EQ(solids.solid_count(), 3);
    EXPECT_FALSE(solids.intersect_rect({710, 485, 10, 5}).empty());  // the fake platform
    EXPECT_FALSE(solids.intersect_rect({100, 600, 10, 10}).empty());  // the first ground

    // The coin keeps its meta entry; a coin without one gets an empty one.
    auto coins = in_world<Collectible>(g);
    EXPECT_TRUE(json_bool(coins[1]->info, "flee"));
    EXPECT_TRUE(coins[0]->info.is_object() && coins[0]->info.empty());
    EXPECT_EQ(coins[0]->position(), Vec2(200, 520));
}

TEST(LevelBuilding, ARecordWithoutOptionalKeysOrWithBadEntriesStillBuilds) {
    DataRoot data;
    Json bare = Json::parse(R"({"extended": true, "world": 1, "spawn": [100, 560], "finish": [600, 560], "width": 900,
        "platforms": [[0, 560, 900, 240]], "coins": [], "stars": [], "traps": []})");
    // Four single entries are broken here: two platforms, one trap and one coin, and each costs
    // one "malformed" line. The two keys that have the wrong type as a whole, encounters and
    // objective, are taken as absent and add no line to that count.
    Json messy = testing::small_level();
    messy["platforms"].push_back("wide");
    messy["platforms"].push_back(Json::array({1, 2, "3", 4}));
    messy["traps"].push_back(5);
    messy["coins"].push_back(Json::array({1}));
    messy["encounters"] = "none";
    messy["objective"] = Json::array();
    data.set_levels(Json::array({bare, messy}));

    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    g.store.data.unlocked = 2;
    g.start_level(0);
    EXPECT_EQ(g.page, "game");
    EXPECT_EQ(g.objective, nullptr);
    EXPECT_TRUE(g.trap_nodes.empty() && g.encounter_nodes.empty());
    EXPECT_TRUE(in_world<TokenPickup>(g).empty());
    EXPECT_TRUE(g.boss_defeated);

    LogCapture logs;
    g.start_level(1);
    EXPECT_EQ(g.page, "game");
    // Bad entries are dropped and the good ones around them kept: two of four platforms, one of
    // two traps, and coins 0 to 2 of four.
    EXPECT_EQ(g._platform_art.size(), 2u);
    EXPECT_EQ(g.trap_nodes.size(), 1u);
    EXPECT_EQ(coin_indices(g), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(g.objective, nullptr);
    EXPECT_EQ(logs.count("malformed"), 4);
}

TEST(LevelBuilding, TheRecordInPlayOutlivesItsEvictionFromTheCatalogue) {
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    g.start_level(0);
    // A deep copy, since comparing the record with a reference to itself would prove nothing.
    const Json copy = *g.current;
    g.catalog.get_level(1);
    g.catalog.get_level(2);
    // Makes sure that the two loads really pushed level 0 out; with a larger cache the rest of the
    // test would check nothing.
    ASSERT_EQ(g.catalog.cache.count(0), 0u);
    EXPECT_EQ(*g.current, copy);
    g.apply_performance();
    rig.run(3);
    EXPECT_EQ(*g.current, copy);
}

// ---- the camera -----------------------------------------------------------------------------------------------------

TEST(LevelBuilding, TheCameraStartsOnItsTarget) {
    struct Case {
        const char* what;
        Vec2 spawn;
        double width;
        Vec2 camera;  // at 1280 × 720 and zoom 2: half a view is 320 × 180 px of level
    };
    // The aim is the spawn's x plus 16 % of the 640 px view, and its y less 36. From 1000 that
    // gives 1102.4; from 100 it gives 202.4, held at 320; from 2900 it gives 3002.4, held at 3000
    // - 320 = 2680. At width 400 the right limit would be 80, below the left one, and the left one
    // wins.
    const Case cases[] = {
        {"near the start: the left edge holds", {100, 560}, 3000, {320, 524}},
        {"mid-level: the player at 34 % of the view", {1000, 500}, 3000, {1102.4, 464}},
        {"near the end: the right edge holds", {2900, 560}, 3000, {2680, 524}},
        {"a level narrower than the view", {100, 560}, 400, {320, 524}},
    };
    DataRoot data;
    Json levels = Json::array();
    for (const Case& c : cases) {
        Json l = testing::small_level();
        l["spawn"] = Json::array({c.spawn.x, c.spawn.y});
        l["width"] = c.width;
        levels.push_back(l);
    }
    data.set_levels(levels);
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    for (size_t i = 0; i < std::size(cases); ++i) {
        g.start_level(static_cast<int>(i));
        EXPECT_DOUBLE_EQ(g.camera_ground_y, cases[i].spawn.y) << cases[i].what;
        // No frame runs between the start and this check, so the camera must be put in place by
        // the start itself and not glide there.
        EXPECT_NEAR(g.world_camera->position().x, cases[i].camera.x, 1e-9) << cases[i].what;
        EXPECT_NEAR(g.world_camera->position().y, cases[i].camera.y, 1e-9) << cases[i].what;
        EXPECT_EQ(g.world_camera->offset(), Vec2(0, 0));
        EXPECT_EQ(g.world_camera->zoom(), Vec2(2, 2));
    }
}

// ---- clearing ---------------------------------------------------------------------------------------------------------

TEST(LevelBuilding, LeavingTheLevelEmptiesTheWorld) {
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    g.start_level(5);
    rig.run(3);
    g.shake = 3;
    g._hit_flash_time = 0.4;
    g.cam_x = 500;
    g.particles.push_back({});
    // Taken before leaving, because the list it comes from is emptied. The reference can be asked
    // whether its node still lives, which a plain pointer could not.
    NodeRef<Node> platform(g._platform_art.front());
    g.show_menu();
    EXPECT_EQ(g.world->child_count(), 0);
    EXPECT_EQ(g.player, nullptr);
    EXPECT_EQ(g.objective, nullptr);
    EXPECT_EQ(g.level_physics, nullptr);
    EXPECT_TRUE(g.trap_nodes.empty() && g.encounter_nodes.empty() && g._platform_art.empty());
    EXPECT_TRUE(g.particles.empty());
    EXPECT_DOUBLE_EQ(g.shake, 0);
    EXPECT_DOUBLE_EQ(g._hit_flash_time, 0);
    EXPECT_DOUBLE_EQ(g.cam_x, 0);
    EXPECT_EQ(g.world_camera->position(), Vec2(0, 0));
    EXPECT_FALSE(g.world->is_visible());
    // Out of the tree at once, destroyed once the frame's callbacks are done.
    EXPECT_FALSE(platform.in_tree());
    rig.run(1);
    EXPECT_FALSE(platform.alive());
}

// ---- every packaged level -------------------------------------------------------------------------------------------------

TEST(PackagedLevels, EveryUnlockedLevelStartsWithTrapsAndItsSpawnOnAPlatform) {
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    g.store.data.unlocked = 30;
    ASSERT_EQ(g.levels.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        // Back to the level page before each request; otherwise the page would still be "game"
        // from the level before, and the wait below would end at once.
        g.show_levels();
        g.request_start_level(i);
        // wait_all finishes the pending loads and the frame lets the game act on them. The limit
        // of 30 turns a start that never comes into a failed assertion instead of a hang.
        for (int f = 0; f < 30 && g.page != "game"; ++f) {
            g.assets->loader().wait_all();
            rig.run(1);
        }
        ASSERT_EQ(g.page, "game") << "level " << i + 1;
        EXPECT_EQ(g.level_index, i);
        EXPECT_GE(g.trap_nodes.size(), 3u) << "level " << i + 1;
        const Vec2 spawn = g.checkpoint;
        bool on_platform = false;
        for (Node* n : g._platform_art) {
            Rect2 r = static_cast<Platform*>(n)->rect();
            // The y axis points down, so the top edge is the surface to stand on. Both side edges
            // count as on the platform, and the height may differ by less than half a pixel.
            on_platform |= spawn.x >= r.left() && spawn.x <= r.right() && std::abs(spawn.y - r.top()) < 0.5;
        }
        EXPECT_TRUE(on_platform) << "level " << i + 1 << " spawns at " << spawn.x << "," << spawn.y;
        // And the body really stands there once the ticks run.
        rig.run(10);
        ASSERT_NE(g.player, nullptr);
        EXPECT_TRUE(g.player->is_on_floor()) << "level " << i + 1;
        EXPECT_NEAR(g.player->position().y, spawn.y, 3.0) << "level " << i + 1;
    }
}

TEST(PackagedLevels, AFreshRecordStartsOnlyTheFirstLevel) {
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    ASSERT_EQ(g.store.data.unlocked, 1);
    std::vector<int> started;
    for (int i = 0; i < 30; ++i) {
        g.show_levels();
        g.request_start_level(i);
        // A refused request does not stay on the loading page, so the loop ends at once for it;
        // only a level that is really loading uses up frames.
        for (int f = 0; f < 10 && g.page == "loading"; ++f) {
            g.assets->loader().wait_all();
            rig.run(1);
        }
        if (g.page == "game") started.push_back(i);
    }
    EXPECT_EQ(started, std::vector<int>{0});
}

}  // namespace
}  // namespace pz

// Pickups and the completion of a level: what coins, stars, bonus pieces
// and stomps pay and show, the coin combo, replay runs, the pickups' own
// reach and flight, and the clear of each mode.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "multiplayer/net_coop.hpp"
#include "play/collectible.hpp"
#include "play/token_pickup.hpp"
#include "shell/play_fixture.hpp"

namespace pz {
namespace {

using testing::floating_texts;
using testing::PlayRig;
using testing::world_nodes;

// Five coins far apart on a flat floor, a star, a bonus piece and no traps.
Json pickup_level() {
    Json l = testing::small_level();
    l["traps"] = Json::array();
    l["coins"] = Json::parse("[[300, 520], [400, 520], [500, 520], [600, 520], [900, 520]]");
    l["stars"] = Json::parse("[[1000, 480]]");
    l["tokens"] = Json::parse("[[1100, 500]]");
    return l;
}

// Looks a coin up by its index in the level's "coins" list, not by its place among the nodes,
// because a run may leave earlier coins out. Stars carry indices of their own and are passed over.
// Gives null when that coin was not placed.
Collectible* coin(Game& g, int index) {
    for (Collectible* c : world_nodes<Collectible>(g))
        if (!c->is_star() && c->index == index) return c;
    return nullptr;
}

std::set<int> placed_coins(Game& g) {
    std::set<int> out;
    for (Collectible* c : world_nodes<Collectible>(g))
        if (!c->is_star()) out.insert(c->index);
    return out;
}

// Matches whole strings only, so "COMBO x3" is not found inside a longer text.
bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// ---- pickups of a first run ------------------------------------------------------------------------

TEST(Pickups, AFirstRunPaysEachCoinOnceAndAnAbandonedRunKeepsItsCoinsTaken) {
    PlayRig p(Json::array({pickup_level()}));
    Game& g = *p.g;
    p.start();
    const int64_t coins = g.store.data.coins;
    p.place({300, 545});  // the probe 25 px above the feet meets the coin
    EXPECT_TRUE(coin(g, 0)->collected);
    EXPECT_FALSE(coin(g, 0)->is_visible());
    EXPECT_EQ(g.store.data.coins, coins + 1);
    // The key is the level's number, a colon and the coin's index, so the first coin of level 1 is
    // "1:0".
    EXPECT_EQ(g.store.data.picked.count("1:0"), 1u);
    // The coin is only in memory so far, with a save queued. The single write counted after
    // show_menu() is therefore the one the page change makes.
    EXPECT_TRUE(g.store.save_pending());
    EXPECT_EQ(g.store.data.quest_progress["coin"], 1);
    EXPECT_EQ(p.count_sound("coin"), 1);
    // Abandoned: the page change saves, and the next run leaves that coin out.
    g.show_menu();
    EXPECT_FALSE(g.playing);
    EXPECT_EQ(p.writes, 1);
    EXPECT_EQ(json_int(p.saved(), "coins"), coins + 1);
    p.start();
    EXPECT_EQ(placed_coins(g), (std::set<int>{1, 2, 3, 4}));
    // The same coin key paid once more is nothing (a coin of an earlier run).
    g.elapsed = 100;
    // The pickup is called directly because this run has no node for coin 0. The count must stay
    // at one coin above the start, since "1:0" is already in the picked set.
    g.pickup("coin", 0, {300, 520});
    EXPECT_EQ(g.store.data.coins, coins + 1);
}

TEST(Pickups, AReplayPlacesEveryCoinAndPaysOneEachAtTheFinishOnly) {
    PlayRig p(Json::array({pickup_level()}));
    Game& g = *p.g;
    // A star on record for level 1 is what turns the next start into a replay.
    g.store.data.stars["1"] = 1;
    // Two coins are marked as taken in an earlier run. A first run would leave them out; the
    // replay must place them again and pay for them again.
    g.store.data.picked = {"1:0", "1:1"};
    p.start();
    ASSERT_TRUE(g.replay_run);
    EXPECT_EQ(placed_coins(g), (std::set<int>{0, 1, 2, 3, 4}));
    const int64_t coins = g.store.data.coins;
    // Taken 2 s apart: no combo coin gets in the way.
    for (int i = 0; i < 3; ++i) {
        g.elapsed = 10.0 + 2 * i;
        // The position follows the layout of pickup_level(): coin i stands at x 300 + 100 * i,
        // which holds for the first four coins.
        g.pickup("coin", i, {300.0 + 100 * i, 520});
    }
    EXPECT_EQ(g.store.data.coins, coins) << "a replay pays nothing at the pickup";
    EXPECT_EQ(g.replay_coins.size(), 3u);
    g.complete_level();
    // Three replay coins at one each, plus 20 for the clear, make 23. Coins 0 and 1 count although
    // they were in the picked set.
    EXPECT_EQ(g.store.data.coins, coins + 3 + 20);
    EXPECT_EQ(g.last_reward, 3 + 20);
    // The finish has to empty the list, or the same three coins could be paid again at a later
    // finish.
    EXPECT_TRUE(g.replay_coins.empty());

    // Abandoned, a replay pays nothing for its coins.
    p.start();
    const int64_t before = g.store.data.coins;
    g.elapsed = 50;
    g.pickup("coin", 4, {900, 520});
    g.show_menu();
    EXPECT_EQ(g.store.data.coins, before);
    // Either state will do: the list may outlive the page change as long as no level is being
    // played that could still pay it out.
    EXPECT_TRUE(g.replay_coins.empty() || !g.playing);
}

// Drives pickup() with hand-set clock times and checks the pitch of each coin sound, then the
// coins paid and the combo texts at the end of each case.
TEST(Pickups, TheComboRaisesThePitchAndPaysEveryThirdCoin) {
    struct Case {
        const char* what;
        std::vector<double> times;
        std::vector<double> pitches;
        int combo_coins;
    };
    // Each coin in a chain adds 0.07 to the pitch, starting at 1.0 and stopping at 1.5: the eighth
    // gives 1.49 and the ninth, which would be 1.56, gives 1.5. A gap of 1 s keeps the chain and
    // one of 1.2 s breaks it. The second case takes four coins without a bonus because the break
    // splits them into two pairs; the ten pickups of the third earn one at the third, sixth and
    // ninth.
    const Case cases[] = {
        {"three coins 1 s apart", {1, 2, 3}, {1.0, 1.07, 1.14}, 1},
        {"a gap of 1.2 s starts again", {1, 2, 3.2, 4}, {1.0, 1.07, 1.0, 1.07}, 0},
        {"nine in a chain", {1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5},
         {1.0, 1.07, 1.14, 1.21, 1.28, 1.35, 1.42, 1.49, 1.5, 1.5}, 3},
        {"a slow pair", {1, 3}, {1.0, 1.0}, 0},
    };
    for (const Case& c : cases) {
        // The level gets twelve coins so that the longest case, with ten pickups, has a different
        // index for each. A repeated index would pay nothing and spoil the sum.
        Json l = pickup_level();
        Json many = Json::array();
        for (int i = 0; i < 12; ++i) many.push_back(Json::array({200 + 40 * i, 300}));
        l["coins"] = many;
        PlayRig p(Json::array({l}));
        Game& g = *p.g;
        p.start();
        const int64_t coins = g.store.data.coins;
        for (size_t i = 0; i < c.times.size(); ++i) {
            // No frame runs inside this loop, so the clock reads exactly the case's times and the
            // gaps between pickups are exact.
            g.elapsed = c.times[i];
            g.pickup("coin", static_cast<int>(i), {200.0 + 40 * i, 300});
            EXPECT_NEAR(p.last_pitch("coin"), c.pitches[i], 1e-9) << c.what << " coin " << i;
        }
        // One coin per pickup plus one per bonus: the third case pays 10 + 3 = 13.
        EXPECT_EQ(g.store.data.coins, coins + static_cast<int64_t>(c.times.size()) + c.combo_coins) << c.what;
        const auto texts = floating_texts(g);
        // rfind with position 0 tests for a prefix, so "COMBO x3" and "COMBO x6" both count. The
        // texts are still all there because no frame has run since the first pickup.
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("COMBO x", 0) == 0; }),
                  c.combo_coins)
            << c.what;
        if (c.combo_coins > 0) {
            EXPECT_TRUE(contains(texts, "COMBO x3")) << c.what;
        }
        // The pitch was for that one sound; the next effect plays plainly (once
        // the coins have rung out and freed the effect players).
        p.run(30);
        g.sound("jump");
        EXPECT_DOUBLE_EQ(p.last_pitch("jump"), 1.0) << c.what;
    }
}

TEST(Pickups, StarsPiecesAndStompsPayAndShowTheirTexts) {
    PlayRig p(Json::array({pickup_level()}));
    Game& g = *p.g;
    p.start();
    const int64_t coins = g.store.data.coins;
    g.pickup("star", 0, {1000, 480});
    EXPECT_EQ(g.stars, 1);
    EXPECT_TRUE(g.collected_stars.count(0));
    EXPECT_EQ(p.count_sound("star"), 1);
    EXPECT_TRUE(contains(floating_texts(g), "★ BINTANG!"));
    // A star pays no coins by itself, so the sums below start from the same number.
    EXPECT_EQ(g.store.data.coins, coins);

    g.pickup_token(0, {1100, 500});
    EXPECT_EQ(g.store.data.coins, coins + Game::BONUS_COIN);
    EXPECT_EQ(g.store.data.token_picked.count("1:0"), 1u);
    // A bonus piece plays the star's sound too, which makes this the second one.
    EXPECT_EQ(p.count_sound("star"), 2);
    EXPECT_TRUE(contains(floating_texts(g), "+10 COIN!"));
    // Counts only the round particles in the piece's gold, leaving out the bits. Effects level 1
    // halves the burst from 14 to 7.
    int dots = 0;
    for (const WorldParticle& e : g.particles) dots += !e.is_bit() && e.color == Color::hex("ffd369");
    EXPECT_EQ(dots, g.effects_level == 1 ? 7 : 14);

    const int64_t stomps = g.store.data.stomps;
    g.stomp({700, 500});
    // The sums run on through the test: the bonus piece's coins are still included when the stomp
    // adds its 5.
    EXPECT_EQ(g.store.data.coins, coins + Game::BONUS_COIN + 5);
    EXPECT_EQ(g.store.data.stomps, stomps + 1);
    EXPECT_EQ(g.store.data.quest_progress["stomp"], 1);
    EXPECT_TRUE(g.store.save_pending());
    EXPECT_TRUE(contains(floating_texts(g), "MANTAP! +5 COIN"));
    // Unknown kinds pay nothing.
    g.pickup("gem", 0, {0, 0});
    EXPECT_EQ(g.store.data.coins, coins + Game::BONUS_COIN + 5);
    EXPECT_EQ(Game::_star_string(2), "★★☆");
    // Counts outside 0 to 3 are clamped: 7 fills all three stars and -1 fills none.
    EXPECT_EQ(Game::_star_string(7), "★★★");
    EXPECT_EQ(Game::_star_string(-1), "☆☆☆");
}

TEST(Pickups, FloatingTextsRiseFadeAndGo) {
    PlayRig p(Json::array({pickup_level()}));
    Game& g = *p.g;
    p.start();
    // The last argument decides whether the text rises. Both texts start at the same point, so any
    // difference in position comes from that flag alone.
    g._float_text({500, 400}, "naik", Color::white(), 15, true);
    g._float_text({500, 400}, "diam", Color::white(), 15, false);
    CanvasItem* up = nullptr;
    CanvasItem* still = nullptr;
    // The text is kept as metadata on the canvas node, which is how the two nodes are told apart
    // here.
    for (const auto& c : g.world->children()) {
        if (c->get_meta<std::string>("text") == "naik") up = dynamic_cast<CanvasItem*>(c.get());
        if (c->get_meta<std::string>("text") == "diam") still = dynamic_cast<CanvasItem*>(c.get());
    }
    ASSERT_TRUE(up && still);
    EXPECT_EQ(up->z_index(), 50);
    // The checks follow one text's life: after 0.3 s it has risen more than 20 px and is still
    // opaque, after 0.5 s it is fading, and after 0.7 s it is gone. The pointers must not be used
    // after that last step.
    p.run_seconds(0.3);
    EXPECT_LT(up->position().y, 400 - 20);
    EXPECT_FLOAT_EQ(up->modulate().a, 1.0f);
    EXPECT_EQ(still->position(), Vec2(500, 400));
    p.run_seconds(0.2);
    EXPECT_LT(up->modulate().a, 0.8f);
    p.run_seconds(0.2);
    EXPECT_TRUE(floating_texts(g).empty());
    // A star's text stands still with feedback off.
    g.feedback_level = -1;
    g.pickup("star", 0, {1000, 480});
    p.run_seconds(0.3);
    for (const auto& c : g.world->children())
        if (c->get_meta<std::string>("text") == "★ BINTANG!") {
            // The text begins 30 px above the star, 480 - 30 = 450, and must still be there after
            // 0.3 s.
            EXPECT_EQ(dynamic_cast<CanvasItem*>(c.get())->position(), Vec2(1000, 450));
        }
}

// ---- the pickups themselves --------------------------------------------------------------------------

TEST(Pickups, ReachIsMeasuredFromAboveTheFeetToTheBobbingCentre) {
    // Offsets are feet minus pickup, with y growing downward. For "57 px below" the probe is at 57
    // - 25 = 32 px from the centre and reaches it; at 59 it is 34 px away and does not. The 33 px
    // case shows that the limit itself is outside.
    struct Case {
        const char* what;
        Vec2 offset;  // feet relative to the pickup
        bool taken;
    };
    // Coins and stars: 33 px from 25 px above the feet; the bob is 0 at t = 0.
    const Case coin_cases[] = {
        {"straight under", {0, 25}, true},
        {"32 px aside", {32, 25}, true},
        {"33 px aside", {33, 25}, false},
        {"57 px below", {0, 57}, true},
        {"59 px below", {0, 59}, false},
    };
    for (const Case& c : coin_cases) {
        Json l = pickup_level();
        l["coins"] = Json::parse("[[600, 400]]");
        // Puts a floor exactly under the feet, so the body stands at the tested height instead of
        // falling during the frame that measures it.
        l["platforms"].push_back(Json::array({0, 400 + c.offset.y, 1600, 20}));
        PlayRig p(Json::array({l}));
        Game& g = *p.g;
        p.start();
        Collectible* k = coin(g, 0);
        ASSERT_TRUE(k) << c.what;
        k->t = 0;
        // The first half holds the body frozen within reach, in the cases that allow it, and runs
        // a frame: nothing may be taken. The second half frees it and measures the same spot.
        g.player->frozen = true;
        g.player->teleport(Vec2{600, 400} + c.offset);
        p.run(1);
        EXPECT_FALSE(k->collected) << c.what << ": nothing is taken while frozen";
        g.player->frozen = false;
        k->t = -1.0 / 60;  // the frame step brings it to 0
        p.run(1);
        EXPECT_EQ(k->collected, c.taken) << c.what;
    }
    // Bonus pieces: 34 px from 21 px above the feet.
    const Case piece_cases[] = {
        {"33 px aside", {33, 21}, true},
        {"35 px aside", {35, 21}, false},
    };
    for (const Case& c : piece_cases) {
        Json l = pickup_level();
        l["tokens"] = Json::parse("[[600, 400]]");
        PlayRig p(Json::array({l}));
        Game& g = *p.g;
        p.start();
        auto pieces = world_nodes<TokenPickup>(g);
        ASSERT_EQ(pieces.size(), 1u);
        TokenPickup* piece = pieces[0];
        // As with the coins, the coming frame brings t to 0, where the bob adds nothing to the
        // distance.
        piece->t = -1.0 / 60;
        g.player->frozen = true;  // hold the body still where it is put
        g.player->teleport(Vec2{600, 400} + c.offset);
        g.player->frozen = false;
        // Only the pickups' frame step sees this position: the tick is skipped.
        g.player->set_physics_process(false);
        p.run(1);
        EXPECT_EQ(piece->collected, c.taken) << c.what;
        if (c.taken) {
            // A taken piece stays in the world for a short while after it is marked collected, so
            // the flag and the removal are checked separately.
            p.run_seconds(0.3);
            EXPECT_TRUE(world_nodes<TokenPickup>(g).empty()) << "gone after its 0.25 s";
        }
    }
}

TEST(Pickups, AFleeingCoinRunsOnlyWhileNoticedAndStopsAtItsDistance) {
    Json l = pickup_level();
    l["coins"] = Json::parse("[[600, 300]]");
    // The entry's key is the coin's index as a string. The coin starts to run when the body comes
    // within 115 px, moves at 82 px/s and ends 60 px from where it was placed.
    l["coin_meta"] = Json::parse(R"({"0": {"flee": true, "notice": 115, "distance": 60, "speed": 82}})");
    PlayRig p(Json::array({l}));
    Game& g = *p.g;
    p.start();
    Collectible* k = coin(g, 0);
    ASSERT_TRUE(k);
    g.player->teleport({400, 560});
    p.run(30);
    EXPECT_EQ(k->position().x, 600) << "not noticed 200 px away";
    EXPECT_FALSE(k->fleeing);
    // The body is 40 px to the side but 260 px lower, so noticing goes by the sideways distance.
    // That height also keeps the coin out of reach for the whole test.
    g.player->teleport({560, 560});
    p.run(30);
    EXPECT_TRUE(k->fleeing);
    // 30 frames are half a second, so the coin has gone about 41 px. The tolerance of 1.5 px
    // leaves room for one frame's movement, 82 / 60 or about 1.4 px.
    EXPECT_NEAR(k->position().x, 600 + 82 * 0.5, 1.5);
    p.run(60);
    // Without the limit it would be near 723 after 1.5 s. At 660 it is 100 px from the body, still
    // inside the 115 px of notice, so it is the distance that stops it.
    EXPECT_DOUBLE_EQ(k->position().x, 660) << "it stops at its distance";
    g.player->teleport({200, 560});
    p.run(30);
    EXPECT_DOUBLE_EQ(k->position().x, 660) << "and stays there";
    EXPECT_FALSE(k->collected);
}

TEST(Pickups, DuringAPauseBonusPiecesBobWhileCoinsStandStill) {
    PlayRig p(Json::array({pickup_level()}));
    Game& g = *p.g;
    p.start();
    g.pause_game();
    Collectible* k = coin(g, 0);
    TokenPickup* piece = world_nodes<TokenPickup>(g).at(0);
    const double kt = k->t, pt = piece->t;
    p.run(10);
    // The bob runs on t, so an unchanged t means the coin stands still, while the piece's t has to
    // grow during the same ten frames.
    EXPECT_DOUBLE_EQ(k->t, kt);
    EXPECT_GT(piece->t, pt);
    EXPECT_NE(piece->position().y, 500);
}

// ---- completion ----------------------------------------------------------------------------------------

TEST(Completion, EachModePaysItsOwnClear) {
    struct Case {
        const char* what;
        int index;
        int coop_stage;
        int lives;
        int64_t coins, tokens, xp;
    };
    // The endless numbers fit 10 + 3 * stage coins and 25 + 2 * stage xp: stage 4 gives 22 and 33,
    // stage 1 gives 13 and 27. An endless index is the base plus the stage minus one, whereas a
    // co-op index is the base plus the stage number itself. The co-op coins fit 40 + 5 * number.
    const Case cases[] = {
        {"endless stage 4", Game::ENDLESS_BASE + 3, 0, 2, 22, 2, 33},
        {"endless stage 1", Game::ENDLESS_BASE, 0, 3, 13, 2, 27},
        {"co-op stage number 2", Game::COOP_BASE + 2, 2, 99, 50, 5, 80},
        {"co-op stage number 0", Game::COOP_BASE, 0, 99, 40, 5, 80},
    };
    for (const Case& c : cases) {
        PlayRig p(Json::array({pickup_level()}));
        Game& g = *p.g;
        // The co-op stage number is held by the net object as well as in the index, so both are
        // set to agree before the start.
        g.net->stage = c.coop_stage;
        g.endless_lives = 2;
        p.start(c.index);
        ASSERT_TRUE(g.playing) << c.what;
        // Set after the start, so that the finish sees the case's lives whatever the start put
        // there.
        g.lives = c.lives;
        // This is a copy of the whole save data, so the later differences are exactly what the
        // clear changed.
        const auto before = g.store.data;
        g.complete_level();
        EXPECT_EQ(g.page, "complete") << c.what;
        EXPECT_FALSE(g.playing) << c.what;
        EXPECT_EQ(g.store.data.coins - before.coins, c.coins) << c.what;
        EXPECT_EQ(g.store.data.tokens - before.tokens, c.tokens) << c.what;
        EXPECT_EQ(g.store.data.xp - before.xp, c.xp) << c.what;
        EXPECT_EQ(g.last_reward, c.coins) << c.what;
        EXPECT_EQ(g.last_tokens, c.tokens) << c.what;
        EXPECT_EQ(g.store.data.quest_progress["clear"], 1) << c.what;
        EXPECT_EQ(p.writes, 1) << c.what;
        EXPECT_EQ(p.count_sound("win"), 1) << c.what;
        EXPECT_EQ(g.audio->desired(), "victory") << c.what;
        EXPECT_TRUE(g.player->is_celebrating()) << c.what;
        EXPECT_EQ(g.store.data.completed, before.completed) << c.what << ": only story levels count";
        if (c.index >= Game::COOP_BASE) {
            EXPECT_EQ(g.store.data.coop_clears, before.coop_clears + 1) << c.what;
        } else {
            EXPECT_EQ(g.store.data.endless_best, c.index - Game::ENDLESS_BASE + 1) << c.what;
            // The next endless stage gets one life more than was left, up to three: 2 becomes 3,
            // and 3 stays 3.
            EXPECT_EQ(g.endless_lives, std::min(3, c.lives + 1)) << c.what;
        }
    }
}

TEST(Completion, TheFinishPaysAndSavesOnceThroughTheStore) {
    PlayRig p(Json::array({pickup_level()}));
    Game& g = *p.g;
    p.start();
    g.pickup("star", 0, {1000, 480});
    g.elapsed = 20;
    g.pickup("coin", 4, {900, 520});  // a queued save is waiting
    ASSERT_TRUE(g.store.save_pending());
    // Taken after the pickups, so the coin's own payment is already in it and the coins below
    // differ by the clear's 20 alone.
    const auto before = g.store.data;
    // Standing at the finish ends the level through play; complete_level() is not called here.
    p.place({1400, 560});
    EXPECT_EQ(g.page, "complete");
    EXPECT_EQ(g.ui->modal_kind, "victory");
    EXPECT_EQ(p.writes, 1);
    // The clear shows its feedback above the feet, and the world stays up behind the dialog.
    int clear_bits = 0;
    for (const WorldParticle& e : g.particles) clear_bits += e.is_bit() && e.color == Color::hex("ffe49f");
    EXPECT_GT(clear_bits, 0);
    EXPECT_TRUE(g.world->is_visible());
    // Long enough for a save still in the queue to show up as a second write.
    p.run_seconds(3);
    EXPECT_EQ(p.writes, 1) << "the queued save went with the clear";
    const Json s = p.saved();
    EXPECT_EQ(json_int(s, "coins"), before.coins + 20);
    EXPECT_EQ(json_int(s, "tokens"), before.tokens + 5);
    EXPECT_EQ(json_int(s, "xp"), before.xp + 60 + 10);
    EXPECT_EQ(json_int(s, "unlocked"), 2);
    EXPECT_EQ(json_int(s, "completed"), 1);
    // This saved star is the record that makes a later start of level 1 a replay.
    EXPECT_EQ(json_int(json_obj(s, "stars"), "1"), 1);
    // The clock was set to 20 by hand, and the frames run while placing the body may add a little.
    EXPECT_NEAR(json_num(json_obj(s, "best_times"), "1"), 20, 0.1);
    EXPECT_EQ(g.last_reward, 20);
    EXPECT_EQ(g.last_tokens, 5);
}

TEST(Completion, IsIgnoredWhilePausedOrOutOfLivesAndALevelLeftByAPageChangeStopsAndSaves) {
    PlayRig p(Json::array({pickup_level()}));
    Game& g = *p.g;
    p.start();
    g.pause_game();
    // Both refused calls must leave the page on "game" and count nothing as completed, even though
    // a level is loaded and running.
    g.complete_level();
    EXPECT_EQ(g.page, "game");
    g.resume_game();
    g.exhausted = true;
    g.complete_level();
    EXPECT_EQ(g.page, "game");
    EXPECT_EQ(g.store.data.completed, 0);
    g.exhausted = false;

    g.elapsed = 5;
    g.pickup("coin", 0, {300, 520});
    ASSERT_TRUE(g.store.save_pending());
    // Leaving by a page change has to stop play, empty the world, write the queued coin once and
    // ask for the menu music.
    g.show_worlds();
    EXPECT_FALSE(g.playing);
    EXPECT_EQ(g.world->child_count(), 0);
    EXPECT_EQ(p.writes, 1);
    EXPECT_FALSE(g.store.save_pending());
    EXPECT_EQ(g.audio->desired(), "menu");
}

}  // namespace
}  // namespace pz

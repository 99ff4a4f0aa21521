// The economy rules over the record: rewards, purchases, daily rules, levels,
// borders, friends and the leaderboard.
#include <functional>
#include <regex>

#include "store_fixture.hpp"

namespace pz {
namespace {

using testing::StoreTest;
using testing::NOON;
namespace fs = std::filesystem;

constexpr double DAY = 86400.0;

ProgressStore::FileWriter failing_writer() {
    return [](const fs::path&, std::string_view) { return false; };
}

void give_stars(ProgressRecord& r, int total) {
    r.stars.clear();
    for (int level = 1; total > 0; ++level) {
        int s = std::min(total, 3);
        r.stars[record::level_key(level)] = s;
        total -= s;
    }
}

TEST_F(StoreTest, StoryClearPaysOnceAndReplaysPayLess) {
    ProgressStore store = make();
    ASSERT_TRUE(store.complete(1, 2, 50.0));
    const ProgressRecord& r = store.data;
    EXPECT_EQ(r.coins, 120);
    EXPECT_EQ(r.tokens, 105);
    EXPECT_EQ(r.xp, 80);
    EXPECT_EQ(r.unlocked, 2);
    EXPECT_EQ(r.completed, 1);
    EXPECT_EQ(r.stars.at("1"), 2);
    EXPECT_EQ(r.best_times.at("1"), 50.0);
    EXPECT_EQ(r.level_stats.at("1").clears, 1);

    // Replay with 3 stars: 20 coins, no tokens, 20 + 30 XP.
    ASSERT_TRUE(store.complete(1, 3, 40.0));
    EXPECT_EQ(r.coins, 140);
    EXPECT_EQ(r.tokens, 105);
    EXPECT_EQ(r.xp, 130);
    EXPECT_EQ(r.stars.at("1"), 3);
    EXPECT_EQ(r.completed, 1);
    EXPECT_EQ(r.best_times.at("1"), 40.0);

    // A worse run keeps the best stars and time.
    store.complete(1, 1, 60.0);
    EXPECT_EQ(r.stars.at("1"), 3);
    EXPECT_EQ(r.best_times.at("1"), 40.0);
    EXPECT_EQ(r.level_stats.at("1").clears, 3);

    // Every clear was saved.
    ProgressStore loaded = make();
    loaded.load_progress();
    EXPECT_EQ(loaded.data, store.data);
}

TEST_F(StoreTest, UnlockingStopsAtTheLastStoryLevel) {
    ProgressStore store = make();
    store.data.unlocked = 30;
    store.complete(30, 3, 10.0);
    EXPECT_EQ(store.data.unlocked, 30);
    store.complete(29, 3, 10.0);
    EXPECT_EQ(store.data.unlocked, 30);
    store.data.unlocked = 4;
    store.complete(2, 3, 10.0);
    EXPECT_EQ(store.data.unlocked, 4);
    // Level numbers outside the story are not story clears.
    for (int id : {0, -1, 31, 1001, 2001}) {
        ProgressRecord before = store.data;
        EXPECT_FALSE(store.complete(id, 3, 10.0)) << id;
        EXPECT_EQ(store.data, before) << id;
    }
}

TEST_F(StoreTest, TokensFromPlayStopAtTheDailyCap) {
    ProgressStore store = make();
    for (int level = 1; level <= 8; ++level) store.complete(level, 1, 30.0);
    EXPECT_EQ(store.data.tokens, 140);
    EXPECT_EQ(store.level_tokens_left(), 0);
    store.complete(9, 1, 30.0);
    EXPECT_EQ(store.data.tokens, 140);

    clock.advance(DAY);
    EXPECT_EQ(store.level_tokens_left(), 40);
    store.complete(10, 1, 30.0);
    EXPECT_EQ(store.data.tokens, 145);

    // The last few tokens of a day are paid, no more.
    store.data.level_token_count = 38;
    EXPECT_EQ(store.add_level_tokens(5), 2);
    EXPECT_EQ(store.add_level_tokens(5), 0);
    EXPECT_EQ(store.add_level_tokens(-5), 0);
    EXPECT_EQ(store.data.tokens, 147);
}

TEST_F(StoreTest, CoinsOfAStoryLevelPayOnce) {
    ProgressStore store = make();
    EXPECT_TRUE(store.collect_coin(3, 7));
    EXPECT_FALSE(store.collect_coin(3, 7));
    EXPECT_TRUE(store.collect_coin(7, 3));
    EXPECT_EQ(store.data.coins, 102);
    EXPECT_TRUE(store.data.picked.count("3:7"));
}

TEST_F(StoreTest, DailyGiftRunsAWeekAndRestartsAfterAMissedDay) {
    struct Day {
        int64_t coins, tokens, diamonds;
    };
    // What each claim adds, day 1 to 7 and then day 1 again.
    const Day week[] = {{60, 0, 5}, {0, 10, 5}, {100, 0, 5}, {0, 15, 5}, {150, 0, 5},
                        {0, 20, 5}, {200, 30, 30}, {60, 0, 5}};
    ProgressStore store = make();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(store.gift_ready());
        EXPECT_EQ(store.gift_index(), i % 7);
        ProgressRecord before = store.data;
        auto gift = store.claim_gift();
        ASSERT_TRUE(gift);
        EXPECT_EQ(gift->coins, week[i].coins);
        EXPECT_EQ(gift->tokens, week[i].tokens);
        EXPECT_EQ(store.data.coins - before.coins, week[i].coins);
        EXPECT_EQ(store.data.tokens - before.tokens, week[i].tokens);
        EXPECT_EQ(store.data.diamonds - before.diamonds, week[i].diamonds);
        EXPECT_EQ(store.data.gift_streak, i % 7 + 1);
        EXPECT_EQ(store.data.login_streak, i + 1);
        EXPECT_EQ(store.data.gift_day, today());

        // The same day again gives nothing and changes nothing.
        EXPECT_FALSE(store.gift_ready());
        EXPECT_EQ(store.gift_index(), i % 7);
        ProgressRecord after = store.data;
        EXPECT_FALSE(store.claim_gift());
        EXPECT_EQ(store.data, after);
        clock.advance(DAY);
    }
    EXPECT_EQ(store.data.best_login_streak, 8);

    // A missed day restarts at day 1 with a streak of 1; the best streak stays.
    clock.advance(DAY);
    EXPECT_EQ(store.gift_index(), 0);
    store.claim_gift();
    EXPECT_EQ(store.data.gift_streak, 1);
    EXPECT_EQ(store.data.login_streak, 1);
    EXPECT_EQ(store.data.best_login_streak, 8);

    // The claims were saved.
    ProgressStore loaded = make();
    loaded.load_progress();
    EXPECT_EQ(loaded.data.gift_streak, 1);
}

TEST_F(StoreTest, GiftIndexStaysWithinTheWeek) {
    struct Case {
        int day_offset, streak, index;
    };
    const Case cases[] = {{0, 0, 6}, {0, 1, 0}, {0, 7, 6}, {-1, 0, 0}, {-1, 7, 0}, {-1, 3, 3}, {-2, 3, 0}, {5, 3, 0}};
    ProgressStore store = make();
    for (const Case& c : cases) {
        store.data.gift_day = today(c.day_offset);
        store.data.gift_streak = c.streak;
        EXPECT_EQ(store.gift_index(), c.index) << c.day_offset << " " << c.streak;
    }
}

TEST_F(StoreTest, DaysFollowTheLocalDate) {
    struct Case {
        double unix_time;
        int offset;
        const char* today;
    };
    const Case cases[] = {
        {1767225600.0, 0, "2026-01-01"},
        {1767225600.0 - 1, 0, "2025-12-31"},
        {1767225600.0 - 3600, 7200, "2026-01-01"},   // 23:00 UTC, two hours east
        {1767225600.0 + 3600, -7200, "2025-12-31"},  // 01:00 UTC, two hours west
        {951782400.0, 0, "2000-02-29"},
    };
    for (const Case& c : cases) {
        FakeClock at(c.unix_time, c.offset);
        ProgressStore store(save_path(), at, skins_path());
        EXPECT_EQ(store.today(), c.today);
        EXPECT_EQ(ProgressStore::parse_date(c.today), at.local_day_number());
    }
    EXPECT_EQ(ProgressStore::parse_date("2026-1-2"), ProgressStore::parse_date("2026-01-02"));
    for (const char* bad : {"", "2026-02-30", "2026-13-01", "2026/01/01", "x", "2026-01-01-", "-1-1"})
        EXPECT_FALSE(ProgressStore::parse_date(bad)) << bad;
}

TEST_F(StoreTest, ChestsOpenInOrderWithThePhoenixWingsAt45) {
    ProgressStore store = make();
    give_stars(store.data, 44);
    EXPECT_EQ(store.next_chest(), 15);
    EXPECT_EQ(store.claim_chest(), "+50 TOKEN, +150 COIN");
    EXPECT_EQ(store.claim_chest(), "+50 TOKEN, +150 COIN");
    // 44 stars: the 45 chest is not due, and no later chest is skipped to.
    EXPECT_EQ(store.next_chest(), 45);
    EXPECT_EQ(store.claim_chest(), "");
    give_stars(store.data, 45);
    EXPECT_EQ(store.claim_chest(), "+50 TOKEN, +150 COIN + Phoenix Flame Wings!");
    EXPECT_EQ(store.data.chests, (std::vector<int>{15, 30, 45}));
    EXPECT_EQ(store.data.tokens, 250);
    EXPECT_EQ(store.data.coins, 550);
    EXPECT_EQ(store.data.owned_items, (std::vector<std::string>{"wings:phoenix"}));
    EXPECT_EQ(store.claim_chest(), "");
    EXPECT_EQ(store.next_chest(), 60);

    // Wings already owned: the 45 chest pays only its coins and tokens.
    ProgressStore other = make();
    give_stars(other.data, 90);
    other.data.chests = {15, 30};
    other.data.owned_items = {"wings:phoenix"};
    EXPECT_EQ(other.claim_chest(), "+50 TOKEN, +150 COIN");
    EXPECT_EQ(other.data.owned_items.size(), 1u);
    for (int i = 0; i < 3; ++i) other.claim_chest();
    EXPECT_EQ(other.next_chest(), -1);
    EXPECT_EQ(other.claim_chest(), "");
}

TEST_F(StoreTest, ExperienceGivesThePlayerLevel) {
    const std::pair<int64_t, int64_t> cases[] = {{0, 1}, {119, 1}, {120, 2}, {479, 2}, {480, 3}, {1079, 3}, {1080, 4}};
    ProgressStore store = make();
    for (auto [xp, level] : cases) {
        store.data.xp = xp;
        EXPECT_EQ(store.player_level(), level) << xp;
        EXPECT_EQ(ProgressStore::level_xp(level) <= xp, true) << xp;
        EXPECT_GT(ProgressStore::level_xp(level + 1), xp) << xp;
    }
    EXPECT_EQ(ProgressStore::level_xp(1), 0);
    EXPECT_EQ(ProgressStore::level_xp(4), 1080);
    store.data.xp = 10;
    store.add_xp(-50);
    EXPECT_EQ(store.data.xp, 0);
}

TEST_F(StoreTest, FreeSpinAfterAWholeDay) {
    const std::pair<double, bool> cases[] = {{0, false}, {86399, false}, {86399.9, false}, {86400, true}, {90000, true}};
    ProgressStore store = make();
    store.data.last_free_spin = NOON;
    for (auto [since, free] : cases) {
        clock.set_unix_time(NOON + since);
        EXPECT_EQ(store.can_free_spin(), free) << since;
    }
}

TEST_F(StoreTest, QuestsCountTodayAndPayOnce) {
    ProgressStore store = make();
    store.quest_add("clear");
    EXPECT_FALSE(store.quest_ready());
    EXPECT_EQ(store.claim_quest("clear"), 0);
    store.quest_add("clear");
    store.quest_add("coin", 25);
    store.quest_add("fly", 3);  // counted, never shown
    auto q = store.quests();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].id, "clear");
    EXPECT_EQ(q[0].text, "Selesaikan 2 level");
    EXPECT_EQ(q[0].have, 2);
    EXPECT_EQ(q[1].have, 20);  // capped at need
    EXPECT_EQ(q[2].have, 0);
    EXPECT_TRUE(store.quest_ready());

    ProgressRecord before = store.data;
    EXPECT_EQ(store.claim_quest("clear"), 15);
    EXPECT_EQ(store.data.tokens, before.tokens + 15);
    EXPECT_EQ(store.data.diamonds, before.diamonds + 3);
    EXPECT_EQ(store.data.xp, before.xp + 15);
    EXPECT_EQ(store.data.quests_done, 1);
    EXPECT_EQ(store.claim_quest("clear"), 0);
    EXPECT_EQ(store.claim_quest("stomp"), 0);
    EXPECT_EQ(store.claim_quest("fly"), 0);
    EXPECT_EQ(store.claim_quest("coin"), 10);
    EXPECT_FALSE(store.quest_ready());
    EXPECT_EQ(store.data.quests_done, 2);
    EXPECT_TRUE(store.quests()[0].claimed);

    // A new day starts the counts and claims again.
    clock.advance(DAY);
    q = store.quests();
    EXPECT_EQ(q[0].have, 0);
    EXPECT_FALSE(q[0].claimed);
    EXPECT_TRUE(store.data.quest_claimed.empty());
    EXPECT_EQ(store.data.quest_day, today());
}

TEST_F(StoreTest, AdvertQuotaIsEightADay) {
    ProgressStore store = make();
    EXPECT_EQ(store.ads_left(), 8);
    for (int i = 0; i < 10; ++i) store.use_ad();
    EXPECT_EQ(store.ads_left(), 0);
    clock.advance(DAY);
    EXPECT_EQ(store.ads_left(), 8);
}

TEST_F(StoreTest, AchievementTiersPayOnce) {
    ProgressStore store = make();
    EXPECT_TRUE(store.claim_achievement("stars", 0, 50));
    EXPECT_EQ(store.data.ach_claimed.at("stars"), 1);
    EXPECT_EQ(store.data.coins, 150);
    EXPECT_EQ(store.data.diamonds, 25);
    EXPECT_EQ(store.data.xp, 30);
    ProgressRecord once = store.data;
    EXPECT_FALSE(store.claim_achievement("stars", 0, 50));
    EXPECT_EQ(store.data, once);
    EXPECT_TRUE(store.claim_achievement("stars", 1, 150));
    EXPECT_FALSE(store.claim_achievement("stars", 0, 50));
    EXPECT_EQ(store.data.ach_claimed.at("stars"), 2);
    EXPECT_EQ(store.data.coins, 300);
    for (auto [tier, coins] : {std::pair{3, 10}, std::pair{-1, 10}, std::pair{2, -10}})
        EXPECT_FALSE(store.claim_achievement("rich", tier, coins)) << tier;
    EXPECT_FALSE(store.data.ach_claimed.count("rich"));
}

TEST_F(StoreTest, PurchasesChargeTheRightWallet) {
    struct Case {
        const char* what;
        std::function<void(ProgressRecord&)> setup;
        std::function<Purchase(ProgressStore&)> buy;
        Purchase result;
        std::function<bool(const ProgressRecord&)> check;
    };
    const Case cases[] = {
        {"owned skin equips free", nullptr, [](auto& s) { return s.buy_or_equip(1, 150); }, Purchase::ok,
         [](auto& r) { return r.skin == 1 && r.coins == 100; }},
        {"coin skin", [](auto& r) { r.coins = 200; }, [](auto& s) { return s.buy_or_equip(2, 180); }, Purchase::ok,
         [](auto& r) { return r.skin == 2 && r.coins == 20 && r.owned.back() == 2; }},
        {"coin skin short", nullptr, [](auto& s) { return s.buy_or_equip(2, 180); }, Purchase::insufficient,
         [](auto& r) { return r.skin == 24 && r.coins == 100 && r.owned.size() == 4; }},
        {"token skin", [](auto& r) { r.tokens = 250; }, [](auto& s) { return s.buy_or_equip(3, 200, "token"); },
         Purchase::ok, [](auto& r) { return r.tokens == 50 && r.coins == 100 && r.skin == 3; }},
        {"diamond skin short", nullptr, [](auto& s) { return s.buy_or_equip(29, 50, "diamond"); },
         Purchase::insufficient, [](auto& r) { return r.diamonds == 20 && r.skin == 24; }},
        {"skin not on the list", [](auto& r) { r.coins = 9999; }, [](auto& s) { return s.buy_or_equip(40, 10); },
         Purchase::unavailable, [](auto& r) { return r.coins == 9999 && r.skin == 24; }},
        {"skin id out of range", nullptr, [](auto& s) { return s.buy_or_equip(54, 0); }, Purchase::unavailable,
         [](auto& r) { return r.skin == 24; }},
        {"item none is free", [](auto& r) { r.outfit["hat"] = "cap"; },
         [](auto& s) { return s.buy_item("hat", "none", 50); }, Purchase::ok,
         [](auto& r) { return r.outfit.at("hat") == "none" && r.coins == 100 && r.owned_items.empty(); }},
        {"item bought and worn", nullptr, [](auto& s) { return s.buy_item("hat", "crown", 80); }, Purchase::ok,
         [](auto& r) { return r.outfit.at("hat") == "crown" && r.coins == 20 && r.owned_items.size() == 1; }},
        {"owned item worn free", [](auto& r) { r.owned_items = {"hat:crown"}; },
         [](auto& s) { return s.buy_item("hat", "crown", 80); }, Purchase::ok,
         [](auto& r) { return r.outfit.at("hat") == "crown" && r.coins == 100; }},
        {"item short", [](auto& r) { r.coins = 30; }, [](auto& s) { return s.buy_item("hat", "cap", 40); },
         Purchase::insufficient, [](auto& r) { return r.outfit.at("hat") == "none" && r.coins == 30; }},
        {"unknown item", nullptr, [](auto& s) { return s.buy_item("hat", "jetpack", 0); }, Purchase::unavailable,
         [](auto& r) { return r.outfit.at("hat") == "none"; }},
        {"unknown slot", nullptr, [](auto& s) { return s.buy_item("tail", "none", 0); }, Purchase::unavailable,
         [](auto& r) { return !r.outfit.count("tail"); }},
        {"token pack", [](auto& r) { r.coins = 300; }, [](auto& s) { return s.buy_tokens(50, 250); }, Purchase::ok,
         [](auto& r) { return r.coins == 50 && r.tokens == 150; }},
        {"token pack short", nullptr, [](auto& s) { return s.buy_tokens(50, 250); }, Purchase::insufficient,
         [](auto& r) { return r.coins == 100 && r.tokens == 100; }},
        {"negative pack", nullptr, [](auto& s) { return s.buy_tokens(50, -250); }, Purchase::unavailable,
         [](auto& r) { return r.coins == 100 && r.tokens == 100; }},
        {"owned emote free", nullptr, [](auto& s) { return s.buy_emote("gg", 0, 25); }, Purchase::ok,
         [](auto& r) { return r.diamonds == 20; }},
        {"token emote", nullptr, [](auto& s) { return s.buy_emote("cool", 60, 0); }, Purchase::ok,
         [](auto& r) { return r.tokens == 40 && r.emotes_owned.back() == "cool"; }},
        {"diamond emote short", nullptr, [](auto& s) { return s.buy_emote("crown", 0, 40); }, Purchase::insufficient,
         [](auto& r) { return r.diamonds == 20 && r.emotes_owned.size() == 7; }},
        {"unknown emote", nullptr, [](auto& s) { return s.buy_emote("dance", 0, 0); }, Purchase::unavailable,
         [](auto& r) { return r.emotes_owned.size() == 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgressStore store = make();
        if (c.setup) c.setup(store.data);
        EXPECT_EQ(c.buy(store), c.result);
        EXPECT_TRUE(c.check(store.data));
    }
}

TEST_F(StoreTest, APurchaseWhoseSaveFailsSaysSoAndStaysInMemory) {
    struct Case {
        const char* what;
        std::function<Purchase(ProgressStore&)> buy;
        std::function<bool(const ProgressRecord&)> kept;
    };
    const Case cases[] = {
        {"skin", [](auto& s) { return s.buy_or_equip(2, 50); }, [](auto& r) { return r.skin == 2 && r.coins == 50; }},
        {"equip", [](auto& s) { return s.buy_or_equip(1, 150); }, [](auto& r) { return r.skin == 1; }},
        {"item", [](auto& s) { return s.buy_item("wings", "bat", 100); },
         [](auto& r) { return r.outfit.at("wings") == "bat" && r.coins == 0; }},
        {"tokens", [](auto& s) { return s.buy_tokens(50, 100); }, [](auto& r) { return r.tokens == 150; }},
        {"emote", [](auto& s) { return s.buy_emote("sleep", 80, 0); },
         [](auto& r) { return r.tokens == 20 && r.emotes_owned.back() == "sleep"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgressStore store = make(failing_writer());
        EXPECT_EQ(c.buy(store), Purchase::save_failed);
        EXPECT_TRUE(c.kept(store.data));
        EXPECT_FALSE(exists(save_path()));
    }
}

TEST_F(StoreTest, WithoutTheSkinListNothingUnownedIsSold) {
    const char* lists[] = {"missing", "{\"id\": 2}", "not json"};
    for (const char* list : lists) {
        SCOPED_TRACE(list);
        if (std::string(list) == "missing")
            fs::remove(skins_path());
        else
            write(skins_path(), list);
        ProgressStore store = make();
        store.data.coins = 10000;
        EXPECT_EQ(store.buy_or_equip(2, 0), Purchase::unavailable);
        EXPECT_EQ(store.data.coins, 10000);
        EXPECT_EQ(store.data.skin, 24);
        EXPECT_EQ(store.buy_or_equip(17, 0), Purchase::ok);
        EXPECT_EQ(store.data.skin, 17);
        // Wealth counts no skin prices then.
        EXPECT_EQ(store.wealth(), 10000 + 500);
    }
}

TEST_F(StoreTest, WealthCountsBalancesSkinsAndItems) {
    ProgressStore store = make();
    EXPECT_EQ(store.wealth(), testing::NEW_RECORD_WEALTH);
    store.data.owned.push_back(29);  // 50 diamonds count 400
    EXPECT_EQ(store.wealth(), testing::NEW_RECORD_WEALTH + 400);
    store.data.owned.push_back(3);  // 200 tokens count 200
    store.data.owned_items = {"hat:cap", "wings:bat"};
    EXPECT_EQ(store.wealth(), testing::NEW_RECORD_WEALTH + 400 + 200 + 120);
}

TEST_F(StoreTest, MythicSkinsAreTheSixthOfEachHeroFamily) {
    ProgressStore store = make();
    store.data.owned = {0, 1, 17, 24, 23, 28, 29, 35, 41, 47, 53, 52};
    EXPECT_EQ(store.mythic_count(), 5);
    for (int id = 0; id <= 60; ++id)
        EXPECT_EQ(ProgressStore::is_mythic(id), id == 29 || id == 35 || id == 41 || id == 47 || id == 53) << id;
}

TEST_F(StoreTest, FullRunTimeNeedsAllThirtyLevels) {
    ProgressStore store = make();
    for (int level = 1; level <= 28; ++level) store.data.best_times[record::level_key(level)] = 10.0;
    store.data.completed = 29;
    EXPECT_EQ(store.full_run_time(), -1.0);
    store.data.completed = 30;
    EXPECT_DOUBLE_EQ(store.full_run_time(), 280.0 + 2 * 9999.0);
}

TEST_F(StoreTest, EachBorderUnlocksAtItsThreshold) {
    using Setup = std::function<void(ProgressRecord&, bool at)>;
    const std::pair<int, Setup> cases[] = {
        {1, [](auto& r, bool at) { r.xp = at ? 480 : 479; }},
        {2, [](auto& r, bool at) { give_stars(r, at ? 30 : 29); }},
        {3, [](auto& r, bool at) { r.endless_best = at ? 10 : 9; }},
        {4, [](auto& r, bool at) { r.owned = {0, 1, 17, 24, 2, 3, 4, 5, 6}; if (at) r.owned.push_back(7); }},
        {5, [](auto& r, bool at) { r.owned.push_back(at ? 47 : 46); }},
        {6, [](auto& r, bool at) { give_stars(r, at ? 90 : 89); }},
        {7, [](auto& r, bool at) { r.coins = 100 + 5000 - testing::NEW_RECORD_WEALTH - (at ? 0 : 1); }},
        {8, [](auto& r, bool at) { r.coop_clears = at ? 3 : 2; }},
    };
    for (const auto& [border, setup] : cases) {
        for (bool at : {false, true}) {
            ProgressStore store = make();
            setup(store.data, at);
            EXPECT_EQ(store.border_unlocked(border), at) << border << (at ? " at" : " below");
        }
    }
    ProgressStore store = make();
    EXPECT_TRUE(store.border_unlocked(0));
    EXPECT_FALSE(store.border_unlocked(9));
    EXPECT_FALSE(store.border_unlocked(-1));
}

TEST_F(StoreTest, ProfileNameIsMadeOnceAndKept) {
    ProgressStore store = make();
    std::string name = store.profile_name();
    EXPECT_TRUE(std::regex_match(name, std::regex("Pemain[0-9]{4}"))) << name;
    EXPECT_EQ(store.profile_name(), name);
    EXPECT_EQ(store.data.profile_name, name);
    ASSERT_TRUE(store.save_progress());
    ProgressStore loaded = make();
    loaded.load_progress();
    EXPECT_EQ(loaded.profile_name(), name);
}

TEST_F(StoreTest, FriendsKeepOnlyCleanKnownFields) {
    struct Case {
        PlayerInfo in;
        const char* key;  // nullptr: not kept
        std::function<bool(const PlayerInfo&)> check;
    };
    auto info = [](std::string name, std::function<void(PlayerInfo&)> f = nullptr) {
        PlayerInfo p;
        p.name = std::move(name);
        p.outfit = default_outfit();
        p.outfit["hat"] = "crown";
        if (f) f(p);
        return p;
    };
    const Case cases[] = {
        {info("Ana", [](auto& p) { p.skin = 99; p.border = -3; p.stars = -5; p.full_time = -20; p.level = 0; }), "Ana",
         [](auto& p) { return p.skin == 53 && p.border == 0 && p.stars == 0 && p.full_time == -1.0 && p.level == 1 && p.outfit.empty(); }},
        {info("A\x01" "B\n\x7f"), "AB", nullptr},
        {info("\xc3\xa9" "abcdefghijklmnopqrstuvwxyz"), "\xc3\xa9" "abcdefghijklmnopqrstuvw", nullptr},
        {info("bad\xff\xfe" "utf"), "badutf", nullptr},
        {info("\xe2\x80\xae" "evil"), "evil", nullptr},
        {info(""), nullptr, nullptr},
        {info("\x01\x02"), nullptr, nullptr},
        {info("Me"), nullptr, nullptr},  // the player's own name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.name);
        ProgressStore store = make();
        store.data.profile_name = "Me";
        store.remember_friend(c.in);
        if (!c.key) {
            EXPECT_TRUE(store.data.friends.empty());
            continue;
        }
        ASSERT_EQ(store.data.friends.size(), 1u);
        ASSERT_TRUE(store.data.friends.count(c.key));
        const PlayerInfo& kept = store.data.friends.at(c.key);
        EXPECT_EQ(kept.name, c.key);
        EXPECT_TRUE(kept.outfit.empty());
        if (c.check) {
            EXPECT_TRUE(c.check(kept));
        }
    }
}

TEST_F(StoreTest, FriendListIsCappedButKnownFriendsAreUpdated) {
    ProgressStore store = make();
    for (int i = 0; i < 100; ++i) {
        PlayerInfo p;
        p.name = "P" + std::to_string(i);
        store.remember_friend(p);
    }
    PlayerInfo stranger;
    stranger.name = "Stranger";
    store.remember_friend(stranger);
    EXPECT_EQ(store.data.friends.size(), 100u);
    EXPECT_FALSE(store.data.friends.count("Stranger"));
    PlayerInfo known;
    known.name = "P7";
    known.stars = 12;
    store.remember_friend(known);
    EXPECT_EQ(store.data.friends.at("P7").stars, 12);

    // The cap holds for a file written elsewhere, too.
    Json friends = Json::object();
    for (int i = 0; i < 150; ++i) friends["F" + std::to_string(i)] = {{"skin", 1}};
    write_record({{"friends", friends}});
    ProgressStore loaded = make();
    loaded.load_progress();
    EXPECT_EQ(loaded.data.friends.size(), 100u);
}

std::vector<std::string> names(const std::vector<BoardRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.name);
    return out;
}

TEST_F(StoreTest, BoardRanksThePlayerFriendsAndRivals) {
    ProgressStore store = make();
    store.data.profile_name = "Me";
    give_stars(store.data, 50);
    store.data.completed = 17;
    store.data.endless_best = 5;
    store.data.coins = 3000;  // wealth 3000 + 500 + 150 = 3650
    PlayerInfo fast;
    fast.name = "Fast";
    fast.stars = 90;
    fast.cleared = 30;
    fast.full_time = 1400.0;
    fast.wealth = 100;
    fast.endless = 30;
    store.remember_friend(fast);

    auto rows = store.board("");
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(names(rows), (std::vector<std::string>{"Me", "Fast", "CPU • Kilat Dodi", "CPU • Sultan Viva",
                                                     "CPU • Dudi Lompat", "CPU • Ruv Santai", "CPU • Zuzu Brutal"}));
    EXPECT_TRUE(rows[0].me && !rows[0].is_friend && !rows[0].cpu);
    EXPECT_EQ(rows[0].stars, 50);
    EXPECT_EQ(rows[0].wealth, 3650);
    EXPECT_EQ(rows[0].cleared, 17);
    EXPECT_EQ(rows[0].full_time, -1.0);
    EXPECT_TRUE(rows[1].is_friend && !rows[1].me);
    for (size_t i = 2; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i].cpu);
        EXPECT_EQ(rows[i].border, 0);
        EXPECT_EQ(rows[i].level, 1 + rows[i].stars / 8);
        EXPECT_EQ(rows[i].full_time, rows[i].cleared >= 30 ? 1500.0 + 3 * rows[i].stars : -1.0);
    }

    const std::pair<const char*, std::vector<std::string>> orders[] = {
        {"stars", {"Fast", "CPU • Zuzu Brutal", "CPU • Dudi Lompat", "Me", "CPU • Kilat Dodi", "CPU • Sultan Viva",
                   "CPU • Ruv Santai"}},
        {"wealth", {"CPU • Sultan Viva", "Me", "CPU • Zuzu Brutal", "CPU • Kilat Dodi", "CPU • Dudi Lompat",
                    "CPU • Ruv Santai", "Fast"}},
        {"endless", {"Fast", "CPU • Zuzu Brutal", "CPU • Dudi Lompat", "CPU • Kilat Dodi", "Me",
                     "CPU • Sultan Viva", "CPU • Ruv Santai"}},
        // Times first, fastest first (1400, 1680 = 1500 + 3 * 60, 1734); then by levels cleared.
        {"speed", {"Fast", "CPU • Dudi Lompat", "CPU • Zuzu Brutal", "CPU • Kilat Dodi", "Me", "CPU • Sultan Viva",
                   "CPU • Ruv Santai"}},
        {"unknown", {"Me", "Fast", "CPU • Kilat Dodi", "CPU • Sultan Viva", "CPU • Dudi Lompat", "CPU • Ruv Santai",
                     "CPU • Zuzu Brutal"}},
    };
    for (const auto& [kind, expected] : orders) EXPECT_EQ(names(store.board(kind)), expected) << kind;
}

TEST_F(StoreTest, TotalStarsCountsStoryLevelsOnly) {
    ProgressStore store = make();
    store.data.stars = {{"1", 3}, {"30", 2}, {"31", 3}, {"1001", 3}, {"junk", 3}};
    EXPECT_EQ(store.total_stars(), 5);
}

}  // namespace
}  // namespace pz

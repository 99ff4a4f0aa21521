// The spin transaction: the prize table, the draws, the skin pool, the
// costume pick, the price of a spin and the staged save with its rollback.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "screens/catalog.hpp"
#include "screens/spin_rewards.hpp"
#include "shell/progress_record.hpp"
#include "shell/store_fixture.hpp"

namespace pz {
namespace {

using testing::StoreTest;
namespace fs = std::filesystem;

// Follows a spin from ticket to segment to prize, and then through the store to the bytes on disk.
// The table tests call the draw and the choice of prize directly on a record that stays in memory.
// The transaction tests run spin() on a real store, whose writer they replace to make a save fail,
// re-enter or throw. Throughout, charge and prize must arrive together or not at all, and the file
// must agree with the record in memory.
SkinEntry skin(int id, std::string rarity, std::string name = "") {
    SkinEntry e;
    e.id = id;
    e.rarity = std::move(rarity);
    e.name = name.empty() ? "Skin " + std::to_string(id) : std::move(name);
    return e;
}

// A seed whose first draw lands on `segment`: the spin's first use of its
// generator is the draw, so a fresh instance with it spins that segment.
uint64_t seed_for(int segment) {
    // The search has no upper limit, so the segment must be one from 0 to 7. Segment 7 holds 50 of
    // 10000 tickets, which takes about 200 seeds on average.
    for (uint64_t seed = 1;; ++seed) {
        SpinRewards probe(seed);
        if (probe.draw_index() == segment) return seed;
    }
}

void own_every_item(ProgressRecord& r) {
    // Clearing first leaves one key for each priced item and nothing else, whatever the record
    // held before.
    r.owned_items.clear();
    for (const auto& [slot, item] : Catalog::priced_items()) r.owned_items.push_back(Catalog::item_key(slot, item->id));
}

void expect_within_4_sigma(int64_t seen, double n, double p, const std::string& what) {
    // This is the standard deviation of a binomial count. For n = 200000 and p = 0.005 the mean is
    // 1000 and sigma about 31.5, so a count may be off by about 126.
    const double sigma = std::sqrt(n * p * (1 - p));
    EXPECT_LE(std::abs(static_cast<double>(seen) - n * p), 4 * sigma) << what << ": " << seen << " of " << n;
}

TEST(SpinTable, TicketsMapToSegmentsAndTheOddsLine) {
    // The cases stand on the edges between segments. Segment 5 has tickets 7900 to 8049, 150 of
    // 10000 or 1.5%; segment 7 has the last 50, or 0.5%; the remaining 9800 are the 98.0% of
    // coins. Tickets outside 0 to 9999 give -1.
    const std::vector<std::pair<int64_t, int>> cases = {{0, 0},    {2599, 0}, {2600, 1}, {7899, 4}, {7900, 5},
                                                        {8049, 5}, {8050, 6}, {9949, 6}, {9950, 7}, {9999, 7},
                                                        {-1, -1},  {10000, -1}};
    for (const auto& [ticket, segment] : cases) EXPECT_EQ(SpinRewards::index_for_ticket(ticket), segment) << ticket;
    EXPECT_EQ(SpinRewards::total_weight(), 10000);
    EXPECT_EQ(SpinRewards::disclosure(), "Coin: 98.0%   •   Kostum: 1.5%   •   Skin karakter: 0.5%");
    EXPECT_EQ(SpinRewards::category(5), "costume");
    EXPECT_EQ(SpinRewards::category(7), "skin");
    // An index outside the table is also called coins, so the category cannot be used to tell
    // whether an index is valid.
    for (int i : {0, 1, 2, 3, 4, 6, -1, 8}) EXPECT_EQ(SpinRewards::category(i), "coins") << i;
}

TEST(SpinTable, DrawsFollowTheWeights) {
    SpinRewards r(20240611);
    constexpr int N = 200000;
    std::array<int64_t, 8> hits{};
    for (int i = 0; i < N; ++i) {
        const int s = r.draw_index();
        // These checks must stop the test before the count: a -1 cast to size_t would index far
        // outside the array.
        ASSERT_GE(s, 0);
        ASSERT_LT(s, 8);
        ++hits[static_cast<size_t>(s)];
    }
    for (size_t i = 0; i < 8; ++i)
        expect_within_4_sigma(hits[i], N, SpinRewards::WEIGHTS[i] / 10000.0, "segment " + std::to_string(i));
}

TEST(SpinTable, SkinPoolWeighsByRarity) {
    ProgressRecord rec;
    // Skin 0 is owned and drops out, which leaves weights 100 and 1. An empty rarity is read as
    // klasik.
    rec.owned = {0};
    const std::vector<SkinEntry> skins = {skin(0, "rare"), skin(4, ""), skin(9, "mythic")};
    const auto pool = SpinRewards::skin_pool(rec, skins);
    ASSERT_EQ(pool.size(), 2u);
    EXPECT_EQ(pool[0].rarity, "klasik");
    EXPECT_EQ(pool[0].weight, 100);
    EXPECT_EQ(pool[1].weight, 1);
    // pick_skin returns a position in the pool, not a skin id: tickets 0 to 99 give position 0,
    // which is skin 4. Ticket 100 gives position 1, and 101 equals the total weight and is already
    // outside.
    for (int t = 0; t < 100; ++t) EXPECT_EQ(SpinRewards::pick_skin(pool, t), 0) << t;
    EXPECT_EQ(SpinRewards::pick_skin(pool, 100), 1);
    EXPECT_EQ(SpinRewards::pick_skin(pool, 101), -1);

    SpinRewards r(7);
    constexpr int N = 101000;
    int mythic = 0;
    for (int i = 0; i < N; ++i) {
        // Choosing a reward does not grant it, so each round sees the same two skins. The expected
        // count for skin 9 is 101000 / 101 = 1000.
        const SpinOutcome o = r.choose_reward(rec, skins, 7);
        ASSERT_EQ(o.kind, "skin");
        if (o.skin_id == 9) ++mythic;
    }
    expect_within_4_sigma(mythic, N, 1.0 / 101.0, "mythic");
}

TEST(SpinTable, SkinPoolSkipsBadAndRepeatedRows) {
    ProgressRecord rec;
    rec.owned = {};
    // Of five rows two remain: the second row with id 5 is a repeat, and ids -1 and 54 are
    // refused. An unknown rarity does not disqualify a skin; it gets the lowest weight seen here.
    const std::vector<SkinEntry> skins = {skin(5, "epic"), skin(5, "common"), skin(-1, "rare"), skin(54, "rare"),
                                          skin(6, "shiny")};
    const auto pool = SpinRewards::skin_pool(rec, skins);
    ASSERT_EQ(pool.size(), 2u);
    EXPECT_EQ(pool[0].entry.id, 5);
    EXPECT_EQ(pool[0].rarity, "epic");  // the first row of a repeated id
    EXPECT_EQ(pool[0].weight, 10);
    EXPECT_EQ(pool[1].weight, 1);  // a rarity nobody knows
}

TEST(SpinTable, PrizesForEachKindOfSegment) {
    SpinRewards r(3);
    ProgressRecord rec;
    const std::vector<SkinEntry> skins = {skin(0, ""), skin(1, "legend", "Kilat")};
    rec.owned = {0};
    // An index outside the table yields an outcome with an empty kind, not a fallback prize.
    EXPECT_TRUE(r.choose_reward(rec, skins, 8).kind.empty());
    EXPECT_TRUE(r.choose_reward(rec, skins, -1).kind.empty());
    const SpinOutcome coins = r.choose_reward(rec, skins, 3);
    EXPECT_EQ(coins.kind, "coins");
    EXPECT_EQ(coins.amount, 300);
    EXPECT_EQ(coins.message, "Hore! +300 coin!");
    const SpinOutcome s = r.choose_reward(rec, skins, 7);
    EXPECT_EQ(s.kind, "skin");
    EXPECT_EQ(s.skin_id, 1);
    EXPECT_EQ(s.rarity, "legend");
    EXPECT_EQ(s.message, "Skin Kilat (LEGEND)!");

    // With nothing left to win, segments 5 and 7 pay coins instead, and the message gives the
    // reason.
    rec.owned = {0, 1};
    const SpinOutcome no_skin = r.choose_reward(rec, skins, 7);
    EXPECT_EQ(no_skin.kind, "coins");
    EXPECT_EQ(no_skin.amount, 250);
    EXPECT_EQ(no_skin.message, "Semua skin sudah dimiliki: +250 coin.");

    own_every_item(rec);
    const SpinOutcome no_item = r.choose_reward(rec, skins, 5);
    EXPECT_EQ(no_item.kind, "coins");
    EXPECT_EQ(no_item.amount, 60);
    EXPECT_EQ(no_item.message, "Semua kostum sudah dimiliki: +60 coin.");

    // One left: that item. Owning the trail of a name leaves the jump effect of the same name.
    std::erase(rec.owned_items, "jump_fx:stars");
    // A key the catalogue does not know must not count towards a complete collection, or the one
    // item left would be passed over for the fallback.
    rec.owned_items.push_back("hat:unknown_from_an_old_catalogue");
    const SpinOutcome last = r.choose_reward(rec, skins, 5);
    EXPECT_EQ(last.kind, "costume");
    EXPECT_EQ(last.item_id, "jump_fx:stars");
    EXPECT_EQ(last.message, "Kostum Star Pop! Coba di RUANG GANTI.");
}

// ---- the transaction over a real store -------------------------------------------------------------------------

class SpinTransaction : public StoreTest {
protected:
    std::vector<SkinEntry> skins = {skin(0, ""), skin(1, "rare"), skin(2, "mythic")};

    void SetUp() override {
        StoreTest::SetUp();
        // The base set-up comes first because the store is built from its paths and clock. As a
        // member of the derived class, the store is also destroyed before that clock.
        store_ = std::make_unique<ProgressStore>(save_path(), clock, skins_path());
        store().data.owned = {0};
        ASSERT_TRUE(store().save_progress());
        ASSERT_TRUE(store().save_progress());  // a backup to compare as well
    }
    ProgressStore& store() { return *store_; }
    // What a restarted game would load: the bytes on the disk.
    std::string on_disk() { return read(save_path()); }
    // Both sides of a comparison are serialised JSON, so equal strings mean that the file holds
    // exactly the record in memory.
    static std::string bytes(const ProgressRecord& r) { return io::dump_json(record::to_json(r)); }
    std::unique_ptr<ProgressStore> store_;
};

TEST_F(SpinTransaction, PriceOrderFreeThenTokens) {
    SpinRewards r(11);
    store().data.tokens = 200;
    ASSERT_TRUE(store().can_free_spin());
    SpinOutcome o = r.spin(store(), skins);
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_EQ(store().data.tokens, 200);
    EXPECT_DOUBLE_EQ(store().data.last_free_spin, clock.unix_time());
    EXPECT_EQ(store().data.spin_count, 1);
    EXPECT_EQ(on_disk(), bytes(store().data));  // saved before anything is shown

    // One second short of a day since the free spin, this one costs 50 tokens. It leaves the
    // free-spin time alone, so a single further second completes the 86400 and the next spin is
    // free again.
    clock.advance(86399);
    o = r.spin(store(), skins);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(store().data.tokens, 150);
    EXPECT_EQ(store().data.spin_count, 2);

    clock.advance(1);
    o = r.spin(store(), skins);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(store().data.tokens, 150);
    EXPECT_DOUBLE_EQ(store().data.last_free_spin, clock.unix_time());
    EXPECT_EQ(store().data.spin_count, 3);
    EXPECT_EQ(on_disk(), bytes(store().data));
}

TEST_F(SpinTransaction, TokensRunOut) {
    SpinRewards r(12);
    // A free spin just taken closes that way of paying, so tokens have to cover the spin. Exactly
    // 50 is enough, and 49 is refused.
    store().data.last_free_spin = clock.unix_time();
    store().data.tokens = 50;
    ASSERT_TRUE(r.spin(store(), skins).ok);
    EXPECT_EQ(store().data.tokens, 0);

    store().data.tokens = 49;
    // Saving the 49 tokens first makes file and memory agree, so the refused spin can be checked
    // against both.
    ASSERT_TRUE(store().save_progress());
    const ProgressRecord before = store().data;
    const std::string file = read(save_path());
    const SpinOutcome o = r.spin(store(), skins);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, "Token kurang");
    EXPECT_TRUE(o.kind.empty());
    EXPECT_EQ(o.index, -1);
    EXPECT_EQ(store().data, before);
    EXPECT_EQ(read(save_path()), file);
}

TEST_F(SpinTransaction, AdvertSpinsNeedTheCreditAndSpendNothingElse) {
    SpinRewards r(13);
    store().data.tokens = 70;
    // A free spin and 70 tokens are both at hand, yet the advert spin is refused: it does not fall
    // back on another way to pay.
    SpinOutcome o = r.spin(store(), skins, true);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, "Hak spin iklan belum tersedia.");

    r.authorize_ad_spin();
    // The credit is a yes or no, not a count. Two grants pay for one spin, and the next advert
    // spin is refused.
    r.authorize_ad_spin();  // still one
    o = r.spin(store(), skins, true);
    ASSERT_TRUE(o.ok);
    EXPECT_FALSE(r.has_ad_credit());
    EXPECT_TRUE(store().can_free_spin());
    EXPECT_EQ(store().data.tokens, 70);
    EXPECT_EQ(store().data.last_free_spin, 0.0);
    EXPECT_EQ(store().data.spin_count, 1);
    EXPECT_EQ(r.spin(store(), skins, true).message, "Hak spin iklan belum tersedia.");
}

TEST_F(SpinTransaction, GrantsReachTheRecord) {
    struct Case {
        int segment;
        std::string kind;
    };
    for (const Case& c : {Case{2, "coins"}, Case{5, "costume"}, Case{7, "skin"}}) {
        // A new instance each round makes the chosen seed's first draw the spin's own draw, which
        // fixes the segment.
        SpinRewards r(seed_for(c.segment));
        const ProgressRecord before = store().data;
        const SpinOutcome o = r.spin(store(), skins);
        ASSERT_TRUE(o.ok) << c.segment;
        EXPECT_EQ(o.index, c.segment);
        EXPECT_EQ(o.kind, c.kind);
        if (c.kind == "coins") EXPECT_EQ(store().data.coins, before.coins + 100);
        if (c.kind == "costume") {
            ASSERT_EQ(store().data.owned_items.size(), before.owned_items.size() + 1);
            EXPECT_EQ(store().data.owned_items.back(), o.item_id);
        }
        if (c.kind == "skin") {
            ASSERT_EQ(store().data.owned.size(), before.owned.size() + 1);
            EXPECT_EQ(store().data.owned.back(), o.skin_id);
        }
        // Winning something does not put it on: the outfit and the chosen skin stay as they were.
        EXPECT_EQ(store().data.outfit, before.outfit);
        EXPECT_EQ(store().data.skin, before.skin);
        EXPECT_EQ(on_disk(), bytes(store().data));
        store().data.last_free_spin = 0;  // the next one is free again
    }
}

TEST_F(SpinTransaction, CompleteCollectionsPayTheirFallbacks) {
    own_every_item(store().data);
    store().data.owned = {0, 1, 2};
    {
        SpinRewards r(seed_for(5));
        const SpinOutcome o = r.spin(store(), skins);
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.kind, "coins");
        EXPECT_EQ(o.index, 5);
        EXPECT_EQ(o.amount, 60);
        EXPECT_EQ(o.message, "Semua kostum sudah dimiliki: +60 coin.");
    }
    store().data.last_free_spin = 0;
    SpinRewards r(seed_for(7));
    // Read after the first spin has paid its 60 coins, so the difference below is the second prize
    // alone.
    const int64_t coins = store().data.coins;
    const SpinOutcome o = r.spin(store(), skins);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.index, 7);
    EXPECT_EQ(o.amount, 250);
    EXPECT_EQ(store().data.coins, coins + 250);
}

// A failed save drops the whole spin: record, files, free spin, tokens and credit stay.
TEST_F(SpinTransaction, AFailedSaveChangesNothing) {
    enum class Price { free, paid, advert };
    struct Case {
        Price price;
        bool at_rename;  // the temporary file "works" but the rename finds nothing to move
    };
    for (const Case& c : {Case{Price::free, false}, Case{Price::paid, false}, Case{Price::advert, false},
                          Case{Price::free, true}, Case{Price::paid, true}, Case{Price::advert, true}}) {
        SCOPED_TRACE(static_cast<int>(c.price) * 10 + c.at_rename);
        store().set_writer({});
        store().data.tokens = 120;
        // Zero leaves the free spin open. The current time closes it, so the paid case has to use
        // tokens and the advert case its credit.
        store().data.last_free_spin = c.price == Price::free ? 0.0 : clock.unix_time();
        ASSERT_TRUE(store().save_progress());
        // The second save turns the first into the backup, so both files exist before the failure.
        ASSERT_TRUE(store().save_progress());
        SpinRewards r(5);
        if (c.price == Price::advert) r.authorize_ad_spin();
        const ProgressRecord before = store().data;
        const std::string file = read(save_path()), backup = read(beside(".bak"));
        int writes = 0;
        // The writer refers to locals of this round while the store lives on, so it must be
        // replaced before the round ends.
        store().set_writer([&](const fs::path&, std::string_view) {
            ++writes;
            return c.at_rename;  // claims success without writing: the rename then fails
        });
        const SpinOutcome o = r.spin(store(), skins, c.price == Price::advert);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.message, "Gagal menyimpan. Hak spin tidak dipakai. Coba lagi.");
        EXPECT_TRUE(o.kind.empty());
        EXPECT_EQ(o.index, -1);
        EXPECT_GE(writes, 1);
        EXPECT_EQ(store().data, before);
        EXPECT_EQ(read(save_path()), file);
        // The backup is compared just for a failed write. When the failure comes at the rename,
        // this test makes no claim about it.
        if (!c.at_rename) {
            EXPECT_EQ(read(beside(".bak")), backup);
        }
        EXPECT_EQ(r.has_ad_credit(), c.price == Price::advert);
        // Each way of paying is still there in its own case: the credit for the advert, the free
        // spin for the free one, and the 120 tokens through the record compared above.
        EXPECT_EQ(store().can_free_spin(), c.price == Price::free);
        EXPECT_FALSE(r.committing());

        // Mended: the next spin charges once and pays one prize.
        store().set_writer({});
        const SpinOutcome again = r.spin(store(), skins, c.price == Price::advert);
        ASSERT_TRUE(again.ok) << again.message;
        // The paid case ends at 120 - 50 = 70, which shows that the failed attempt charged
        // nothing.
        EXPECT_EQ(store().data.tokens, c.price == Price::paid ? 70 : 120);
        EXPECT_EQ(store().data.spin_count, before.spin_count + 1);
        // Won skins and items count by how far their lists grew, and coins as one whatever the
        // amount. A sum of 1 therefore means a single prize across both attempts.
        const size_t prizes = (store().data.owned.size() - before.owned.size()) +
                              (store().data.owned_items.size() - before.owned_items.size()) +
                              (store().data.coins != before.coins ? 1 : 0);
        EXPECT_EQ(prizes, 1u);
        EXPECT_FALSE(r.has_ad_credit());
        EXPECT_EQ(on_disk(), bytes(store().data));
    }
}

TEST_F(SpinTransaction, ASpinInsideTheSaveIsRefused) {
    SpinRewards r(21);
    store().data.tokens = 100;
    store().data.last_free_spin = clock.unix_time();
    SpinOutcome inner;
    int saves = 0;
    store().set_writer([&](const fs::path& p, std::string_view bytes) {
        // The outer spin's save calls this writer, so the inner spin starts while the outer one is
        // unfinished. The counter limits that to the first write, and the real write below lets
        // the outer spin succeed.
        if (saves++ == 0) inner = r.spin(store(), skins);
        return io::write_file_synced(p, bytes);
    });
    const SpinOutcome outer = r.spin(store(), skins);
    EXPECT_FALSE(inner.ok);
    EXPECT_EQ(inner.message, "Spin masih diproses.");
    ASSERT_TRUE(outer.ok);
    // One charge of 50 from 100: the refused inner spin took no tokens and was not counted.
    EXPECT_EQ(store().data.tokens, 50);
    EXPECT_EQ(store().data.spin_count, 1);
    EXPECT_EQ(on_disk(), bytes(store().data));
}

// The game dies in the middle of the save: the disk holds the record before
// the spin (neither the charge nor the prize) and so does memory.
TEST_F(SpinTransaction, ACrashInTheSaveLeavesNeitherChargeNorPrize) {
    SpinRewards r(31);
    store().data.tokens = 100;
    store().data.last_free_spin = clock.unix_time();
    // Disk and memory agree before the crash, so both can be compared with the same record
    // afterwards.
    ASSERT_TRUE(store().save_progress());
    const ProgressRecord before = store().data;
    store().set_writer([](const fs::path& p, std::string_view bytes) -> bool {
        // Half a record lands in the temporary file, not the save itself. The exception then stops
        // the save before that half can take the real file's place.
        io::write_file_synced(p, bytes.substr(0, bytes.size() / 2));  // half of the temporary file
        throw std::runtime_error("killed");
    });
    // The exception must reach the caller. On its way out, spin() has to restore the record and
    // clear its busy flag, or later spins would be refused as still in progress.
    EXPECT_THROW(r.spin(store(), skins), std::runtime_error);
    EXPECT_EQ(store().data, before);
    EXPECT_FALSE(r.committing());
    EXPECT_EQ(on_disk(), bytes(before));
}

}  // namespace
}  // namespace pz

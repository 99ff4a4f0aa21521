// The wardrobe catalogue's shape, and what a progress record owns of it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "screens/catalog.hpp"
#include "shell/progress_record.hpp"

namespace pz {
namespace {

// Builds the "slot:id" keys in priced_items() order, so keys.back() belongs to the last priced
// row. Free "none" rows are not among them.
std::vector<std::string> every_item_key() {
    std::vector<std::string> keys;
    for (const auto& [slot, item] : Catalog::priced_items()) keys.push_back(Catalog::item_key(slot, item->id));
    return keys;
}

TEST(Catalog, SlotsRowsAndPricesInTheirOrder) {
    const auto& items = Catalog::ITEMS();
    // Fatal, because the loop below uses the same index for ITEMS, SLOTS and rows.
    ASSERT_EQ(items.size(), Catalog::SLOTS.size());
    // Row counts include each slot's "none" row, and a new slot needs its own entry here. They add
    // up to 43; taking off one "none" for each of the 8 slots leaves the 35 priced items expected
    // below.
    const std::vector<size_t> rows = {8, 7, 5, 5, 5, 4, 5, 4};
    int total = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(std::string(items[i].key));
        EXPECT_EQ(items[i].key, Catalog::SLOTS[i].first);
        EXPECT_EQ(items[i].title, Catalog::SLOTS[i].second);
        EXPECT_EQ(items[i].items.size(), rows[i]);
        // Must stop the test here, since front() on an empty vector is undefined.
        ASSERT_FALSE(items[i].items.empty());
        EXPECT_EQ(items[i].items.front().id, "none");
        EXPECT_EQ(items[i].items.front().price, 0);
        // Fresh for each slot: ids must be unique within a slot but may recur in another.
        std::set<std::string_view> ids;
        for (const auto& it : items[i].items) {
            EXPECT_TRUE(ids.insert(it.id).second) << it.id << " twice";
            if (it.id != "none") {
                EXPECT_GT(it.price, 0) << it.id;
            }
            total += it.price;
        }
    }
    EXPECT_EQ(total, 2555);
    const auto priced = Catalog::priced_items();
    ASSERT_EQ(priced.size(), 35u);
    // The atlas counts cells in this order: first, a middle one and the last.
    EXPECT_EQ(Catalog::item_key(priced[0].first, priced[0].second->id), "hat:cap");
    EXPECT_EQ(Catalog::item_key(priced[24].first, priced[24].second->id), "wings:phoenix");
    EXPECT_EQ(priced[24].second->price, 150);
    EXPECT_EQ(Catalog::item_key(priced[34].first, priced[34].second->id), "jump_fx:sparkles");
}

TEST(Catalog, OwnershipCountsNoneAndListedKeysOnly) {
    const std::vector<std::string> owned = {"trail:stars", "wings:dragon", "hat:none", "crown"};
    struct Case {
        const char* slot;
        const char* id;
        bool owned;
    };
    const std::vector<Case> cases = {
        {"hat", "none", true},        {"jump_fx", "none", true},      {"trail", "stars", true},
        {"jump_fx", "stars", false},  // same id, another slot
        {"hat", "crown", false},      // a bare id is not a key
        {"wings", "phoenix", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Catalog::owns(owned, c.slot, c.id), c.owned) << c.slot << ":" << c.id;
    // "none" counts as owned even when nothing is listed.
    EXPECT_TRUE(Catalog::owns({}, "body", "none"));
}

TEST(Catalog, WardrobeCompleteNeedsAllThirtyFiveItems) {
    ProgressRecord r;
    EXPECT_TRUE(r.owned_items.empty());
    EXPECT_FALSE(Catalog::wardrobe_complete(r));

    const auto keys = every_item_key();
    // Guards the end() - 1 below, which needs a non-empty vector.
    ASSERT_EQ(keys.size(), 35u);
    // All but one, plus keys that name no row (kept, but worth nothing).
    r.owned_items.assign(keys.begin(), keys.end() - 1);
    r.owned_items.push_back("wings:dragon");
    // Puts the missing item's id under another slot: "jump_fx:sparkles" gives "trail:sparkles".
    // The list now holds 34 + 2 = 36 entries, more than 35, so completeness cannot be judged by
    // list length alone.
    r.owned_items.push_back("trail:" + std::string(keys.back().substr(keys.back().find(':') + 1)));
    EXPECT_FALSE(Catalog::wardrobe_complete(r));

    r.owned_items.push_back(keys.back());
    EXPECT_TRUE(Catalog::wardrobe_complete(r));
    // 34 real keys, 2 unknown ones and the last real key make 37.
    EXPECT_EQ(r.owned_items.size(), 37u);  // the unknown keys stay listed
}

}  // namespace
}  // namespace pz

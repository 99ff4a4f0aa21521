/*
 * Holds the fixed wardrobe table and answers lookups and ownership questions on it. Lookups hand
 * out pointers into a table that is built once and never changed, so callers can keep them.
 * Ownership is a plain list of "slot:item" strings, which makes the slot and item ids part of the
 * player's record as well as of this table.
 */
#include "screens/catalog.hpp"

#include <algorithm>

#include "shell/progress_record.hpp"

namespace pz {

// Repeats the keys and labels of ITEMS() in the same order. Nothing here compares the two, so a
// change to a slot has to be made in both.
const std::array<std::pair<std::string_view, std::string_view>, Catalog::SLOT_COUNT> Catalog::SLOTS = {{
    {"hat", "TOPI"},
    {"body", "PAKAIAN"},
    {"glasses", "KACAMATA"},
    {"head", "KEPALA"},
    {"wings", "SAYAP"},
    {"backpack", "TAS"},
    {"trail", "JEJAK"},
    {"jump_fx", "EFEK LOMPAT"},
}};

// The table is built on the first call, so it can be used even while other static objects are
// still being set up.
const std::vector<CatalogSlot>& Catalog::ITEMS() {
    // Every slot starts with a "none" entry at 0, the id that `priced_items()` and `owns()` treat
    // specially. Item ids are unique only within a slot: "stars" occurs under both "trail" and
    // "jump_fx".
    static const std::vector<CatalogSlot> items = {
        {"hat", "TOPI", {{"none", "Tanpa topi", 0}, {"cap", "Little Cap", 40}, {"crown", "Tiny Crown", 80},
                         {"wizard", "Moon Hat", 80}, {"pirate", "Captain Hat", 80}, {"dino", "Dino Hood", 90},
                         {"helmet", "Space Helmet", 90}, {"samurai", "Kabuto", 90}}},
        {"body", "PAKAIAN", {{"none", "Kostum bawaan", 0}, {"hoodie", "Cozy Hoodie", 60}, {"cape", "Star Cape", 60},
                             {"royal", "Royal Robe", 90}, {"armor", "Tiny Armor", 90}, {"space", "Space Suit", 90},
                             {"ninja", "Ninja Wrap", 80}}},
        {"glasses", "KACAMATA", {{"none", "Tanpa kacamata", 0}, {"round", "Round Frames", 40},
                                 {"sunglasses", "Cool Shades", 50}, {"heart", "Love Lens", 60},
                                 {"eyepatch", "Eye Patch", 40}}},
        {"head", "KEPALA", {{"none", "Tanpa aksesori", 0}, {"ribbon", "Lucky Ribbon", 40},
                            {"flower", "Moon Flower", 40}, {"headband", "Rage Band", 50},
                            {"headphones", "Gamer Headset", 70}}},
        {"wings", "SAYAP", {{"none", "Tanpa sayap", 0}, {"angel", "Angel Wings", 95}, {"bat", "Demon Bat Wings", 100},
                            {"fairy", "Fairy Butterfly", 110}, {"phoenix", "Phoenix Flame Wings", 150}}},
        {"backpack", "TAS", {{"none", "Tanpa tas", 0}, {"adventure", "Adventure Pack", 60},
                             {"rocket", "Pocket Rocket", 90}, {"gamer", "Gamer Pack", 70}}},
        {"trail", "JEJAK", {{"none", "Tanpa jejak", 0}, {"stars", "Star Steps", 60}, {"sparkles", "Lime Sparkles", 60},
                            {"hearts", "Heart Steps", 70}, {"rainbow", "Rainbow Steps", 90}}},
        {"jump_fx", "EFEK LOMPAT", {{"none", "Tanpa partikel", 0}, {"stars", "Star Pop", 60},
                                    {"hearts", "Heart Pop", 70}, {"sparkles", "Sparkle Pop", 60}}},
    };
    return items;
}

const CatalogSlot* Catalog::slot(std::string_view key) {
    for (const auto& s : ITEMS())
        if (s.key == key) return &s;
    return nullptr;
}

// An unknown slot and an unknown item both give null, so the caller cannot tell which of the two
// was wrong.
const CatalogItem* Catalog::item(std::string_view slot_key, std::string_view item_id) {
    const CatalogSlot* s = slot(slot_key);
    if (!s) return nullptr;
    for (const auto& it : s->items)
        if (it.id == item_id) return &it;
    return nullptr;
}

// The slot prefix keeps equal item ids apart: "trail:stars" and "jump_fx:stars" are owned
// separately. Changing this format would stop existing entries from matching.
std::string Catalog::item_key(std::string_view slot_key, std::string_view item_id) {
    std::string k(slot_key);
    k += ':';
    k += item_id;
    return k;
}

// Follows the table's order and refers to the static table instead of copying items.
std::vector<std::pair<std::string_view, const CatalogItem*>> Catalog::priced_items() {
    std::vector<std::pair<std::string_view, const CatalogItem*>> out;
    for (const auto& s : ITEMS())
        for (const auto& it : s.items)
            if (it.id != "none") out.emplace_back(s.key, &it);
    return out;
}

bool Catalog::owns(const std::vector<std::string>& owned_items, std::string_view slot_key,
                   std::string_view item_id) {
    // "none" counts as owned without being in the list, and for any slot key, as the table is not
    // consulted here.
    if (item_id == "none") return true;
    const std::string key = item_key(slot_key, item_id);
    return std::find(owned_items.begin(), owned_items.end(), key) != owned_items.end();
}

// Stops at the first item not owned; with an empty list that is "hat:cap". A new item in the table
// makes a record that was complete incomplete again.
bool Catalog::wardrobe_complete(const ProgressRecord& record) {
    for (const auto& s : ITEMS())
        for (const auto& it : s.items)
            if (!owns(record.owned_items, s.key, it.id)) return false;
    return true;
}

}  // namespace pz

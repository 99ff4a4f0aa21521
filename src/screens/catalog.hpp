#pragma once
// The wardrobe catalogue: eight outfit slots and their items, in their binding
// order (the dressing room, the costume prize and the prize glyph atlas all
// count rows in this order).
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pz {

struct ProgressRecord;

struct CatalogItem {
    std::string_view id;
    std::string_view name;
    int price = 0;  // coins
};

struct CatalogSlot {
    std::string_view key;
    std::string_view title;
    std::vector<CatalogItem> items;  // "none" first
};

class Catalog {
public:
    static constexpr int SLOT_COUNT = 8;
    // Slot keys with their shown names, in order.
    static const std::array<std::pair<std::string_view, std::string_view>, SLOT_COUNT> SLOTS;
    // Every slot's rows, in the same order as SLOTS.
    static const std::vector<CatalogSlot>& ITEMS();

    static const CatalogSlot* slot(std::string_view key);
    static const CatalogItem* item(std::string_view slot_key, std::string_view item_id);
    static bool is_slot(std::string_view key) { return slot(key) != nullptr; }
    static bool has_item(std::string_view slot_key, std::string_view item_id) { return item(slot_key, item_id) != nullptr; }
    // "slot:id", the form of owned_items entries.
    static std::string item_key(std::string_view slot_key, std::string_view item_id);
    // The items other than "none" in catalogue order (35 rows); index = atlas cell.
    static std::vector<std::pair<std::string_view, const CatalogItem*>> priced_items();

    // An item is owned when it is "none" or its key is listed; keys naming no
    // row (older catalogues) stay listed but own nothing here.
    static bool owns(const std::vector<std::string>& owned_items, std::string_view slot_key,
                     std::string_view item_id);
    // Every row other than "none" owned.
    static bool wardrobe_complete(const ProgressRecord& record);
};

}  // namespace pz

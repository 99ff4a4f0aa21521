#pragma once
// The prize wheel's odds and the spin itself. A spin is decided, paid and
// saved in one go before anything moves on screen; everything after that
// (the wheel turning, the receipt card, the sounds) only shows what was saved.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/rng.hpp"
#include "shell/main.hpp"

namespace pz {

class ProgressStore;
struct ProgressRecord;

// One skin that can still be won.
struct SkinPoolEntry {
    SkinEntry entry;
    std::string rarity;  // "klasik" when the row names none
    int weight = 1;
};

// What one spin came to. A failed spin carries only its message.
struct SpinOutcome {
    bool ok = false;
    std::string message;
    std::string kind;     // "coins", "costume" or "skin"
    int64_t amount = 0;   // coins paid ("coins")
    std::string item_id;  // the won ItemKey ("costume")
    int skin_id = -1;     // the won skin ("skin")
    std::string rarity;   // the won skin's rarity ("skin")
    int index = -1;       // the segment drawn, 0 to 7
};

class SpinRewards {
public:
    static constexpr int SEGMENTS = 8;
    static constexpr std::array<int, SEGMENTS> WEIGHTS = {2600, 1900, 700, 100, 2600, 150, 1900, 50};
    static constexpr std::array<int, SEGMENTS> COINS = {25, 50, 100, 300, 15, 0, 75, 0};
    static constexpr int COSTUME_SEGMENT = 5, SKIN_SEGMENT = 7;
    static constexpr int COST = 50;
    static constexpr int COSTUME_FALLBACK = 60;
    static constexpr int SKIN_FALLBACK = 250;
    // Skin ids the game knows; rows outside never enter the pool.
    static constexpr int MAX_SKIN_ID = 53;
    struct RarityWeight {
        std::string_view rarity;
        int weight;
    };
    static constexpr std::array<RarityWeight, 7> RARITY_WEIGHTS = {{
        {"klasik", 100}, {"common", 100}, {"rare", 50}, {"special", 25}, {"epic", 10}, {"legend", 4}, {"mythic", 1}}};

    static constexpr std::string_view BUSY = "Spin masih diproses.";
    static constexpr std::string_view NO_AD_CREDIT = "Hak spin iklan belum tersedia.";
    static constexpr std::string_view SHORT_OF_TOKENS = "Token kurang";
    static constexpr std::string_view SAVE_FAILED = "Gagal menyimpan. Hak spin tidak dipakai. Coba lagi.";

    // Seeded from a random source.
    SpinRewards();
    explicit SpinRewards(uint64_t seed);

    static int total_weight();
    // -1 for a ticket below 0 or not below the total.
    static int index_for_ticket(int64_t ticket);
    static std::string category(int index);
    static std::string disclosure();
    // The weight of an unowned skin of that rarity (1 for one not in the table).
    static int rarity_weight(std::string_view rarity);
    static std::vector<SkinPoolEntry> skin_pool(const ProgressRecord& data, const std::vector<SkinEntry>& skins);
    static int pool_weight(const std::vector<SkinPoolEntry>& pool);
    // The pool entry a ticket from 0 to pool_weight - 1 falls on; -1 outside.
    static int pick_skin(const std::vector<SkinPoolEntry>& pool, int64_t ticket);

    int draw_index();
    // The prize of a drawn segment against `data` (ok and index left unset);
    // an empty outcome (no kind) for an index outside 0 to 7.
    SpinOutcome choose_reward(const ProgressRecord& data, const std::vector<SkinEntry>& skins, int index);

    // Only the earned-advert callback grants this; at most one is held.
    void authorize_ad_spin() { ad_credits_ = 1; }
    bool has_ad_credit() const { return ad_credits_ > 0; }
    bool committing() const { return committing_; }

    // The whole transaction: price, draw, grant, save. On a failed save the
    // store's record is the one before the spin and nothing was spent.
    SpinOutcome spin(ProgressStore& store, const std::vector<SkinEntry>& skins, bool from_ad = false);

    Rng& rng() { return rng_; }

private:
    Rng rng_;
    bool committing_ = false;
    int ad_credits_ = 0;
};

}  // namespace pz

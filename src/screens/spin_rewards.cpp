/*
 * Runs one prize-wheel spin as a transaction against the player's record. spin() settles who pays,
 * draws a segment by weighted ticket, lets choose_reward turn it into a prize, writes price and
 * prize into a copy of the record, and saves that copy through the store. Segments and skins share
 * one scheme: a ticket is walked down a list of weights until it drops below zero. The random
 * generator, the commit flag and the advert credit are the state kept between calls.
 */
#include "screens/spin_rewards.hpp"

#include <algorithm>
#include <cctype>
#include <random>
#include <set>

#include "engine/core/log.hpp"
#include "screens/catalog.hpp"
#include "shell/progress.hpp"

namespace pz {

namespace {

// Two draws fill the upper and lower half of the 64-bit seed, since one draw of std::random_device
// yields an unsigned int.
uint64_t random_seed() {
    std::random_device source;
    return (static_cast<uint64_t>(source()) << 32) ^ source();
}

std::string upper(std::string s) {
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which bytes above 127 become where char is signed.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

SpinOutcome failure(std::string_view message) {
    SpinOutcome o;
    o.message = std::string(message);
    return o;
}

// The commit flag stays up for exactly the length of one transaction, also
// when the save throws.
struct CommitGuard {
    bool& flag;
    explicit CommitGuard(bool& f) : flag(f) { flag = true; }
    ~CommitGuard() { flag = false; }
};

}  // namespace

SpinRewards::SpinRewards() : rng_(random_seed()) {}
SpinRewards::SpinRewards(uint64_t seed) : rng_(seed) {}

int SpinRewards::total_weight() {
    int sum = 0;
    for (int w : WEIGHTS) sum += w;
    return sum;
}

// Each segment owns as many consecutive tickets as its weight. The weights add up to 10000: ticket
// 4500 leaves 1900 after segment 0, 0 after segment 1 and -700 after segment 2, so it falls on 2.
int SpinRewards::index_for_ticket(int64_t ticket) {
    if (ticket < 0 || ticket >= total_weight()) return -1;
    for (int i = 0; i < SEGMENTS; ++i) {
        ticket -= WEIGHTS[static_cast<size_t>(i)];
        if (ticket < 0) return i;
    }
    return -1;
}

std::string SpinRewards::category(int index) {
    if (index == COSTUME_SEGMENT) return "costume";
    if (index == SKIN_SEGMENT) return "skin";
    return "coins";
}

// Worked out from WEIGHTS, so the shown odds follow the table: 150 and 50 of 10000 give 1.5% and
// 0.5%, and coins get the remaining 98.0%.
std::string SpinRewards::disclosure() {
    const double total = total_weight();
    const double costume = WEIGHTS[COSTUME_SEGMENT], skin = WEIGHTS[SKIN_SEGMENT];
    return strf("Coin: %.1f%%   •   Kostum: %.1f%%   •   Skin karakter: %.1f%%", (total - costume - skin) / total * 100.0,
                costume / total * 100.0, skin / total * 100.0);
}

int SpinRewards::rarity_weight(std::string_view rarity) {
    for (const auto& r : RARITY_WEIGHTS)
        if (r.rarity == rarity) return r.weight;
    return 1;
}

std::vector<SkinPoolEntry> SpinRewards::skin_pool(const ProgressRecord& data, const std::vector<SkinEntry>& skins) {
    // Starts as the owned ids and grows with each row accepted below, so one insert tests for both
    // ownership and repeats.
    std::set<int> taken(data.owned.begin(), data.owned.end());
    std::vector<SkinPoolEntry> pool;
    for (const SkinEntry& row : skins) {
        if (row.id < 0 || row.id > MAX_SKIN_ID) continue;
        if (!taken.insert(row.id).second) continue;  // owned, or an earlier row already has this id
        SkinPoolEntry e;
        e.entry = row;
        e.rarity = row.rarity.empty() ? "klasik" : row.rarity;
        e.weight = rarity_weight(e.rarity);
        pool.push_back(std::move(e));
    }
    return pool;
}

int SpinRewards::pool_weight(const std::vector<SkinPoolEntry>& pool) {
    int sum = 0;
    for (const auto& e : pool) sum += e.weight;
    return sum;
}

// With weights 100 and 4, tickets 0 to 99 give entry 0, 100 to 103 give entry 1, and 104 gives -1.
int SpinRewards::pick_skin(const std::vector<SkinPoolEntry>& pool, int64_t ticket) {
    if (ticket < 0) return -1;
    for (size_t i = 0; i < pool.size(); ++i) {
        ticket -= pool[i].weight;
        if (ticket < 0) return static_cast<int>(i);
    }
    return -1;
}

int SpinRewards::draw_index() {
    return index_for_ticket(rng_.bounded(static_cast<uint32_t>(total_weight())));
}

// Reads the record but never changes it; granting is left to spin(). Costume and skin segments
// take a second number from the generator, so with a fixed seed later draws depend on the prizes
// before them.
SpinOutcome SpinRewards::choose_reward(const ProgressRecord& data, const std::vector<SkinEntry>& skins, int index) {
    SpinOutcome o;
    if (index < 0 || index >= SEGMENTS) return o;
    auto coins = [&](int amount, std::string message) {
        o.kind = "coins";
        o.amount = amount;
        o.message = std::move(message);
        return o;
    };
    if (index == COSTUME_SEGMENT) {
        std::vector<std::pair<std::string, std::string_view>> left;
        for (const auto& [slot, item] : Catalog::priced_items())
            if (!Catalog::owns(data.owned_items, slot, item->id))
                left.emplace_back(Catalog::item_key(slot, item->id), item->name);
        // An empty list must leave here, as the draw below needs at least one item to choose from.
        if (left.empty()) return coins(COSTUME_FALLBACK, "Semua kostum sudah dimiliki: +60 coin.");
        const auto& pick = left[rng_.bounded(static_cast<uint32_t>(left.size()))];
        o.kind = "costume";
        o.item_id = pick.first;
        o.message = "Kostum " + std::string(pick.second) + "! Coba di RUANG GANTI.";
        return o;
    }
    if (index == SKIN_SEGMENT) {
        const std::vector<SkinPoolEntry> pool = skin_pool(data, skins);
        const int sum = pool_weight(pool);
        if (sum <= 0) return coins(SKIN_FALLBACK, "Semua skin sudah dimiliki: +250 coin.");
        const int pick = pick_skin(pool, rng_.bounded(static_cast<uint32_t>(sum)));
        if (pick < 0) return o;  // unreachable: the tickets stay below the sum
        const SkinPoolEntry& e = pool[static_cast<size_t>(pick)];
        o.kind = "skin";
        o.skin_id = e.entry.id;
        o.rarity = e.rarity;
        o.message = "Skin " + e.entry.name + " (" + upper(e.rarity) + ")!";
        return o;
    }
    return coins(COINS[static_cast<size_t>(index)], strf("Hore! +%d coin!", COINS[static_cast<size_t>(index)]));
}

SpinOutcome SpinRewards::spin(ProgressStore& store, const std::vector<SkinEntry>& skins, bool from_ad) {
    // The refusals come before the guard is built, so a refused call made during a commit cannot
    // lower the flag of the spin still running.
    if (committing_) return failure(BUSY);
    if (from_ad && !has_ad_credit()) return failure(NO_AD_CREDIT);
    // A free spin goes before tokens, and an advert spin uses neither. Otherwise 50 tokens suffice
    // and 49 are refused.
    const bool free = !from_ad && store.can_free_spin();
    if (!from_ad && !free && store.data.tokens < COST) return failure(SHORT_OF_TOKENS);

    CommitGuard guard(committing_);
    // Only the staged copy changes; the store's record is swapped whole.
    const ProgressRecord prior = store.data;
    ProgressRecord staged = prior;
    const int index = draw_index();
    SpinOutcome prize = choose_reward(staged, skins, index);
    if (prize.kind.empty()) return failure(SAVE_FAILED);  // no segment: nothing was taken

    if (free) staged.last_free_spin = store.clock().unix_time();
    else if (!from_ad) staged.tokens -= COST;
    staged.spin_count += 1;
    if (prize.kind == "coins") staged.coins += prize.amount;
    else if (prize.kind == "costume") staged.owned_items.push_back(prize.item_id);
    else if (prize.kind == "skin") staged.owned.push_back(prize.skin_id);

    // The store saves its own record, so the staged copy has to be in place before the call; prior
    // is what both failure paths put back.
    store.data = staged;
    bool saved = false;
    try {
        saved = store.save_progress();
    } catch (...) {
        // Nothing of a spin that did not reach the disk stays in memory either.
        store.data = prior;
        throw;
    }
    if (!saved) {
        store.data = prior;
        log::warn("spin: the save failed; the spin was undone");
        return failure(SAVE_FAILED);
    }
    // The credit is spent only once the save has succeeded, so a failed advert spin can be tried
    // again.
    if (from_ad) ad_credits_ = 0;
    prize.ok = true;
    prize.index = index;
    return prize;
}

}  // namespace pz

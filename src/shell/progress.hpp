#pragma once
// The progress store: the player's saved record, how it is loaded, upgraded
// and saved, and the rules of the economy over it. A plain object that acts
// only when called; several stores on different paths may live side by side.
//
// The rules never word a message: they return a flag, a number or a record,
// and the menus say what happened. The one text is the chest's prize line.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/rng.hpp"
#include "shell/progress_record.hpp"
#include "shell/save_worker.hpp"

namespace pz {

// What a purchase came to. Refusals change nothing; a purchase whose save
// failed stays in memory and reaches the disk with the next save that works.
enum class Purchase {
    ok,
    insufficient,  // the wallet holds less than the price
    unavailable,   // nothing known to sell under that id (or a negative price)
    save_failed,
};

enum class LoadSource { main, backup, fresh };

struct SkinPrice {
    int id = 0;
    int64_t price = 0;
    std::string currency = "coin";  // "coin", "token" or "diamond"
};

struct QuestDef {
    std::string_view id, text;
    int need, reward;
};

struct QuestStatus {
    std::string id, text;
    int need = 0;
    int64_t have = 0;  // today's counter, capped at need
    int reward = 0;
    bool claimed = false;
};

struct DailyGift {
    int coins = 0, tokens = 0;
    bool operator==(const DailyGift&) const = default;
};

struct TokenPack {
    int tokens, coins;
};

struct BorderDef {
    std::string_view name, note;
};

struct Rival {
    std::string_view name;
    int stars, wealth, cleared, endless, skin;
};

struct EmotePrice {
    std::string_view id;
    int tokens, diamonds;
};

// One leaderboard row: the player info and which kind of row it is.
struct BoardRow : PlayerInfo {
    bool me = false;
    bool is_friend = false;
    bool cpu = false;
};

class ProgressStore {
public:
    // Writes a whole file and says whether every byte reached the disk.
    using FileWriter = std::function<bool(const std::filesystem::path&, std::string_view)>;
    // Reads a whole file of at most `max_bytes`; nothing on any failure.
    using FileReader = std::function<std::optional<std::string>(const std::filesystem::path&, size_t max_bytes)>;
    // A saved record is a few kilobytes; a file above this is refused unread.
    static constexpr size_t MAX_RECORD_BYTES = 16u << 20;

    static constexpr double SAVE_DELAY = 1.2;
    static constexpr int LEVEL_TOKEN_CAP = 40;
    static constexpr int AD_LIMIT = 8;
    static constexpr int64_t FREE_SPIN_SECONDS = 86400;
    static constexpr int XP_PER_LEVEL_STEP = 120;
    static constexpr int ITEM_WEALTH = 60;
    static constexpr int DIAMOND_WEALTH = 8;
    static constexpr double MISSING_TIME = 9999.0;
    static constexpr std::string_view PHOENIX_ITEM = "wings:phoenix";

    static constexpr std::array<QuestDef, 3> QUESTS = {{
        {"clear", "Selesaikan 2 level", 2, 15},
        {"coin", "Kumpulkan 20 koin", 20, 10},
        {"stomp", "Injak 3 musuh", 3, 10},
    }};
    static constexpr std::array<DailyGift, 7> DAILY_GIFTS = {{
        {60, 0}, {0, 10}, {100, 0}, {0, 15}, {150, 0}, {0, 20}, {200, 30},
    }};
    static constexpr std::array<TokenPack, 3> TOKEN_PACKS = {{{50, 250}, {120, 550}, {300, 1300}}};
    static constexpr std::array<int, 6> CHESTS = {15, 30, 45, 60, 75, 90};
    static constexpr std::array<BorderDef, 9> BORDERS = {{
        {"Kayu", "Bawaan"},
        {"Neon", "Level pemain 3"},
        {"Emas", "30 bintang"},
        {"Api", "Tanpa Batas stage 10"},
        {"Pelangi", "Miliki 10 hewan"},
        {"Glitch", "Miliki 1 skin MYTHIC"},
        {"Bintang", "90 bintang"},
        {"Mahkota Sultan", "Kekayaan 5000"},
        {"Kawan Sejati", "3x tamat co-op"},
    }};
    static constexpr std::array<Rival, 5> RIVALS = {{
        {"CPU • Kilat Dodi", 42, 2400, 22, 7, 47},
        {"CPU • Sultan Viva", 25, 5200, 14, 3, 52},
        {"CPU • Dudi Lompat", 60, 1700, 30, 12, 35},
        {"CPU • Ruv Santai", 12, 900, 8, 2, 36},
        {"CPU • Zuzu Brutal", 78, 3300, 30, 18, 29},
    }};
    // Emote and sound prices (tokens, diamonds); only these ids can be bought.
    static constexpr std::array<EmotePrice, 20> EMOTE_PRICES = {{
        {"hi", 0, 0},       {"laugh", 0, 0},     {"love", 0, 0},   {"angry", 0, 0},    {"honk", 0, 0},
        {"boing", 0, 0},    {"cool", 60, 0},     {"cry", 60, 0},   {"shock", 60, 0},   {"sleep", 80, 0},
        {"wkwk", 50, 0},    {"meow", 50, 0},     {"gg", 0, 25},    {"fire", 0, 25},    {"crown", 0, 40},
        {"poop", 0, 30},    {"badumtss", 0, 20}, {"prrt", 0, 25},  {"airhorn", 0, 30}, {"sirene", 0, 30},
    }};

    // The outfit of previews of skins not worn (every slot "none"), and the
    // settings of a new record.
    static const Outfit& OUTFIT();
    static const Settings& SETTINGS();

    // `save_path` is the record file; `skin_list_path` the packaged skin list
    // whose prices count for wealth and decide what can be bought. The clock
    // must outlive the store.
    ProgressStore(std::filesystem::path save_path, const Clock& clock, std::filesystem::path skin_list_path,
                  FileWriter writer = {});
    // Waits for the saves handed to the worker.
    ~ProgressStore();
    // The worker writes through this store: it stays where it was made.
    ProgressStore(const ProgressStore&) = delete;
    ProgressStore& operator=(const ProgressStore&) = delete;

    ProgressRecord data;
    std::filesystem::path save_path;

    // The writer of every file the store makes (tests make it fail part-way).
    void set_writer(FileWriter writer);
    // The reader of the record and its backup (tests make it fail).
    void set_reader(FileReader reader);

    // ---- loading and saving
    // Fills `data` from the saved file or its backup, upgrading older records.
    // A file there that cannot be used (damaged, newer, too large, unreadable)
    // is kept under a ".unreadable" name first; one that cannot be kept (a
    // folder, no rights) makes every save fail while it stays.
    LoadSource load_progress();
    // Writes `data` now; true when the saved file was replaced. On a failed
    // write the saved file and its backup stay as they were.
    bool save_progress();
    // Whether the last save_progress() worked: the claims that save inside
    // (gift, quests, chests, achievements) keep what they paid in memory
    // when it did not, and the page says so instead of celebrating.
    bool last_save_ok() const { return last_save_ok_; }

    // The save queue: a save 1.2 s after the last request. Queued saves
    // copy `data` here and leave encoding and writing to a worker thread.
    void queue_save();
    // The frame step: counts the queue down and hands the save over when it runs out.
    void tick(double dt);
    // Hands a save of `data` to the worker now (and clears the queue); no result.
    void save_in_background();
    // Saves at once when a save is queued, or waits for one handed over;
    // true when it saved and the save worked. The file is written on return.
    bool flush_pending_save();
    void cancel_pending_save();
    bool save_pending() const { return queue_left_ >= 0.0; }
    // Returns once the worker has written what it was handed: whether the
    // last of those saves worked, or nothing when none was written since.
    std::optional<bool> wait_for_saves();
    // Saves handed over that failed, over the store's life.
    int failed_background_saves() const;

    // ---- days
    int64_t today_number() const;
    std::string today() const;
    // "YYYY-MM-DD" of a local day number, and back (nothing for other text).
    static std::string date_text(int64_t day_number);
    static std::optional<int64_t> parse_date(std::string_view text);

    // ---- economy
    int64_t total_stars() const;
    bool collect_coin(int level_id, int index);
    // A story level clear; returns the save's result.
    bool complete(int level_id, int stars, double elapsed);

    Purchase buy_or_equip(int index, int64_t cost, std::string_view currency = "coin");
    Purchase buy_item(std::string_view slot, std::string_view value, int64_t cost);
    Purchase buy_tokens(int64_t tokens, int64_t coins);
    Purchase buy_emote(std::string_view id, int64_t tokens, int64_t diamonds);
    static const EmotePrice* emote_price(std::string_view id);

    bool can_free_spin() const;
    // The clock the free spin is measured on; the spin stamps its time from it.
    const Clock& clock() const { return clock_; }

    int64_t level_tokens_left();
    int64_t add_level_tokens(int64_t amount);

    bool gift_ready() const;
    int gift_index() const;
    // The gift paid, or nothing when today's gift was already claimed.
    std::optional<DailyGift> claim_gift();

    // Pays a tier once; false (nothing paid) for a tier already claimed or out of range.
    bool claim_achievement(std::string_view id, int tier, int64_t coins);

    void quest_add(std::string_view kind, int64_t amount = 1);
    std::vector<QuestStatus> quests();
    bool quest_ready();
    int claim_quest(std::string_view id);

    int next_chest() const;
    std::string claim_chest();

    int64_t ads_left();
    void use_ad();

    std::string profile_name();
    void add_xp(int64_t amount);
    int64_t player_level() const;
    static int64_t level_xp(int64_t level);
    int64_t wealth() const;
    double full_run_time() const;
    int mythic_count() const;
    bool border_unlocked(int i) const;
    void remember_friend(const PlayerInfo& info);
    std::vector<BoardRow> board(std::string_view kind);

    // The skin list entry of an id, read on first need.
    std::optional<SkinPrice> skin_price(int id) const;
    static bool is_mythic(int id);

private:
    static std::string serialise(const ProgressRecord& r);
    // The whole save of one record: ".tmp", the old file to ".bak", rename.
    bool write_record(const std::filesystem::path& path, const std::string& bytes);
    bool write_once(const std::filesystem::path& path, std::string_view bytes);
    bool write_replacing(const std::filesystem::path& path, std::string_view bytes);
    static std::filesystem::path unreadable_name(const std::filesystem::path& path, int n);
    bool keep_unreadable(const std::filesystem::path& path, std::string_view bytes);
    bool move_unreadable(const std::filesystem::path& path, const std::string& why);
    void keep_or_block(const std::filesystem::path& path, bool kept);
    // Whether a file that could be neither loaded nor kept is still in a save's way.
    bool blocked();
    const std::vector<SkinPrice>& skins() const;
    void roll_quests();
    int64_t quest_have(const QuestDef& q) const;
    bool is_yesterday_or_today(std::string_view date, bool today_only) const;

    const Clock& clock_;
    std::filesystem::path skin_list_path_;
    FileWriter writer_;
    FileReader reader_;
    std::vector<std::filesystem::path> blocked_;  // under files_: the worker's saves ask it too
    double queue_left_ = -1.0;
    bool last_save_ok_ = true;
    Rng rng_;
    mutable bool skins_loaded_ = false;
    mutable std::vector<SkinPrice> skins_;
    std::mutex files_;  // held by every write of the record's files, on either thread
    std::unique_ptr<SaveWorker> worker_;
};

}  // namespace pz

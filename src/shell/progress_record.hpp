#pragma once
// The saved progress as a typed record, and its JSON form (version 2). Reading
// is tolerant: every key, and every entry inside a list or dictionary, whose
// value has the wrong type keeps its default; ranged values are clamped.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/json.hpp"
#include "shell/graphics_options.hpp"

namespace pz {

// Slot ("hat", "body", ...) to item id; a missing slot or "none" wears nothing.
using Outfit = std::map<std::string, std::string, std::less<>>;

// Every slot "none".
Outfit default_outfit();

struct LevelStat {
    int64_t clears = 0;
    int64_t deaths = 0;
    bool operator==(const LevelStat&) const = default;
};

// What players tell each other about themselves; friends are kept without the outfit.
struct PlayerInfo {
    std::string name;
    int skin = 0;
    Outfit outfit;
    int border = 0;
    int level = 1;
    int64_t stars = 0;
    int64_t wealth = 0;
    double full_time = -1.0;  // seconds for all 30 story levels, -1 when not cleared
    int64_t cleared = 0;
    int64_t endless = 0;
    bool operator==(const PlayerInfo&) const = default;
};

struct Settings {
    bool sound = true;
    bool music = true;
    bool vibration = true;
    bool motion = true;
    double sensitivity = 1.0;     // 0.7 .. 1.3
    double master_volume = 0.85;  // volumes 0 .. 1
    double music_volume = 0.65;
    double sfx_volume = 0.85;
    double voice_volume = 0.9;
    bool mute = false;
    double button_size = 1.0;      // 0.8 .. 1.35
    double control_margin = 24.0;  // 8 .. 64 px
    GraphicsSettings graphics;     // saved flat: performance and graphics_*
    bool operator==(const Settings&) const = default;
};

// Level numbers in keys are 1-based decimal text; dates are local ISO dates, "" for never.
struct ProgressRecord {
    static constexpr int VERSION = 2;

    int version = VERSION;
    int64_t coins = 100;
    int unlocked = 1;  // 1 .. 30
    std::map<std::string, int> stars;  // level number -> 0 .. 3
    std::set<std::string> picked;      // "level:coin"
    std::vector<int> owned = {0, 1, 17, 24};
    int skin = 24;  // 0 .. 53
    int64_t deaths = 0;
    int64_t completed = 0;
    std::map<std::string, double> best_times;
    double playtime = 0.0;
    std::map<std::string, LevelStat> level_stats;
    std::vector<std::string> owned_items;  // "slot:item"
    Outfit outfit = default_outfit();
    Settings settings;
    std::set<std::string> tutorials;
    double last_free_spin = 0.0;
    int64_t spin_count = 0;
    int64_t tokens = 100;
    std::vector<int> chests;
    std::string quest_day;
    std::map<std::string, int64_t> quest_progress;
    std::vector<std::string> quest_claimed;
    std::string ad_day;
    int64_t ad_count = 0;
    std::set<std::string> token_picked;  // "level:piece"
    std::string level_token_day;
    int64_t level_token_count = 0;
    std::string gift_day;
    int gift_streak = 0;  // 0 .. 7
    int64_t stomps = 0;
    std::map<std::string, int64_t> ach_claimed;
    bool intro_seen = false;
    std::string profile_name;
    int border = 0;  // 0 .. 8
    int64_t xp = 0;
    int64_t endless_best = 0;
    int64_t endless_runs = 0;
    int64_t coop_clears = 0;
    std::map<std::string, PlayerInfo> friends;  // name -> info, without outfit
    int64_t quests_done = 0;
    int64_t diamonds = 20;
    std::vector<std::string> emotes_owned = {"hi", "laugh", "love", "angry", "gg", "honk", "boing"};
    std::string server_addr;
    int64_t races = 0;
    int64_t race_wins = 0;
    int64_t login_streak = 0;
    int64_t best_login_streak = 0;
    bool times_v122 = true;
    std::map<std::string, double> best_times_v121;

    bool operator==(const ProgressRecord&) const = default;
};

namespace record {

constexpr int MAX_SKIN = 53;
constexpr int MAX_BORDER = 8;
constexpr int STORY_LEVELS = 30;
constexpr size_t MAX_FRIENDS = 100;
constexpr size_t MAX_NAME_CODE_POINTS = 24;
// Balances and counters stay far below where sums of them could overflow.
constexpr int64_t MAX_COUNT = 1'000'000'000'000;
constexpr int MAX_ACH_TIERS = 3;
// Coins and bonus pieces of a level are numbered 0 .. this.
constexpr int MAX_PICK_INDEX = 4095;
// Skin ids of version 1 records, by their old index 0 .. 7.
constexpr int OLD_SKINS[8] = {0, 1, 3, 15, 5, 16, 14, 9};
// Always owned, appended in this order where missing.
constexpr int STARTER_SKINS[4] = {0, 1, 17, 24};

// The record as saved (every key, version 2).
Json to_json(const ProgressRecord& r);
// Merges a saved object over a new record, key by key and entry by entry.
// Version upgrades and the other load steps are the store's.
ProgressRecord from_json(const Json& obj);

Json settings_to_json(const Settings& s);
// Missing or mistyped entries take their default; the graphics keys are normalised.
Settings settings_from_json(const Json& obj);

Json player_info_to_json(const PlayerInfo& p, bool with_outfit = true);
// Only the known fields, each cleaned up (see clean_name and the clamps).
PlayerInfo player_info_from_json(const Json& obj);
// Known slots only; an unknown item of a known slot wears nothing.
Outfit outfit_from_json(const Json& obj);
// A name as it may be kept: control characters and broken UTF-8 removed,
// cut to MAX_NAME_CODE_POINTS code points.
std::string clean_name(std::string_view name);
// The same clamps as loading applies, for info that came from a peer.
PlayerInfo clean_player_info(PlayerInfo p);

// Level number as a key ("7").
std::string level_key(int64_t level_number);
// Whether a key names a level number (positive decimal without leading zeros).
bool is_level_key(std::string_view key);

}  // namespace record
}  // namespace pz

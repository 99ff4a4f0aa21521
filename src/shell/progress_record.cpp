/*
 * Turns the player's record into JSON and back, on the footing that a value read may be missing,
 * of the wrong type or out of range. from_json starts from a default record and lets small
 * readers, one per shape of data, replace a field when they find something usable, so one damaged
 * entry does not cost the rest of the record. to_json writes under the same key names, so a saved
 * field needs its key spelled alike in both. Player info, outfits and settings have their own
 * pairs of functions, which the record functions call. Nothing is kept between calls; a result
 * depends on the arguments, the catalogue and constants.
 */
#include "shell/progress_record.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/core/log.hpp"
#include "screens/catalog.hpp"

namespace pz {

// Holds one entry for each catalogue slot. outfit_from_json and clean_player_info walk this map
// rather than their input, so its keys decide which slots can appear in a cleaned outfit.
Outfit default_outfit() {
    Outfit o;
    for (const auto& [slot, title] : Catalog::SLOTS) o.emplace(std::string(slot), "none");
    return o;
}

namespace record {
namespace {

// Texts that name things (ids, keys, dates) are short; longer ones are junk.
constexpr size_t MAX_ID_BYTES = 64;
// The limit read_text uses unless told otherwise. It counts bytes, not characters, and a longer
// text is ignored whole rather than cut, so the field keeps its earlier value and no UTF-8
// character is split.
constexpr size_t MAX_TEXT_BYTES = 255;

// Any JSON number as an integer (reals cut toward zero, like the game always
// has); nothing for other types.
std::optional<int64_t> int_of(const Json& v) {
    // Unsigned numbers must be tested first, because the library's is_number_integer() is true for
    // them too. Without this branch 9223372036854775808 (one above the int64 maximum) would come
    // out negative; here it becomes the maximum.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                               : static_cast<int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        // NaN and infinity have no integer form, and casting them is undefined behaviour.
        if (!std::isfinite(d)) return std::nullopt;
        d = std::trunc(d);
        // The int64 limit is about 9.223e18. Stopping a little below it keeps the cast further
        // down inside the range where it is defined; a real such as 1e300 becomes the largest
        // integer.
        if (d >= 9.2e18) return std::numeric_limits<int64_t>::max();
        if (d <= -9.2e18) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

// Reals are taken directly, since int_of would cut off their fraction. Whole numbers go through
// int_of, so a time stored as 12 reads as 12.0. A NaN or infinite real gives nothing, which lets
// callers clamp or compare the result without checking again.
std::optional<double> real_of(const Json& v) {
    if (v.is_number_float()) {
        double d = v.get<double>();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (auto i = int_of(v)) return static_cast<double>(*i);
    return std::nullopt;
}

// Gives a null pointer both for a missing key and for a value that is not an object, so the
// readers treat the two alike. A key that holds JSON null is still found; the type checks of the
// readers turn it away. The pointer refers into obj and must not outlive it.
const Json* member(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// Leaves out untouched when the key is missing or not a number, which is how defaults survive. The
// clamp is done in 64 bits before narrowing to T, so a huge number becomes hi instead of wrapping
// round; a caller's lo and hi must therefore fit T. A level of 0 read with the bounds 1 to 1000000
// becomes 1.
template <class T>
void read_int(const Json& obj, std::string_view key, T& out, int64_t lo = 0, int64_t hi = MAX_COUNT) {
    if (const Json* v = member(obj, key))
        if (auto i = int_of(*v)) out = static_cast<T>(std::clamp(*i, lo, hi));
}

// Out-of-range values move to the nearest bound and are not dropped: a sensitivity of 2.0 with the
// bounds 0.7 to 1.3 becomes 1.3. A missing or unusable value leaves out as it was.
void read_real(const Json& obj, std::string_view key, double& out, double lo, double hi) {
    if (const Json* v = member(obj, key))
        if (auto d = real_of(*v)) out = std::clamp(*d, lo, hi);
}

// Accepts true and false alone; a 0 or 1 counts as mistyped and leaves the earlier value.
void read_bool(const Json& obj, std::string_view key, bool& out) {
    if (const Json* v = member(obj, key))
        if (v->is_boolean()) out = v->get<bool>();
}

void read_text(const Json& obj, std::string_view key, std::string& out, size_t max_bytes = MAX_TEXT_BYTES) {
    if (const Json* v = member(obj, key))
        if (v->is_string() && v->get_ref<const std::string&>().size() <= max_bytes) out = v->get<std::string>();
}

bool short_key(std::string_view k) { return !k.empty() && k.size() <= MAX_ID_BYTES; }

// {key: true} dictionaries; a false or mistyped entry is not a mark.
void read_marks(const Json& obj, std::string_view key, std::set<std::string>& out) {
    const Json* v = member(obj, key);
    // The set is emptied only after this check. A missing or mistyped dictionary thus keeps what
    // out held, while an empty one really clears it. The other collection readers follow the same
    // order.
    if (!v || !v->is_object()) return;
    out.clear();
    for (auto it = v->begin(); it != v->end(); ++it)
        if (short_key(it.key()) && it.value().is_boolean() && it.value().get<bool>()) out.insert(it.key());
}

// Whether a key is "level:index" of a story level and a piece index, in the
// plain decimal form the game writes.
bool is_pick_key(std::string_view k) {
    // Splits at the first colon. "12:0" gives "12" and "0"; in "12:3:4" the second part is "3:4",
    // which fails on its colon.
    size_t colon = k.find(':');
    if (colon == std::string_view::npos) return false;
    auto number = [](std::string_view t, int lo, int hi) {
        // Four digits at most keep the sum below far from overflowing an int. Leading zeros are
        // refused so that a piece has a single spelling: "03:1" would otherwise stand beside "3:1"
        // as a second mark. A lone "0" passes here and is then judged by the bounds, which allow
        // it as an index but not as a level.
        if (t.empty() || t.size() > 4 || (t.size() > 1 && t[0] == '0')) return false;
        int v = 0;
        for (char c : t) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        return v >= lo && v <= hi;
    };
    return number(k.substr(0, colon), 1, STORY_LEVELS) && number(k.substr(colon + 1), 0, MAX_PICK_INDEX);
}

// Taken coins and pieces: only real keys marked true. Anything else would be
// rewritten by every save for ever.
void read_picks(const Json& obj, std::string_view key, std::set<std::string>& out) {
    const Json* v = member(obj, key);
    if (!v || !v->is_object()) return;
    out.clear();
    size_t dropped = 0;
    for (auto it = v->begin(); it != v->end(); ++it) {
        if (is_pick_key(it.key()) && it.value().is_boolean() && it.value().get<bool>())
            out.insert(it.key());
        else
            ++dropped;
    }
    if (dropped > 0) log::warn(strf("progress: dropped %zu malformed entries of %s", dropped, std::string(key).c_str()));
}

// Entries with a bad key, a negative time or no finite number are skipped one by one. Zero is
// kept, and there is no upper bound.
void read_level_times(const Json& obj, std::string_view key, std::map<std::string, double>& out) {
    const Json* v = member(obj, key);
    if (!v || !v->is_object()) return;
    out.clear();
    for (auto it = v->begin(); it != v->end(); ++it) {
        auto d = real_of(it.value());
        if (is_level_key(it.key()) && d && *d >= 0.0) out[it.key()] = *d;
    }
}

// Out-of-range counts are clamped, not dropped: -3 becomes 0 and a value above hi becomes hi.
// Entries that are not numbers, or whose key is empty or too long, are left out.
void read_counters(const Json& obj, std::string_view key, std::map<std::string, int64_t>& out, int64_t hi) {
    const Json* v = member(obj, key);
    if (!v || !v->is_object()) return;
    out.clear();
    for (auto it = v->begin(); it != v->end(); ++it)
        if (auto i = int_of(it.value()); i && short_key(it.key())) out[it.key()] = std::clamp<int64_t>(*i, 0, hi);
}

// Lists of ids in their first order, without repeats.
void read_ids(const Json& obj, std::string_view key, std::vector<std::string>& out) {
    const Json* v = member(obj, key);
    if (!v || !v->is_array()) return;
    out.clear();
    for (const Json& e : *v) {
        if (!e.is_string()) continue;
        const std::string& s = e.get_ref<const std::string&>();
        if (short_key(s) && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    }
}

// UTF-8 decoding of one code point; false on a broken sequence (one byte skipped).
bool next_code_point(std::string_view s, size_t& i, char32_t& cp, size_t& len) {
    // The caller must pass an i inside s. It is not moved here; the caller adds len, which is set
    // on each return path and is at least 1, so a loop over broken text still ends. After a false
    // result cp means nothing.
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) { cp = b; len = 1; return true; }
    // The high bits of the first byte give the length of the sequence. A stray continuation byte,
    // or one from 0xF8 up, matches no pattern and gives 0.
    int n = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) { len = 1; return false; }
    // The shifted mask keeps the payload bits of the first byte: 0x1F for two bytes, 0x0F for
    // three, 0x07 for four. For C3 A9 this leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    cp = b & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        // Skipping one byte rather than n means that a good character starting at this byte is
        // still read on the next call.
        if ((c & 0xC0) != 0x80) { len = 1; return false; }
        cp = (cp << 6) | (c & 0x3F);
    }
    len = n;
    static constexpr char32_t MIN_FOR_LEN[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses characters written longer than needed, values beyond Unicode and surrogates. C0 80,
    // for example, decodes to 0, which is under the two-byte minimum of 0x80; accepting it would
    // allow a second spelling of the zero byte.
    if (cp < MIN_FOR_LEN[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { len = 1; return false; }
    return true;
}

// Control characters, and the invisible direction marks that let a name
// reorder the text around it.
bool is_hidden_control(char32_t cp) {
    // Covers the line and paragraph separators (2028, 2029) as well. The zero-width joiner, 200D,
    // is not in these ranges, so emoji built with it are not taken apart.
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

// Starts from an explicit object so that an empty set is written as {}. A default Json is null,
// which read_marks and read_picks would skip as not being a dictionary.
Json marks_to_json(const std::set<std::string>& marks) {
    Json o = Json::object();
    for (const auto& k : marks) o[k] = true;
    return o;
}

template <class Map>
Json map_to_json(const Map& m) {
    Json o = Json::object();
    for (const auto& [k, v] : m) o[k] = v;
    return o;
}

}  // namespace

std::string level_key(int64_t level_number) { return std::to_string(level_number); }

// Nine digits at most, so the number fits a 32-bit int. A leading zero is refused, which rules out
// level 0 and gives a level one spelling, the one level_key writes. Unlike is_pick_key this sets
// no bound at STORY_LEVELS.
bool is_level_key(std::string_view key) {
    if (key.empty() || key.size() > 9 || key[0] == '0') return false;
    return std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The limit counts kept code points, not bytes, and removed ones do not use it up. Broken bytes
// are dropped one at a time, so "A", a stray 0xFF and "B" give "AB". The result is valid UTF-8,
// may be empty, and does not change if cleaned again.
std::string clean_name(std::string_view name) {
    std::string out;
    size_t points = 0;
    for (size_t i = 0; i < name.size() && points < MAX_NAME_CODE_POINTS;) {
        char32_t cp = 0;
        size_t len = 1;
        bool ok = next_code_point(name, i, cp, len);
        if (ok && !is_hidden_control(cp)) {
            out.append(name.substr(i, len));
            ++points;
        }
        i += len;
    }
    return out;
}

// A slot the catalogue does not know is dropped, and an item that is unknown for its slot leaves
// that slot at "none". The result has an entry for each slot, even when obj is not an object.
Outfit outfit_from_json(const Json& obj) {
    Outfit o = default_outfit();
    for (auto& [slot, item] : o) {
        const Json* v = member(obj, slot);
        if (v && v->is_string() && Catalog::has_item(slot, v->get_ref<const std::string&>())) item = v->get<std::string>();
    }
    return o;
}

// Applies to info already in memory much the same limits that player_info_from_json applies to
// JSON. It works on its own copy and returns it, so the caller's value stays as it was unless the
// result is assigned back.
PlayerInfo clean_player_info(PlayerInfo p) {
    p.name = clean_name(p.name);
    p.skin = std::clamp(p.skin, 0, MAX_SKIN);
    p.border = std::clamp(p.border, 0, MAX_BORDER);
    p.level = std::max(p.level, 1);
    p.stars = std::clamp<int64_t>(p.stars, 0, MAX_COUNT);
    p.wealth = std::clamp<int64_t>(p.wealth, 0, MAX_COUNT);
    p.cleared = std::clamp<int64_t>(p.cleared, 0, MAX_COUNT);
    p.endless = std::clamp<int64_t>(p.endless, 0, MAX_COUNT);
    // The finite test is needed because NaN compares false with everything and would pass the <= 0
    // test alone. Zero and all negative times become -1, so there is one value for having no time.
    if (!std::isfinite(p.full_time) || p.full_time <= 0.0) p.full_time = -1.0;
    // An empty outfit stays empty and is not filled with "none" entries. One with content is
    // rebuilt from the default slots, as in outfit_from_json.
    if (!p.outfit.empty()) {
        Outfit kept = default_outfit();
        for (auto& [slot, item] : kept) {
            auto it = p.outfit.find(slot);
            if (it != p.outfit.end() && Catalog::has_item(slot, it->second)) item = it->second;
        }
        p.outfit = std::move(kept);
    }
    return p;
}

PlayerInfo player_info_from_json(const Json& obj) {
    PlayerInfo p;
    if (!obj.is_object()) return p;
    if (const Json* v = member(obj, "name"); v && v->is_string()) p.name = clean_name(v->get_ref<const std::string&>());
    read_int(obj, "skin", p.skin, 0, MAX_SKIN);
    read_int(obj, "border", p.border, 0, MAX_BORDER);
    read_int(obj, "level", p.level, 1, 1'000'000);
    read_int(obj, "stars", p.stars);
    read_int(obj, "wealth", p.wealth);
    read_real(obj, "full_time", p.full_time, -1.0, 1e12);
    // The bounds above let values between -1 and 0 through; a stored -0.5 or 0 becomes -1 here, as
    // in clean_player_info.
    if (p.full_time <= 0.0) p.full_time = -1.0;
    read_int(obj, "cleared", p.cleared);
    read_int(obj, "endless", p.endless);
    if (const Json* v = member(obj, "outfit"); v && v->is_object()) p.outfit = outfit_from_json(*v);
    return p;
}

// The outfit is optional because friends are stored without one: to_json passes false for them.
Json player_info_to_json(const PlayerInfo& p, bool with_outfit) {
    Json o = {{"name", p.name},     {"skin", p.skin},       {"border", p.border},   {"level", p.level},
              {"stars", p.stars},   {"wealth", p.wealth},   {"full_time", p.full_time},
              {"cleared", p.cleared}, {"endless", p.endless}};
    if (with_outfit) o["outfit"] = map_to_json(p.outfit);
    return o;
}

// The graphics keys come from the GraphicsOptions constants, which settings_from_json reads by as
// well; the other names are plain text and must match there by hand.
Json settings_to_json(const Settings& s) {
    const GraphicsSettings& g = s.graphics;
    return Json{
        {"sound", s.sound},
        {"music", s.music},
        {"vibration", s.vibration},
        {"motion", s.motion},
        {"sensitivity", s.sensitivity},
        {"master_volume", s.master_volume},
        {"music_volume", s.music_volume},
        {"sfx_volume", s.sfx_volume},
        {"voice_volume", s.voice_volume},
        {"mute", s.mute},
        {"button_size", s.button_size},
        {"control_margin", s.control_margin},
        {std::string(GraphicsOptions::PERFORMANCE_KEY), g.performance},
        {std::string(GraphicsOptions::QUALITY_KEY), g.quality},
        {std::string(GraphicsOptions::FPS_KEY), g.fps},
        {std::string(GraphicsOptions::EFFECTS_KEY), g.effects},
        {std::string(GraphicsOptions::SHADOWS_KEY), g.shadows},
        {std::string(GraphicsOptions::OUTLINE_KEY), g.outline},
        {std::string(GraphicsOptions::BACKGROUND_KEY), g.background},
    };
}

// Starts from default settings, so a key missing from an older file takes its default. Sliders are
// clamped to the ranges given here: a button_size of 3 becomes 1.35.
Settings settings_from_json(const Json& obj) {
    Settings s;
    read_bool(obj, "sound", s.sound);
    read_bool(obj, "music", s.music);
    read_bool(obj, "vibration", s.vibration);
    read_bool(obj, "motion", s.motion);
    read_real(obj, "sensitivity", s.sensitivity, 0.7, 1.3);
    read_real(obj, "master_volume", s.master_volume, 0.0, 1.0);
    read_real(obj, "music_volume", s.music_volume, 0.0, 1.0);
    read_real(obj, "sfx_volume", s.sfx_volume, 0.0, 1.0);
    read_real(obj, "voice_volume", s.voice_volume, 0.0, 1.0);
    read_bool(obj, "mute", s.mute);
    read_real(obj, "button_size", s.button_size, 0.8, 1.35);
    read_real(obj, "control_margin", s.control_margin, 8.0, 64.0);
    GraphicsSettings& g = s.graphics;
    read_text(obj, GraphicsOptions::PERFORMANCE_KEY, g.performance, MAX_ID_BYTES);
    // Notes whether quality and frame rate were in the JSON at all. Once the fields are filled, a
    // missing key can no longer be told from a stored value equal to the default, so normalize has
    // to be given this separately.
    GraphicsOptions::Present present{member(obj, GraphicsOptions::QUALITY_KEY) != nullptr,
                                     member(obj, GraphicsOptions::FPS_KEY) != nullptr};
    for (const auto& k : GraphicsOptions::KEYS) {
        // The pointer is used unchecked: field() must know each key listed in KEYS.
        std::string& value = *g.field(k.key);
        // A value of another type is as invalid as an unknown word.
        if (const Json* v = member(obj, k.key)) value = v->is_string() ? v->get<std::string>() : std::string();
    }
    // Must stay after the loop, since it works on the values the loop has stored.
    GraphicsOptions::normalize(g, present);
    return s;
}

Json to_json(const ProgressRecord& r) {
    // Level statistics and friends hold structs, which map_to_json cannot turn into JSON, so both
    // are built by hand before the large literal.
    Json level_stats = Json::object();
    for (const auto& [k, st] : r.level_stats) level_stats[k] = {{"clears", st.clears}, {"deaths", st.deaths}};
    Json friends = Json::object();
    for (const auto& [name, info] : r.friends) friends[name] = player_info_to_json(info, false);
    return Json{
        {"version", r.version},
        {"coins", r.coins},
        {"unlocked", r.unlocked},
        {"stars", map_to_json(r.stars)},
        {"picked", marks_to_json(r.picked)},
        {"owned", r.owned},
        {"skin", r.skin},
        {"deaths", r.deaths},
        {"completed", r.completed},
        {"best_times", map_to_json(r.best_times)},
        {"playtime", r.playtime},
        {"level_stats", level_stats},
        {"owned_items", r.owned_items},
        {"outfit", map_to_json(r.outfit)},
        {"settings", settings_to_json(r.settings)},
        {"tutorials", marks_to_json(r.tutorials)},
        {"last_free_spin", r.last_free_spin},
        {"spin_count", r.spin_count},
        {"tokens", r.tokens},
        {"chests", r.chests},
        {"quest_day", r.quest_day},
        {"quest_progress", map_to_json(r.quest_progress)},
        {"quest_claimed", r.quest_claimed},
        {"ad_day", r.ad_day},
        {"ad_count", r.ad_count},
        {"token_picked", marks_to_json(r.token_picked)},
        {"level_token_day", r.level_token_day},
        {"level_token_count", r.level_token_count},
        {"gift_day", r.gift_day},
        {"gift_streak", r.gift_streak},
        {"stomps", r.stomps},
        {"ach_claimed", map_to_json(r.ach_claimed)},
        {"intro_seen", r.intro_seen},
        {"profile_name", r.profile_name},
        {"border", r.border},
        {"xp", r.xp},
        {"endless_best", r.endless_best},
        {"endless_runs", r.endless_runs},
        {"coop_clears", r.coop_clears},
        {"friends", friends},
        {"quests_done", r.quests_done},
        {"diamonds", r.diamonds},
        {"emotes_owned", r.emotes_owned},
        {"server_addr", r.server_addr},
        {"races", r.races},
        {"race_wins", r.race_wins},
        {"login_streak", r.login_streak},
        {"best_login_streak", r.best_login_streak},
        {"times_v122", r.times_v122},
        {"best_times_v121", map_to_json(r.best_times_v121)},
    };
}

// Does not report errors: input that is not an object gives a default record, and unusable fields
// keep their defaults. The order matters in two places: the profile name is read before the
// friends, and old skin numbers are translated before they are checked.
ProgressRecord from_json(const Json& obj) {
    ProgressRecord r;
    if (!obj.is_object()) return r;
    // A record without a version counts as current, so its skin ids are taken as they are. The
    // number read here decides only whether the old skin table applies.
    int version = ProgressRecord::VERSION;
    read_int(obj, "version", version, 0, 1'000'000);

    read_int(obj, "coins", r.coins);
    read_int(obj, "unlocked", r.unlocked, 1, STORY_LEVELS);
    // Stars are clamped to 0 to 3 in 64 bits before the cast, so a stored 7 counts as 3. Entries
    // whose key is not a level number are dropped.
    if (const Json* v = member(obj, "stars"); v && v->is_object()) {
        r.stars.clear();
        for (auto it = v->begin(); it != v->end(); ++it)
            if (auto i = int_of(it.value()); i && is_level_key(it.key())) r.stars[it.key()] = static_cast<int>(std::clamp<int64_t>(*i, 0, 3));
    }
    read_picks(obj, "picked", r.picked);
    read_int(obj, "deaths", r.deaths);
    read_int(obj, "completed", r.completed);
    read_level_times(obj, "best_times", r.best_times);
    read_real(obj, "playtime", r.playtime, 0.0, 1e12);
    if (const Json* v = member(obj, "level_stats"); v && v->is_object()) {
        r.level_stats.clear();
        for (auto it = v->begin(); it != v->end(); ++it) {
            // A level entry must be an object, but its counters may be missing; they then keep the
            // defaults of LevelStat.
            if (!is_level_key(it.key()) || !it.value().is_object()) continue;
            LevelStat st;
            read_int(it.value(), "clears", st.clears);
            read_int(it.value(), "deaths", st.deaths);
            r.level_stats[it.key()] = st;
        }
    }
    read_ids(obj, "owned_items", r.owned_items);
    if (const Json* v = member(obj, "outfit"); v && v->is_object()) r.outfit = outfit_from_json(*v);
    if (const Json* v = member(obj, "settings"); v && v->is_object()) r.settings = settings_from_json(*v);
    read_marks(obj, "tutorials", r.tutorials);
    read_real(obj, "last_free_spin", r.last_free_spin, -1e12, 1e12);
    read_int(obj, "spin_count", r.spin_count);
    read_int(obj, "tokens", r.tokens);
    // Numbers outside 0 to 1000 are dropped, not clamped, because clamping would turn a bad entry
    // into a different, valid-looking one. Repeats are dropped too, and the first order is kept.
    if (const Json* v = member(obj, "chests"); v && v->is_array()) {
        r.chests.clear();
        for (const Json& e : *v)
            if (auto i = int_of(e); i && *i >= 0 && *i <= 1000 && std::find(r.chests.begin(), r.chests.end(), *i) == r.chests.end())
                r.chests.push_back(static_cast<int>(*i));
    }
    read_text(obj, "quest_day", r.quest_day, MAX_ID_BYTES);
    read_counters(obj, "quest_progress", r.quest_progress, MAX_COUNT);
    read_ids(obj, "quest_claimed", r.quest_claimed);
    read_text(obj, "ad_day", r.ad_day, MAX_ID_BYTES);
    read_int(obj, "ad_count", r.ad_count);
    read_picks(obj, "token_picked", r.token_picked);
    read_text(obj, "level_token_day", r.level_token_day, MAX_ID_BYTES);
    read_int(obj, "level_token_count", r.level_token_count);
    read_text(obj, "gift_day", r.gift_day, MAX_ID_BYTES);
    read_int(obj, "gift_streak", r.gift_streak, 0, 7);
    read_int(obj, "stomps", r.stomps);
    read_counters(obj, "ach_claimed", r.ach_claimed, MAX_ACH_TIERS);
    read_bool(obj, "intro_seen", r.intro_seen);
    // Has to come before the friends are read, since they are compared with this name to keep the
    // player off their own list. Both sides go through clean_name, so the comparison is between
    // like forms.
    if (const Json* v = member(obj, "profile_name"); v && v->is_string())
        r.profile_name = clean_name(v->get_ref<const std::string&>());
    read_int(obj, "border", r.border, 0, MAX_BORDER);
    read_int(obj, "xp", r.xp);
    read_int(obj, "endless_best", r.endless_best);
    read_int(obj, "endless_runs", r.endless_runs);
    read_int(obj, "coop_clears", r.coop_clears);
    if (const Json* v = member(obj, "friends"); v && v->is_object()) {
        r.friends.clear();
        // The limit counts friends kept, not entries looked at, so bad entries do not take up
        // places.
        for (auto it = v->begin(); it != v->end() && r.friends.size() < MAX_FRIENDS; ++it) {
            if (!it.value().is_object()) continue;
            PlayerInfo p = player_info_from_json(it.value());
            // The dictionary key is the friend's name and replaces any "name" inside the entry, so
            // the map key and the stored name agree.
            p.name = clean_name(it.key());
            p.outfit.clear();
            // Two different keys can become the same name once cleaned; emplace then keeps the
            // first and ignores the later one.
            if (!p.name.empty() && p.name != r.profile_name) r.friends.emplace(p.name, std::move(p));
        }
    }
    read_int(obj, "quests_done", r.quests_done);
    read_int(obj, "diamonds", r.diamonds);
    read_ids(obj, "emotes_owned", r.emotes_owned);
    read_text(obj, "server_addr", r.server_addr);
    read_int(obj, "races", r.races);
    read_int(obj, "race_wins", r.race_wins);
    read_int(obj, "login_streak", r.login_streak);
    read_int(obj, "best_login_streak", r.best_login_streak);
    read_bool(obj, "times_v122", r.times_v122);
    read_level_times(obj, "best_times_v121", r.best_times_v121);

    // Skins: a version 1 record numbered them by the old table. Ids stay in
    // their first order, without repeats; the starters are always owned.
    int64_t skin = r.skin;
    // Held in 64 bits and left unclamped for now: in a version 1 record this is a position in the
    // old table, so the MAX_SKIN range applies only after the translation.
    if (const Json* v = member(obj, "skin"))
        if (auto i = int_of(*v)) skin = *i;
    std::vector<int64_t> owned_raw;
    if (const Json* v = member(obj, "owned"); v && v->is_array()) {
        for (const Json& e : *v)
            if (auto i = int_of(e)) owned_raw.push_back(*i);
    } else {
        owned_raw.assign(std::begin(r.owned), std::end(r.owned));
    }
    // The clamp keeps the index within the entries 0 to 7, so an old id of 9 is read as 7. Ids
    // that end up equal are merged further down.
    if (version == 1) {
        for (auto& id : owned_raw) id = OLD_SKINS[std::clamp<int64_t>(id, 0, 7)];
        skin = OLD_SKINS[std::clamp<int64_t>(skin, 0, 7)];
    }
    // Marks the record as upgraded. If it kept version 1, the next load after a save would
    // translate the new ids a second time.
    r.version = ProgressRecord::VERSION;
    r.skin = static_cast<int>(std::clamp<int64_t>(skin, 0, MAX_SKIN));
    r.owned.clear();
    // Ids out of range are dropped, not clamped, since clamping to MAX_SKIN would hand the player
    // a skin that was not in the list.
    for (int64_t id : owned_raw)
        if (id >= 0 && id <= MAX_SKIN && std::find(r.owned.begin(), r.owned.end(), id) == r.owned.end())
            r.owned.push_back(static_cast<int>(id));
    // Missing starters go at the end, so the saved order of the others does not change.
    for (int id : STARTER_SKINS)
        if (std::find(r.owned.begin(), r.owned.end(), id) == r.owned.end()) r.owned.push_back(id);
    return r;
}

}  // namespace record
}  // namespace pz

/*
 * Judges a game's level records and returns findings, each an error or a warning tied to a rule.
 * check_data_dir walks the level index, reads one file per entry and hands every parsed record to
 * check_level. That runs the form check first, then the range check, and stops at the first of the
 * two that fails, because the later rules measure values those two have vouched for. The geometry
 * rules turn the record into a list of Plat and ask the jump model which platforms a body can
 * reach, then fly the planned route tick by tick. When the record itself gives no reach error, the
 * same reach check runs again on a copy that EndlessGen has extended.
 */
#include "level_lint/level_check.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "engine/core/log.hpp"
#include "play/endless_gen.hpp"
#include "play/jump_model.hpp"

namespace pz::lint {
namespace {

// The player body's constants, from the jump model the bot and the gameplay check use.
constexpr double RUN_SPEED = jump_model::RUN, JUMP_SPEED = jump_model::JUMP, GRAVITY = jump_model::GRAVITY;
// y grows downwards here, so a jump lifts the feet to a smaller y. point_reachable takes this rise
// off a platform's top to find the highest point a body there can touch.
constexpr double JUMP_RISE = jump_model::RISE;  // 124.26 px
// A body on a flat top rests with its feet this far below it (its capsule's
// lowest point on the top); a plate counts the feet within PLATE_REACH_Y of its point.
constexpr double REST_DROP = 2.0, PLATE_REACH_Y = 8.0;

// Kinds a level file may hold. The boss is not among them: the game adds it
// to a level whose record says `boss`.
constexpr std::array<std::string_view, 21> TRAP_KINDS = {
    "fake_platform", "disappearing_bridge", "reveal_platform", "moving_block", "reverse_control",
    "gravity_zone",  "teleport_trap",       "spring_trap",     "moving_saw",   "falling_ceiling",
    "chasing_wall",  "timed_door",          "hidden_spike",    "bait_coin",    "trap_button",
    "fake_safe_zone", "fake_checkpoint",    "fake_finish",     "misleading_arrow", "enemy_ambush",
    "mimic_block"};
// A pursuer also needs `trigger_x` and `end_x`, which check_form asks for by this same name.
constexpr std::array<std::string_view, 3> ENCOUNTER_KINDS = {"pursuer", "pendulum", "geyser"};
// Trap kinds with a solid body that can stand over the start.
constexpr std::array<std::string_view, 3> SOLID_TRAPS = {"fake_platform", "disappearing_bridge", "moving_block"};

Rect2 rect(const Plat& p) { return Rect2{p.x, p.y, p.w, p.h}; }
// The order is kept, so an index that the jump model returns for these rectangles is also the
// index into `plats`.
std::vector<Rect2> rects(const std::vector<Plat>& plats) {
    std::vector<Rect2> out;
    out.reserve(plats.size());
    for (const Plat& p : plats) out.push_back(rect(p));
    return out;
}

template <size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// Numbers as a reader wants them: whole numbers plain, others to two places
// without trailing zeros, and huge ones short ("1e+308").
std::string fmt_num(double v) {
    // This test has to come before the cast below: a double beyond the range of long long has no
    // defined result when converted.
    if (std::abs(v) >= 1e15) return strf("%.3g", v);
    if (std::round(v) == v) return std::to_string(static_cast<long long>(v));
    // Two places are always printed, so the loop that strips zeros stops at the dot at the latest:
    // 0.50 becomes "0.5", and 2.999 prints as "3.00" and ends as "3".
    std::string s = strf("%.2f", v);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// The sane range the game clamps a record to (its loader logs what it changes).
constexpr double MAX_COORD = 1'000'000.0, MAX_SIZE = 100'000.0;

std::string fmt_point(double x, double y) { return "[" + fmt_num(x) + ", " + fmt_num(y) + "]"; }

std::string fmt_plat(const Plat& p) {
    return "[" + fmt_num(p.x) + ", " + fmt_num(p.y) + ", " + fmt_num(p.w) + ", " + fmt_num(p.h) + "]";
}

// False means the value is no point, and callers use that as a quiet skip for optional keys. x and
// y may then be unset or not finite, so they count only after a true result.
bool read_point(const Json& v, double& x, double& y) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    x = v[0].get<double>();
    y = v[1].get<double>();
    return std::isfinite(x) && std::isfinite(y);
}

// Stricter than read_point: a platform without a positive width and height is refused, so the
// geometry code can rely on right() lying beyond x.
bool read_plat(const Json& v, Plat& p) {
    if (!v.is_array() || v.size() != 4) return false;
    for (const Json& e : v)
        if (!e.is_number()) return false;
    p = {v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.w) && std::isfinite(p.h) && p.w > 0 &&
           p.h > 0;
}

// Entries that read_plat refuses are dropped, which would shift the indices after them. Within
// check_level that cannot happen, since check_form has already refused such a record.
std::vector<Plat> plats_of(const Json& rec) {
    std::vector<Plat> out;
    for (const Json& v : json_arr(rec, "platforms")) {
        Plat p;
        if (read_plat(v, p)) out.push_back(p);
    }
    return out;
}

// The height alone makes a ground: 100 px is still a plain platform, 101 px is a ground.
bool is_ground(const Plat& p) { return p.h > 100; }

// Collects into a list that the caller owns and that must outlive it. The flag in each finding
// matters beyond the report: check_level looks for errors, not warnings, when it decides whether
// to test the extended level.
struct Ctx {
    std::vector<Finding>& out;
    void error(const char* rule, std::string msg) { out.push_back({true, rule, std::move(msg)}); }
    void warn(const char* rule, std::string msg) { out.push_back({false, rule, std::move(msg)}); }
};

// A trap or an encounter as a record lists it: an object with a `kind` and a spot.
bool is_placed_kind(const Json& j) {
    // The object test comes first because value() works on objects only. A missing x or y yields a
    // null Json, which is not a number, so absent and mistyped coordinates fail alike.
    return j.is_object() && j.contains("kind") && j["kind"].is_string() && is_number(j.value("x", Json())) &&
           is_number(j.value("y", Json()));
}

// Shape of the record: what the game needs to build it at all.
bool check_form(const Json& rec, Ctx& c) {
    if (!rec.is_object()) {
        c.error(RULE_FORM, "the level file does not hold a JSON object");
        return false;
    }
    // Faults are gathered in `ok` instead of returning at the first one, so a single run names all
    // that can be told about a record.
    bool ok = true;
    // The value under `key`, null when there is none (an error when it is required).
    auto present = [&](const char* key, bool required) -> const Json* {
        auto it = rec.find(key);
        if (it != rec.end()) return &*it;
        if (required) {
            c.error(RULE_FORM, std::string("`") + key + "` is missing");
            ok = false;
        }
        return nullptr;
    };
    // An optional key that is absent passes without a word, but one that is present must have the
    // right shape even when it is optional.
    auto need_point = [&](const char* key, bool required) {
        const Json* it = present(key, required);
        if (!it) return;
        double x, y;
        if (!read_point(*it, x, y)) {
            c.error(RULE_FORM, std::string("`") + key + "` is not an [x, y] point");
            ok = false;
        }
    };
    auto need_points = [&](const char* key, bool required) {
        const Json* it = present(key, required);
        if (!it) return;
        if (!it->is_array()) {
            c.error(RULE_FORM, std::string("`") + key + "` is not a list");
            ok = false;
            return;
        }
        for (size_t i = 0; i < it->size(); ++i) {
            double x, y;
            if (!read_point((*it)[i], x, y)) {
                c.error(RULE_FORM, strf("%s %zu is not an [x, y] point", key, i));
                ok = false;
            }
        }
    };
    // The comma joins the report and `ok = false` into one statement, so both stay under the `if`
    // without braces. Splitting them would make the assignment run for every record.
    if (!rec.contains("name") || !rec["name"].is_string() || rec["name"].get<std::string>().empty())
        c.error(RULE_FORM, "`name` is missing or not a text"), ok = false;
    if (!rec.contains("world") || !rec["world"].is_number_integer())
        c.error(RULE_FORM, "`world` is missing or not a whole number"), ok = false;
    if (!rec.contains("id") || !rec["id"].is_number_integer())
        c.error(RULE_FORM, "`id` is missing or not a whole number"), ok = false;
    if (!rec.contains("width") || !rec["width"].is_number())
        c.error(RULE_FORM, "`width` is missing or not a number"), ok = false;
    need_point("spawn", true);
    need_point("finish", true);
    need_point("checkpoint", false);
    need_points("coins", true);
    need_points("stars", true);
    need_points("tokens", false);

    // Bound before the test below, because the loop over the single platforms uses it too.
    const Json& plats = json_arr(rec, "platforms");
    if (!rec.contains("platforms") || !rec["platforms"].is_array() || plats.empty())
        c.error(RULE_FORM, "`platforms` is missing or empty"), ok = false;
    for (size_t i = 0; i < plats.size(); ++i) {
        Plat p;
        if (!read_plat(plats[i], p)) c.error(RULE_FORM, strf("platform %zu is not [x, y, w, h] with w, h > 0", i)), ok = false;
    }

    if (!rec.contains("traps") || !rec["traps"].is_array()) c.error(RULE_FORM, "`traps` is missing or not a list"), ok = false;
    const Json& traps = json_arr(rec, "traps");
    for (size_t i = 0; i < traps.size(); ++i) {
        const Json& t = traps[i];
        // An entry that fails here is left at once, since the size test below looks up keys and
        // needs an object.
        if (!is_placed_kind(t)) {
            c.error(RULE_FORM, strf("trap %zu needs `kind`, `x` and `y`", i));
            ok = false;
            continue;
        }
        // Sizes are optional. A trap without them is measured as 64 by 32 by check_spawn and
        // trap_rect, so only a size that is written down has to be a positive number.
        for (const char* k : {"w", "h"})
            if (t.contains(k) && (!t[k].is_number() || t[k].get<double>() <= 0))
                c.error(RULE_FORM, strf("trap %zu: `%s` is not a positive number", i, k)), ok = false;
    }
    if (rec.contains("encounters") && !rec["encounters"].is_array())
        c.error(RULE_FORM, "`encounters` is not a list"), ok = false;
    const Json& encs = json_arr(rec, "encounters");
    for (size_t i = 0; i < encs.size(); ++i) {
        const Json& e = encs[i];
        if (!is_placed_kind(e)) {
            c.error(RULE_FORM, strf("encounter %zu needs `kind`, `x` and `y`", i));
            ok = false;
            continue;
        }
        if (json_str(e, "kind") == "pursuer" &&
            (!is_number(e.value("trigger_x", Json())) || !is_number(e.value("end_x", Json()))))
            c.error(RULE_FORM, strf("encounter %zu: a pursuer needs `trigger_x` and `end_x`", i)), ok = false;
    }
    if (rec.contains("objective")) {
        const Json& o = rec["objective"];
        // The order of the tests matters: `points` may be looked up only in an object, and asked
        // for its type only once it is there.
        if (!o.is_object() || !o.contains("points") || !o["points"].is_array()) {
            c.error(RULE_FORM, "`objective` needs a list of `points`");
            ok = false;
        } else {
            for (size_t i = 0; i < o["points"].size(); ++i) {
                double x, y;
                if (!read_point(o["points"][i], x, y))
                    c.error(RULE_FORM, strf("objective point %zu is not an [x, y] point", i)), ok = false;
            }
            // A pad objective is judged differently later on: check_reach wants its points at a
            // platform's top, not merely within a jump.
            if (json_str(o, "mode") == "pad" && !(is_number(o.value("hold", Json())) && o["hold"].get<double>() > 0))
                c.error(RULE_FORM, "a \"pad\" objective needs a positive `hold`"), ok = false;
            if (json_str(o, "label").empty()) c.error(RULE_FORM, "the objective has no `label`"), ok = false;
        }
    }
    if (rec.contains("coin_meta")) {
        const Json& m = rec["coin_meta"];
        // Keys of `coin_meta` are positions in the `coins` list, counted from 0. With 5 coins the
        // keys "0" to "4" name a coin and "5" does not.
        const size_t coins = json_arr(rec, "coins").size();
        if (!m.is_object()) {
            c.error(RULE_FORM, "`coin_meta` is not a dictionary");
            ok = false;
        } else {
            for (auto it = m.begin(); it != m.end(); ++it) {
                const std::string& k = it.key();
                // The length limit and the digit test guard std::stoul, which throws on text that
                // holds no number or one too large. The `||` below reaches the conversion only
                // when `digits` is true.
                bool digits = !k.empty() && k.size() < 6 && std::all_of(k.begin(), k.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
                if (!digits || std::stoul(k) >= coins || !it->is_object())
                    c.error(RULE_FORM, "coin_meta key \"" + k + "\" names no coin"), ok = false;
            }
        }
    }
    return ok;
}

// Values beyond the sane range: the game would clamp them, so the level would
// not be what its file says. Also the width, which must hold the finish.
bool check_range(const Json& rec, Ctx& c) {
    bool ok = true;
    // The limit itself still passes: 1000000 is fine, 1000001 is reported. Values that are not
    // numbers are passed over, because this is also called for fields whose type check_form does
    // not look at.
    auto coord = [&](const std::string& what, const Json& v) {
        if (v.is_number() && std::abs(v.get<double>()) > MAX_COORD) {
            c.error(RULE_COORD_RANGE, what + " " + fmt_num(v.get<double>()) + " lies beyond ±1000000");
            ok = false;
        }
    };
    // Only the upper end is tested, as check_form has already turned away sizes of zero or less.
    auto size = [&](const std::string& what, const Json& v) {
        if (v.is_number() && v.get<double>() > MAX_SIZE) {
            c.error(RULE_SIZE_RANGE, what + " " + fmt_num(v.get<double>()) + " is larger than 100000");
            ok = false;
        }
    };
    // Reads the first two elements at most, so it serves both [x, y] points and the [x, y, w, h]
    // of a platform.
    auto point = [&](const std::string& what, const Json& v) {
        if (!v.is_array()) return;
        for (size_t i = 0; i < std::min<size_t>(v.size(), 2); ++i) coord(what + (i == 0 ? " x" : " y"), v[i]);
    };
    for (const char* key : {"spawn", "finish", "checkpoint"})
        if (rec.contains(key)) point(key, rec[key]);
    for (const char* key : {"coins", "stars", "tokens"}) {
        const Json& list = json_arr(rec, key);
        for (size_t i = 0; i < list.size(); ++i) point(strf("%s %zu", key, i), list[i]);
    }
    const Json& plats = json_arr(rec, "platforms");
    for (size_t i = 0; i < plats.size(); ++i) {
        point(strf("platform %zu", i), plats[i]);
        if (plats[i].is_array() && plats[i].size() >= 4) {
            size(strf("platform %zu w", i), plats[i][2]);
            size(strf("platform %zu h", i), plats[i][3]);
        }
    }
    for (const char* key : {"traps", "encounters"}) {
        const Json& list = json_arr(rec, key);
        // Compared as a string_view so that the text is compared, not the addresses of two string
        // literals.
        const char* one = std::string_view(key) == "traps" ? "trap" : "encounter";
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i].is_object()) continue;
            // Goes by the names of the fields, not by a list for each kind: `x`, `y` and whatever
            // ends in `_x` or `_y`, such as `trigger_x`, count as coordinates, `w` and `h` as
            // sizes. A new field that follows this naming is covered without a change here.
            for (auto it = list[i].begin(); it != list[i].end(); ++it) {
                const std::string& k = it.key();
                if (k == "x" || k == "y" || k.ends_with("_x") || k.ends_with("_y"))
                    coord(strf("%s %zu `%s`", one, i, k.c_str()), it.value());
                else if (k == "w" || k == "h")
                    size(strf("%s %zu `%s`", one, i, k.c_str()), it.value());
            }
        }
    }
    if (rec.contains("objective")) {
        const Json& pts = json_arr(rec["objective"], "points");
        for (size_t i = 0; i < pts.size(); ++i) point(strf("objective point %zu", i), pts[i]);
    }
    // The three cases exclude one another, so the width brings one finding at most. The finish is
    // compared only when its x is in range, as an x beyond it was reported above. With the finish
    // at x 3200, a width of 3200 passes and 3199 does not.
    const double width = json_num(rec, "width");
    double fx = 0, fy = 0;
    if (width < 0) {
        c.error(RULE_WIDTH, "width " + fmt_num(width) + " is negative");
        ok = false;
    } else if (width > MAX_SIZE) {
        c.error(RULE_WIDTH, "width " + fmt_num(width) + " is larger than 100000");
        ok = false;
    } else if (read_point(json_arr(rec, "finish"), fx, fy) && std::abs(fx) <= MAX_COORD && width < fx) {
        c.error(RULE_WIDTH, "width " + fmt_num(width) + " ends before the finish at x " + fmt_num(fx));
        ok = false;
    }
    return ok;
}

// Gives errors but no result, so an unknown kind does not stop the rules that follow. The boss has
// its own message because the answer there is a different field, not another spelling.
void check_kinds(const Json& rec, Ctx& c) {
    const Json& traps = json_arr(rec, "traps");
    for (size_t i = 0; i < traps.size(); ++i) {
        std::string k = json_str(traps[i], "kind");
        if (k == "boss")
            c.error(RULE_KIND, strf("trap %zu: the boss is not written as a trap; set `boss` true", i));
        else if (!among(TRAP_KINDS, k))
            c.error(RULE_KIND, strf("trap %zu: unknown kind \"%s\"", i, k.c_str()));
    }
    const Json& encs = json_arr(rec, "encounters");
    for (size_t i = 0; i < encs.size(); ++i) {
        std::string k = json_str(encs[i], "kind");
        if (!among(ENCOUNTER_KINDS, k)) c.error(RULE_KIND, strf("encounter %zu: unknown kind \"%s\"", i, k.c_str()));
    }
}

// Works on the platforms the bot would use, 40 px wide or more, so a spawn above a narrow ledge
// alone counts as standing on nothing.
void check_spawn(const Json& rec, const std::vector<Plat>& plats, Ctx& c) {
    double sx, sy;
    if (!read_point(json_arr(rec, "spawn"), sx, sy)) return;
    std::vector<Plat> wide;
    for (const Plat& p : plats)
        if (p.w >= 40) wide.push_back(p);
    // This index belongs to `wide`, not to `plats`, and is negative when no platform is found.
    int under = platform_under(wide, sx, sy);
    if (under < 0) {
        c.error(RULE_SPAWN, "spawn " + fmt_point(sx, sy) + " stands on no platform 40 px wide or more");
        return;
    }
    const Plat& floor = wide[static_cast<size_t>(under)];
    if (floor.right() - sx < 200)
        c.error(RULE_SPAWN, "only " + fmt_num(floor.right() - sx) + " px of floor right of spawn " +
                                fmt_point(sx, sy) + " (200 needed)");
    // The start checks walk right and jump there: nothing may hang low over it.
    std::vector<Plat> over = plats;
    // Traps that can be solid join the list for the headroom test only; they do not count as floor
    // under the spawn.
    for (const Json& t : json_arr(rec, "traps"))
        if (among(SOLID_TRAPS, json_str(t, "kind")))
            over.push_back({json_num(t, "x"), json_num(t, "y"), json_num(t, "w", 64), json_num(t, "h", 32)});
    for (const Plat& p : over) {
        // Looks at what reaches into the strip from 13 px left to 200 px right of the spawn and
        // from 6 to 140 px above it. The 6 px keep the floor itself out. With the spawn at [100,
        // 560], a platform [250, 440, 100, 32] has its underside at 472, less than 140 above, and
        // is reported with 88 px of headroom.
        if (p.x < sx + 200 && p.right() > sx - 13 && p.y < sy - 6 && p.y + p.h > sy - 140)
            c.error(RULE_SPAWN, "platform " + fmt_plat(p) + " leaves only " + fmt_num(sy - (p.y + p.h)) +
                                    " px of headroom over the start (140 needed)");
    }
}

// A level without a checkpoint passes. Otherwise the point must lie over a platform of any width,
// less than 10 px above or below its top.
void check_checkpoint(const Json& rec, const std::vector<Plat>& plats, Ctx& c) {
    double x, y;
    if (!read_point(json_arr(rec, "checkpoint"), x, y)) return;
    for (const Plat& p : plats)
        if (x >= p.x && x <= p.right() && std::abs(y - p.y) < 10) return;
    c.error(RULE_CHECKPOINT, "checkpoint " + fmt_point(x, y) + " is not on a platform top");
}

void check_grounds(const std::vector<Plat>& plats, Ctx& c) {
    // Ends up as the ground whose right edge lies furthest right, whatever the order in the file;
    // on a tie the earlier one stays. It points into `plats`, which must not change meanwhile.
    const Plat* last = nullptr;
    for (const Plat& p : plats) {
        if (!is_ground(p)) continue;
        if (p.y + p.h < EndlessGen::FLOOR_Y)
            c.error(RULE_GROUND, "ground " + fmt_plat(p) + " ends at y " + fmt_num(p.y + p.h) +
                                     ", above the fall line 800");
        if (!last || p.right() > last->right()) last = &p;
    }
    if (!last) {
        c.error(RULE_GROUND, "the level has no ground (a platform over 100 px high)");
        return;
    }
    // The extension starts one gap after this ground, from the ground line.
    if (std::abs(last->y - EndlessGen::GROUND_Y) > 16)
        c.error(RULE_GROUND, "the last ground " + fmt_plat(*last) + " has its top at y " + fmt_num(last->y) +
                                 "; the extension needs it near 560");
}

// Holds two rules: the one on trap sizes applies to sky levels alone, the one on step shapes to
// every level.
void check_sky(const Json& rec, int64_t index, const std::vector<Plat>& plats, Ctx& c) {
    if (EndlessGen::is_sky_level(index)) {
        const Json& traps = json_arr(rec, "traps");
        for (size_t i = 0; i < traps.size(); ++i)
            if (!is_number(traps[i].value("w", Json())) || !is_number(traps[i].value("h", Json())))
                c.error(RULE_SKY_TRAP_SIZE, strf("trap %zu (%s) needs `w` and `h` on a sky level", i,
                                                 json_str(traps[i], "kind").c_str()));
    }
    // The sizes are compared exactly, so a platform of 112 by 17 or 113 by 16 is no step.
    for (const Plat& p : plats)
        if (p.h == 16 && (p.w == 112 || p.w == 84))
            c.error(RULE_SKY_STEP, "platform " + fmt_plat(p) + " has the shape of a sky step (112 or 84 by 16)");
}

// The route the bot plans: platforms 40 px wide or more, jumps with a margin
// of 12 px, never a platform wholly behind the current one, cheapest by its
// costs (tall grounds preferred). Empty when there is none.
std::vector<Plat> bot_path(const std::vector<Plat>& all, double sx, double sy, double fx, double fy) {
    std::vector<Plat> plats;
    for (const Plat& p : all)
        if (p.w >= 40) plats.push_back(p);
    // Both indices refer to the filtered list above, and so do those in the path the model
    // returns. That is why the platforms are copied out by value below instead of handing indices
    // to the caller.
    const int from = platform_under(plats, sx, sy), to = platform_under(plats, fx, fy);
    std::vector<Plat> path;
    for (int k : jump_model::path(rects(plats), from, to)) path.push_back(plats[static_cast<size_t>(k)]);
    return path;
}

// Edges that only touch do not overlap, so a body flush against a wall is not inside it.
bool overlaps(double ax0, double ay0, double ax1, double ay1, const Plat& p) {
    return ax1 > p.x && ax0 < p.right() && ay1 > p.y && ay0 < p.y + p.h;
}

// Flies the jump from a to b the way the bot steers it (full speed at the
// take-off point, jump held, braking over the landing spot), sliding along
// the platforms it meets as the body does: a wall stops it sideways, a
// ceiling ends the rise. Empty when it lands on a platform; else what went wrong.
std::string fly_jump(const Plat& a, const Plat& b, const std::vector<Plat>& all) {
    // Settles where the jump starts. With a gap between the two, the body leaves 16 px inside the
    // edge of `a` that faces `b`: from a platform spanning 0 to 400 to one further right it starts
    // at x 384.
    const bool apart_right = b.x >= a.right(), apart_left = b.right() <= a.x;
    double x;
    int dir;
    if (apart_right) {
        x = a.right() - 16, dir = 1;
    } else if (apart_left) {
        x = a.x + 16, dir = -1;
    } else if (b.y >= a.y - 6) {
        return "";  // walk on or drop down
    } else {
        // Here `b` lies higher and overlaps `a` sideways, so the body starts beside it instead of
        // below it: up to 70 px before its near edge, yet at least 10 px inside `a`. With `a` from
        // 0 to 400 and `b` from 200 to 300, the centre 250 is right of 200, so it heads right from
        // x 130.
        dir = b.x + b.w / 2 >= a.x + a.w / 2 ? 1 : -1;
        x = dir > 0 ? std::max(a.x + 10, b.x - 70) : std::min(a.right() - 10, b.right() + 70);
    }
    const double dt = 1.0 / 60.0;
    double y = a.y, vx = RUN_SPEED * dir, vy = -JUMP_SPEED;
    std::string bumped;
    // The body is a box 28 px wide, from 44 to 2 px above the feet. The 2 px at the bottom let it
    // start on the top of `a` without counting as a hit, and match the REST_DROP of a body at
    // rest.
    auto hit = [&](double px, double py) -> const Plat* {
        for (const Plat& p : all)
            if (overlaps(px - 14, py - 44, px + 14, py - 2, p)) return &p;
        return nullptr;
    };
    for (int tick = 0; tick < 240; ++tick) {
        const double target = std::clamp(x, b.x + 22, b.right() - 22);
        const double axis = std::abs(x - target) < 8 ? 0.0 : (target > x ? 1.0 : -1.0);
        // Holding a direction changes the speed by at most 2400 / 60 = 40 px/s a tick, letting go
        // by at most 3000 / 60 = 50.
        const double rate = axis != 0 ? 2400.0 : 3000.0;
        vx = vx + std::clamp(axis * RUN_SPEED - vx, -rate * dt, rate * dt);
        vy = std::min(vy + GRAVITY * dt, 1050.0);
        // Sideways movement is settled first, at the old height, and the fall after it at the new
        // x. Tested in one step, a wall would also stop the rise. The speed builds up again on the
        // next tick, so a body pressed against a side can still get over the edge once it is high
        // enough.
        if (const Plat* p = hit(x + vx * dt, y)) {
            if (bumped.empty()) bumped = "after meeting the side of " + fmt_plat(*p);
            vx = 0;
        } else {
            x += vx * dt;
        }
        // A hit while moving down is a landing, on whichever platform it is. A hit while rising
        // only ends the rise, and the flight goes on from there.
        if (const Plat* p = hit(x, y + vy * dt)) {
            if (vy > 0) return "";  // landed
            if (bumped.empty()) bumped = "after its head meets " + fmt_plat(*p);
            vy = 0;
        } else {
            y += vy * dt;
        }
        if (y > EndlessGen::FLOOR_Y) return "falls short" + (bumped.empty() ? "" : " " + bumped);
    }
    // 240 ticks are four seconds of flight; a body that has neither landed nor passed the fall
    // line by then counts as a failed jump.
    return "never lands";
}

// Where the level's helpers take the player besides plain jumps: spring
// launches, light gravity, portals and the platforms that traps make solid.
// Only pickups are judged with them; the goals must be reachable without.
struct Aids {
    std::vector<Plat> plats;           // the level's platforms, then the trap platforms
    // Runs parallel to `plats`, one flag for each platform, so the two must keep the same length.
    std::vector<bool> reach;
    struct Lift {
        Plat area;                     // the spring or zone
        double rise;                   // how high a jump from its floor goes
    };
    std::vector<Lift> lifts;
    std::vector<std::pair<Plat, std::pair<double, double>>> portals;  // portal, target
};

// The height of a launch is its speed squared over twice the gravity, with 830 px/s as the launch
// speed.
const double SPRING_RISE = 830.0 * 830.0 / (2.0 * GRAVITY);       // 202.6 px
// Halving the gravity cancels the 2 in the divisor, so the same jump goes twice as high: 2 x
// 124.26 = 248.5.
const double LIGHT_RISE = JUMP_SPEED * JUMP_SPEED / GRAVITY;        // 248.5 px at half gravity

Plat trap_rect(const Json& t) { return {json_num(t, "x"), json_num(t, "y"), json_num(t, "w", 64), json_num(t, "h", 32)}; }

bool overlaps_x(const Plat& a, double x0, double x1) { return a.right() > x0 && a.x < x1; }

// Spreads out from the start platform until nothing new is reached. `start_in_level` is an index
// into plats_of(rec); it holds here as well because the level's own platforms come first and those
// from traps are appended behind them.
Aids aided_reach(const Json& rec, int start_in_level) {
    Aids a;
    a.plats = plats_of(rec);
    for (const Json& t : json_arr(rec, "traps")) {
        const std::string kind = json_str(t, "kind");
        const Plat r = trap_rect(t);
        if (kind == "reveal_platform" || kind == "fake_platform" || kind == "disappearing_bridge") {
            a.plats.push_back(r);
        } else if (kind == "moving_block") {
            // A moving block counts as two platforms, one where it is placed and one at its
            // target; the positions in between are not considered.
            a.plats.push_back(r);
            double tx, ty;
            if (read_point(json_arr(t, "target"), tx, ty)) a.plats.push_back({tx, ty, r.w, r.h});
        } else if (kind == "spring_trap") {
            a.lifts.push_back({r, SPRING_RISE});
        } else if (kind == "gravity_zone") {
            a.lifts.push_back({r, LIGHT_RISE});
        } else if (kind == "teleport_trap") {
            double tx, ty;
            // Without a readable target, the portal is taken to lead 160 px to the right at its
            // own height.
            if (!read_point(json_arr(t, "target"), tx, ty)) tx = r.x + 160, ty = r.y;
            a.portals.push_back({r, {tx, ty}});
        }
    }
    // Has to follow the loop over the traps, as only then is the number of platforms final.
    a.reach.assign(a.plats.size(), false);
    if (start_in_level < 0) return a;
    a.reach[static_cast<size_t>(start_in_level)] = true;
    // Repeats whole passes, since a platform reached late may open up one that stands earlier in
    // the list. Flags only ever turn true, so the loop ends after at most one pass more than there
    // are platforms to add.
    for (bool grew = true; grew;) {
        grew = false;
        auto join = [&](size_t j) {
            if (!a.reach[j]) a.reach[j] = grew = true;
        };
        for (size_t i = 0; i < a.plats.size(); ++i) {
            if (!a.reach[i]) continue;
            const Plat& from = a.plats[i];
            // A negative result from jump_reach means that the jump cannot be made.
            for (size_t j = 0; j < a.plats.size(); ++j)
                if (!a.reach[j] && jump_reach(from, a.plats[j]) >= 0) join(j);
            for (const auto& lift : a.lifts) {
                // A floor under the spring or inside the zone launches higher.
                if (!overlaps_x(from, lift.area.x - 20, lift.area.right() + 20)) continue;
                // Passes over a spring or zone that ends more than 40 px above the floor. Over a
                // floor at y 560, one that ends at 532 counts and one that ends at 512 does not.
                if (lift.area.y + lift.area.h < from.y - 40) continue;
                // A launch takes in every platform within 150 px of the area's sides whose top is
                // no higher than the rise less 8 px. For a spring over a floor at 560 that is 560
                // - 194.6, so tops at y 365.4 or further down.
                for (size_t j = 0; j < a.plats.size(); ++j) {
                    const Plat& b = a.plats[j];
                    if (!a.reach[j] && overlaps_x(b, lift.area.x - 150, lift.area.right() + 150) &&
                        b.y >= from.y - (lift.rise - 8))
                        join(j);
                }
            }
            for (const auto& [portal, target] : a.portals) {
                // Treats the portal's centre as a point to touch, with half its height as the
                // radius, from any platform reached so far and not just from `from`.
                if (!point_reachable(a.plats, a.reach, portal.x + portal.w / 2, portal.y + portal.h / 2, portal.h / 2, false))
                    continue;
                // A target with no platform under it adds nothing, even when the portal can be
                // entered.
                int k = platform_under(a.plats, target.first, target.second);
                if (k >= 0) join(static_cast<size_t>(k));
            }
        }
    }
    return a;
}

// Tries plain jumps from the aided set first, then launches. The conditions on the launching floor
// repeat those in aided_reach, and a change to one belongs in the other too.
bool aided_point(const Aids& a, double x, double y, double radius) {
    if (point_reachable(a.plats, a.reach, x, y, radius, false)) return true;
    for (const auto& lift : a.lifts) {
        if (x < lift.area.x - 150 || x > lift.area.right() + 150) continue;
        for (size_t i = 0; i < a.plats.size(); ++i) {
            const Plat& from = a.plats[i];
            if (!a.reach[i] || !overlaps_x(from, lift.area.x - 20, lift.area.right() + 20)) continue;
            if (lift.area.y + lift.area.h < from.y - 40) continue;
            // For a coin of radius 33 over a spring on a floor at 560, the band runs from 560 - 24
            // - 202.6 - 33 = 300.4 down to 572.
            if (y >= from.y - 24 - lift.rise - radius && y <= from.y + 12) return true;
        }
    }
    return false;
}

// Runs for the record as written and again for its extended copy, with a different rule name so
// that the report tells them apart. Goals and stars are judged by plain jumps alone; only coins
// and bonus pieces may use the aids.
void check_reach(const Json& rec, const char* rule, bool pickups, Ctx& c) {
    const std::vector<Plat> plats = plats_of(rec);
    double sx, sy;
    if (!read_point(json_arr(rec, "spawn"), sx, sy)) return;
    const int start = platform_under(plats, sx, sy);
    if (start < 0) return;  // the spawn rule says so
    const std::vector<bool> reach = reachable_set(plats, start);
    std::vector<std::string> missed;
    // A goal passes in either of two ways: at a platform's top, as a plate, or within a jump with
    // a radius of 6. Absent keys are skipped, which lets the same code handle `checkpoint2`, a key
    // that only the extended record should carry.
    auto flag = [&](const char* key, const std::string& name) {
        double x, y;
        if (!read_point(json_arr(rec, key), x, y)) return;
        if (!point_reachable(plats, reach, x, y, 0, true) && !point_reachable(plats, reach, x, y, 6, false))
            missed.push_back(name + " " + fmt_point(x, y));
    };
    flag("finish", "finish");
    flag("checkpoint", "checkpoint");
    flag("checkpoint2", "checkpoint2");
    const Json& obj = json_obj(rec, "objective");
    const bool pad = json_str(obj, "mode") == "pad";
    // Counts from 1 for the message, and moves on for unreadable points too, so the number stays
    // the place in the list.
    size_t n = 0;
    for (const Json& p : json_arr(obj, "points")) {
        ++n;
        double x, y;
        if (read_point(p, x, y) && !point_reachable(plats, reach, x, y, 39, pad))
            missed.push_back(strf("objective%zu ", n) + fmt_point(x, y));
    }
    n = 0;
    for (const Json& p : json_arr(rec, "stars")) {
        ++n;
        double x, y;
        if (read_point(p, x, y) && !point_reachable(plats, reach, x, y, 33, false))
            missed.push_back(strf("star%zu ", n) + fmt_point(x, y));
    }
    if (!missed.empty()) {
        std::string msg = "unreachable under the jump limits: ";
        for (size_t i = 0; i < missed.size(); ++i) msg += (i ? ", " : "") + missed[i];
        c.error(rule, msg);
    }
    // The reachable set alone does not settle the finish: the bot needs a forward route over wide
    // platforms with its margin, and each jump on it must also survive the simulated flight.
    double fx, fy;
    if (read_point(json_arr(rec, "finish"), fx, fy)) {
        const std::vector<Plat> path = bot_path(plats, sx, sy, fx, fy);
        if (path.empty())
            c.error(rule, "no forward route from the spawn to the finish " + fmt_point(fx, fy) +
                              " over platforms 40 px wide with a 12 px margin");
        // Starts at 1 to take the platforms in pairs; a route of a single platform has no jump to
        // fly.
        for (size_t k = 1; k < path.size(); ++k) {
            const std::string why = fly_jump(path[k - 1], path[k], plats);
            if (!why.empty())
                c.error(rule, "the route's jump from " + fmt_plat(path[k - 1]) + " to " + fmt_plat(path[k]) + " " + why);
        }
    }
    if (!pickups) return;
    const Aids aids = aided_reach(rec, start);
    // Pickups give warnings, not errors, so a coin out of reach does not keep the extended level
    // from being checked.
    auto pickup = [&](const char* key, const char* what, double radius) {
        const Json& list = json_arr(rec, key);
        for (size_t i = 0; i < list.size(); ++i) {
            double x, y;
            if (read_point(list[i], x, y) && !aided_point(aids, x, y, radius))
                c.warn(RULE_PICKUP, strf("%s %zu at ", what, i) + fmt_point(x, y) + " is out of reach");
        }
    };
    pickup("coins", "coin", 33);
    pickup("tokens", "bonus piece", 34);
}

}  // namespace

// Callers rely on a result of 0 or more for a jump that can be made and a negative one for a jump
// that cannot.
double jump_reach(const Plat& a, const Plat& b) { return jump_model::reach(rect(a), rect(b)); }

int platform_under(const std::vector<Plat>& plats, double px, double py) {
    return jump_model::on(rects(plats), Vec2{px, py});
}

std::vector<bool> reachable_set(const std::vector<Plat>& plats, int start) {
    return jump_model::reachable(rects(plats), start);
}

// `reach` must hold a flag for every entry of `plats`, in the same order. `radius` has no effect
// when `pad` is true.
bool point_reachable(const std::vector<Plat>& plats, const std::vector<bool>& reach, double px, double py,
                     double radius, bool pad) {
    for (size_t i = 0; i < plats.size(); ++i) {
        if (!reach[i]) continue;
        const Plat& p = plats[i];
        // For a platform with its top at 560, a plate must lie between y 554 and 570 and at most 4
        // px past the sides. Any other point may lie up to 150 px to the side; with a radius of 33
        // its band runs from 560 - 24 - 124.26 - 33 = 378.74 down to 572.
        if (pad) {
            if (px >= p.x - 4 && px <= p.right() + 4 && std::abs(py - (p.y + REST_DROP)) <= PLATE_REACH_Y) return true;
        } else if (px >= p.x - 150 && px <= p.right() + 150 && py >= p.y - 24 - JUMP_RISE - radius &&
                   py <= p.y + 12) {
            return true;
        }
    }
    return false;
}

// `index` counts from 0 while the record's id counts from 1. `entry` may be null, and then the
// comparison with the level index is left out.
std::vector<Finding> check_level(const Json& record, int64_t index, const Json* entry) {
    std::vector<Finding> out;
    Ctx c{out};
    if (!check_form(record, c)) return out;
    // The other rules measure the level; on values out of range they would only say the same again.
    if (!check_range(record, c)) return out;

    const int64_t id = json_int(record, "id", -1);
    if (id != index + 1) c.error(RULE_ID, strf("id %lld should be %lld (the level number)", (long long)id, (long long)(index + 1)));
    const int64_t world = json_int(record, "world", -1);
    // Past the story levels there is still only the last world to name.
    const int64_t expected_world = std::min<int64_t>(index / 6, 4);
    // The division drops the remainder: index 7 belongs to world 1, and index 30 would give 5 but
    // is held at 4.
    if (world != expected_world)
        c.error(RULE_WORLD, strf("world %lld should be %lld (six levels a world, five worlds)", (long long)world,
                                 (long long)expected_world));
    if (entry) {
        const int64_t ew = json_int(*entry, "world", -1);
        if (ew != world)
            c.error(RULE_WORLD, strf("the level index says world %lld, the level file %lld", (long long)ew, (long long)world));
    }

    check_kinds(record, c);
    // The boss is a flag on the record and not an entry in the list, so two traps and a boss make
    // three.
    const size_t traps = json_arr(record, "traps").size() + (json_bool(record, "boss") ? 1 : 0);
    if (traps < 3) c.error(RULE_TRAPS, strf("%zu traps; a level needs at least 3 (the boss counts)", traps));
    if (record.contains("checkpoint2"))
        c.error(RULE_CHECKPOINT2, "`checkpoint2` is the extension's; a level file never sets it");

    const std::vector<Plat> plats = plats_of(record);
    check_spawn(record, plats, c);
    check_checkpoint(record, plats, c);
    check_grounds(plats, c);
    check_sky(record, index, plats, c);
    const size_t stars = json_arr(record, "stars").size();
    if (stars != 3) c.error(RULE_STARS, strf("%zu stars; a level has 3", stars));

    // Marks where the findings of the reach check begin, so that errors from earlier rules do not
    // count when deciding on the second pass.
    const size_t before = out.size();
    check_reach(record, RULE_REACH, true, c);
    // What the story part already misses is not reported twice.
    const bool reach_ok = std::none_of(out.begin() + static_cast<long>(before), out.end(),
                                       [](const Finding& f) { return f.error; });
    if (reach_ok) {
        // The extension gets a copy, so the caller's record stays as it was read. Pickups are
        // switched off for this pass because the first one has already judged them.
        Json copy = record;
        check_reach(EndlessGen::extend(copy, index), RULE_REACH_EXTENDED, false, c);
    }
    return out;
}

// Findings carry the file they belong to. `levels_checked` may be null; otherwise it is set to 0
// even when the index cannot be read, and counts the files that were parsed, whether or not they
// had findings.
std::vector<FileFinding> check_data_dir(const std::filesystem::path& data_dir, size_t* levels_checked) {
    std::vector<FileFinding> out;
    if (levels_checked) *levels_checked = 0;
    const std::string index_name = "level_index.json";
    // The lint reads only files of our own; their errors go to the report, not the log.
    log::Sink old = log::set_sink([](log::Level, std::string_view) {});
    std::optional<Json> index = io::read_json_file(data_dir / index_name);
    if (!index || !index->is_array() || index->empty()) {
        // The old sink goes back on this path as well as at the end. Any further return added in
        // between must do the same, or later log messages would vanish.
        log::set_sink(old);
        out.push_back({index_name, {true, RULE_FORM, "the level index is missing, malformed or empty"}});
        return out;
    }
    for (size_t i = 0; i < index->size(); ++i) {
        const Json& entry = (*index)[i];
        // File numbers start at 1 and are padded to two digits, so entry 0 belongs to
        // levels/01.json.
        const std::string file = strf("levels/%02zu.json", i + 1);
        if (!entry.is_object() || json_str(entry, "name").empty() || !entry.contains("world") ||
            !entry["world"].is_number_integer()) {
            out.push_back({index_name, {true, RULE_FORM, strf("entry %zu needs a `name` and a whole `world`", i)}});
            continue;
        }
        // Unlike a malformed entry, a wrong world does not skip the level: its file is still read,
        // and check_level compares its world with this entry.
        if (json_int(entry, "world") != static_cast<int64_t>(std::min<size_t>(i / 6, 4)))
            out.push_back({index_name, {true, RULE_WORLD, strf("entry %zu says world %lld; six levels a world make it %zu", i,
                                                               (long long)json_int(entry, "world"), std::min<size_t>(i / 6, 4))}});
        std::optional<Json> rec = io::read_json_file(data_dir / file);
        if (!rec) {
            out.push_back({file, {true, RULE_FORM, "cannot read or parse " + file}});
            continue;
        }
        for (Finding& f : check_level(*rec, static_cast<int64_t>(i), &entry)) out.push_back({file, std::move(f)});
        if (levels_checked) ++*levels_checked;
    }
    log::set_sink(old);
    return out;
}

}  // namespace pz::lint

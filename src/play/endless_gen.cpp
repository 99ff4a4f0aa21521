/*
 * Builds level records from a stage number and a seed, and lengthens or repairs existing ones.
 * generate lays grounds from left to right, then places stars, traps and an optional pursuer
 * relative to those segments. extend first adds sky routes where the index calls for them, then
 * joins on a tail cut from a generated level. Random choices come from one seeded stream, so the
 * same inputs give the same level and the order of the draws is part of the result. Y grows
 * downward, so a smaller `top` is higher ground.
 */
#include "play/endless_gen.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"

namespace pz {

// generate picks a name with stage % 10, so the list must keep ten entries or that divisor must
// change with it.
const std::array<std::string_view, 10> EndlessGen::NAMES = {
    "LARI TERUS", "JANGAN LENGAH", "SEDIKIT LAGI", "MAKIN GILA", "TANPA AMPUN",
    "KACAU BALAU", "LANTAI BOHONG", "UJI NYALI", "HAMPIR GILA", "LEGENDA BARU"};

namespace {

using i64 = int64_t;

// One generated ground: its left end, top, width and the gap before it.
struct Segment {
    i64 x, top, w, gap;
};

// Segments are whole numbers made here; boxes are read back from records, where fractions may
// occur.
struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    double right() const { return x + w; }
};

// Whole values are stored as integers so that records read back the same
// way the level files are written.
Json num(double v) {
    double r = std::round(v);
    // The bound lies just under 2^53, where doubles still hold every whole number, and keeps the
    // cast in range. 440.0 is stored as 440 and 0.5 stays 0.5; NaN fails the first test.
    if (r == v && std::abs(v) < 9.0e15) return Json(static_cast<i64>(r));
    return Json(v);
}

Json point(double x, double y) { return Json::array({num(x), num(y)}); }
Json rect(double x, double y, double w, double h) { return Json::array({num(x), num(y), num(w), num(h)}); }

// Tenths and hundredths stay exact in the record instead of carrying
// binary leftovers such as 1.3200000000000003.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

bool read_box(const Json& v, Box& out) {
    // Extra elements are tolerated and ignored; too few, or a value that is not a number, reject
    // the entry.
    if (!v.is_array() || v.size() < 4) return false;
    for (size_t i = 0; i < 4; ++i)
        if (!v[i].is_number()) return false;
    out = {v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
    // `out` is already overwritten when this returns false, so callers may use it only on success.
    return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.w) && std::isfinite(out.h);
}

bool read_point(const Json& v, double& x, double& y) {
    if (!v.is_array() || v.size() < 2 || !v[0].is_number() || !v[1].is_number()) return false;
    x = v[0].get<double>();
    y = v[1].get<double>();
    return std::isfinite(x) && std::isfinite(y);
}

// Unreadable entries are skipped, so an index into the result need not match the index in the
// record.
std::vector<Box> boxes_of(const Json& list) {
    std::vector<Box> out;
    if (!list.is_array()) return out;
    for (const Json& v : list) {
        Box b;
        if (read_box(v, b)) out.push_back(b);
    }
    return out;
}

// Height is what tells the two apart: stepping stones and ledges made here are 16 high, while
// grounds reach down to FLOOR_Y.
bool is_ground(const Box& b) { return b.h > 100; }

std::vector<Box> grounds_of(const Json& level) {
    std::vector<Box> all = boxes_of(json_arr(level, "platforms")), out;
    for (const Box& b : all)
        if (is_ground(b)) out.push_back(b);
    return out;
}

std::vector<std::pair<double, double>> points_of(const Json& list) {
    std::vector<std::pair<double, double>> out;
    if (!list.is_array()) return out;
    for (const Json& v : list) {
        double x, y;
        if (read_point(v, x, y)) out.emplace_back(x, y);
    }
    return out;
}

// The list stored under `key`, made (or replaced when it is not a list).
Json& list_member(Json& obj, const char* key) {
    Json& v = obj[key];
    if (!v.is_array()) v = Json::array();
    return v;
}

std::string seed_text(i64 run_seed, i64 stage, bool coop) {
    // The colon keeps pairs apart: seed 1 with stage 23 gives "1:23", seed 12 with stage 3 gives
    // "12:3". The co-op suffix gives that mode a sequence of its own.
    std::string s = std::to_string(run_seed) + ":" + std::to_string(stage);
    if (coop) s += ":coop";
    return s;
}

std::vector<std::string_view> trap_pool(i64 stage) {
    // The draw is an index into this list, so changing its order or length changes which traps an
    // existing seed produces. It holds 6, 8, 11 and finally 14 entries.
    std::vector<std::string_view> pool = {"hidden_spike", "moving_saw", "spring_trap",
                                          "enemy_ambush", "mimic_block", "bait_coin"};
    if (stage >= 2) pool.insert(pool.end(), {"falling_ceiling", "disappearing_bridge"});
    if (stage >= 4) pool.insert(pool.end(), {"reverse_control", "gravity_zone", "fake_platform"});
    // The second saw and spike double their odds in the late stages.
    if (stage >= 7) pool.insert(pool.end(), {"fake_checkpoint", "moving_saw", "hidden_spike"});
    return pool;
}

// Boxes are given by their top left corner, so a kind that stands on the ground is raised by its
// own height: a spike 32 high starts at top - 32. `d` is the drawn delay; kinds with a fixed or
// computed delay ignore it.
Json trap_record(std::string_view kind, const Segment& s, double d, i64 diff) {
    const i64 mid = s.x + s.w / 2;
    Json t = Json::object();
    t["kind"] = std::string(kind);
    auto place = [&](i64 x, i64 y, i64 w, i64 h) {
        t["x"] = x;
        t["y"] = y;
        t["w"] = w;
        t["h"] = h;
    };
    if (kind == "hidden_spike" || kind == "bait_coin") {
        place(mid - 32, s.top - 32, 64, 32);
        t["delay"] = d;
    } else if (kind == "moving_saw") {
        place(mid - 22, s.top - 46, 44, 44);
        // The range grows from 24 to 64, reached at difficulty 20; the speed runs on to 2.4 at
        // difficulty 40.
        t["range"] = 24 + std::min<i64>(2 * diff, 40);
        t["speed"] = round2(1.2 + 0.03 * static_cast<double>(diff));
        t["delay"] = 0.3;
    } else if (kind == "spring_trap") {
        place(mid - 28, s.top - 24, 56, 24);
        t["delay"] = 0.25;
    } else if (kind == "enemy_ambush") {
        place(mid - 24, s.top - 30, 48, 30);
        t["delay"] = d;
        t["mode"] = "patrol";
        t["range"] = 26;
        t["speed"] = 84 + 2 * diff;
    } else if (kind == "mimic_block") {
        place(mid - 24, s.top - 30, 48, 30);
        t["delay"] = d;
        t["range"] = 28;
    } else if (kind == "falling_ceiling") {
        place(mid - 34, s.top - 240, 68, 30);
        // The delay shrinks from 0.95 s to 0.65 s, reached at difficulty 30.
        t["delay"] = round2(0.95 - std::min(0.01 * static_cast<double>(diff), 0.3));
    } else if (kind == "disappearing_bridge") {
        // Spans the gap before the segment, 10 px clear of each ground.
        place(s.x - s.gap + 10, s.top, std::max<i64>(60, s.gap - 20), 20);
        t["delay"] = 0.56;
    } else if (kind == "reverse_control" || kind == "gravity_zone") {
        place(mid - 65, s.top - 150, 130, 150);
        t["delay"] = 0.35;
    } else if (kind == "fake_platform") {
        place(s.x + 20, s.top - 125, 84, 20);
        t["delay"] = 0.6;
    } else {  // fake_checkpoint
        place(mid - 29, s.top - 72, 58, 72);
        t["delay"] = 0.75;
    }
    return t;
}

// Whether a sky platform r keeps clear of the main path and its contents.
bool sky_fits(const Box& r, const std::vector<Box>& grounds, const std::vector<Box>& traps,
              const std::vector<std::pair<double, double>>& stars,
              const std::vector<std::pair<double, double>>& goals) {
    // Platforms are 16 thick, and the tests against grounds use the underside because that is what
    // a jumping player would hit.
    const double bottom = r.y + 16;
    for (const Box& g : grounds) {
        // Take-off corridor at the end of every ground.
        double e = g.right();
        // The middle step of a route lies 198 above its ground, which puts its underside at
        // exactly 182 and just passes. The first step is only 96 up, so it has to end at least 200
        // px before the edge.
        if (r.x + r.w > e - 200 && r.x < e + 130 && bottom > g.y - 182) return false;
    }
    for (const Box& g : grounds) {
        // Headroom over every ground.
        if (r.x + r.w > g.x - 20 && r.x < g.right() + 20 && bottom > g.y - 70) return false;
    }
    for (const Box& t : traps) {
        // The trap must stay out of a zone 60 px wider on each side than the platform, from 170
        // above its top to 60 below, where a player on it would stand and jump.
        if (t.x + t.w > r.x - 60 && t.x < r.x + r.w + 60 && t.y + t.h > r.y - 170 && t.y < r.y + 60)
            return false;
    }
    const double mid = r.x + r.w / 2;
    for (const auto& [sx, sy] : stars)
        if (std::abs(sx - mid) <= r.w / 2 + 50 && std::abs(sy - r.y) <= 120) return false;
    for (const auto& [ox, oy] : goals)
        if (std::abs(ox - mid) <= r.w / 2 + 40 && std::abs(oy - r.y) <= 110) return false;
    return true;
}

std::vector<Box> trap_boxes(const Json& level) {
    std::vector<Box> out;
    const Json& traps = json_arr(level, "traps");
    for (const Json& t : traps) {
        if (!t.is_object()) continue;
        // Traps without a size count as 64 by 32, so they still keep platforms away.
        out.push_back({json_num(t, "x"), json_num(t, "y"), json_num(t, "w", 64), json_num(t, "h", 32)});
    }
    return out;
}

// Appends the generated tail to `out` in place; false when the record has
// nothing to attach it to.
bool append_extension(Json& out, i64 index) {
    std::vector<Box> grounds = grounds_of(out);
    // The early returns come before the first write, so a refused record stays as it was.
    if (grounds.empty()) return false;
    // Story indices beyond this would ask for a stage outside the generator's range.
    if (index < 0 || 4 + index / 2 > EndlessGen::MAX_STAGE) return false;
    // The record's grounds need not be in order, so the furthest right end is searched for.
    double old_end = grounds.front().right();
    for (const Box& g : grounds) old_end = std::max(old_end, g.right());

    // Stage and seed depend on the index alone, so a level gets the same tail each time. Index 6
    // asks for stage 7 with seed 7963.
    Json extra = EndlessGen::generate(4 + index / 2, 7777 + 31 * index);
    std::vector<Box> eplat = boxes_of(json_arr(extra, "platforms"));
    if (eplat.size() < 3) return false;

    // The extra level's first segment begins one gap after x 440, so it lands
    // one natural gap after the story level's end.
    const double offset = old_end - 440;
    // The tail keeps 5 to 9 segments, one more for every six levels: index 12 gives 7. The 440
    // taken off above is the width of the generated start ground, so with an old end of 3000 a
    // segment generated at 540 lands at 3100.
    const i64 seg_count = 5 + std::min<i64>(index / 6, 4);

    // Walk from the second platform to the last-but-one: segments with their
    // stepping stones, then the end ground. The cut falls on a segment.
    double cut_x = eplat[eplat.size() - 2].x;
    i64 seen = 0;
    for (size_t i = 1; i + 1 < eplat.size(); ++i) {
        if (!is_ground(eplat[i])) continue;
        // The ground after the wanted number of segments marks the cut; it is not copied, and the
        // new end ground takes its place.
        if (++seen == seg_count + 1) {
            cut_x = eplat[i].x;
            break;
        }
    }

    Json& platforms = list_member(out, "platforms");
    std::vector<Box> kept;
    for (size_t i = 1; i + 1 < eplat.size(); ++i) {
        const Box& p = eplat[i];
        // Filtering by x instead of list position keeps the stepping stone in the last gap, which
        // is stored after the ground it leads to.
        if (p.x >= cut_x) continue;
        platforms.push_back(rect(p.x + offset, p.y, p.w, p.h));
        if (is_ground(p)) kept.push_back(p);
    }
    platforms.push_back(rect(cut_x + offset, EndlessGen::GROUND_Y, 440, EndlessGen::FLOOR_Y - EndlessGen::GROUND_Y));

    Json& coins = list_member(out, "coins");
    // Only platforms, coins and traps are carried over from the generated level; its stars and
    // encounters are left behind.
    for (const auto& [cx, cy] : points_of(json_arr(extra, "coins")))
        if (cx < cut_x) coins.push_back(point(cx + offset, cy));

    Json& traps = list_member(out, "traps");
    for (const Json& t : json_arr(extra, "traps")) {
        double tx = json_num(t, "x");
        // A bridge over the last gap begins at least 60 px before the cut and so survives; traps
        // standing on the removed ground do not.
        if (tx >= cut_x - 40) continue;
        Json copy = t;
        copy["x"] = num(tx + offset);
        traps.push_back(std::move(copy));
    }

    // Same layout as a generated ending: the finish stands 260 px into a ground 440 wide.
    const double finish_x = cut_x + offset + 260;
    out["finish"] = point(finish_x, EndlessGen::GROUND_Y);

    if (!kept.empty()) {
        // With five segments this picks index 2, the third. The second bound protects the lookup
        // when fewer were kept.
        const Box& m = kept[std::min<size_t>(static_cast<size_t>(seg_count / 2), kept.size() - 1)];
        const double cp_x = m.x + offset + m.w / 2;
        out["checkpoint2"] = point(cp_x, m.y);
        // Traps of the tail next to the new checkpoint would greet every respawn.
        Json filtered = Json::array();
        for (Json& t : traps) {
            double tx = json_num(t, "x");
            // Traps left of the old end belong to the story level and stay, even when the
            // checkpoint is near.
            if (std::abs(tx - cp_x) > 110 || tx < old_end) filtered.push_back(std::move(t));
        }
        // The entries were moved out one by one, so the old list is replaced as a whole.
        traps = std::move(filtered);
    }

    out["width"] = num(finish_x + 260);
    // extend tests this flag, which keeps a second call from adding another tail.
    out["extended"] = true;
    return true;
}

}  // namespace

bool EndlessGen::is_sky_level(int64_t index) {
    return std::find(SKY_LEVELS.begin(), SKY_LEVELS.end(), index) != SKY_LEVELS.end();
}

Json EndlessGen::generate(int64_t stage, int64_t run_seed, bool coop) {
    if (stage < 0 || stage > MAX_STAGE) return Json::object();
    // Adding, removing or reordering a draw changes everything after it for every seed.
    Rng rng(fnv1a32(seed_text(run_seed, stage, coop)));
    const i64 diff = std::clamp<i64>(stage, 0, 40);
    // Three stages share a world before the next one, and after world 4 it starts over: stage 14
    // is world 4, stage 15 world 0.
    const i64 world = (stage / 3) % 5;

    Json platforms = Json::array();
    platforms.push_back(rect(0, GROUND_Y, 440, FLOOR_Y - GROUND_Y));
    Json coins = Json::array();
    i64 x = 440, top = GROUND_Y;
    // Solo levels have 7 to 19 segments and co-op levels 9 to 15. The fixed segment indices
    // further down rely on these minimums.
    const i64 count = coop ? 9 + std::min<i64>(stage, 6) : 7 + std::min<i64>(stage, 12);
    std::vector<Segment> segs;
    segs.reserve(static_cast<size_t>(count));

    for (i64 i = 0; i < count; ++i) {
        // The widest possible gap grows from 105 to 165 px, reached at stage 15.
        const i64 gap = rng.randi_range(70, 105 + std::min<i64>(4 * diff, 60));
        i64 rise = rng.randi_range(-64, 64);
        // Beyond a long gap the next ground is at most 20 px higher.
        if (gap > 140) rise = std::max<i64>(rise, -20);
        // Grounds get narrower with difficulty, by up to 90 px, but 160 px stays as room for a
        // trap and a landing.
        const i64 w = std::max<i64>(160, rng.randi_range(220, 380) - std::min<i64>(4 * diff, 90));
        x += gap;
        top = std::clamp<i64>(top + rise, 410, 580);
        platforms.push_back(rect(x, top, w, FLOOR_Y - top));
        segs.push_back({x, top, w, gap});
        const i64 n = 2 + rng.randi_range(0, 2);
        // n is 2 to 4, so the divisor is at least 1. The coins run from 40 px inside one edge to
        // 40 px inside the other: width 300 with three coins gives offsets 40, 150 and 260.
        for (i64 c = 0; c < n; ++c) coins.push_back(point(x + 40 + c * ((w - 80) / (n - 1)), top - 43));
        // The stone is 90 wide and centred: a gap of 160 leaves 35 px on each side of it.
        if (gap > 150) platforms.push_back(rect(x - gap / 2 - 45, top - 6, 90, 16));
        x += w;
    }

    platforms.push_back(rect(x + 90, GROUND_Y, 440, FLOOR_Y - GROUND_Y));
    const i64 finish_x = x + 350;

    const Segment& s2 = segs[2];
    const Segment& sm = segs[static_cast<size_t>(count / 2)];
    const Segment& sl = segs[static_cast<size_t>(count - 2)];
    Json stars = Json::array();
    stars.push_back(point(s2.x - s2.gap / 2, s2.top - 110));
    // The ledge carries the second star, 45 px above its middle. It has to come after the end
    // ground, because append_extension finds that ground by its place in the list.
    platforms.push_back(rect(sm.x + 30, sm.top - 120, 110, 16));
    stars.push_back(point(sm.x + 85, sm.top - 165));
    stars.push_back(point(sl.x + sl.w - 40, sl.top - 95));

    const std::vector<std::string_view> pool = trap_pool(stage);
    const i64 attempts = coop ? std::min<i64>(1 + stage / 2, 5) : std::min<i64>(2 + stage / 2, 10);
    std::vector<bool> taken(static_cast<size_t>(count), false);
    Json traps = Json::array();
    for (i64 a = 0; a < attempts; ++a) {
        // The first and last segments are left out, so the level opens and closes without a trap
        // on its segments.
        const i64 si = rng.randi_range(1, count - 2);
        // A taken segment loses the attempt: no further draw for it.
        if (taken[static_cast<size_t>(si)]) continue;
        taken[static_cast<size_t>(si)] = true;
        const std::string_view kind = pool[static_cast<size_t>(rng.randi_range(0, static_cast<i64>(pool.size()) - 1))];
        const double d =
            round2(rng.randf_range(0.55, 0.85) - std::min(0.006 * static_cast<double>(diff), 0.2));
        // The delay is drawn even for kinds that ignore it, so the number of draws does not depend
        // on the kind.
        traps.push_back(trap_record(kind, segs[static_cast<size_t>(si)], d, diff));
    }

    Json encounters = Json::array();
    if (stage >= 3 && !coop) {
        // The last draw of the stream, so it cannot disturb the layout or the traps.
        if (rng.randf() < 0.5) {
            const Segment& se = segs[static_cast<size_t>(count / 3)];
            // Encounter needs both trigger_x and end_x to wake a pursuer. The speed rises from 159
            // px/s at stage 3 to 210 at stage 20.
            encounters.push_back({{"kind", "pursuer"},
                                  {"x", se.x},
                                  {"y", se.top - 80},
                                  {"trigger_x", se.x + 120},
                                  {"end_x", se.x + 900},
                                  {"speed", 150 + std::min<i64>(3 * diff, 60)}});
        }
    }

    Json rec = Json::object();
    rec["id"] = (coop ? 2000 : 1000) + stage;
    rec["world"] = world;
    if (coop) {
        rec["name"] = "CO-OP " + std::to_string(stage + 1);
    } else {
        rec["name"] = "TANPA BATAS " + std::to_string(stage + 1) + "  \u2022  " +
                      std::string(NAMES[static_cast<size_t>(stage % 10)]);
    }
    rec["width"] = finish_x + 260;
    rec["spawn"] = point(100, GROUND_Y);
    rec["finish"] = point(static_cast<double>(finish_x), GROUND_Y);
    rec["stars"] = std::move(stars);
    rec["coins"] = std::move(coins);
    rec["checkpoint"] = point(sm.x + sm.w / 2, sm.top);
    rec["traps"] = std::move(traps);
    rec["encounters"] = std::move(encounters);
    rec["tokens"] = Json::array();
    rec["endless"] = !coop;
    rec["coop"] = coop;

    if (coop) {
        // Cliffs a single jump cannot climb: friends stand on each other's heads.
        for (size_t k : {size_t(3), size_t(7)}) {
            // Co-op has at least nine segments, so index 7 exists. The cliff covers the right half
            // of the segment and 30 px beyond, 150 px above its top.
            const Segment& s = segs[k];
            platforms.push_back(rect(s.x + s.w / 2, s.top - 150, s.w / 2 + 30, FLOOR_Y - (s.top - 150)));
        }
        const Segment& s1 = segs[1];
        // With nine or more segments this is index 6. The button lies near its left end and the
        // gate 40 px before its right end.
        const Segment& sb = segs[static_cast<size_t>(std::min<i64>(6, count - 2))];
        rec["coop_data"] = {{"key", point(s1.x + s1.w / 2, s1.top - 40)},
                            {"button", Json::array({sb.x + 30, sb.top, 120})},
                            {"gate", rect(sb.x + sb.w - 40, sb.top - 160, 30, 160)}};
    }
    // Stored last because the co-op branch still adds cliffs to the list.
    rec["platforms"] = std::move(platforms);
    return rec;
}

Json EndlessGen::add_sky_routes(const Json& level, int64_t index) {
    // The input is returned unchanged when there is nothing to do; otherwise the work happens on a
    // copy.
    if (!level.is_object() || !is_sky_level(index) || json_bool(level, "sky_v123")) return level;
    Json out = level;

    std::vector<Box> grounds = grounds_of(out);
    // The search walks from left to right and spaces routes by last_end, so the grounds have to be
    // in order of x.
    std::stable_sort(grounds.begin(), grounds.end(), [](const Box& a, const Box& b) { return a.x < b.x; });
    const std::vector<Box> traps = trap_boxes(out);
    const auto stars = points_of(json_arr(out, "stars"));
    const auto goals = points_of(json_arr(json_obj(out, "objective"), "points"));

    int made = 0;
    double last_end = -1;
    // The first and last grounds carry no route, and at most two routes are made.
    for (size_t gi = 1; gi + 1 < grounds.size() && made < 2; ++gi) {
        const Box& g = grounds[gi];
        // The first route is the easy one; the second is narrower, wider apart and guarded.
        const bool risky = made == 1;
        const double w = risky ? 84 : 112;
        const double gap = risky ? 128 : 112;
        bool found = false;
        Box steps[3];
        for (double frac : {0.1, 0.25, 0.4}) {
            const double sx = g.x + g.w * frac;
            // Routes keep 300 px apart. The starting value of -1 also keeps the first route from
            // beginning before x 299.
            if (sx < last_end + 300) continue;
            // The steps rise 96 px, then 102, then 2. An easy route with its first step at x 1000
            // puts the others at 1224 and 1448; a risky one at 1212 and 1424.
            steps[0] = {sx, g.y - 96, w, 16};
            steps[1] = {sx + w + gap, g.y - 198, w, 16};
            steps[2] = {sx + 2 * (w + gap), g.y - 200, w, 16};
            if (sky_fits(steps[0], grounds, traps, stars, goals) && sky_fits(steps[1], grounds, traps, stars, goals) &&
                sky_fits(steps[2], grounds, traps, stars, goals)) {
                found = true;
                break;
            }
        }
        if (!found) continue;

        Json& platforms = list_member(out, "platforms");
        Json& coins = list_member(out, "coins");
        const i64 wi = static_cast<i64>(w);
        i64 px[3], py[3];
        for (int k = 0; k < 3; ++k) {
            // Positions are cut to whole pixels only after the test, which moves a step by less
            // than one pixel.
            px[k] = static_cast<i64>(std::trunc(steps[k].x));
            py[k] = static_cast<i64>(std::trunc(steps[k].y));
            platforms.push_back(Json::array({px[k], py[k], wi, 16}));
        }
        for (int k = 0; k < 3; ++k) {
            if (risky) {
                coins.push_back(Json::array({px[k] + 42, py[k] - 40}));
            } else {
                // Two coins at thirds of the 112 px step, 37 and 74 px from its left end; the 84
                // px risky step has one in the middle.
                for (i64 j = 1; j <= 2; ++j) coins.push_back(Json::array({px[k] + j * (wi / 3), py[k] - 40}));
            }
        }
        if (risky) {
            // The saw is 44 wide and starts 86 px before the last step, so it is centred in the
            // 128 px gap that leads there.
            list_member(out, "traps")
                .push_back({{"kind", "moving_saw"},
                            {"x", px[2] - 86},
                            {"y", py[2] - 70},
                            {"w", 44},
                            {"h", 44},
                            {"range", 30},
                            {"speed", 1.4},
                            {"delay", 0.3},
                            {"sky_route", true}});
            // The same point as the last step's own coin: two coins there.
            coins.push_back(Json::array({px[2] + 42, py[2] - 40}));
        }
        list_member(out, "tokens").push_back(Json::array({px[2] + wi / 2, py[2] - 78}));
        // The end of the last step, not of the ground, sets where the next route may begin.
        last_end = static_cast<double>(px[2] + wi);
        ++made;
    }
    // Set even when no route fitted, so a later call does not search again; sky_routes then holds
    // 0.
    out["sky_v123"] = true;
    out["sky_routes"] = made;
    return out;
}

Json EndlessGen::extend(Json& level, int64_t index) {
    if (!level.is_object()) return level;
    if (json_bool(level, "boss") || json_bool(level, "extended")) return level;
    // The routes come first so that they are fitted to the story grounds alone, before the tail
    // adds more. This path changes a copy and leaves the caller's record as it was.
    if (is_sky_level(index) && !json_bool(level, "sky_v123")) {
        Json out = add_sky_routes(level, index);
        append_extension(out, index);
        return out;
    }
    // Here the caller's record itself is changed. If no tail can be attached, it is returned
    // without one.
    append_extension(level, index);
    return level;
}

int EndlessGen::sanitize_world(Json& level, std::string_view source) {
    if (!level.is_object()) return 0;
    auto it = level.find("world");
    int world = 0;
    bool ok = false;
    if (it != level.end() && it->is_number()) {
        const double v = it->get<double>();
        if (std::isfinite(v)) {
            // Clamping comes before the cast, so a huge value cannot overflow the int. 7 becomes 4
            // and 2.4 becomes 2, both reported; 3.0 passes as it is.
            world = static_cast<int>(std::clamp(std::round(v), 0.0, 4.0));
            ok = static_cast<double>(world) == v;
        }
    }
    if (!ok) {
        // The old value is turned into text before the assignment below replaces it. A missing,
        // non-numeric or non-finite world ends up as 0.
        const std::string shown = it == level.end() ? std::string("(none)") : io::dump_json(*it);
        log::warn(std::string(source) + ": world " + shown + " is outside 0..4; using world " +
                  std::to_string(world));
        level["world"] = world;
    }
    return world;
}

}  // namespace pz

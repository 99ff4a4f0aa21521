/*
 * Checks the endless level generator from outside, using the JSON records it returns. Golden files
 * pin a few outputs byte for byte, while a sweep over stages and seeds sends each record through
 * stage_problems(), which walks the platforms in list order, rebuilds the segments and works out
 * from them where everything else must stand. A separate test repeats the first random draws by
 * hand, so that a changed draw order shows up. The later tests extend story records with a shifted
 * piece of a generated stage, lay sky routes over chosen levels and clamp the world number. Much
 * of this depends on list order, because new platforms, coins and traps are expected behind those
 * already there.
 */
#include "play/endless_gen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"

namespace pz {
namespace {

namespace fs = std::filesystem;
using i64 = int64_t;

// ---------------------------------------------------------------------------
// Fixed text form of a record for the golden files: one key a line, short
// lists on one line, points and rectangles packed several to a line.

std::string scalar(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Recurses through objects and lists and leaves single values to scalar(), whose replace handler
// turns invalid UTF-8 into a substitute character instead of throwing.
std::string compact(const Json& v) {
    if (v.is_object()) {
        std::string s = "{";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            s += (first ? "" : ", ") + scalar(Json(it.key())) + ": " + compact(*it);
            first = false;
        }
        return s + "}";
    }
    if (v.is_array()) {
        std::string s = "[";
        for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + compact(v[i]);
        return s + "]";
    }
    return scalar(v);
}

// True for a list holding no list or object, such as a point or a rectangle. An empty list counts
// too, since all_of over nothing is true.
bool flat_list(const Json& v) {
    if (!v.is_array()) return false;
    return std::all_of(v.begin(), v.end(), [](const Json& e) { return !e.is_object() && !e.is_array(); });
}

// Tries the one-line form first and breaks a value up only when that form plus its indent passes
// 100 characters. The key in front is not counted. Each level indents by one space.
std::string pretty(const Json& v, size_t ind = 0) {
    const std::string pad(ind, ' ');
    const std::string flat = compact(v);
    if ((!v.is_object() && !v.is_array()) || flat.size() + ind <= 100) return flat;
    std::string s;
    if (v.is_object()) {
        s = "{\n";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            s += (first ? "" : ",\n") + pad + " " + scalar(Json(it.key())) + ": " + pretty(*it, ind + 1);
            first = false;
        }
        return s + "\n" + pad + "}";
    }
    s = "[\n";
    // Lists of points or rectangles are packed greedily, as many to a line as fit. Any other list
    // gets one element a line, and each element may break up further.
    if (std::all_of(v.begin(), v.end(), flat_list)) {
        std::string line;
        std::vector<std::string> lines;
        for (const Json& e : v) {
            std::string piece = compact(e);
            // The 2 is for the ", " joint and ind + 1 for the indent. At ind 1, a line of 80 and a
            // piece of 17 make 80 + 2 + 17 + 1 + 1 = 101, so the piece opens a new line.
            if (!line.empty() && line.size() + 2 + piece.size() + ind + 1 > 100) {
                lines.push_back(line);
                line = piece;
            } else {
                line = line.empty() ? piece : line + ", " + piece;
            }
        }
        // The loop stores a line only when the next piece does not fit, so the last one is still
        // pending here.
        lines.push_back(line);
        for (size_t i = 0; i < lines.size(); ++i) s += (i ? ",\n" : "") + pad + " " + lines[i];
    } else {
        for (size_t i = 0; i < v.size(); ++i) s += (i ? ",\n" : "") + pad + " " + pretty(v[i], ind + 1);
    }
    return s + "\n" + pad + "]";
}

fs::path source_dir() {
    const char* s = std::getenv("PZ_SOURCE_DIR");
    return s ? fs::path(s) : fs::path(".");
}

// Binary mode keeps line endings as they are on disk, which a byte for byte comparison needs. A
// file that cannot be opened reads as empty text.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Compares a record with its golden file byte for byte. PZ_UPDATE_GOLDEN=1
// rewrites the file instead (then review the change by eye before committing).
void expect_golden(const Json& record, const std::string& name) {
    const fs::path path = source_dir() / "tests/play/golden" / (name + ".json");
    const std::string text = pretty(record) + "\n";
    const char* update = std::getenv("PZ_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        // Without the variable source_dir() falls back to the current folder, and the new goldens
        // would be written below whatever folder the test was started in.
        ASSERT_NE(std::getenv("PZ_SOURCE_DIR"), nullptr) << "rewrite goldens through ctest, which names the source folder";
        fs::create_directories(path.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement.
        std::ofstream(path, std::ios::binary) << text;
        // Leaves only this helper, not the calling test. A test with several goldens therefore
        // goes on and rewrites all of them in one run.
        GTEST_SKIP() << "rewrote " << path;
    }
    ASSERT_TRUE(fs::exists(path)) << "missing golden " << path;
    const std::string want = read_text(path);
    // The full comparison decides. The line walk below only finds the first differing line, so
    // that the failure message stays short.
    if (want == text) return;
    std::istringstream a(want), b(text);
    std::string la, lb;
    int line = 1;
    while (std::getline(a, la) && std::getline(b, lb) && la == lb) ++line;
    ADD_FAILURE() << name << " differs from its golden at line " << line << ":\n  golden: " << la
                  << "\n  now:    " << lb;
}

// Files are named by level number from 1 with two digits, while the generator's index starts at 0.
// A missing or unreadable file fails the test but still yields an empty object, so no empty
// optional is dereferenced.
Json load_level(int number) {
    std::optional<Json> rec = io::read_json_file(source_dir() / strf("data/levels/%02d.json", number));
    EXPECT_TRUE(rec && rec->is_object()) << "level " << number;
    return rec ? *rec : Json::object();
}

// ---------------------------------------------------------------------------
// Reading a generated record back.

struct Box {
    // x and y are the top left corner and y grows downwards, so a smaller y is higher up. right()
    // is the first x past the box.
    i64 x, y, w, h;
    i64 right() const { return x + w; }
    bool operator==(const Box&) const = default;
};

// Reads four entries without checking them, so the caller must know that v is a list of at least
// four numbers.
Box box(const Json& v) { return {v[0].get<i64>(), v[1].get<i64>(), v[2].get<i64>(), v[3].get<i64>()}; }

// One generated ground between the start and end grounds. gap is the distance from the right edge
// of the ground before it, even when a stepping stone stands between them.
struct Seg {
    i64 x, top, w, gap;
};

// Endless stages have 7 segments at stage 0 and 19 from stage 12 on; co-op has 9 at stage 0 and 15
// from stage 6 on. The co-op minimum of 9 is what makes the fixed indices up to segs[7] valid in
// stage_problems().
i64 seg_count(i64 stage, bool coop) { return coop ? 9 + std::min<i64>(stage, 6) : 7 + std::min<i64>(stage, 12); }

// The pool only grows: 6 kinds at first, 8 from stage 2, 11 from stage 4 and 12 from stage 7.
std::vector<std::string> pool_of(i64 stage) {
    std::vector<std::string> p = {"hidden_spike", "moving_saw", "spring_trap", "enemy_ambush", "mimic_block", "bait_coin"};
    if (stage >= 2) p.insert(p.end(), {"falling_ceiling", "disappearing_bridge"});
    if (stage >= 4) p.insert(p.end(), {"reverse_control", "gravity_zone", "fake_platform"});
    if (stage >= 7) p.insert(p.end(), {"fake_checkpoint"});
    return p;
}

// Margin of a jump from a to b under the player's limits (run 320, jump 650,
// gravity 1700); -999 when b is too high.
double jump_margin(const Box& a, const Box& b) {
    // Positive when b is higher than a, because y grows downwards.
    const double rise = static_cast<double>(a.y - b.y);
    const double disc = 650.0 * 650.0 - 2 * 1700.0 * rise;
    // The peak of a jump is 650 * 650 / 3400, about 124 px. Taking 8 off means that climbs above
    // about 116 px count as out of reach.
    if (rise > 650.0 * 650.0 / 3400.0 - 8 || disc < 0) return -999;
    // Uses the later root of the flight equation, the landing on the way down, times the run
    // speed. On level ground that is 320 * 1300 / 1700, about 245 px, plus 20. A climb of 64
    // leaves about 208 plus 20.
    const double reach = 320.0 * (650.0 + std::sqrt(disc)) / 1700.0 + 20;
    // Works in both directions, and boxes that overlap horizontally have gap 0.
    const double gap = static_cast<double>(std::max<i64>({0, b.x - a.right(), a.x - b.right()}));
    return reach - gap;
}

bool whole_point(const Json& p) { return p.is_array() && p.size() == 2 && p[0].is_number_integer() && p[1].is_number_integer(); }

// Every rule the generator promises of a stage; the first broken ones come back as text.
std::vector<std::string> stage_problems(const Json& r, i64 stage, bool coop, std::vector<Seg>* segs_out = nullptr) {
    std::vector<std::string> bad;
    // Records a broken rule and hands the result back. Rules that later reads depend on return at
    // once when they fail; the others just add to the list, so one record can report several
    // problems.
    auto need = [&](bool ok, const std::string& what) {
        if (!ok) bad.push_back(what);
        return ok;
    };
    // Difficulty stops rising at stage 40, so the ranges below stay put from there on, while id,
    // name and world still follow the real stage.
    const i64 diff = std::min<i64>(stage, 40), count = seg_count(stage, coop);
    need(json_int(r, "id") == (coop ? 2000 : 1000) + stage, "id");
    // Three stages share a world and the five worlds repeat: stages 0 to 2 are world 0, stage 14
    // is world 4 and stage 15 is world 0 again.
    need(json_int(r, "world") == (stage / 3) % 5, "world");
    const std::string name = coop ? "CO-OP " + std::to_string(stage + 1)
                                  : "TANPA BATAS " + std::to_string(stage + 1) + "  \u2022  " +
                                        std::string(EndlessGen::NAMES[static_cast<size_t>(stage % 10)]);
    need(json_str(r, "name") == name, "name");
    // Each fallback is the wrong answer for the mode, so a missing flag fails like a false one.
    need(json_bool(r, "endless", coop) == !coop && json_bool(r, "coop", !coop) == coop, "mode flags");
    for (const char* k : {"objective", "boss", "checkpoint2", "coin_meta"}) need(!r.contains(k), std::string("has ") + k);
    need(json_arr(r, "tokens").empty() && r.contains("tokens"), "tokens");
    // A missing key becomes null, which equals none of the expected lists, so it is reported as a
    // broken rule instead of throwing.
    auto at = [&](const char* k) { return r.value(k, Json()); };
    need(at("spawn") == Json::array({100, 560}), "spawn");

    const Json& P = json_arr(r, "platforms");
    // The shape of the whole list is checked first because box() below reads four entries blindly.
    for (const Json& p : P) {
        if (!(p.is_array() && p.size() == 4 && std::all_of(p.begin(), p.end(), [](const Json& e) { return e.is_number_integer(); })))
            return {"platform not four whole numbers"};
    }
    // Cursor into the platform list, whose order is part of the contract: start ground, the
    // segments, end ground, star ledge, then the two co-op cliffs. A segment's stepping stone
    // follows its ground in the list although it lies before it in the level.
    size_t i = 0;
    if (!need(!P.empty() && box(P[i++]) == Box{0, 560, 440, 240}, "start ground")) return bad;
    std::vector<Seg> segs;
    Box prev{0, 560, 440, 240};
    std::vector<Box> path = {prev};
    for (i64 k = 0; k < count; ++k) {
        if (!need(i < P.size(), "too few platforms")) return bad;
        const Box g = box(P[i++]);
        const i64 gap = g.x - prev.right();
        need(g.h > 100 && g.y + g.h == 800, "ground reaches 800");
        // The widest gap grows from 105 at stage 0 by 4 a stage up to 165 at stage 15. At stage 3
        // the range is 70 to 117.
        need(gap >= 70 && gap <= 105 + std::min<i64>(4 * diff, 60), strf("gap %lld", (long long)gap));
        need(g.y >= 410 && g.y <= 580, "top in 410..580");
        const i64 shrink = std::min<i64>(4 * diff, 90);
        // A width from 220 to 380 loses the shrink and is then raised to at least 160. At stage 3
        // the shrink is 12, giving 208 to 368; from stage 23 on it is 90, so a 220 would become
        // 130 and ends as 160.
        need(g.w == 160 || (g.w >= std::max<i64>(160, 220 - shrink) && g.w <= 380 - shrink), strf("width %lld", (long long)g.w));
        need(g.w >= 160, "width >= 160");
        need(prev.y - g.y <= 64, "climb at most 64");
        if (gap > 140) need(g.y >= prev.y - 20, "after a long gap at most 20 higher");
        if (gap > 150) {
            if (!need(i < P.size(), "stone missing")) return bad;
            const Box stone = box(P[i++]);
            // The stone is centred in the gap. With a gap of 160 it starts 125 px before the
            // ground and ends 35 px before it, which leaves 35 px of air on either side.
            need(stone == Box{g.x - gap / 2 - 45, g.y - 6, 90, 16}, "stepping stone in the gap");
            // Goes into the path before its ground, so the reach check below measures the two
            // short hops and not the whole gap.
            path.push_back(stone);
        }
        segs.push_back({g.x, g.y, g.w, gap});
        path.push_back(g);
        prev = g;
    }
    // Both the end ground and the ledge are read below, so two entries must be left.
    if (!need(i + 2 <= P.size(), "end ground and ledge")) return bad;
    const Box end = box(P[i++]);
    need(end == Box{prev.right() + 90, 560, 440, 240}, "end ground");
    path.push_back(end);
    // The middle segment carries the checkpoint, the ledge and the second star. That star sits 85
    // px in, the centre of a ledge that starts at 30 and is 110 wide, and 45 px above it.
    const Seg& sm = segs[static_cast<size_t>(count / 2)];
    need(box(P[i++]) == Box{sm.x + 30, sm.top - 120, 110, 16}, "star ledge");
    if (coop) {
        for (size_t k : {size_t(3), size_t(7)}) {
            const Seg& s = segs[k];
            // Each cliff starts at the middle of its segment, reaches 30 px past the right edge
            // for an even width, and goes down to 800. Its top is 150 px above the ground, more
            // than jump_margin() accepts as a climb, and the cliffs are not part of path.
            need(i < P.size() && box(P[i]) == Box{s.x + s.w / 2, s.top - 150, s.w / 2 + 30, 800 - (s.top - 150)}, "cliff");
            // Advances even after a mismatch, so the second cliff is compared with its own entry.
            ++i;
        }
    }
    need(i == P.size(), "extra platforms");

    // Every jump of the main path within the player's reach, with room to spare.
    for (size_t k = 1; k < path.size(); ++k)
        need(jump_margin(path[k - 1], path[k]) >= 12, strf("jump %zu out of reach", k));

    // The finish is 260 px into the end ground. The level ends 260 px further on, which is 80 px
    // past the right edge of that 440 px ground.
    const i64 finish_x = end.x + 260;
    need(at("finish") == Json::array({finish_x, 560}), "finish");
    need(json_int(r, "width") == finish_x + 260, "width");
    need(at("checkpoint") == Json::array({sm.x + sm.w / 2, sm.top}), "checkpoint");
    // The first star hangs over the middle of the gap before the third segment, and the last one
    // near the right edge of the last segment but one.
    const Seg &s2 = segs[2], &sl = segs[static_cast<size_t>(count - 2)];
    need(at("stars") == Json::array({Json::array({s2.x - s2.gap / 2, s2.top - 110}), Json::array({sm.x + 85, sm.top - 165}),
                                    Json::array({sl.x + sl.w - 40, sl.top - 95})}),
         "stars");

    // Coins: 2 to 4 a segment, evenly spread 43 px above it, in segment order.
    const Json& C = json_arr(r, "coins");
    size_t c = 0;
    for (const Seg& s : segs) {
        // Coins are assigned by x alone. That is unambiguous because neighbouring segments are at
        // least 70 px apart.
        size_t first = c;
        while (c < C.size() && whole_point(C[c]) && C[c][0].get<i64>() >= s.x && C[c][0].get<i64>() <= s.x + s.w) ++c;
        const i64 n = static_cast<i64>(c - first);
        // Has to stop here on failure, since n - 1 is a divisor below and a single coin would
        // divide by zero.
        if (!need(n >= 2 && n <= 4, "coins a segment")) break;
        for (i64 k = 0; k < n; ++k)
            need(C[first + static_cast<size_t>(k)] == Json::array({s.x + 40 + k * ((s.w - 80) / (n - 1)), s.top - 43}), "coin place");
    }
    need(c == C.size(), "coins outside the segments");

    // Traps: within the attempts, from the stage's pool, one per segment, never the first or last.
    const Json& T = json_arr(r, "traps");
    // Endless stages rise from 2 attempts to 10 at stage 16, co-op from 1 to 5 at stage 8. This is
    // an upper limit only: an attempt that hits a taken segment places nothing.
    const i64 attempts = coop ? std::min<i64>(1 + stage / 2, 5) : std::min<i64>(2 + stage / 2, 10);
    need(static_cast<i64>(T.size()) <= attempts, "more traps than attempts");
    const std::vector<std::string> pool = pool_of(stage);
    std::vector<bool> used(segs.size(), false);
    // Delays lie in 0.55 to 0.85, moved down by 0.006 a difficulty step but by no more than 0.2.
    // Rounding to hundredths can carry a value 0.005 past either end, and 1e-9 absorbs
    // floating-point error. At stage 10 the range is 0.49 to 0.79 before those allowances.
    const double dlo = 0.55 - std::min(0.006 * static_cast<double>(diff), 0.2) - 0.005 - 1e-9;
    const double dhi = 0.85 - std::min(0.006 * static_cast<double>(diff), 0.2) + 0.005 + 1e-9;
    for (const Json& t : T) {
        const std::string kind = json_str(t, "kind");
        // An unknown kind must not go on, or it would be measured against the rectangle of the
        // last else branch.
        if (!need(std::find(pool.begin(), pool.end(), kind) != pool.end(), "kind " + kind + " outside the pool")) continue;
        for (const char* k : {"x", "y", "w", "h"}) need(t.contains(k) && t[k].is_number_integer(), "trap rect whole");
        const i64 tx = json_int(t, "x"), ty = json_int(t, "y"), tw = json_int(t, "w"), th = json_int(t, "h");
        // A trap does not name its segment, so each inner segment's expected rectangle for this
        // kind is tried until one equals the trap's.
        int found = -1;
        for (size_t k = 1; k + 1 < segs.size() && found < 0; ++k) {
            const Seg& s = segs[k];
            const i64 mid = s.x + s.w / 2;
            Box want;
            // The bridge is the one kind placed in the gap before its segment, inset 10 px. Its
            // width is at least 60, so for a gap of 70 it runs from 10 px into the gap right up to
            // the ground.
            if (kind == "hidden_spike" || kind == "bait_coin") want = {mid - 32, s.top - 32, 64, 32};
            else if (kind == "moving_saw") want = {mid - 22, s.top - 46, 44, 44};
            else if (kind == "spring_trap") want = {mid - 28, s.top - 24, 56, 24};
            else if (kind == "enemy_ambush" || kind == "mimic_block") want = {mid - 24, s.top - 30, 48, 30};
            else if (kind == "falling_ceiling") want = {mid - 34, s.top - 240, 68, 30};
            else if (kind == "disappearing_bridge") want = {s.x - s.gap + 10, s.top, std::max<i64>(60, s.gap - 20), 20};
            else if (kind == "reverse_control" || kind == "gravity_zone") want = {mid - 65, s.top - 150, 130, 150};
            else if (kind == "fake_platform") want = {s.x + 20, s.top - 125, 84, 20};
            else want = {mid - 29, s.top - 72, 58, 72};
            if (want == Box{tx, ty, tw, th}) found = static_cast<int>(k);
        }
        // found is still -1 here when nothing matched, and it is used as an index below.
        if (!need(found >= 1, "trap " + kind + " on no inner segment")) continue;
        need(!used[static_cast<size_t>(found)], "two traps on one segment");
        used[static_cast<size_t>(found)] = true;
        // The fallback of -1 lies outside every range tested below, so a missing delay fails.
        const double d = json_num(t, "delay", -1);
        if (kind == "hidden_spike" || kind == "bait_coin" || kind == "enemy_ambush" || kind == "mimic_block") {
            need(d >= dlo && d <= dhi && std::abs(d * 100 - std::round(d * 100)) < 1e-6, "delay d");
        }
        if (kind == "moving_saw") {
            // Grows from 24 to 64, which it reaches at stage 20.
            need(json_int(t, "range") == 24 + std::min<i64>(2 * diff, 40), "saw range");
            need(std::abs(json_num(t, "speed") - (1.2 + 0.03 * static_cast<double>(diff))) < 1e-9, "saw speed");
        }
        if (kind == "enemy_ambush") {
            need(json_str(t, "mode") == "patrol" && json_int(t, "range") == 26 && json_int(t, "speed") == 84 + 2 * diff, "enemy keys");
        }
        if (kind == "falling_ceiling")
            need(std::abs(d - (0.95 - std::min(0.01 * static_cast<double>(diff), 0.3))) < 1e-9, "ceiling delay");
    }

    // At most one pursuer, from stage 3 on and never in co-op.
    const Json& E = json_arr(r, "encounters");
    need(r.contains("encounters"), "encounters list");
    if (stage < 3 || coop) {
        need(E.empty(), "pursuer too early or in co-op");
    } else if (need(E.size() <= 1, "more than one pursuer") && E.size() == 1) {
        // A third of the way in: segment index 2 with 7 segments, 6 with 19. The pursuer's speed
        // is 159 at stage 3 and stops at 210 from stage 20 on.
        const Seg& se = segs[static_cast<size_t>(count / 3)];
        need(E[0] == Json({{"kind", "pursuer"}, {"x", se.x}, {"y", se.top - 80}, {"trigger_x", se.x + 120},
                           {"end_x", se.x + 900}, {"speed", 150 + std::min<i64>(3 * diff, 60)}}),
             "pursuer");
    }

    if (coop) {
        // The key hovers over the second segment, while button and gate share the seventh. The
        // gate is 30 wide, ends 10 px before that segment's right edge and stands on its top.
        const Seg &s1 = segs[1], &sb = segs[6];
        need(at("coop_data") == Json({{"key", Json::array({s1.x + s1.w / 2, s1.top - 40})},
                                     {"button", Json::array({sb.x + 30, sb.top, 120})},
                                     {"gate", Json::array({sb.x + sb.w - 40, sb.top - 160, 30, 160})}}),
             "coop_data");
    } else {
        need(!r.contains("coop_data"), "coop_data on an endless stage");
    }
    // Filled only when the walk reaches the end; the early returns above leave the caller's list
    // untouched.
    if (segs_out) *segs_out = segs;
    return bad;
}

// ---------------------------------------------------------------------------

TEST(EndlessGenGolden, StagesAndExtensionsMatchTheirGoldens) {
    expect_golden(EndlessGen::generate(0, 12), "generate_0_12");
    expect_golden(EndlessGen::generate(3, 12, true), "coop_3_12");
    expect_golden(EndlessGen::generate(18, 99), "generate_18_99");
    // Levels 1, 14 and 29: first world, a sky level, the last world (nine segments).
    for (int number : {1, 14, 29}) {
        // A fresh copy for each level, because extend() may change the record it is given.
        Json level = load_level(number);
        expect_golden(EndlessGen::extend(level, number - 1), strf("extend_level%02d", number));
    }
}

// Covers 41 stages, 200 seeds and both modes, 16,400 records. The counters show that the limits
// are really reached and the optional parts really occur, which checking single records cannot
// tell. It stops at the first bad record to keep the output readable.
TEST(EndlessGenSweep, EveryStageKeepsItsPromises) {
    i64 max_gap_late = 0, max_gap_first = 0, stones_late = 0, short_of_attempts = 0;
    int pursuers = 0, pursuer_chances = 0;
    for (i64 stage = 0; stage <= 40; ++stage) {
        for (i64 seed = 0; seed < 200; ++seed) {
            const i64 run_seed = seed * 7919 - 400;  // negative seeds too
            for (bool coop : {false, true}) {
                const Json r = EndlessGen::generate(stage, run_seed, coop);
                std::vector<Seg> segs;
                std::vector<std::string> bad = stage_problems(r, stage, coop, &segs);
                if (!bad.empty()) {
                    ADD_FAILURE() << "stage " << stage << " seed " << run_seed << (coop ? " co-op" : "") << ": " << bad[0];
                    return;
                }
                for (const Seg& s : segs) {
                    // From stage 15 on the gap limit is at its full 165, so only those stages can
                    // show that it is reached. A gap above 150 is counted as a stone because
                    // stage_problems() has already required one there.
                    if (stage >= 15) max_gap_late = std::max(max_gap_late, s.gap), stones_late += s.gap > 150;
                    if (stage == 0) max_gap_first = std::max(max_gap_first, s.gap);
                }
                const i64 attempts = coop ? std::min<i64>(1 + stage / 2, 5) : std::min<i64>(2 + stage / 2, 10);
                short_of_attempts += static_cast<i64>(json_arr(r, "traps").size()) < attempts;
                if (!coop && stage >= 3) {
                    ++pursuer_chances;
                    pursuers += !json_arr(r, "encounters").empty();
                }
                // Generates every 25th seed a second time, which catches state carried over from
                // one call to the next.
                if (seed % 25 == 0) {
                    EXPECT_EQ(r, EndlessGen::generate(stage, run_seed, coop)) << "not repeatable";
                }
            }
        }
    }
    EXPECT_EQ(max_gap_late, 165);
    EXPECT_GT(stones_late, 0);
    EXPECT_EQ(max_gap_first, 105);
    EXPECT_GT(short_of_attempts, 0) << "a taken segment loses its attempt";
    // About half of the eligible stages should have a pursuer. Stages 3 to 40 with 200 seeds each
    // give 7,600 samples.
    EXPECT_NEAR(static_cast<double>(pursuers) / pursuer_chances, 0.5, 0.05);
}

TEST(EndlessGenDraws, SeedTextAndOrderOfTheFirstDraws) {
    // A peer with the same seed and stage must draw the same numbers in the
    // same order: "<seed>:<stage>" for endless, with ":coop" for co-op.
    for (bool coop : {false, true}) {
        Rng rng(fnv1a32(coop ? "12:3:coop" : "12:3"));
        // The 12 is four times stage 3, the same widening that stage_problems() allows.
        const i64 gap = rng.randi_range(70, 105 + 12);
        i64 rise = rng.randi_range(-64, 64);
        // The limit is applied after the draw, so a long gap changes the height but not the number
        // of draws before the width.
        if (gap > 140) rise = std::max<i64>(rise, -20);
        const i64 w = std::max<i64>(160, rng.randi_range(220, 380) - 12);
        const i64 n = 2 + rng.randi_range(0, 2);
        const Json r = EndlessGen::generate(3, 12, coop);
        const i64 top = std::clamp<i64>(560 + rise, 410, 580);
        EXPECT_EQ(r["platforms"][1], Json::array({440 + gap, top, w, 800 - top})) << coop;
        // The coin at index n already lies past the first segment, so that segment has exactly n
        // coins.
        EXPECT_EQ(r["coins"][static_cast<size_t>(n)][0].get<i64>() > 440 + gap + w, true) << "segment 1 has " << n << " coins";
        // The step is divided first and multiplied afterwards. With w 250 and n 4 it is 170 / 3 =
        // 56, so the last coin is at 40 + 168 = 208 and not 210.
        EXPECT_EQ(r["coins"][static_cast<size_t>(n - 1)], Json::array({440 + gap + 40 + (n - 1) * ((w - 80) / (n - 1)), top - 43}));
    }
    EXPECT_NE(EndlessGen::generate(3, 12)["platforms"][1], EndlessGen::generate(3, 12, true)["platforms"][1]);
}

TEST(EndlessGenEdges, FirstStagesNamesAndCoopShape) {
    for (i64 seed : {0, 1, 12, -5, 987654321}) {
        const Json r = EndlessGen::generate(0, seed);
        std::vector<Seg> segs;
        EXPECT_TRUE(stage_problems(r, 0, false, &segs).empty());
        EXPECT_EQ(segs.size(), 7u);
        EXPECT_LE(json_arr(r, "traps").size(), 2u);
        EXPECT_TRUE(json_arr(r, "encounters").empty());
        EXPECT_EQ(json_int(r, "world"), 0);
        EXPECT_EQ(json_int(r, "id"), 1000);
        EXPECT_EQ(json_str(r, "name"), "TANPA BATAS 1  \u2022  LARI TERUS");

        const Json c = EndlessGen::generate(0, seed, true);
        EXPECT_TRUE(stage_problems(c, 0, true, &segs).empty());
        EXPECT_EQ(segs.size(), 9u);
        EXPECT_LE(json_arr(c, "traps").size(), 1u);
        EXPECT_TRUE(json_arr(c, "encounters").empty());
        EXPECT_FALSE(json_bool(c, "endless", true));
        EXPECT_EQ(json_str(c, "name"), "CO-OP 1");
        ASSERT_TRUE(c["coop_data"].is_object());
        EXPECT_EQ(c["coop_data"]["key"], Json::array({segs[1].x + segs[1].w / 2, segs[1].top - 40}));
        EXPECT_EQ(c["coop_data"]["button"][0].get<i64>(), segs[6].x + 30);
    }
    // The ten names repeat while the number runs on, so stage 10 is shown as 11 with the first
    // name again.
    EXPECT_EQ(json_str(EndlessGen::generate(10, 3), "name"), "TANPA BATAS 11  \u2022  LARI TERUS");
    EXPECT_EQ(json_str(EndlessGen::generate(19, 3), "name"), "TANPA BATAS 20  \u2022  LEGENDA BARU");
    // The last stage a peer may ask for still plays by the rules.
    EXPECT_TRUE(stage_problems(EndlessGen::generate(EndlessGen::MAX_STAGE, 4), EndlessGen::MAX_STAGE, false).empty());
    EXPECT_TRUE(stage_problems(EndlessGen::generate(EndlessGen::MAX_STAGE, 4, true), EndlessGen::MAX_STAGE, true).empty());
}

TEST(EndlessGenEdges, StagesOutsideTheRangeGiveAnEmptyRecord) {
    for (i64 stage : {i64(-1), i64(-3), EndlessGen::MAX_STAGE + 1, std::numeric_limits<i64>::max(),
                      std::numeric_limits<i64>::min()}) {
        for (bool coop : {false, true}) {
            const Json r = EndlessGen::generate(stage, 12, coop);
            EXPECT_TRUE(r.is_object() && r.empty()) << stage;
        }
    }
    // Any seed is fine, the extremes included.
    EXPECT_FALSE(EndlessGen::generate(2, std::numeric_limits<i64>::min()).empty());
    EXPECT_FALSE(EndlessGen::generate(2, std::numeric_limits<i64>::max(), true).empty());
}

// ---------------------------------------------------------------------------
// Extension

// A small story level: three grounds, its own checkpoint, stars and traps.
Json story_fixture() {
    // The grounds end at 1240 + 460 = 1700, so an extension moves the generated piece by 1700 -
    // 440 = 1260.
    return Json::parse(R"({
      "id": 1, "name": "Uji", "world": 0, "width": 1960,
      "spawn": [100, 560], "finish": [1500, 560], "checkpoint": [800, 540],
      "platforms": [[0, 560, 600, 240], [720, 540, 400, 260], [1240, 560, 460, 240]],
      "coins": [[300, 520], [800, 500]],
      "stars": [[660, 440], [900, 430], [1180, 440]],
      "tokens": [[950, 420]],
      "traps": [{"kind": "hidden_spike", "x": 900, "y": 508, "w": 64, "h": 32},
                {"kind": "moving_saw", "x": 1300, "y": 514, "w": 44, "h": 44}],
      "objective": {"points": [[1000, 450]], "label": "Rune"}
    })");
}

// Ledges and stones are 16 high and fall out here, so only grounds are left, in list order. The
// height is read as a double so that a fractional one is compared as it is.
std::vector<Box> grounds(const Json& r) {
    std::vector<Box> out;
    for (const Json& p : json_arr(r, "platforms"))
        if (p[3].get<double>() > 100) out.push_back(box(p));
    return out;
}

// The shifted segments of the generator's level and the new end ground.
void expect_extension(const Json& story, const Json& ext, i64 index, size_t segments) {
    SCOPED_TRACE("index " + std::to_string(index));
    // The tail is cut from an ordinary endless stage chosen by the level index alone. Index 6
    // takes stage 7 with seed 7777 + 186 = 7963.
    const Json extra = EndlessGen::generate(4 + index / 2, 7777 + 31 * index);
    std::vector<Box> story_g = grounds(story), extra_g = grounds(extra), ext_g = grounds(ext);
    i64 old_end = 0;
    for (const Box& g : story_g) old_end = std::max(old_end, g.right());
    // The generated start ground ends at 440. Putting that edge on the rightmost story ground
    // keeps the first generated gap as it was.
    const i64 offset = old_end - 440;
    ASSERT_EQ(ext_g.size(), story_g.size() + segments + 1);
    for (size_t k = 0; k < segments; ++k) {
        // Skips the generated start ground, whose place the story's last ground takes.
        Box want = extra_g[k + 1];
        want.x += offset;
        EXPECT_EQ(ext_g[story_g.size() + k], want) << "segment " << k;
    }
    // Left edge of the first ground that is not taken over. The new end ground starts there, so
    // the gap before it is the generated one too.
    const i64 cut = extra_g[segments + 1].x;
    const Box end = ext_g.back();
    EXPECT_EQ(end, (Box{cut + offset, 560, 440, 240}));
    EXPECT_EQ(ext["finish"], Json::array({end.x + 260, 560}));
    EXPECT_EQ(json_int(ext, "width"), end.x + 520);
    EXPECT_TRUE(json_bool(ext, "extended"));
    const Box& m = ext_g[story_g.size() + segments / 2];
    ASSERT_TRUE(ext["checkpoint2"].is_array());
    const double cp2 = ext["checkpoint2"][0].get<double>();
    // The halving is done in doubles, so an odd width puts the checkpoint on a half pixel.
    EXPECT_DOUBLE_EQ(cp2, static_cast<double>(m.x) + static_cast<double>(m.w) / 2);
    EXPECT_EQ(ext["checkpoint2"][1].get<i64>(), m.y);

    // The story keeps its own keys; its traps and coins come first.
    for (const char* k : {"spawn", "checkpoint", "stars", "objective", "name", "id", "world"})
        EXPECT_EQ(ext.value(k, Json()), story.value(k, Json())) << k;
    const Json &sc = json_arr(story, "coins"), &ec = json_arr(ext, "coins");
    ASSERT_GE(ec.size(), sc.size());
    for (size_t k = 0; k < sc.size(); ++k) EXPECT_EQ(ec[k], sc[k]);
    const Json &st = json_arr(story, "traps"), &et = json_arr(ext, "traps");
    ASSERT_GE(et.size(), st.size());
    for (size_t k = 0; k < st.size(); ++k) EXPECT_EQ(et[k], st[k]);
    // The tail's coins and traps are the generated ones, shifted; none crowds the new checkpoint.
    std::vector<Json> want_coins, want_traps;
    for (const Json& c : json_arr(extra, "coins"))
        if (c[0].get<i64>() < cut) want_coins.push_back(Json::array({c[0].get<i64>() + offset, c[1]}));
    for (const Json& t : json_arr(extra, "traps")) {
        const i64 tx = json_int(t, "x") + offset;
        // The cut is tested on the unshifted x and the checkpoint distance on the shifted one.
        // Both use the trap's left edge, not its centre.
        if (json_int(t, "x") >= cut - 40 || std::abs(static_cast<double>(tx) - cp2) <= 110) continue;
        Json copy = t;
        copy["x"] = tx;
        want_traps.push_back(copy);
    }
    // Coins between the story's and the tail's. Because of it the loop below compares the last
    // want_coins.size() entries of the list.
    const size_t sky_coins = ec.size() - sc.size() - want_coins.size();
    for (size_t k = 0; k < want_coins.size(); ++k) EXPECT_EQ(ec[sc.size() + sky_coins + k], want_coins[k]);
    ASSERT_EQ(et.size(), st.size() + want_traps.size());
    size_t from = st.size();
    for (size_t k = 0; k < want_traps.size(); ++k) EXPECT_EQ(et[from + k], want_traps[k]);
    for (size_t k = st.size(); k < et.size(); ++k)
        if (!json_bool(et[k], "sky_route")) {
            EXPECT_GT(std::abs(json_num(et[k], "x") - cp2), 110);
        }
}

// Five grounds ending at 3800, of which the second and fourth are wide enough for a route. Traps
// and objective are removed and the star is moved to the last ground, since each of them could
// push a route aside.
Json sky_fixture() {
    Json r = story_fixture();
    r["platforms"] = Json::parse("[[0,560,600,240],[700,540,1100,260],[1900,560,300,240],[2300,540,900,260],[3300,560,500,240]]");
    r["traps"] = Json::array();
    r["stars"] = Json::parse("[[3500, 420]]");
    r.erase("objective");
    return r;
}

TEST(EndlessGenExtend, SegmentCountsSeedsAndTheTail) {
    struct Case {
        i64 index;
        size_t segments;
    };
    // Five segments in the first world, one more a world, nine from the last
    // world on; index 29 stands for a record that is not a boss level. The
    // tails of 8 and 12 have a trap beside their second checkpoint.
    for (Case c : {Case{0, 5}, Case{6, 6}, Case{8, 6}, Case{12, 7}, Case{14, 7}, Case{18, 8}, Case{28, 9}, Case{29, 9}}) {
        // story stays untouched as the reference, while extend() works on level in place.
        Json story = story_fixture();
        Json level = story;
        const Json ext = EndlessGen::extend(level, c.index);
        expect_extension(story, ext, c.index, c.segments);
        EXPECT_EQ(level, ext) << "extended in place";
    }
}

TEST(EndlessGenExtend, BossLevelsAndSecondCallsChangeNothing) {
    Json boss = story_fixture();
    boss["boss"] = true;
    Json before = boss;
    EXPECT_EQ(EndlessGen::extend(boss, 29), before);
    EXPECT_EQ(boss, before);

    Json level = story_fixture();
    const Json once = EndlessGen::extend(level, 3);
    // level already holds the first extension at this point, so an equal result means that no
    // second tail was added.
    const Json twice = EndlessGen::extend(level, 3);
    EXPECT_EQ(once, twice);
    EXPECT_EQ(level, once);
}

TEST(EndlessGenExtend, SkyLevelsAreExtendedOnACopy) {
    Json level = sky_fixture();
    const Json before = level;
    const Json ext = EndlessGen::extend(level, 13);
    EXPECT_EQ(level, before) << "the cached record stays as it was";
    EXPECT_TRUE(json_bool(ext, "sky_v123"));
    EXPECT_EQ(json_int(ext, "sky_routes"), 2);
    EXPECT_TRUE(json_bool(ext, "extended"));
    // Coins in save order: the story's, the sky routes' (6 + 4), then the tail's.
    const Json& ec = json_arr(ext, "coins");
    ASSERT_GT(ec.size(), 12u);
    // Entries 0 and 1 are the story's coins, 2 to 7 the first route's, 8 to 11 the second's, and
    // the tail starts at 12, past the old end at 3800.
    EXPECT_EQ(ec[0], before["coins"][0]);
    EXPECT_EQ(ec[2], Json::array({810 + 37, 444 - 40}));
    EXPECT_EQ(ec[11], Json::array({2390 + 2 * 212 + 42, 340 - 40}));
    EXPECT_GT(ec[12][0].get<i64>(), 3800);
    // The record with its routes serves as the story here, so the routes' coins and traps count
    // among the entries that must come first.
    expect_extension(EndlessGen::add_sky_routes(before, 13), ext, 13, 7);
}

TEST(EndlessGenExtend, RecordsWithoutGroundsOrOutOfRangeIndicesStayAsTheyAre) {
    struct Case {
        const char* name;
        Json record;
        i64 index;
    };
    // The only platform is 20 high and so is no ground, which leaves the extension nothing to
    // attach to.
    Json thin = story_fixture();
    thin["platforms"] = Json::parse("[[0,560,600,20]]");
    Json junk = story_fixture();
    junk["platforms"] = Json::parse(R"([["a",1,2,3], [0,560], null, {"x":1}])");
    junk["traps"] = Json::parse(R"([1, "x", null])");
    const std::vector<Case> cases = {
        {"empty record", Json::object(), 0},
        {"not an object", Json::array({1, 2}), 0},
        {"no ground", thin, 2},
        {"broken platforms", junk, 4},
        {"negative index", story_fixture(), -1},
        {"index beyond the stages", story_fixture(), 2 * EndlessGen::MAX_STAGE},
    };
    // Both the returned record and the one passed in must be unchanged. For the largest index the
    // tail would need stage 4 + MAX_STAGE, which is out of range.
    for (const Case& c : cases) {
        Json level = c.record;
        const Json ext = EndlessGen::extend(level, c.index);
        EXPECT_EQ(ext, c.record) << c.name;
        EXPECT_EQ(level, c.record) << c.name;
    }
    // Sky routes still read what they can of a broken record.
    EXPECT_EQ(json_int(EndlessGen::add_sky_routes(junk, 13), "sky_routes", -1), 0);
}

// ---------------------------------------------------------------------------
// Sky routes: where the first route goes when something stands in the way.


TEST(EndlessGenSky, FitTestMovesTheFirstRoute) {
    struct Case {
        const char* name;
        const char* key;  // member replaced
        const char* value;
        // -1 means that no route is expected.
        i64 first_x;      // P1 of the first route
        i64 routes;
    };
    // The clear route starts 110 px into the ground at 700, and each obstacle moves it on to 975.
    // The star at 866 is over the centre of the first step, 810 + 56. The trap without a size
    // covers 830 to 894, which overlaps that step. A route spans 448 + 112 = 560 px, so a 300 px
    // ground cannot hold one, and with two grounds the wide one is the last and gets none.
    const Case cases[] = {
        {"clear", nullptr, nullptr, 810, 2},
        {"a saw over the first candidate", "traps", R"([{"kind":"moving_saw","x":820,"y":470,"w":44,"h":44}])", 975, 2},
        {"a trap without size counts 64 by 32", "traps", R"([{"kind":"hidden_spike","x":830,"y":440}])", 975, 2},
        {"a star beside it", "stars", "[[866, 420]]", 975, 2},
        {"an objective point beside it", "objective", R"({"points": [[866, 430]]})", 975, 2},
        {"the start ground's take-off corridor",
         "platforms", "[[0,560,700,240],[700,540,1100,260],[1900,560,300,240],[2300,540,900,260],[3300,560,500,240]]", 975, 2},
        {"a ground too narrow to hold a route", "platforms", "[[0,560,600,240],[700,540,300,260],[1100,560,500,240]]", -1, 0},
        {"two grounds only", "platforms", "[[0,560,600,240],[700,540,1100,260]]", -1, 0},
    };
    for (const Case& c : cases) {
        Json r = sky_fixture();
        if (c.key) r[c.key] = Json::parse(c.value);
        const Json out = EndlessGen::add_sky_routes(r, 13);
        EXPECT_TRUE(json_bool(out, "sky_v123")) << c.name;
        // The fallback of -1 tells a missing count from a count of 0.
        EXPECT_EQ(json_int(out, "sky_routes", -1), c.routes) << c.name;
        const size_t n = json_arr(r, "platforms").size();
        if (c.first_x < 0) {
            EXPECT_EQ(json_arr(out, "platforms").size(), n) << c.name;
            continue;
        }
        ASSERT_GE(json_arr(out, "platforms").size(), n + 3) << c.name;
        const Json& p = out["platforms"];
        // The steps follow the n original platforms, 112 wide with 112 px between them. The climb
        // from 444 to 342 is 102 px, below the limit of about 116 in jump_margin().
        EXPECT_EQ(p[n], Json::array({c.first_x, 444, 112, 16})) << c.name;
        EXPECT_EQ(p[n + 1], Json::array({c.first_x + 224, 342, 112, 16})) << c.name;
        EXPECT_EQ(p[n + 2], Json::array({c.first_x + 448, 340, 112, 16})) << c.name;
        // The second route's token stays put in all of these cases, since the obstacles affect
        // only the first route.
        EXPECT_EQ(out["tokens"].back(), Json::array({2390 + 424 + 42, 262})) << c.name;
    }
}

TEST(EndlessGenSky, RiskyRouteCarriesASawAndTwoCoinsOnItsLastStep) {
    const Json out = EndlessGen::add_sky_routes(sky_fixture(), 13);
    const Json& p = out["platforms"];
    EXPECT_EQ(p[p.size() - 3], Json::array({2390, 444, 84, 16}));
    EXPECT_EQ(p[p.size() - 1], Json::array({2814, 340, 84, 16}));
    // The saw is centred at 2750, the middle of the gap between the second step's end at 2686 and
    // the third step's start at 2814.
    EXPECT_EQ(out["traps"].back(), Json({{"kind", "moving_saw"}, {"x", 2814 - 86}, {"y", 270}, {"w", 44}, {"h", 44},
                                        {"range", 30}, {"speed", 1.4}, {"delay", 0.3}, {"sky_route", true}}));
    const Json& c = out["coins"];
    EXPECT_EQ(c[c.size() - 1], Json::array({2856, 300}));
    // Both coins share one spot, so the pair is seen only by looking at two entries.
    EXPECT_EQ(c[c.size() - 2], Json::array({2856, 300}));
    EXPECT_EQ(out["tokens"], Json::parse("[[950, 420], [1314, 262], [2856, 262]]"));
}

TEST(EndlessGenSky, OnlyTheChosenLevelsAndOnlyOnce) {
    const Json r = sky_fixture();
    for (i64 index : {i64(0), i64(12), i64(14), i64(29), i64(-13)}) EXPECT_EQ(EndlessGen::add_sky_routes(r, index), r) << index;
    for (i64 index : EndlessGen::SKY_LEVELS) EXPECT_TRUE(json_bool(EndlessGen::add_sky_routes(r, index), "sky_v123")) << index;
    const Json once = EndlessGen::add_sky_routes(r, 13);
    // The input already carries its routes, so an equal result shows that they are not laid twice.
    EXPECT_EQ(EndlessGen::add_sky_routes(once, 13), once);
}

TEST(EndlessGenSky, PackagedSkyLevelsGetTwoRoutesKeptApart) {
    for (i64 index : EndlessGen::SKY_LEVELS) {
        const Json level = load_level(static_cast<int>(index) + 1);
        const Json out = EndlessGen::add_sky_routes(level, index);
        EXPECT_EQ(json_int(out, "sky_routes"), 2) << index;
        const Json& p = out["platforms"];
        const size_t n = level["platforms"].size();
        // Two routes of three steps each. The first route takes entries n to n + 2 and the second
        // n + 3 to n + 5.
        ASSERT_EQ(p.size(), n + 6) << index;
        // The second route starts at least 300 px after the end of the first.
        EXPECT_GE(p[n + 3][0].get<i64>(), p[n + 2][0].get<i64>() + 112 + 300) << index;
    }
}

// ---------------------------------------------------------------------------

TEST(LevelWorld, OutOfRangeWorldsAreClampedWithALogLine) {
    struct Case {
        const char* record;
        int world;
        bool logged;
    };
    // Worlds 0 to 4 pass silently, 4.0 included. Other numbers are rounded and clamped with a log
    // line, so 2.6 gives 3 and 7 gives 4, and anything that is not a number gives 0.
    const Case cases[] = {
        {R"({"world": 3})", 3, false},   {R"({"world": 0})", 0, false},      {R"({"world": 4.0})", 4, false},
        {R"({"world": 7})", 4, true},    {R"({"world": -2})", 0, true},      {R"({"world": 2.6})", 3, true},
        {R"({"world": "2"})", 0, true},  {R"({"world": true})", 0, true},    {R"({"name": "x"})", 0, true},
        {R"({"world": 1e300})", 4, true},
    };
    std::vector<std::string> lines;
    // The sink holds a reference to lines, so the old one must be put back before lines goes out
    // of scope. The loop uses only EXPECT checks, which do not return early and skip that.
    log::Sink old = log::set_sink([&](log::Level, std::string_view line) { lines.emplace_back(line); });
    for (const Case& c : cases) {
        lines.clear();
        Json r = Json::parse(c.record);
        EXPECT_EQ(EndlessGen::sanitize_world(r, "levels/09.json"), c.world) << c.record;
        // The corrected world is also written back into the record, not just returned.
        EXPECT_EQ(r["world"], Json(c.world)) << c.record;
        EXPECT_EQ(lines.size(), c.logged ? 1u : 0u) << c.record;
        if (!lines.empty()) {
            EXPECT_NE(lines[0].find("levels/09.json"), std::string::npos);
        }
    }
    log::set_sink(old);
    Json not_object = Json::array();
    EXPECT_EQ(EndlessGen::sanitize_world(not_object, "x"), 0);
}

}  // namespace
}  // namespace pz

/*
 * Turns packaged JSON into the story index and into level records. A request for a level tries the
 * cache first; on a miss the file is read, its world and then its coordinates and sizes are
 * mended, and the result is stored and handed out. The cache map holds the records and a separate
 * queue holds their order of use, so the two must change together. Clamping works in place and
 * leaves values that are not numbers alone.
 */
#include "shell/level_catalog.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/io/paths.hpp"
#include "play/endless_gen.hpp"

namespace pz {

void LevelCatalog::open() {
    index.clear();
    auto parsed = io::read_json_file(io::packaged("data/level_index.json"), 1u << 20);
    if (!parsed || !parsed->is_array()) {
        log::warn("level index missing or not a list: no story level can start");
        return;
    }
    // An entry's position here is its level number, so a bad entry is mended and kept: dropping it
    // would shift every later level onto the wrong file. A world of 7 becomes 4, and a missing one
    // reads as 0.
    for (const Json& e : *parsed) {
        LevelIndexEntry entry;
        entry.name = json_str(e, "name");
        int w = static_cast<int>(json_int(e, "world", 0));
        if (w < 0 || w >= WORLD_COUNT) {
            log::warn(strf("level index entry %zu: world %d out of range, clamped", index.size(), w));
            w = std::clamp(w, 0, WORLD_COUNT - 1);
        }
        entry.world = w;
        index.push_back(std::move(entry));
    }
}

LevelRecordPtr LevelCatalog::get_level(int number) {
    if (number < 0 || number >= size()) return nullptr;
    auto it = cache.find(number);
    if (it == cache.end()) {
        ++reads_;
        // Level numbers start at 0 and file names at 1: number 0 reads "01.json".
        auto parsed = io::read_json_file(io::packaged(strf("data/levels/%02d.json", number + 1)), 4u << 20);
        if (!parsed || !parsed->is_object()) {
            log::warn(strf("level file %02d.json missing or not an object", number + 1));
            return nullptr;
        }
        // Every per-world table indexes by `world`: a bad value is mended once, here.
        EndlessGen::sanitize_world(*parsed, strf("level file %02d.json", number + 1));
        clamp_level_record(*parsed, strf("level file %02d.json", number + 1));
        // Callers share this one object with the cache, so a change made through the returned
        // handle shows up in later calls for as long as the record stays cached.
        it = cache.emplace(number, std::make_shared<Json>(std::move(*parsed))).first;
    }
    // Moves the number to the most recent end. With order {3, 4}, asking for 3 gives {4, 3};
    // asking for 5 then gives {4, 3, 5} and evicts 4. The number just requested is last in the
    // queue, so `it` survives the eviction loop.
    order.erase(std::remove(order.begin(), order.end(), number), order.end());
    order.push_back(number);
    while (static_cast<int>(order.size()) > CACHE_SIZE) {
        cache.erase(order.front());
        order.pop_front();
    }
    return it->second;
}

namespace {

// Applies the limits and counts the values it altered over one whole record.
struct Clamper {
    int changed = 0;
    void limit(Json& v, double lo, double hi) {
        if (!v.is_number()) return;
        double d = v.get<double>();
        // NaN has to be caught before the clamp, which cannot order it. It becomes 0 and, being
        // unequal to itself, still counts as changed.
        double c = std::isnan(d) ? 0.0 : std::clamp(d, lo, hi);
        if (c == d) return;
        // Stores a double, so an integer that had to be clamped turns into a floating-point value;
        // one within range keeps its type.
        v = c;
        ++changed;
    }
    void coord(Json& v) { limit(v, -LEVEL_MAX_COORD, LEVEL_MAX_COORD); }
    // Sizes of 0 or less keep their value: each object has its own default for them.
    void size(Json& v) {
        if (v.is_number() && v.get<double>() > 0) limit(v, 0.0, LEVEL_MAX_SIZE);
    }
    void point(Json& v) {
        if (!v.is_array()) return;
        for (size_t i = 0; i < std::min<size_t>(v.size(), 2); ++i) coord(v[i]);
    }
    void points(Json& list) {
        if (list.is_array())
            for (Json& p : list) point(p);
    }
    void rect(Json& v) {
        if (!v.is_array()) return;
        for (size_t i = 0; i < std::min<size_t>(v.size(), 4); ++i) i < 2 ? coord(v[i]) : size(v[i]);
    }
    // Traps and encounters: their place, reach lines ("trigger_x", "end_x", ...) and size.
    void object(Json& o) {
        if (!o.is_object()) return;
        for (auto it = o.begin(); it != o.end(); ++it) {
            const std::string& k = it.key();
            if (k == "x" || k == "y" || k.ends_with("_x") || k.ends_with("_y")) coord(it.value());
            else if (k == "w" || k == "h") size(it.value());
        }
    }
};

// Looks a key up without adding it to the record. The pointer refers into `obj` and holds only
// while its members stay in place.
Json* member(Json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

}  // namespace

int clamp_level_record(Json& record, const std::string& label) {
    if (!record.is_object()) return 0;
    Clamper c;
    for (const char* key : {"spawn", "finish", "checkpoint", "checkpoint2"})
        if (Json* v = member(record, key)) c.point(*v);
    for (const char* key : {"coins", "stars", "tokens"})
        if (Json* v = member(record, key)) c.points(*v);
    if (Json* v = member(record, "platforms"); v && v->is_array())
        for (Json& p : *v) c.rect(p);
    for (const char* key : {"traps", "encounters"})
        if (Json* v = member(record, key); v && v->is_array())
            for (Json& o : *v) c.object(o);
    if (Json* o = member(record, "objective"); o && o->is_object())
        if (Json* v = member(*o, "points")) c.points(*v);
    // Uses limit and not size, so a negative width is bounded too: -250000 becomes -100000.
    if (Json* w = member(record, "width")) c.limit(*w, -LEVEL_MAX_SIZE, LEVEL_MAX_SIZE);
    if (c.changed > 0)
        log::warn(strf("%s: %d values beyond the sane range (coordinates within %.0f, sizes up to %.0f) clamped",
                       label.c_str(), c.changed, LEVEL_MAX_COORD, LEVEL_MAX_SIZE));
    return c.changed;
}

int record_world(const Json& record) {
    int w = static_cast<int>(json_int(record, "world", 0));
    if (w < 0 || w >= LevelCatalog::WORLD_COUNT) {
        log::warn_once(strf("level record world %d out of range, clamped", w));
        w = std::clamp(w, 0, LevelCatalog::WORLD_COUNT - 1);
    }
    return w;
}

}  // namespace pz

#include "shell/level_catalog.hpp"

#include <algorithm>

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
        auto parsed = io::read_json_file(io::packaged(strf("data/levels/%02d.json", number + 1)), 4u << 20);
        if (!parsed || !parsed->is_object()) {
            log::warn(strf("level file %02d.json missing or not an object", number + 1));
            return nullptr;
        }
        // Every per-world table indexes by `world`: a bad value is mended once, here.
        EndlessGen::sanitize_world(*parsed, strf("level file %02d.json", number + 1));
        it = cache.emplace(number, std::make_shared<Json>(std::move(*parsed))).first;
    }
    order.erase(std::remove(order.begin(), order.end(), number), order.end());
    order.push_back(number);
    while (static_cast<int>(order.size()) > CACHE_SIZE) {
        cache.erase(order.front());
        order.pop_front();
    }
    return it->second;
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

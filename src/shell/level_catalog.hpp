#pragma once
// The story levels: the short index read once at start, and the level files
// read on demand, the two most recently used kept parsed. Records are shared
// handles, so a record evicted from the cache stays valid for whoever plays it.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/json.hpp"

namespace pz {

struct LevelIndexEntry {
    std::string name;
    int world = 0;  // 0..4
};

using LevelRecordPtr = std::shared_ptr<Json>;

class LevelCatalog {
public:
    static constexpr int CACHE_SIZE = 2;
    static constexpr int WORLD_COUNT = 5;

    // Reads "data/level_index.json"; a missing or malformed index leaves it empty.
    void open();
    // The parsed record of story index `number`; null when out of range or unreadable
    // (nothing is cached then, so the next call tries the file again).
    LevelRecordPtr get_level(int number);
    int size() const { return static_cast<int>(index.size()); }
    // How many times a level file was read (for tests of the cache).
    int reads() const { return reads_; }

    std::vector<LevelIndexEntry> index;
    std::map<int, LevelRecordPtr> cache;
    std::deque<int> order;  // least recently used first

private:
    int reads_ = 0;
};

// The sane range of a level record: coordinates within ±MAX_COORD, sizes and
// the width up to MAX_SIZE.
constexpr double LEVEL_MAX_COORD = 1'000'000.0;
constexpr double LEVEL_MAX_SIZE = 100'000.0;
// Clamps every coordinate and size of a record into the sane range (a size of
// 0 or less is left to each object's own rule), with one log line naming
// `label` when anything changed. Returns how many values were clamped.
int clamp_level_record(Json& record, const std::string& label);

// A record's world, clamped to 0..4 (every per-world table indexes by it), logged when out of range.
int record_world(const Json& record);

}  // namespace pz

#pragma once
// Which worlds and levels the player may enter, and how far each has come,
// read afresh from the progress record on every question (nothing is kept,
// so a page never shows stale figures). Shared by the world map, the level
// list, the older pages and the layer that picks the world to focus.
//
// Level indices count from 0; index i belongs to world i / 6 and is shown as
// number i + 1, the key of the record's `stars`, `level_stats` and
// `best_times`.
#include <string>
#include <string_view>

namespace pz {

struct ProgressRecord;

enum class LevelState { Locked, Current, Completed, Available };

// "locked", "current", "completed", "available".
std::string_view level_state_name(LevelState state);

struct WorldProgress {
    int stars = 0;      // 0 .. 18
    int completed = 0;  // 0 .. 6
};

class JourneyProgress {
public:
    static constexpr int LEVELS_PER_WORLD = 6;
    static constexpr int WORLD_COUNT = 5;

    // level_count: the entries of the level index (30 when whole).
    JourneyProgress(const ProgressRecord& record, int level_count) : record_(record), level_count_(level_count) {}

    // U: the record's `unlocked` within 1 .. max(1, level_count). Levels below
    // it are playable.
    int unlocked() const;
    // The world of the highest unlocked level.
    int current_world() const;
    bool world_open(int world) const;
    int earned_stars(int index) const;
    // A stars entry (even 0) or a clear counted in the level's statistics.
    bool completed(int index) const;
    LevelState level_state(int index) const;
    WorldProgress world_progress(int world) const;
    // The current world while some of its levels are still to be completed.
    bool shows_as_current(int world) const;
    // "Terkunci", "Selesai", "Dunia saat ini" or "Tersedia".
    std::string world_status(int world) const;

    // "Selesaikan Level 06 untuk membuka dunia ini." for world 1.
    static std::string unlock_note(int world);
    // A world or level name as shown: underscores read as spaces, every
    // word capitalised ("MOONLIT_RUINS" -> "Moonlit Ruins").
    static std::string display_name(std::string_view name);

private:
    const ProgressRecord& record_;
    int level_count_;
};

}  // namespace pz

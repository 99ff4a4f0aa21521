/*
 * Turns the record's unlock counter, star map and level statistics into level states, world states
 * and the texts that pages show. The clamped counter is the root: the current world, the open
 * worlds and the locked levels all derive from it. Stars and clears then refine the state of a
 * reachable level and add up to the world figures.
 */
#include "screens/journey_progress.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/ui/control.hpp"
#include "shell/progress_record.hpp"

namespace pz {

std::string_view level_state_name(LevelState state) {
    switch (state) {
        case LevelState::Locked: return "locked";
        case LevelState::Current: return "current";
        case LevelState::Completed: return "completed";
        case LevelState::Available: return "available";
    }
    // Reached by a value outside the enumerators.
    return "locked";
}

// The inner max keeps the clamp's bounds in order when the level count is 0; the answer is then 1.
int JourneyProgress::unlocked() const { return std::clamp(record_.unlocked, 1, std::max(1, level_count_)); }

int JourneyProgress::current_world() const { return (unlocked() - 1) / LEVELS_PER_WORLD; }

// With 6 levels unlocked world 1 stays shut; the 7th opens it.
bool JourneyProgress::world_open(int world) const { return unlocked() > LEVELS_PER_WORLD * world; }

int JourneyProgress::earned_stars(int index) const {
    auto it = record_.stars.find(std::to_string(index + 1));
    return it == record_.stars.end() ? 0 : std::clamp(it->second, 0, 3);
}

bool JourneyProgress::completed(int index) const {
    const std::string key = std::to_string(index + 1);
    if (record_.stars.count(key)) return true;
    auto it = record_.level_stats.find(key);
    return it != record_.level_stats.end() && it->second.clears > 0;
}

LevelState JourneyProgress::level_state(int index) const {
    const int u = unlocked();
    // The count test matters with an empty level index: unlocked() is 1 there, so index 0 would
    // pass the first two tests.
    if (index < 0 || index >= u || index >= level_count_) return LevelState::Locked;
    // Tested before Current, so a finished last unlocked level reads as completed.
    if (completed(index)) return LevelState::Completed;
    return index == u - 1 ? LevelState::Current : LevelState::Available;
}

WorldProgress JourneyProgress::world_progress(int world) const {
    WorldProgress p;
    for (int i = world * LEVELS_PER_WORLD; i < (world + 1) * LEVELS_PER_WORLD; ++i) {
        p.stars += earned_stars(i);
        p.completed += completed(i) ? 1 : 0;
    }
    return p;
}

bool JourneyProgress::shows_as_current(int world) const {
    return world == current_world() && world_progress(world).completed < LEVELS_PER_WORLD;
}

std::string JourneyProgress::world_status(int world) const {
    if (!world_open(world)) return "Terkunci";
    if (world_progress(world).completed >= LEVELS_PER_WORLD) return "Selesai";
    return shows_as_current(world) ? "Dunia saat ini" : "Tersedia";
}

std::string JourneyProgress::unlock_note(int world) {
    return strf("Selesaikan Level %02d untuk membuka dunia ini.", LEVELS_PER_WORLD * world);
}

std::string JourneyProgress::display_name(std::string_view name) {
    std::string spaced(name);
    std::replace(spaced.begin(), spaced.end(), '_', ' ');
    return to_title_case(spaced);
}

}  // namespace pz

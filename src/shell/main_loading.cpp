// Level records and the loading page: which record a level index names, the
// wait for a story level's world picture before it is built, and the mode
// starts (endless, co-op, race).
#include <algorithm>
#include <random>

#include "engine/core/log.hpp"
#include "interface/interface.hpp"
#include "play/endless_gen.hpp"
#include "shell/asset_depot.hpp"
#include "shell/main.hpp"

namespace pz {

std::string Game::world_picture(int world) {
    return strf("assets/scenery/world_%d.png", std::clamp(world, 0, WORLD_COUNT - 1));
}

LevelRecordPtr Game::get_level(int index) {
    if (index >= COOP_BASE) return std::make_shared<Json>(EndlessGen::generate(index - COOP_BASE, coop_seed, true));
    if (index >= ENDLESS_BASE) return std::make_shared<Json>(EndlessGen::generate(index - ENDLESS_BASE, endless_seed));
    LevelRecordPtr record = catalog.get_level(index);
    if (!record) return nullptr;
    if (EndlessGen::is_sky_level(index)) {
        // Sky routes go onto a copy: the cached original stays as read, so
        // every start extends it afresh, to the same result.
        return std::make_shared<Json>(EndlessGen::extend(*record, index));
    }
    // In place, once: the record is marked and the cache keeps it so.
    EndlessGen::extend(*record, index);
    return record;
}

void Game::request_start_level(int index) {
    if (index < 0 || index >= static_cast<int>(levels.size()) || index >= store.data.unlocked) return;
    // A level whose file cannot be read is refused here, while the level list
    // is still up, rather than behind a loading page with nothing to build.
    if (!catalog.get_level(index)) {
        log::warn(strf("level %d: its file cannot be read; it is not started", index + 1));
        return;
    }
    const int sequence = ++_load_sequence;
    loading_level = index;
    loading_progress = 0.0;
    loading_indeterminate = false;
    loading_note = "Memuat dunia…";
    std::vector<std::string> paths = {world_picture(levels[static_cast<size_t>(index)].world)};
    if (assets) assets->request(paths);
    if (!assets || (assets->has(paths.front()) && assets->progress(paths) >= 1.0)) {
        loading_progress = 1.0;
        _show_page("loading", false, false);
        start_level(index);
        if (!playing) show_levels();
        return;
    }
    _show_page("loading");
    start_task(_await_level_picture(sequence, index, std::move(paths)));
}

Task Game::_await_level_picture(int sequence, int index, std::vector<std::string> paths) {
    auto stale = [this, sequence] { return sequence != _load_sequence || page != "loading"; };
    while (assets && assets->progress(paths) < 1.0) {
        loading_progress = assets->progress(paths);
        co_await next_frame();
        if (stale()) co_return;
    }
    loading_progress = 1.0;
    loading_indeterminate = true;
    loading_note = "Membuka level…";
    if (ui) ui->update_loading();
    co_await next_frame();
    if (stale()) co_return;
    start_level(index);
    if (!playing) show_levels();
}

void Game::start_endless() {
    static std::random_device device;
    endless_seed = static_cast<uint32_t>(device());
    endless_lives = MAX_LIVES;
    store.data.endless_runs += 1;
    queue_save();
    start_level(ENDLESS_BASE);
}

void Game::start_coop(int64_t seed_value, int stage_value) {
    // The seed comes from the room's host: only its low 32 bits are a seed.
    coop_seed = static_cast<uint32_t>(seed_value);
    if (stage_value < 0 || stage_value > EndlessGen::MAX_STAGE) {
        log::warn(strf("co-op stage %d is out of range: not started", stage_value));
        return;
    }
    start_level(COOP_BASE + stage_value);
}

void Game::start_race(int map_index) {
    race_mode = true;
    _race_start = true;
    start_level(map_index);
    _race_start = false;
}

}  // namespace pz

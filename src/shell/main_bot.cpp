// The bot play-through: the story levels played by themselves, with the real
// player body steered through the same axis, held jump and jump requests a
// person gives it. Traps and encounters are removed; the route over the
// platforms comes from the jump model of the player's movement constants.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "interface/interface.hpp"
#include "play/bot_pilot.hpp"
#include "play/jump_model.hpp"
#include "play/level_objective.hpp"
#include "play/player.hpp"
#include "play/tutorials.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

constexpr double BOT_TICK = 1.0 / 60.0;
constexpr double BOT_LEVEL_SECONDS = 240.0;
}  // namespace

// ---- the jump model (shared with the gameplay check and the level lint) -------------------------

double Game::_bot_reach(const Rect2& a, const Rect2& b) { return jump_model::reach(a, b); }

int Game::_bot_on(const std::vector<Rect2>& platforms, Vec2 point) { return jump_model::on(platforms, point); }

std::vector<int> Game::_bot_path(const std::vector<Rect2>& platforms, int from, int to, bool sky) {
    return jump_model::path(platforms, from, to, sky);
}

// ---- the run ------------------------------------------------------------------------------------

std::string Game::_bot_name(const std::string& name, size_t width) {
    // Cut and padded by code points, never inside a character.
    std::string out;
    size_t points = 0, i = 0;
    while (i < name.size() && points < width) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + len > name.size()) break;
        out.append(name, i, len);
        i += len;
        ++points;
    }
    out.append(width - points, ' ');
    return out;
}

Task Game::_run_bot(std::string which) {
    // 1. Tutorials off (the level start reads bot_active); every level open.
    bot_active = true;
    bot_sky = launch.botsky;
    store.data.unlocked = std::max<int64_t>(store.data.unlocked, 30);
    // 2. The levels.
    std::vector<int> list;
    if (which.empty()) {
        for (int i = 0; i < static_cast<int>(levels.size()); ++i) list.push_back(i);
    } else {
        for (int n : launch.bot_levels) list.push_back(n);
    }
    // 3. Each in turn.
    int finished = 0, played = 0;
    for (int index : list) {
        co_await wait(start_task(_bot_level(index)));
        const BotResult r = bot_result;
        ++played;
        finished += r.ok;
        int hits = 0;
        const std::string prefix = strf("%d:", index);
        for (const auto& kv : bot_sky_hits) hits += kv.first.rfind(prefix, 0) == 0;
        std::string name = index < static_cast<int>(levels.size()) ? levels[static_cast<size_t>(index)].name : "";
        int sky_routes = 0;
        if (current && current->is_object()) sky_routes = static_cast<int>(json_int(*current, "sky_routes"));
        const std::string line = strf("[bot] L%02d %s %s  waktu=%.1fs  jatuh=%d  rute_langit=%d  pijakan_langit_diinjak=%d  %s",
                                      index + 1, _bot_name(name, 22).c_str(), r.ok ? "TAMAT" : "GAGAL", r.t, r.deaths,
                                      sky_routes, hits, r.why.c_str());
        bot_lines.push_back(line);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    // 4. The summary; a failed level fails the run.
    const std::string summary = strf("[bot] HASIL %d/%d level tamat", finished, played);
    bot_lines.push_back(summary);
    std::printf("%s\n", summary.c_str());
    std::fflush(stdout);
    store.save_progress();
    shutdown(finished == played && played > 0 ? 0 : 1);
}

Task Game::_bot_level(int index) {
    bot_result = {};
    BotResult& r = bot_result;
    bot_axis = 0;
    bot_jump = false;
    bot_active = true;
    SceneTree* t = tree();
    start_level(index);
    co_await wait(t->physics_frame);
    if (!player) {
        r.why = "player hilang";
        co_return;
    }
    // 2. Nothing in the way but the platforms.
    for (Node* n : trap_nodes) n->queue_free();
    for (Node* n : encounter_nodes) n->queue_free();
    trap_nodes.clear();
    encounter_nodes.clear();
    boss_defeated = true;
    lives = 99;
    if (auto* obj = dynamic_cast<LevelObjective*>(objective)) std::fill(obj->activated.begin(), obj->activated.end(), true);
    if (ui && !ui->modal_kind.empty()) ui->_dismiss_modal();
    playing = true;
    paused = false;
    // 3. The graph and its route, steered by the pilot.
    BotPilot pilot(current ? *current : Json(), bot_sky, player->position().x);
    if (pilot.state() != BotPilot::State::Steering) {
        r.why = pilot.why();
        co_return;
    }
    const int deaths_before = run_deaths;
    // 4. Tick by tick.
    while (r.t < BOT_LEVEL_SECONDS) {
        r.t += BOT_TICK;
        r.deaths = run_deaths - deaths_before;
        if (page == "complete") {
            r.ok = true;
            bot_axis = 0;
            bot_jump = false;
            co_return;
        }
        ZempPlayer* pl = player;
        if (!pl) {
            r.why = "player hilang";
            co_return;
        }
        if (page == "game" && ui && !ui->modal_kind.empty()) {
            ui->_dismiss_modal();
            pl->frozen = false;
        }
        const bool busy = pl->is_dying() || pl->is_celebrating();
        if (paused || (pl->frozen && !busy) || !pl->is_physics_processing()) {
            paused = false;
            if (!busy) pl->frozen = false;
            pl->set_physics_process(true);
        }
        const BotControls c = pilot.tick({pl->position(), pl->velocity, pl->is_on_floor(), pl->frozen || busy});
        const int under = pilot.under();
        if (under >= 0 && jump_model::sky_step(pilot.platforms()[static_cast<size_t>(under)]))
            bot_sky_hits[strf("%d:%d", index, under)] = 1;
        if (pilot.state() != BotPilot::State::Steering) {
            r.why = pilot.why();
            break;
        }
        bot_axis = c.axis;
        bot_jump = c.jump_held;
        if (c.jump_request) pl->request_jump();
        co_await wait(t->physics_frame);
    }
    if (r.why.empty()) r.why = "waktu habis";
    r.deaths = run_deaths - deaths_before;
    bot_axis = 0;
    bot_jump = false;
}

}  // namespace pz

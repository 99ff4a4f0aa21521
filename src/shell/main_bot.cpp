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
#include "play/jump_model.hpp"
#include "play/level_objective.hpp"
#include "play/player.hpp"
#include "play/tutorials.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

constexpr double BOT_TICK = 1.0 / 60.0;
constexpr double BOT_LEVEL_SECONDS = 240.0, BOT_STALL_SECONDS = 20.0;
constexpr double BOT_MIN_WIDTH = 40.0;

std::string plat_text(const Rect2& p) {
    return strf("[%d, %d, %d, %d]", static_cast<int>(std::lround(p.left())), static_cast<int>(std::lround(p.top())),
                static_cast<int>(std::lround(p.size.x)), static_cast<int>(std::lround(p.size.y)));
}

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
    // 3. The graph.
    std::vector<Rect2> plats;
    if (current && current->is_object())
        for (const Json& p : json_arr(*current, "platforms"))
            if (p.is_array() && p.size() >= 4 && is_number(p[0]) && is_number(p[1]) && is_number(p[2]) && is_number(p[3]) &&
                as_num(p[2]) >= BOT_MIN_WIDTH)
                plats.push_back({as_num(p[0]), as_num(p[1]), as_num(p[2]), as_num(p[3])});
    Vec2 goal;
    if (!current || !record_point(*current, "finish", goal)) {
        r.why = "tak ada jalur dari platform []";
        co_return;
    }
    const int finish_plat = _bot_on(plats, goal);
    std::vector<bool> stood(plats.size(), false);
    const int deaths_before = run_deaths;
    std::vector<int> path;
    int step = 0, current_plat = -1;
    double best_x = player->position().x, stall = 0;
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
        if (pl->frozen || busy) {
            co_await wait(t->physics_frame);
            continue;
        }
        const Vec2 feet = pl->position();
        if (feet.x > best_x + 4) {
            best_x = feet.x;
            stall = 0;
        } else if ((stall += BOT_TICK) > BOT_STALL_SECONDS) {
            r.why = strf("macet di x=%d", static_cast<int>(std::lround(feet.x)));
            break;
        }
        const bool floor = pl->is_on_floor();
        const int under = floor ? _bot_on(plats, feet) : -1;
        if (under >= 0) {
            current_plat = under;
            if (jump_model::sky_step(plats[static_cast<size_t>(under)])) {
                bot_sky_hits[strf("%d:%d", index, under)] = 1;
                stood[static_cast<size_t>(under)] = true;
            }
            if (step + 1 < static_cast<int>(path.size()) && path[static_cast<size_t>(step + 1)] == under) ++step;
            // In sky mode a leg may end short of the finish: its end plans the next one.
            const bool leg_over = step + 1 >= static_cast<int>(path.size()) && under != finish_plat;
            if (path.empty() || leg_over || step >= static_cast<int>(path.size()) ||
                path[static_cast<size_t>(step)] != under) {
                path = bot_sky ? jump_model::sky_leg(plats, under, finish_plat, stood)
                               : _bot_path(plats, under, finish_plat, false);
                step = 0;
                if (path.empty()) {
                    r.why = "tak ada jalur dari platform " + plat_text(plats[static_cast<size_t>(under)]);
                    break;
                }
            }
        }
        if (path.empty()) {
            bot_axis = 1;
            co_await wait(t->physics_frame);
            continue;
        }
        if (current_plat == finish_plat || step + 1 >= static_cast<int>(path.size())) {
            bot_axis = std::abs(goal.x - feet.x) < 4 ? 0.0 : (goal.x > feet.x ? 1.0 : -1.0);
            bot_jump = false;
            co_await wait(t->physics_frame);
            continue;
        }
        const Rect2& a = plats[static_cast<size_t>(path[static_cast<size_t>(step)])];
        const int next = path[static_cast<size_t>(step + 1)];
        const Rect2& b = plats[static_cast<size_t>(next)];
        const double dir = b.center().x >= feet.x ? 1.0 : -1.0;
        if (floor) {
            bool need_jump = true;
            double take_off;
            if (b.left() >= a.right()) take_off = a.right() - 16;
            else if (b.right() <= a.left()) take_off = a.left() + 16;
            else if (a.top() - b.top() <= 6) need_jump = false, take_off = feet.x;
            else take_off = dir > 0 ? std::max(a.left() + 10, b.left() - 70) : std::min(a.right() - 10, b.right() + 70);
            bot_axis = dir;
            const bool there = dir > 0 ? feet.x >= take_off : feet.x <= take_off;
            bot_jump = false;
            if (need_jump && there) {
                bot_jump = true;
                pl->request_jump();
            }
        } else {
            bot_jump = pl->velocity.y < 0;
            const double land = std::clamp(feet.x, b.left() + 22, std::max(b.left() + 22, b.right() - 22));
            bot_axis = std::abs(feet.x - land) <= 8 ? 0.0 : (land > feet.x ? 1.0 : -1.0);
            if (_bot_on(plats, feet) == next) ++step;
        }
        co_await wait(t->physics_frame);
    }
    if (r.why.empty()) r.why = "waktu habis";
    r.deaths = run_deaths - deaths_before;
    bot_axis = 0;
    bot_jump = false;
}

}  // namespace pz

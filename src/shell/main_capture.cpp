// Screenshots of the program by itself: one capture (--capture-game,
// --capture-menu), and the capture tour (--shots=) that walks a list of
// named screens and situations and saves a picture of each.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "engine/canvas/camera_2d.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_count.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/file.hpp"
#include "engine/ui/button.hpp"
#include "interface/interface.hpp"
#include "multiplayer/coop_objects.hpp"
#include "multiplayer/net_coop.hpp"
#include "multiplayer/net_online.hpp"
#include "play/level_objective.hpp"
#include "play/player.hpp"
#include "play/tutorials.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

// Seconds between the end of a shot's action and its picture, so that page transitions and a fresh
// level have time to settle.
constexpr double SHOT_WAIT = 1.6;
// Upper bound in seconds for the steps that wait on another player or a server. When it runs out
// the step simply ends, and the tour still takes a picture of whatever page is up.
constexpr double NETWORK_WAIT = 60.0;
constexpr int SHOT_POINTER = 2001;  // the tour's finger on the right pad

// Read from the monotonic clock, so a change of the system time cannot bend a measurement. Only
// the difference of two readings means anything.
int64_t steady_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The resident memory of the process in MB; 0 when unknown.
double resident_mb() {
    // The second field of statm is the resident count, so the total has to be read first to reach
    // it. Where the file does not exist the read fails and the result is 0.
    std::ifstream in("/proc/self/statm");
    long pages_total = 0, pages_resident = 0;
    if (!(in >> pages_total >> pages_resident)) return 0.0;
    // The file counts in pages, taken here as 4096 bytes: 25600 resident pages give 100.0 MB.
    return static_cast<double>(pages_resident) * 4096.0 / (1024.0 * 1024.0);
}

// Pages the tour shows by name.
struct PageShot {
    const char* name;
    void (Game::*show)();
};
// _shot_action searches this table before its own branches, so a name listed here wins over a
// branch of the same name. The name also becomes part of the file name, as in shot_menu.png.
constexpr PageShot PAGE_SHOTS[] = {
    {"menu", &Game::show_menu},         {"worlds", &Game::show_worlds},      {"profile", &Game::show_profile},
    {"board", &Game::show_leaderboard}, {"shop", &Game::show_shop},          {"online", &Game::show_online},
    {"coop", &Game::show_coop},         {"coinshop", &Game::show_coin_shop}, {"store", &Game::show_store},
    {"wardrobe", &Game::show_wardrobe}, {"settings", &Game::show_settings},  {"stats", &Game::show_statistics},
};

}  // namespace

// ---- one capture ---------------------------------------------------------------------------------------

Task Game::_capture(std::string filename, bool quit_after) {
    // Without a display nothing is drawn: the checks run headless all the same.
    // A display that was named but refused us is no such machine: the picture
    // asked for is missing, and saying so is the honest result.
    if (host.is_headless()) {
        co_await next_frame();
        const bool refused = host.display_refused();
        if (refused) {
            // Nothing in the tour sets this back, so one missing picture is remembered until
            // _run_shots picks the exit code. Without quit_after that is how a failure reaches the
            // caller.
            capture_failed = true;
            log::error("capture: " + filename + " not written: the display could not be used");
        }
        if (quit_after) shutdown(refused ? 1 : 0);
        co_return;
    }
    // The page may have been changed just before this call. Two frames let it update, and the wait
    // for a drawn frame makes sure that the picture shows the new state and not the one before.
    co_await next_frame();
    co_await next_frame();
    co_await frame_drawn();
    const io::fs::path dir = capture_dir();
    io::make_dirs(dir);
    const bool ok = host.save_screenshot(dir / filename);
    if (!ok) {
        capture_failed = true;
        log::error("capture: " + filename + " could not be written to " + dir.string());
    }
    if (quit_after) shutdown(ok ? 0 : 1);
}

Task Game::_capture_game_road() {
    // Level index 0 is pictured without the tour's settling time. The capture then quits the
    // program with its own result as the exit code.
    start_level(0);
    co_await wait(start_task(_capture("gameplay.png", true)));
}

// ---- the tour -----------------------------------------------------------------------------------------

Task Game::_shots_road() {
    // Set before the tour shows its first page, so the intro and the splash are already laid out
    // with the given inset.
    if (launch.inset && ui) ui->safe_override = *launch.inset;
    _apply_capture_steps();
    const std::vector<std::string>& names = launch.shots;
    // The intro is recognised only as the first name. It stays in the list, so _run_shots meets it
    // again, finds no action for it and takes one more picture of the current screen.
    if (!names.empty() && names.front() == "intro") {
        bool intro_over = false;
        // Connected before the intro starts, so an early finish is not missed. The handler holds a
        // reference to the local flag; the connection is declared after the flag and therefore
        // ends before it.
        ScopedConnection c = intro_finished.connect(this, [&intro_over] { intro_over = true; });
        show_intro();
        const double shown = now();
        for (double at : {0.55, 1.05, 1.45, 2.35}) {
            // The times count from the moment the intro was shown, so the time spent on saving
            // does not add up. If the first picture is done at 0.70 s, the wait for 1.05 is only
            // 0.35 s.
            const double left = at - (now() - shown);
            if (left > 0) co_await seconds(left);
            // 1.45 becomes shot_intro_145.png. Rounding keeps a product that lands just below a
            // whole number from losing one.
            co_await wait(start_task(_capture(strf("shot_intro_%d.png", static_cast<int>(std::lround(at * 100))), false)));
        }
        while (!intro_over) co_await next_frame();
    }
    show_splash();
    // Started without waiting, so the preparation runs while the splash is up and gets its
    // picture. The pages come only after the task has been waited for below.
    TaskHandle warm = start_task(_prepare_cache());
    co_await seconds(1.3);
    co_await wait(start_task(_capture("shot_splash.png", false)));
    co_await wait(warm);
    const std::string ready = strf("[startup] cache siap %d ms", static_cast<int>(std::lround(now() * 1000)));
    qa_print(ready);
    if (!launch.nobg) _background_portraits();
    co_await wait(start_task(_run_shots(names)));
}

// The list is taken by value because the coroutine outlives many suspensions; its own copy stays
// valid whatever happens to the caller's.
Task Game::_run_shots(std::vector<std::string> names) {
    for (const std::string& name : names) {
        co_await wait(start_task(_shot_action(name)));
        // "ouch" takes its own picture at the moment of the loss.
        if (name == "ouch") continue;
        co_await seconds(SHOT_WAIT);
        co_await wait(start_task(_capture("shot_" + name + ".png", false)));
    }
    // A failed picture does not stop the tour. The remaining names are still walked, and the exit
    // code reports 1 at the end.
    shutdown(capture_failed ? 1 : 0);
}

// Ends the same way on arrival and on timeout; a caller that needs to know which has to look at
// the page itself.
Task Game::_await_page(std::string name, double limit) {
    const double until = now() + limit;
    while (page != name && now() < until) co_await next_frame();
}

void Game::_snap_shot_camera() {
    if (!player || !world_camera) return;
    // The ground line must move before the target is asked for, because the target uses the
    // smaller of the ground line and the player's y + 100. With an old line at 300 and the player
    // put at 600 the view would stay at 300; after this it follows 600.
    camera_ground_y = player->position().y;
    world_camera->set_position(_gameplay_camera_target());
    world_camera->set_offset({0, 0});
}

// Clears what can hold a level still: an open dialog, a frozen player and a tutorial waiting to be
// acknowledged. Each part may be absent.
void Game::_shot_level_ready() {
    if (ui && !ui->modal_kind.empty()) ui->_dismiss_modal();
    if (player) player->frozen = false;
    if (tutorials) tutorials->acknowledge();
}

Task Game::_shot_action(std::string name) {
    for (const PageShot& p : PAGE_SHOTS)
        if (name == p.name) {
            (this->*p.show)();
            co_return;
        }
    const std::string n = name;
    if (n == "levels") {
        // Resets the selection, so the picture does not depend on the world opened by an earlier
        // shot.
        selected_world = 0;
        show_levels();
    } else if (n == "preview" || n == "preview8") {
        // Indices count from 0 while the unlocked value counts levels: index 7 is locked at 7
        // unlocked levels and open from 8.
        const int index = n == "preview" ? 0 : 7;
        if (index >= store.data.unlocked) log::warn(strf("shot %s: level %d is locked; the page stays", n.c_str(), index + 1));
        show_level_preview(index);
    } else if (n == "lobby") {
        if (ui) ui->gift_prompted = true;
        show_menu();
    } else if (n == "lobby30" || n == "lobby36" || n == "lobby42" || n == "lobby48") {
        // Worn for the picture only: no save is asked for.
        store.data.skin = std::stoi(n.substr(5));
        if (ui) ui->gift_prompted = true;
        show_menu();
    } else if (n == "room30" || n == "room36" || n == "room42" || n == "room48") {
        // The digits after "room" are the id, so "room36" gives 36. The branch accepts four fixed
        // names, so the conversion cannot throw.
        const int id = std::stoi(n.substr(4));
        if (ui) {
            ui->showroom_id = id;
            // An id past the end of the skin list leaves the hero as it was; the list is not read
            // out of range.
            if (id < static_cast<int>(skins.size())) ui->showroom_hero = skins[static_cast<size_t>(id)].hero;
        }
        show_store();
    } else if (n == "activities" || n == "currency" || n == "modes") {
        // These panels open over the current page, so the name before them in the list decides the
        // background. The quests and the spin show the menu first.
        if (ui) n == "activities" ? ui->open_activities() : n == "currency" ? ui->open_currency_info() : ui->open_modes();
    } else if (n == "quests" || n == "spin") {
        show_menu();
        co_await next_frame();
        if (ui) n == "quests" ? ui->open_quests() : ui->open_spin();
    } else if (n == "cycle") {
        if (ui) ui->_cycle_skin(1);
    } else if (n == "adspin" || n == "adcoin") {
        // The open prize wheel's advert buttons: the spin first, the coin bonus second.
        const size_t which = n == "adspin" ? 0 : 1;
        Button* b = ui ? ui->_spin_ctl.ads[which].get() : nullptr;
        // Pressed only when a player could press it too; a hidden or disabled button leaves the
        // screen as it is.
        if (b && b->is_visible() && !b->is_disabled()) b->pressed.emit();
    } else if (n == "perf") {
        co_await wait(start_task(_shot_perf()));
    } else if (n == "findlocal" || n == "gachashot") {
        show_online();
        if (online) online->find_match("127.0.0.1");
        // One deadline covers both waits below: if the gacha dialog takes 40 s to appear, about 20
        // s are left for the game page.
        const double until = now() + NETWORK_WAIT;
        if (n == "gachashot") {
            while ((!ui || ui->modal_kind != "gacha") && now() < until) co_await next_frame();
            co_await seconds(1.2);
            co_await wait(start_task(_capture("shot_gacha.png", false)));
        }
        while (page != "game" && now() < until) co_await next_frame();
    } else if (n == "emote") {
        send_emote("love");
        co_await seconds(0.6);
        if (ui) ui->_toggle_emotes();
    } else if (n == "endless") {
        start_endless();
    } else if (n == "walk") {
        if (tutorials) tutorials->acknowledge();
        // Enters a held finger in the touch table. It has to be erased after the walk, or the
        // direction would stay pressed into the next shots.
        touch[SHOT_POINTER] = "right";
        co_await seconds(1.4);
        touch.erase(SHOT_POINTER);
    } else if (n == "wait") {
        co_await seconds(2.0);
    } else if (n == "ouch") {
        _shot_level_ready();
        co_await seconds(0.3);
        kill_player("QA: reaksi kalah");
        co_await seconds(0.35);
        co_await wait(start_task(_capture("shot_ouch.png", false)));
    } else if (n == "tocp") {
        Vec2 cp;
        // Sets the player down 120 px before the checkpoint and 4 px above it: a checkpoint at
        // (1000, 600) gives (880, 596). A level without one leaves the player in place.
        if (player && current && record_point(*current, "checkpoint", cp)) player->reset_at(cp - Vec2{120, 4});
    } else if (n == "playnow") {
        show_menu();
        co_await next_frame();
        Control* b = ui ? ui->ref("play_now") : nullptr;
        // The cast gives null both for a missing reference and for a control that is not a button,
        // so one test covers the two.
        if (auto* button = dynamic_cast<Button*>(b)) {
            button->pressed.emit();
            co_await wait(start_task(_await_page("game", NETWORK_WAIT)));
            co_await seconds(1.0);
        }
    } else if (n == "tokey") {
        // Outside a co-op level the cast gives null and nothing moves.
        if (auto* co = dynamic_cast<CoopObjects*>(coop_objects); co && player) {
            player->reset_at(co->key_home + Vec2{0, 20});
            _snap_shot_camera();
        }
    } else if (n == "todoor") {
        _shot_level_ready();
        if (auto* obj = dynamic_cast<LevelObjective*>(objective))
            std::fill(obj->activated.begin(), obj->activated.end(), true);
        Vec2 finish;
        if (player && current && record_point(*current, "finish", finish)) {
            player->reset_at(finish - Vec2{10, 4});
            _snap_shot_camera();
            co_await seconds(1.0);
            // Put back after a second in which the player may have moved. The pointer is tested
            // again because clearing the world during the wait sets it to null.
            if (player) player->reset_at(finish - Vec2{10, 4});
        }
    } else if (n == "host") {
        if (net && net->host()) {
            const double until = now() + NETWORK_WAIT;
            while (net->ids().size() < 2 && now() < until) co_await next_frame();
            net->start_game();
        }
    } else if (n == "join") {
        const double until = now() + NETWORK_WAIT;
        while (page != "game" && now() < until) {
            // Tries again each second while there is no transport, so this side may be started
            // before the host. An existing connection is left alone.
            if (net && !net->transport()) net->join("127.0.0.1");
            co_await seconds(1.0);
        }
    } else if (n == "game") {
        start_level(0);
    } else if (n == "play") {
        if (tutorials) tutorials->acknowledge();
    } else if (n == "pause") {
        pause_game();
    } else if (n == "world3") {
        start_level(18);
    } else if (n == "lv01" || n == "lv08" || n == "lv14" || n == "lv20" || n == "lv26" || n == "lv30") {
        // "lv08" gives 8 and so index 7; the leading zero is read as decimal.
        start_level(std::stoi(n.substr(2)) - 1);
        co_await seconds(0.8);
        _shot_level_ready();
        if ((n == "lv14" || n == "lv20") && player && current && json_int(*current, "sky_routes") > 0) {
            // The second sky step of the route, 40 px in and 2 px above it.
            int seen = 0;
            for (const Json& p : json_arr(*current, "platforms")) {
                // A sky step is recognised by its exact size, 112 by 16. The counter stands last
                // in the condition, so it rises only for a match: the first match is passed over
                // and the second is used.
                if (!p.is_array() || p.size() < 4 || as_num(p[2]) != 112 || as_num(p[3]) != 16 || ++seen < 2) continue;
                player->reset_at({as_num(p[0]) + 40, as_num(p[1]) - 2});
                _snap_shot_camera();
                break;
            }
        }
    }
    // Any other name just waits and captures what is on screen.
}

Task Game::_shot_perf() {
    SceneTree* t = tree();
    perf_physics_ms_ = 0.0;
    perf_measuring_ = true;
    perf_tick_start_us_ = -1;
    // Closes a tick whose start was noted and adds its length. The value -1 means no open tick, so
    // a signal without a start adds nothing. The scoped connection ends with this task.
    ScopedConnection tick_end = t->physics_frame.connect(this, [this] {
        if (perf_tick_start_us_ >= 0) perf_physics_ms_ += static_cast<double>(steady_us() - perf_tick_start_us_) / 1000.0;
        perf_tick_start_us_ = -1;
    });
    const double started = now();
    int64_t last = steady_us();
    double frame_ms = 0.0;
    int frames = 0;
    while (now() - started < 3.0) {
        co_await next_frame();
        const int64_t at = steady_us();
        // Sums the time from one resumption of this task to the next, so 180 frames in 3 s average
        // about 16.67 ms.
        frame_ms += static_cast<double>(at - last) / 1000.0;
        last = at;
        ++frames;
    }
    perf_measuring_ = false;
    const double span = std::max(1e-6, now() - started);
    // The physics time is divided by frames and not by ticks: a frame with two ticks of 2 ms
    // counts as 4 ms.
    const std::string line =
        strf("[perf] fps=%d page=%s process=%.2fms physics=%.2fms objects=%d nodes=%d mem=%.1fMB",
             static_cast<int>(std::lround(frames / span)), page.c_str(), frames ? frame_ms / frames : 0.0,
             frames ? perf_physics_ms_ / frames : 0.0, live_node_count(), t->node_count(), resident_mb());
    qa_print(line);
}

}  // namespace pz

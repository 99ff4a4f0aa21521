/*
 * Builds the hub's components in a fixed order when it enters the tree, then starts the one road
 * the launch mode asks for; the race server leaves early with its network node alone. The roads
 * are tasks that wait on signals, frames and timers between pages. Components are children owned
 * by the tree, and the hub's pointers to them are borrowed. Ending goes through shutdown, which
 * writes the queued save, and then quit_clean, which silences audio and asks the host to quit a
 * second later.
 */
#include "shell/main.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_player.hpp"
#include "engine/canvas/camera_2d.hpp"
#include "engine/canvas/canvas_layer.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/core/timer.hpp"
#include "engine/io/file.hpp"
#include "engine/io/paths.hpp"
#include "heroes/cat_model.hpp"
#include "interface/interface.hpp"
#include "multiplayer/net_coop.hpp"
#include "multiplayer/net_online.hpp"
#include "play/backdrop.hpp"
#include "play/tutorials.hpp"
#include "play/world_art_v126.hpp"
#include "shell/asset_depot.hpp"
#include "shell/audio_director.hpp"
#include "shell/profile_fx.hpp"
#include "shell/render_cache.hpp"
#include "shell/rewarded_ads.hpp"
#include "shell/screen_rect.hpp"

namespace pz {

// The store's path reads the member `launch`, because `launch_` has been moved from by then. This
// relies on `launch` being declared before `store` in the class.
Game::Game(GameHost& host_, LaunchOptions launch_, const Clock& clock_)
    : CanvasItem("Game"),
      host(host_),
      launch(std::move(launch_)),
      clock(clock_),
      store(io::user_file(launch.load_file), clock_, io::packaged("data/skins.json")) {}

Game::~Game() = default;

// ---- start-up ---------------------------------------------------------------------------------

void Game::_enter_tree() {
    // The zero point for now(), taken before any component is built.
    started_at_ = tree() ? tree()->time() : 0.0;
    // Figures and views read the model switches from the command line.
    AnimalModel::set_user_arguments(launch.args);
    // 1. The race server builds its node and nothing else.
    if (launch.mode == LaunchMode::Server) {
        // Returning here means the server has no loaded progress, level index, interface or audio.
        // Code that runs in every mode must therefore cope with `ui`, `audio` and `assets` being
        // null.
        _build_server();
        return;
    }
    set_process(true);
    set_physics_process(true);
    set_process_input(true);
    // 2. Close requests and the back action reach the hub as notifications
    //    (the engine never quits by itself); 3. the input actions.
    install_input_actions();
    Input::main().close_requested.connect(this, [this] { _on_close_request(); });
    Input::main().back_requested.connect(this, [this] { _on_back_request(); });
    Input::main().focus_changed.connect(this, [this](bool f) { _on_focus(f); });
    // 4-5. Progress: test modes read and write their own file (the launch
    //      description chose it); capture and bot runs write a file of their own.
    store.load_progress();
    // Must follow the load: the store was made on the file to read, and from here on its saves go
    // to the other one.
    if (launch.save_file != launch.load_file) store.save_path = io::user_file(launch.save_file);
    // 6. The level index.
    catalog.open();
    // A copy, so later changes to the catalogue's index do not reach `levels`.
    levels = catalog.index;
    // 7. Texture loader, then the portrait cache.
    assets = add<AssetDepot>();
    // The depot is added first because the world layers below hand `assets` to the backdrop.
    render_cache = add<RenderCache>();
    render_cache->game = this;
    // 8-11. Back layer, world, feedback canvas and camera.
    _build_world_layers();
    // 12. The interface on the front layer; `game` is set before it enters the tree.
    front_layer = add<CanvasLayer>("FrontLayer", 1);
    auto iface = std::make_unique<Interface>();
    iface->game = this;
    // add_child takes ownership and returns the plain pointer kept here. The nodes made further
    // down follow the same pattern: set `game`, add to the tree, keep the borrowed pointer.
    ui = static_cast<Interface*>(front_layer->add_child(std::move(iface)));
    // 13. The skin list.
    load_skins();
    // 14. The display's frame rate; every viewport size change re-applies the settings.
    _display_fps = display_fps_for(host.refresh_rate(), host.os_name());
    // The signal reports later changes alone, so the settings are also applied once directly
    // below. `_display_fps` is set before either can run.
    if (Viewport* vp = host.viewport()) vp->size_changed.connect(this, [this] { apply_performance(); });
    apply_performance();
    // 15. Audio.
    host.open_audio();
    // Needs the loaded progress for the volumes and the depot for its loader, so it cannot move
    // above those steps.
    _load_audio();
    // 16. Adverts; 17. the network nodes.
    ads = add<RewardedAds>();
    auto coop = std::make_unique<NetCoop>();
    coop->game = this;
    net = static_cast<NetCoop*>(add_child(std::move(coop)));
    _wire_coop();
    auto race = std::make_unique<NetOnline>();
    race->game = this;
    online = static_cast<NetOnline*>(add_child(std::move(race)));
    _wire_online();
    // 18. The advert signals.
    _connect_adverts();
    // 19. Tutorials, off for the whole run under --test-host.
    auto tut = std::make_unique<Tutorials>();
    tut->game = this;
    tut->enabled = !launch.test_host;
    tutorials = static_cast<Tutorials*>(add_child(std::move(tut)));
    // 20. The mode.
    _choose_mode();
}

void Game::_build_server() {
    set_process(false);
    set_physics_process(false);
    set_process_input(false);
    auto race = std::make_unique<NetOnline>();
    race->game = this;
    online = static_cast<NetOnline*>(add_child(std::move(race)));
    // The quit hook captures the host and not the hub, since the host is required to outlive it.
    GameHost* h = &host;
    online->hooks.quit = [h](int code) { h->quit(code); };
    // The server sleeps in its network wait rather than between frames, so a
    // state is passed on as soon as it arrives.
    if (online->start_server()) host.set_max_fps(0);
}

void Game::_build_world_layers() {
    back_layer = add<CanvasLayer>("BackLayer", -1);
    backdrop = back_layer->add<Backdrop>();
    backdrop->depot = assets;
    world_haze = back_layer->add<ScreenRect>("WorldHaze");
    // Alpha 0 makes the haze fully transparent at first.
    world_haze->set_color(Color(1.0f, 0.98f, 0.95f, 0.0f));
    world_haze->under = backdrop;
    backdrop->haze = world_haze;
    // A static switch: once off, it stays off for later calls in this process unless something
    // sets it again. It is set before the grade is made.
    if (launch.legacy_world) WorldArt::enabled = false;
    world_grade = static_cast<WorldGrade*>(back_layer->add_child(WorldArt::make_grade(0)));
    world_grade->hide();
    world_grade->under = backdrop;
    backdrop->grade = world_grade;

    world = add<CanvasItem>("World");
    auto fb = std::make_unique<GameplayFeedback>();
    fb->game = this;
    _feedback_canvas = static_cast<GameplayFeedback*>(add_child(std::move(fb)));

    world_camera = add<Camera2D>("WorldCamera");
    world_camera->set_zoom(GAMEPLAY_ZOOM);
    world_camera->make_current();
}

void Game::_choose_mode() {
    switch (launch.mode) {
        case LaunchMode::TestHost:
            // Goes straight to the menu, without the intro, the splash or its warm-up.
            show_menu();
            return;
        // The checks begin at the next idle moment, once start-up has finished.
        case LaunchMode::Qa: call_deferred([this] { start_task(_run_qa()); }); return;
        case LaunchMode::Qa126: call_deferred([this] { start_task(_run_qa126()); }); return;
        case LaunchMode::ProfileFx: {
            auto profiler = std::make_unique<ProfileFx>();
            profiler->game = this;
            add_child(std::move(profiler));
            return;
        }
        case LaunchMode::QaPlay: _mode_not_built("--qa_play"); return;
        case LaunchMode::Bot: start_task(_run_bot(launch.bot_list)); return;
        case LaunchMode::Shots: start_task(_shots_road()); return;
        case LaunchMode::CaptureGame: start_task(_capture_game_road()); return;
        case LaunchMode::CaptureMenu:
            start_task(_capture_menu_road());
            return;
        // Server is listed to complete the switch; _enter_tree returns before it gets here in that
        // mode.
        case LaunchMode::Game:
        case LaunchMode::Server:
            start_task(_run_game_road());
            return;
    }
}

void Game::_mode_not_built(const char* switch_name) {
    std::fprintf(stderr, "mode not built yet: %s\n", switch_name);
    // Ends without quit_clean, so there is no one-second wait. Setting the flag makes a later
    // shutdown or quit_clean return at once, and the exit code stays 2.
    quitting_ = true;
    host.quit(2);
}

Task Game::_run_game_road() {
    show_intro();
    // The start stays suspended here until the signal fires, so every way of ending or skipping
    // the intro has to emit `intro_finished`.
    co_await wait(intro_finished);
    // Saved, so the next start's intro can be skipped.
    store.data.intro_seen = true;
    store.queue_save();
    show_splash();
    co_await wait(start_task(_prepare_cache()));
    // The page may have changed during the warm-up; opening the menu regardless would throw the
    // player out of it.
    if (page == "splash") show_menu();
    _background_portraits();
}

Task Game::_capture_menu_road() {
    _apply_capture_steps();
    show_menu();
    // Let the page lay out, finish its entrance and draw before it is captured.
    co_await next_frame();
    co_await seconds(0.8);
    co_await frame_drawn();
    co_await frame_drawn();
    io::fs::path out = capture_dir();
    io::make_dirs(out);
    bool ok = host.save_screenshot(out / "menu.png");
    if (!ok) log::error("capture: menu.png could not be written");
    // quit_clean does not write the queued save itself. The outfit and stars set for the capture
    // reach the disk when _exit_tree flushes the store.
    quit_clean(ok ? 0 : 1);
}

void Game::_apply_capture_steps() {
    for (const CaptureStep& step : launch.capture_steps) {
        if (step.kind == CaptureStep::Wear) {
            // A later pair for the same slot replaces the earlier one, though both items stay
            // owned.
            store.data.outfit[step.slot] = step.item;
            std::string key = step.slot + ":" + step.item;
            auto& owned = store.data.owned_items;
            // "none" empties a slot and is no item, so it never enters the owned list; the search
            // keeps an item from being listed twice.
            if (step.item != "none" && std::find(owned.begin(), owned.end(), key) == owned.end()) owned.push_back(key);
        } else {
            // A count of 7 gives levels 1 and 2 three stars each, and the remainder is dropped. A
            // count of 100 would give 33 levels and is held to 5 * 6 = 30. Zero or less changes
            // nothing.
            int n = std::min(step.stars / 3, static_cast<int>(LevelCatalog::WORLD_COUNT * 6));
            for (int lv = 1; lv <= n; ++lv) store.data.stars[std::to_string(lv)] = 3;
        }
    }
    if (!launch.capture_steps.empty()) store.queue_save();
}

void Game::_exit_tree() {
    // A level request in flight must not start its level any more.
    ++_load_sequence;
    // The server never loaded its progress, so it must not write any.
    if (launch.mode != LaunchMode::Server) store.flush_pending_save();
    // After quit_clean this is the second call, so the director's shutdown has to bear being
    // repeated.
    if (audio) audio->shutdown();
}

// ---- notifications ------------------------------------------------------------------------------

void Game::_on_close_request() { request_quit(); }

// Undoes the innermost thing first: an open dialog, then the out-of-lives state, then the page,
// then play. The order of the tests matters, since several can hold at once, and the first match
// uses up the press.
void Game::_on_back_request() {
    if (ui && ui->close_dialog()) return;
    if (page == "intro" || page == "splash") return;
    if (exhausted) {
        // While a revive request or a reward is pending, the press is swallowed, so the player
        // cannot leave in the middle of an advert.
        if (pending_revive_id < 0 && !reward_busy) {
            // Opens the level list on the world just played; without a record the earlier
            // selection stands.
            selected_world = (current && !current->empty()) ? record_world(*current) : selected_world;
            show_levels();
        }
        return;
    }
    if (page == "settings") { back_from_settings(); return; }
    if (page == "level_preview") { show_levels(); return; }
    // With the legacy interface this test fails, and unless a level is in play the press falls
    // through to the menu.
    if (page == "levels" && !launch.legacy_ui) { show_worlds(); return; }
    if (playing) {
        if (paused) resume_game();
        else pause_game();
        return;
    }
    if (page != "menu") show_menu();
    else request_quit();
}

void Game::_on_focus(bool focused) {
    if (!focused) {
        // A finger lifted while the window is away may never be reported, which would leave a pad
        // held down on return.
        touch.clear();
        touch_down.clear();
        _slow_seconds = 0.0;
        if (audio) audio->set_focus(false);
        pause_game();
        // Writes at once instead of waiting for the queue, because a program in the background may
        // be ended without further notice. The pending save is cancelled first, as this write
        // covers it.
        store.cancel_pending_save();
        store.save_progress();
    } else if (audio) {
        // Regaining focus restores the sound alone; a paused level waits for the player to resume
        // it.
        audio->set_focus(true);
    }
}

// ---- small services ------------------------------------------------------------------------------

int Game::display_fps_for(double refresh_hz, const std::string& os_name) {
    // A reported 48 Hz gives 30, while 60 and 120 Hz both give 60. A rate of 0 or less counts as
    // unknown and is decided by the system's name.
    if (refresh_hz > 0 && refresh_hz < 55) return 30;
    if (refresh_hz <= 0 && os_name == "Android") return 30;
    return 60;
}

void Game::install_input_actions() {
    Input& in = Input::main();
    const std::pair<const char*, std::vector<Key>> table[] = {
        {"left", {Key::A, Key::Left}},
        {"right", {Key::D, Key::Right}},
        {"jump", {Key::Space, Key::W, Key::Up}},
        {"restart", {Key::R}},
        {"pause_game", {Key::Escape, Key::P}},
    };
    for (const auto& [action, keys] : table) {
        in.add_action(action);
        for (Key k : keys) in.action_add_key(action, k);
    }
}

void Game::load_skins() {
    skins.clear();
    auto parsed = io::read_json_file(io::packaged("data/skins.json"), 1u << 20);
    if (!parsed || !parsed->is_array()) {
        log::warn("skin list missing or not a list: no skin can be bought");
        return;
    }
    for (size_t i = 0; i < parsed->size(); ++i) {
        const Json& e = (*parsed)[i];
        SkinEntry s;
        // A missing id becomes -1, which triggers the warning below, yet the entry is kept.
        // Negative prices become 0 and unknown currencies become "coin".
        s.id = static_cast<int>(json_int(e, "id", -1));
        s.name = json_str(e, "name");
        s.price = std::max<int64_t>(0, json_int(e, "price", 0));
        s.currency = json_str(e, "currency", "coin");
        if (s.currency != "coin" && s.currency != "token" && s.currency != "diamond") s.currency = "coin";
        s.rarity = json_str(e, "rarity");
        s.hero = json_str(e, "hero");
        if (s.id != static_cast<int>(i))
            log::warn(strf("skin list: entry %zu has id %d; entries must be in id order", i, s.id));
        skins.push_back(std::move(s));
    }
}

const SkinEntry* Game::skin_entry(int id) const {
    // Searches by id and not by position, so entries out of order are still found; with duplicate
    // ids the first wins.
    for (const auto& s : skins)
        if (s.id == id) return &s;
    return nullptr;
}

void Game::toast(const std::string& message, double seconds) {
    toast_message = message;
    toast_time = seconds;
    toasted.emit(message);
}

std::string Game::_time(double seconds) {
    // Fractions are cut and negative times show as zero: 125.9 gives "02:05". Minutes do not roll
    // over into hours, so 3700 gives "61:40".
    int total = std::max(0, static_cast<int>(std::floor(seconds)));
    return strf("%02d:%02d", total / 60, total % 60);
}

std::string Game::species_for_skin(int id) { return AnimalModel::species_for_skin(id); }

void Game::_load_audio() {
    // A second call keeps the existing director, so start-up can reach this more than once without
    // doubling the audio.
    if (audio) return;
    auto director = std::make_unique<AudioDirector>();
    if (assets) director->loader = &assets->loader();
    // Looks the path up at the time of each call, so sounds the warm-up loads later are found as
    // well.
    director->preloaded = [this](const std::string& path) { return preloaded.find(path); };
    audio = static_cast<AudioDirector*>(add_child(std::move(director)));
    // The saved settings go in before the menu context is chosen, so it begins with the player's
    // volumes.
    audio->configure(store.data.settings);
    audio->set_context("menu");
}

void Game::_apply_audio() {
    if (audio) audio->configure(store.data.settings);
}

void Game::sound(const std::string& name) {
    if (!audio) return;
    if (name == "meow") audio->play_voice(species_for_skin(store.data.skin), 1.0);
    else audio->play_sfx(name);
}

// Counts from the hub's entry into the tree: with an entry at 2.0 and the tree at 12.5 it gives
// 10.5. Before entry `started_at_` is -1, which the max turns into 0.
double Game::now() const { return tree() ? tree()->time() - std::max(0.0, started_at_) : 0.0; }

void Game::shutdown(int code) {
    // The flag is set in quit_clean, after the flush, so a repeated request neither saves again
    // nor changes the exit code.
    if (quitting_) return;
    // The race server keeps no progress of its own; its racers are let go.
    if (launch.mode != LaunchMode::Server) store.flush_pending_save();
    else if (online) online->stop_server();
    quit_clean(code);
}

void Game::quit_clean(int code) {
    if (quitting_) return;
    quitting_ = true;
    if (audio) audio->shutdown();
    // Every player under the hub stops and lets go of its stream.
    std::vector<Node*> stack{this};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (auto* p = dynamic_cast<AudioPlayer*>(n)) {
            p->stop();
            p->set_stream(nullptr);
        }
        for (auto& c : n->children()) stack.push_back(c.get());
    }
    // Give the device a second to really release the stopped streams.
    auto t = tree() ? tree()->create_timer(1.0, true) : nullptr;
    // Without a tree there is no timer to wait on, so the host is told at once.
    if (!t) { host.quit(code); return; }
    // The callback holds the host and the code but not the hub, so it still works if the hub is
    // gone when the timer fires.
    GameHost* h = &host;
    t->timeout.connect([h, code] { h->quit(code); });
}

}  // namespace pz

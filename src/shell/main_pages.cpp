// Pages and navigation: the page switch, every page entry point, emotes,
// the skin purchase, the quit dialog, the splash warm-up and the background
// portraits.
#include <algorithm>

#include "engine/audio/audio_stream.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/file.hpp"
#include "engine/io/paths.hpp"
#include "engine/loader/loader.hpp"
#include "engine/physics/physics_world_node.hpp"
#include "heroes/cat_view.hpp"
#include "interface/interface.hpp"
#include "multiplayer/coop_objects.hpp"
#include "multiplayer/emotes.hpp"
#include "multiplayer/net_coop.hpp"
#include "multiplayer/net_online.hpp"
#include "multiplayer/remote_player.hpp"
#include "play/backdrop.hpp"
#include "play/player.hpp"
#include "play/tutorials.hpp"
#include "screens/catalog.hpp"
#include "shell/asset_depot.hpp"
#include "shell/audio_director.hpp"
#include "shell/main.hpp"
#include "shell/render_cache.hpp"
#include "shell/rewarded_ads.hpp"

namespace pz {

namespace {

// The renderer warm-up: the rarest skin of each hero family bare, and four wing kinds.
struct WarmUpPair {
    int skin;
    const char* wings;  // nullptr: no outfit
};
constexpr WarmUpPair WARM_UP_PAIRS[] = {
    {29, nullptr}, {35, nullptr}, {41, nullptr}, {47, nullptr}, {53, nullptr},
    {24, "angel"}, {30, "phoenix"}, {42, "bat"}, {48, "fairy"},
};
constexpr int WARM_UP_VIEW_SIZE = 64;

// A co-op friend's or race rival's body, standing `spacing` px apart per index
// to the right of the checkpoint.
Node* add_remote_body(CanvasItem& world, PhysicsWorld& physics, const LevelRecordPtr& current, Vec2 checkpoint,
                      int peer, const PlayerInfo& info, int index, const char* unnamed, double spacing) {
    // The world owns the body once it is added; the returned pointer is a plain reference for the
    // session's `remote_nodes`. The body also keeps a raw pointer to the physics world, which must
    // outlive it.
    auto body = std::make_unique<RemotePlayer>();
    body->peer_id = peer;
    body->skin_id = info.skin;
    body->outfit = info.outfit;
    body->display_name = info.name.empty() ? unnamed : info.name;
    body->physics = &physics;
    if (current) body->level_width = json_num(*current, "width", body->level_width);
    // Index 0 stands one spacing away, clear of the checkpoint itself: with 40 px, the friends at
    // index 0, 1 and 2 stand at 40, 80 and 120.
    body->set_position(checkpoint + Vec2{spacing * (index + 1), 0});
    return world.add_child(std::move(body));
}

// The peer's body is freed by the world even when the room has already forgotten it.
void free_remote_body(CanvasItem& world, int peer) {
    // Looks through the world's own children and does not stop at the first match, so a doubled
    // body of the same peer goes too.
    for (int i = world.child_count() - 1; i >= 0; --i)
        if (auto* b = dynamic_cast<RemotePlayer*>(world.child(i)); b && b->peer_id == peer) b->queue_free();
}

}  // namespace

// The common page switch. Without `keep_session` the level in play ends here: state, world and
// adverts are cleared and a pending save is written before the new page shows. With it the level
// stays as it is, for settings over a pause or the results of a race.
void Game::_show_page(const std::string& name, bool keep_session, bool rebuild_ui) {
    if (!keep_session) {
        playing = false;
        paused = false;
        settings_from_pause = false;
        _clear_world();
        exhausted = false;
        _cancel_adverts();
        store.flush_pending_save();
        if (audio) {
            audio->set_paused(false);
            audio->set_context("menu");
        }
    }
    page = name;
    log::info(strf("page: %s", page.c_str()));
    // Settings over a pause hide the level without freeing it, so both ways back,
    // back_from_settings and resume_game, must show the world again.
    if (world) world->set_visible(page == "game" || page == "complete");
    apply_performance();
    // The rebuild comes last, since the interface is built from the page and flags set above.
    if (rebuild_ui && ui) ui->rebuild();
}

void Game::show_intro() {
    page = "intro";
    log::info("page: intro");
    if (ui) ui->rebuild();
}

void Game::_intro_done() { intro_finished.emit(); }

void Game::show_splash() {
    // Read before `page` is overwritten below; the reveal belongs only to the change from the
    // intro.
    bool from_intro = page == "intro";
    loading_progress = 0.0;
    loading_indeterminate = false;
    loading_note = "Menyiapkan game…";
    page = "splash";
    log::info("page: splash");
    if (ui) {
        ui->rebuild();
        if (from_intro) ui->reveal_startup_loading();
    }
}

void Game::show_menu() {
    _show_page("menu");
    if (backdrop) backdrop->world_index = 0;
}

void Game::show_worlds() { _show_page("worlds"); }

void Game::show_levels() {
    _show_page("levels");
    if (backdrop) backdrop->world_index = selected_world;
}

void Game::show_level_preview(int index) {
    // `unlocked` is a count, not an index: with 3, levels 0, 1 and 2 open and index 3 is refused.
    // request_start_level applies the same test.
    if (index < 0 || index >= static_cast<int>(levels.size()) || index >= store.data.unlocked) return;
    preview_level_index = index;
    // Remembered so that going back to the level list shows the world of this level.
    selected_world = levels[static_cast<size_t>(index)].world;
    _show_page("level_preview");
    if (backdrop) backdrop->world_index = selected_world;
}

void Game::show_store() { _show_page("store"); }
void Game::show_wardrobe() { _show_page("wardrobe"); }
// The flag doubles as `keep_session`. From a pause, the level survives and the flag stays set for
// back_from_settings; from the menu, any session is ended.
void Game::show_settings() { _show_page("settings", settings_from_pause); }

void Game::back_from_settings() {
    if (settings_from_pause) {
        settings_from_pause = false;
        // `paused` is left set, so the way back leads to the pause and not into running play.
        page = "game";
        if (world) world->show();
        apply_performance();
        if (ui) ui->rebuild();
        return;
    }
    show_menu();
}

void Game::show_statistics() { _show_page("statistics"); }
void Game::show_profile() { _show_page("profile"); }
void Game::show_leaderboard() { _show_page("leaderboard"); }
void Game::show_coop() { _show_page("coop"); }
void Game::show_shop() { _show_page("shop"); }
void Game::show_online() { _show_page("online"); }
void Game::show_coin_shop() { _show_page("coin_shop"); }

// ---- emotes -------------------------------------------------------------------------------------

void Game::send_emote(const std::string& id) {
    double t = now();
    // Frame times summed fall a hair short of round figures: 72 frames at
    // 60 Hz are 1.2 s, and an emote that far apart goes out.
    if (t + 1e-6 < _emote_cd) return;
    // Holds the moment from which the next emote is allowed, not a remaining time, so nothing has
    // to count it down.
    _emote_cd = t + EMOTE_COOLDOWN;
    // A running co-op game comes first, then a race match. With neither, the bubble is shown right
    // here as peer 0, the local hero.
    if (net && net->active && net->in_game) net->emote(id);
    else if (online && online->in_match) online->emote(id);
    else show_emote(0, id);
}

void Game::show_emote(int peer_id, const std::string& id) {
    // The local hero is the world's "Player" node.
    CanvasItem* target = (player && world) ? dynamic_cast<CanvasItem*>(world->find_child("Player", false)) : nullptr;
    // Stays true for a peer whose body is not found, such as our own id in co-op: the bubble then
    // goes to the local hero, who also takes the pose.
    bool local = true;
    if (peer_id != 0) {
        Node* body = nullptr;
        if (net && net->active && peer_id != net->my_id()) {
            auto it = net->remote_nodes.find(peer_id);
            if (it != net->remote_nodes.end()) body = it->second;
        }
        // The race's bodies are searched only if co-op gave none, because the same peer number
        // could stand for someone else in each session.
        if (!body && online) {
            auto it = online->remote_nodes.find(peer_id);
            if (it != online->remote_nodes.end()) body = it->second;
        }
        if (auto* ci = dynamic_cast<CanvasItem*>(body)) {
            target = ci;
            local = false;
        }
    }
    if (!target || !world) return;
    if (local) _emote_pose(emote_pose_for(id));
    // The bubble becomes a child of the world, next to the heroes, so its position is in the same
    // coordinates as the target's.
    auto* bubble = world->add<Emotes>();
    bubble->kind = id;
    bubble->is_sound = Emotes::is_sound_id(id);
    bubble->follow = NodeRef<CanvasItem>(target);
    bubble->set_position(target->position() + Vec2{0, -Emotes::LIFT});
    if (bubble->is_sound) Emotes::play(this, id, Emotes::SOUND_DB);
    else Emotes::play(this, "pop", Emotes::POP_DB);
}

// ---- the skin shop ---------------------------------------------------------------------------------

void Game::buy_skin(int id) {
    const SkinEntry* entry = skin_entry(id);
    // A skin missing from the list is not refused here. It goes on with price 0 and "coin", and
    // turning it down is left to the store's result.
    int64_t price = entry ? entry->price : 0;
    std::string currency = entry ? entry->currency : "coin";
    auto& owned = store.data.owned;
    // Must be read before the purchase: `owned` refers to the live list, so afterwards a new skin
    // would look like an old one and get the equip sound without the unlock effect.
    bool was_owned = std::find(owned.begin(), owned.end(), id) != owned.end();
    Purchase r = store.buy_or_equip(id, price, currency);
    if (r == Purchase::ok) {
        if (ui) ui->message.clear();
        sound(was_owned ? "equip" : "buy");
        sound("meow");
        if (ui) {
            ui->rebuild();
            if (!was_owned) ui->unlock_effect();
        }
        return;
    }
    // Only a wallet that is short gets the coin hint; a purchase that could not
    // be saved, or a skin the list does not sell, is said plainly.
    if (ui) {
        if (r == Purchase::insufficient) ui->message = "Coin belum cukup. Tamatkan level untuk bonus coin!";
        else if (r == Purchase::save_failed) ui->message = "Gagal menyimpan. Coba lagi sebentar.";
        else ui->message = "Skin ini belum bisa dibeli.";
        ui->rebuild();
    }
}

Purchase Game::buy_outfit(const std::string& slot, const std::string& value, int64_t cost) {
    // Taken before the purchase for the same reason as in buy_skin. On a failure nothing is played
    // or rebuilt here, and the caller gets the result to explain it.
    const bool had = Catalog::owns(store.data.owned_items, slot, value);
    const Purchase r = store.buy_item(slot, value, cost);
    if (r != Purchase::ok) return r;
    sound(had ? "equip" : "buy");
    if (ui) {
        ui->rebuild();
        if (!had) ui->unlock_effect();
    }
    return r;
}

// ---- quitting ---------------------------------------------------------------------------------------

void Game::request_quit() {
    // A second request while the dialog is open is ignored. It would otherwise overwrite the two
    // remembered values with the dialog's own state.
    if (!ui || ui->modal_kind == "quit") return;
    // Both values must be taken before the lines below change them: pause_game sets `paused`, and
    // the dismissal closes the dialog that was open.
    quit_was_paused = paused;
    quit_previous_modal = ui->modal_kind;
    if (playing && !paused) pause_game();
    ui->_dismiss_modal();
    ui->open_quit_dialog();
}

void Game::cancel_quit() {
    if (ui) ui->_dismiss_modal();
    // There is no level to resume on these pages, and closing the dialog is enough.
    if (page == "intro" || page == "splash") return;
    // A level that ran before the dialog runs again; never one that stands
    // behind a tutorial or the out-of-lives dialog.
    bool behind_tutorial = quit_previous_modal == "tutorial" && tutorials && tutorials->has_current();
    // A level running when the quit was asked has `quit_was_paused` false and resumes. One already
    // paused fails this test and gets its pause page rebuilt in the last branch.
    if (playing && !quit_was_paused && !exhausted && !behind_tutorial) {
        resume_game();
    } else if (behind_tutorial && ui) {
        // request_quit dismissed the tutorial to show its own dialog, so it has to be opened
        // again; the level stays paused behind it.
        tutorials->reopen();
    } else if (ui) {
        ui->rebuild();
    }
}

void Game::confirm_quit() {
    // Everything is saved on a quit the player asked for, queued or not.
    store.queue_save();
    shutdown(0);
}

// ---- the splash warm-up ---------------------------------------------------------------------------------

std::vector<std::string> Game::warm_up_music_files() const {
    std::vector<std::string> out;
    for (const char* c : AudioDirector::MUSIC_CONTEXTS) {
        std::string rel = AudioDirector::second_choice_music(c);
        // Files missing from the package are left out, so they are neither waited for nor counted
        // in the progress. The list keeps the relative path, which later serves as the key in
        // `preloaded`.
        if (io::file_exists(io::packaged(rel))) out.push_back(rel);
    }
    return out;
}

std::vector<std::string> Game::warm_up_sound_files() const {
    std::vector<std::string> out;
    for (const char* n : AudioDirector::SFX_NAMES) {
        std::string rel = AudioDirector::effect_file(n);
        // Checked against the package like the music, so the warm-up does not try to load an
        // effect that is not there.
        if (io::file_exists(io::packaged(rel))) out.push_back(rel);
    }
    return out;
}

Task Game::_prepare_cache() {
    loading_progress = 0.0;
    loading_indeterminate = false;
    // One frame goes by first, so the splash can appear before the loading work begins.
    co_await next_frame();
    SceneTree* t = tree();
    // Each wait below gives up after WARM_UP_WAIT_LIMIT, so one file that never
    // decodes cannot hold the splash forever.
    std::vector<std::string> textures;
    for (int w = 0; w < WORLD_COUNT; ++w) {
        textures.push_back(strf("assets/scenery/world_%d.png", w));
        textures.push_back(strf("assets/world_previews/world_%d.webp", w));
    }
    if (assets) assets->request(textures);
    std::vector<int> portraits;
    // Only the worn skin's portrait is worth waiting for here; _background_portraits_job draws the
    // others later.
    if (render_cache) portraits = render_cache->missing({store.data.skin});
    std::vector<std::string> music = warm_up_music_files();
    std::vector<std::string> sounds = warm_up_sound_files();
    // One unit per file, plus one for the graphics step. With 10 pictures, 1 portrait, 8 music
    // files and 20 effects that makes 40, so the bar stands at 39/40 until the last step is done.
    const double units = static_cast<double>(textures.size() + portraits.size() + music.size() + sounds.size() + 1);
    double done = 0;
    // The lower bound is the value already shown, so the bar can stand still but not run
    // backwards.
    auto report = [&](double d) { loading_progress = std::clamp(d / units, loading_progress, 1.0); };

    loading_note = "Memuat 5 dunia...";
    double started = t ? t->time() : 0;
    while (assets && assets->progress(textures) < 1.0) {
        report(assets->progress(textures) * static_cast<double>(textures.size()));
        if (t && t->time() - started > WARM_UP_WAIT_LIMIT) {
            log::warn("warm-up: world pictures still loading after 10 s; going on without them");
            break;
        }
        co_await next_frame();
    }
    // Pictures that were given up on count as done too; otherwise the bar would lag behind for the
    // rest of the warm-up.
    done = static_cast<double>(textures.size());
    report(done);

    for (int id : portraits) {
        loading_note = "Menyiapkan hewanmu...";
        if (render_cache) co_await wait(render_cache->request(id));
        done += 1;
        report(done);
        co_await next_frame();
    }

    // Music decodes on the loader's threads while the effects load here,
    // with a frame break whenever more than 5 ms went by since the last.
    loading_note = "Menyiapkan musik & efek suara...";
    // Without a depot there is no loader: the music loop further down then only counts its files
    // and keeps none.
    ThreadedLoader* loader = assets ? &assets->loader() : nullptr;
    if (loader)
        for (const std::string& rel : music) loader->request(rel, LoadKind::Sound);
    // A monotonic clock, because several effects load within one frame and the time between them
    // has to be measured there.
    const Clock& wall = t ? t->clock() : system_clock();
    int64_t last_break = wall.monotonic_ms();
    for (const std::string& rel : sounds) {
        preloaded.keep(rel, AudioStream::from_file(io::packaged(rel)));
        done += 1;
        report(done);
        // With effects of 2 ms each, the break comes after the third, at 6 ms. The clock is read
        // again after the frame, so the wait itself is not counted as work.
        if (wall.monotonic_ms() - last_break > 5) {
            co_await next_frame();
            last_break = wall.monotonic_ms();
        }
    }
    // The director asks for the music of the contexts heard first.
    if (audio)
        for (const char* c : {"menu", "race", "coop", "endless", "world0"}) audio->_request_music(c);
    // Each music file, awaited frame by frame.
    started = t ? t->time() : 0;
    // Shared by the whole list: once the limit has passed, no later file is waited for either,
    // though those already decoded are still taken and kept.
    bool gave_up = false;
    for (const std::string& rel : music) {
        while (!gave_up && loader && loader->status(rel) == LoadStatus::Loading) {
            if (t && t->time() - started > WARM_UP_WAIT_LIMIT) {
                log::warn("warm-up: music still loading after 10 s; going on without it");
                gave_up = true;
                break;
            }
            co_await next_frame();
        }
        if (loader) {
            std::optional<LoadResult> r = loader->take(rel);
            // A file that failed or is still loading is simply not kept; the warm-up goes on
            // without it.
            if (r && r->status == LoadStatus::Loaded) preloaded.keep(rel, r->sound);
        }
        done += 1;
        report(done);
    }

    loading_note = "Memanaskan efek grafis...";
    loading_indeterminate = true;
    if (ui) ui->update_loading();
    // Every hero family and wing kind drawn once, two views at a time, so
    // that their materials are ready before play.
    std::vector<CatView*> batch;
    for (size_t i = 0; i < std::size(WARM_UP_PAIRS); ++i) {
        const WarmUpPair& pair = WARM_UP_PAIRS[i];
        Outfit clothes = default_outfit();
        if (pair.wings) clothes["wings"] = pair.wings;
        auto* view = add<CatView>("WarmUpView");
        view->setup(pair.skin, clothes, WARM_UP_VIEW_SIZE);
        batch.push_back(view);
        // Waits for a second view unless this is the last pair. The nine pairs make four batches
        // of two and one of a single view, which would stay undrawn and unfreed without the second
        // test.
        if (batch.size() < 2 && i + 1 < std::size(WARM_UP_PAIRS)) continue;
        // Rendered in the next frame; freed once two frames have been finished.
        co_await frame_drawn();
        co_await frame_drawn();
        for (CatView* v : batch) v->queue_free();
        batch.clear();
    }

    // Set directly, as the graphics step does not go through report().
    loading_progress = 1.0;
    loading_indeterminate = false;
    loading_note = "Siap bermain!";
    if (ui) ui->update_loading();
    // One more frame, so the full bar is seen before whoever awaits this task moves on.
    co_await frame_drawn();
}

// ---- background portraits ----------------------------------------------------------------------------------

void Game::_background_portraits() {
    // Keeps a single job at a time. The flag is cleared at the job's end, so a later call can
    // start another and pick up portraits still missing.
    if (_bg_portraits_running) return;
    _bg_portraits_running = true;
    start_task(_background_portraits_job());
}

Task Game::_background_portraits_job() {
    co_await seconds(2.5);
    std::vector<int> all;
    // The bound is the highest skin id, the same 53 that ends the bare warm-up pairs. A new skin
    // needs it raised, or its portrait is not prepared here.
    for (int i = 0; i <= 53; ++i) all.push_back(i);
    std::vector<int> missing = render_cache ? render_cache->missing(all) : std::vector<int>{};
    const auto& owned = store.data.owned;
    // Owned skins come first, each group in its old order: missing 0, 1, 2, 3 with 2 and 3 owned
    // becomes 2, 3, 0, 1. It is done once, so a skin bought later does not move up.
    std::stable_partition(missing.begin(), missing.end(),
                          [&](int id) { return std::find(owned.begin(), owned.end(), id) != owned.end(); });
    for (int id : missing) {
        // Asked again before each portrait, so the work stops during play, the opening pages and
        // the reel, and goes on within about half a second after them. A portrait already
        // requested is not called back.
        while (page == "game" || page == "intro" || page == "splash" || (ui && ui->modal_kind == "gacha"))
            co_await seconds(0.5);
        if (render_cache) co_await wait(render_cache->request(id));
        // A gap between portraits, so that menus do not carry the load of one after another
        // without a break.
        co_await seconds(0.35);
    }
    _bg_portraits_running = false;
}

}  // namespace pz

namespace pz {

std::string Game::emote_pose_for(const std::string& id) {
    // An id not named here, even an unknown one, gets "hello", so a pose always comes back.
    return (id == "gg" || id == "laugh" || id == "love" || id == "boing") ? "win" : "hello";
}

}  // namespace pz

namespace pz {

void Game::_wire_coop() {
    // The session reaches the game only through these functions. They capture `this` and use `net`
    // unchecked, so `net` must exist before the call and the Game must outlive the last hook.
    CoopHooks& h = net->hooks;
    h.remember_friend = [this](const PlayerInfo& info) { store.remember_friend(info); };
    h.start_coop = [this](int64_t seed, int stage_value) { start_coop(seed, stage_value); };
    h.complete_level = [this] { complete_level(); };
    h.host_went_away = [this] {
        // Asked first because the player may have left the level already; a host going away must
        // not pull them off another page.
        if (page == "game" || page == "complete") show_coop();
    };
    h.show_emote = [this](int peer, const std::string& id) { show_emote(peer, id); };
    h.leave_race = [this] {
        if (online) online->leave();
    };
    // Looked up anew at each call. `coop_objects` changes with the level, and a pointer captured
    // here would keep the value it had at wiring time.
    auto objects = [this] { return dynamic_cast<CoopObjects*>(coop_objects); };
    h.key_changed = [objects](int holder) {
        if (CoopObjects* co = objects()) co->key_changed(holder);
    };
    h.gate_changed = [objects](bool open) {
        if (CoopObjects* co = objects()) co->gate_changed(open);
    };
    h.reached_changed = [objects](int count, int total) {
        if (CoopObjects* co = objects()) co->reached_changed(count, total);
    };
    h.spawn_body = [this](int peer, const PlayerInfo& info, int index) {
        // Without a level there is nothing to stand in, so no body is made and the peer gets no
        // entry in `remote_nodes`.
        if (!world || !level_physics) return;
        net->remote_nodes[peer] =
            add_remote_body(*world, level_physics->world(), current, checkpoint, peer, info, index, "Teman", 40.0);
    };
    h.free_body = [this](int peer) {
        if (world) free_remote_body(*world, peer);
    };
    h.body_state = [this](int peer, Vec2 pos, Vec2 vel, double face, const std::string& st, bool key) {
        auto it = net->remote_nodes.find(peer);
        // A state for a peer without a body is dropped. It can arrive before the spawn or after
        // the body was removed.
        if (auto* b = it == net->remote_nodes.end() ? nullptr : dynamic_cast<RemotePlayer*>(it->second)) {
            b->push_state(pos, vel, face, st);
            b->holding_key = key;
        }
    };
    h.own_state = [this](Vec2& pos, Vec2& vel, double& face, std::string& st) {
        // False means there is no hero to report, and the output values are left untouched.
        if (!player || !playing) return false;
        pos = player->position();
        vel = player->velocity;
        // Reduced to -1 or 1, with a facing of 0 counting as right.
        face = player->facing() < 0 ? -1.0 : 1.0;
        // Any of these states makes the hero count as held, so friends are not shown a run or jump
        // that is not taking place.
        const bool held = player->frozen || player->is_dying() || player->is_celebrating() || paused;
        st = coop_pose(held, player->is_on_floor(), vel);
        return true;
    };
}

void Game::_wire_online() {
    // The counterpart of _wire_coop for races, under the same conditions: `online` must exist, and
    // the Game must outlive the hooks.
    RaceHooks& h = online->hooks;
    h.my_info = [this] { return net ? net->my_info() : PlayerInfo{}; };
    h.remember_friend = [this](const PlayerInfo& info) { store.remember_friend(info); };
    h.map_ok = [this](int map) {
        // A race map is an index into the story levels, so endless and co-op numbers are refused
        // here. The record must also be readable and not marked as a boss level.
        if (map < 0 || map >= static_cast<int>(levels.size())) return false;
        LevelRecordPtr rec = catalog.get_level(map);
        return rec && !json_bool(*rec, "boss");
    };
    // The reel counts down and starts the race itself.
    h.open_gacha = [this](int map) {
        if (ui) ui->open_gacha(map);
    };
    h.server_went_away = [this] {
        // `race_mode` is tested too, because solo and co-op levels use the same pages and must not
        // be left when the race server goes.
        if (race_mode && (page == "game" || page == "complete")) show_online();
    };
    h.leave_coop = [this] {
        // Not forwarded when no co-op session is active. This mirrors leave_race, so either kind
        // of session can end the other.
        if (net && net->active) net->leave(false);
    };
    h.spawn_body = [this](int peer, const PlayerInfo& info, int index) {
        if (!world || !level_physics) return;
        online->remote_nodes[peer] =
            add_remote_body(*world, level_physics->world(), current, checkpoint, peer, info, index, "Lawan", 36.0);
    };
    h.free_body = [this](int peer) {
        if (world) free_remote_body(*world, peer);
    };
    h.body_state = [this](int peer, Vec2 pos, Vec2 vel, double face, const std::string& st) {
        auto it = online->remote_nodes.find(peer);
        if (auto* b = it == online->remote_nodes.end() ? nullptr : dynamic_cast<RemotePlayer*>(it->second))
            b->push_state(pos, vel, face, st);
    };
    h.own_state = [this](Vec2& pos, Vec2& vel, double& face, std::string& st) {
        if (!player || !playing) return false;
        pos = player->position();
        vel = player->velocity;
        face = player->facing() < 0 ? -1.0 : 1.0;
        // Unlike the co-op state, this takes no account of a held hero: the pose comes from the
        // floor test and the velocity alone.
        st = race_pose(player->is_on_floor(), vel);
        return true;
    };
    // `elapsed` moves only in unpaused physics ticks, so time spent in a pause is not part of this
    // clock.
    h.race_clock = [this] { return elapsed; };
    h.celebrate = [this] {
        if (player) player->celebrate();
    };
    h.show_waiting = [this] {
        sound("win");
        // Has to be cleared by hand, since `keep_session` skips the reset in _show_page. The level
        // stays built and visible behind the page while the others are still running.
        playing = false;
        _show_page("complete", true);
    };
    h.place_known = [this] {
        // The place may become known after the player has left, and only the result page needs
        // redrawing for it.
        if (page == "complete" && ui) ui->rebuild();
    };
    h.toast = [this](const std::string& text, double seconds) { toast(text, seconds); };
    h.pay = [this](const RaceReward& r) {
        store.data.coins += r.coins;
        store.data.diamonds += r.diamonds;
        store.data.races += r.races;
        store.data.race_wins += r.race_wins;
        store.add_xp(r.xp);
        // Saved once at the end, so coins, diamonds, counts and experience go to disk together.
        store.save_progress();
    };
    h.show_results = [this](int64_t coins) {
        // Set before the page switch, whose rebuild is what brings the results onto the screen.
        last_reward = coins;
        playing = false;
        _show_page("complete", true);
    };
    h.show_emote = [this](int peer, const std::string& id) { show_emote(peer, id); };
}

}  // namespace pz

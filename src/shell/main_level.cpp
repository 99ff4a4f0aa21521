// The level in play: building it from its record, clearing the world,
// pausing and resuming.
#include <algorithm>
#include <cmath>

#include "engine/canvas/camera_2d.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/physics/physics_world_node.hpp"
#include "interface/interface.hpp"
#include "multiplayer/coop_objects.hpp"
#include "multiplayer/net_coop.hpp"
#include "multiplayer/net_online.hpp"
#include "play/ambient_fx.hpp"
#include "play/backdrop.hpp"
#include "play/collectible.hpp"
#include "play/encounter.hpp"
#include "play/level_objective.hpp"
#include "play/level_parallax.hpp"
#include "play/level_scenery.hpp"
#include "play/platform.hpp"
#include "play/player.hpp"
#include "play/token_pickup.hpp"
#include "play/trap.hpp"
#include "play/tutorials.hpp"
#include "play/world_art_v126.hpp"
#include "shell/audio_director.hpp"
#include "shell/main.hpp"
#include "shell/rewarded_ads.hpp"

namespace pz {

namespace {

// Bounds what one list of a level record may make.
constexpr size_t MAX_ENTRIES = 4096;

bool read_vec(const Json& v, Vec2& out) {
    if (!v.is_array() || v.size() < 2 || !is_number(v[0]) || !is_number(v[1])) return false;
    out = {as_num(v[0]), as_num(v[1])};
    return std::isfinite(out.x) && std::isfinite(out.y);
}

bool read_rect(const Json& v, Rect2& out) {
    if (!v.is_array() || v.size() < 4) return false;
    for (size_t i = 0; i < 4; ++i)
        if (!is_number(v[i]) || !std::isfinite(as_num(v[i]))) return false;
    out = {as_num(v[0]), as_num(v[1]), as_num(v[2]), as_num(v[3])};
    return true;
}

Vec2 point_of(const Json& record, std::string_view key) {
    Vec2 p;
    read_vec(json_arr(record, key), p);
    return p;
}

bool read_object(const Json& v, const Json*& out) {
    out = &v;
    return v.is_object();
}

bool read_encounter(const Json& v, const Json*& out) {
    out = &v;
    return Encounter::readable(v);
}

// Calls build(value, i) for every entry i of `list` that `read` accepts, at
// most MAX_ENTRIES of them; the others are left out with one log line each.
template <class T, class Read, class Build>
void each_entry(const Json& list, const char* what, int level_number, Read read, Build build) {
    if (list.size() > MAX_ENTRIES)
        log::warn_once(strf("level %d: %s list cut to %zu entries", level_number, what, MAX_ENTRIES));
    const size_t n = std::min(list.size(), MAX_ENTRIES);
    for (size_t i = 0; i < n; ++i) {
        T value{};
        if (read(list[i], value)) build(value, static_cast<int>(i));
        else log::warn_once(strf("level %d: %s entry %zu is malformed and left out", level_number, what, i));
    }
}

}  // namespace

// ---- building -----------------------------------------------------------------------------------

void Game::start_level(int index) {
    // 1. Only the bands of playable levels, and only with a record to build.
    if (index < 0 || (index >= static_cast<int>(levels.size()) && index < ENDLESS_BASE)) return;
    LevelRecordPtr record = get_level(index);
    if (!record || !record->is_object() || record->empty()) {
        log::warn(strf("level index %d has no record (an unreadable file or a stage out of range): not started",
                       index));
        return;
    }
    // 2-3. Mode. A carrier building its co-op stage again sends the key home
    // first, for everybody; the new objects then meet the room's state.
    if (coop_objects && net && net->active && net->in_game && net->key_holder > 0 &&
        net->key_holder == net->my_id())
        net->drop_key();
    coop_objects = nullptr;
    if (!_race_start) race_mode = false;
    if (tutorials) tutorials->enabled = !race_mode && !launch.test_host && !bot_active;
    // 4. Lives for the mode; endless stage 1 always starts with the full three.
    playing = false;
    paused = false;
    if (index >= COOP_BASE || race_mode) lives = 99;
    else if (index > ENDLESS_BASE) lives = std::clamp(endless_lives, 1, 99);
    else lives = MAX_LIVES;
    exhausted = false;
    _cancel_adverts();
    // 5-6.
    _clear_ui();
    _clear_world();
    page = "game";
    log::info(strf("page: game (level %d)", index));
    if (world) world->show();
    // 7-8.
    level_index = index;
    current = std::move(record);
    const Json& level = *current;
    replay_run = store.data.stars.count(std::to_string(index + 1)) != 0;
    replay_coins.clear();
    // 9.
    const int world_index = record_world(level);
    // The backdrop wraps an out-of-range world where the other layers clamp it.
    if (backdrop) backdrop->world_index = static_cast<int>(json_int(level, "world", 0));
    // 10. Run state.
    stars = 0;
    elapsed = 0.0;
    _combo = 0;
    _combo_time = -10.0;
    run_deaths = 0;
    checkpoint_used = checkpoint2_used = false;
    boss_defeated = !json_bool(level, "boss");
    checkpoint = point_of(level, "spawn");
    _slow_seconds = 0.0;
    // 11.
    _build_level_objects(world_index);
    // 12.
    playing = true;
    apply_performance();
    // 13. The camera jumps to its target once; the frame step eases it from there.
    camera_ground_y = checkpoint.y;
    if (world_camera) {
        world_camera->set_zoom(GAMEPLAY_ZOOM);
        world_camera->set_offset({0, 0});
        world_camera->set_position(_gameplay_camera_target());
    }
    // 14-17.
    settings_from_pause = false;
    if (audio) {
        audio->set_paused(false);
        audio->set_context(_level_music());
    }
    sound("meow");
    _build_hud();
}

void Game::_build_level_objects(int world_index) {
    if (!world || !current) return;
    const Json& level = *current;
    const int number = level_index + 1;
    const Color accent = Color::hex(PALETTE[static_cast<size_t>(world_index)]);

    // The level's solids live beside its objects and go with them.
    level_physics = world->add<PhysicsWorldNode>("LevelPhysics");
    PhysicsWorld* solids = &level_physics->world();

    // The scenery layers, before the platforms.
    {
        auto mid = std::make_unique<LevelParallax>();
        mid->level = level;
        _mid_detail = world->add_child(std::move(mid));
        auto fx = std::make_unique<AmbientFx>();
        fx->game = this;
        fx->biome = world_index;
        _ambient_fx = world->add_child(std::move(fx));
        if (WorldArt::enabled) {
            if (WorldArt::far_on) _far_detail = world->add_child(WorldArt::make_far(level));
            if (WorldArt::pit_on) _pit_art = world->add_child(WorldArt::make_pit(level, this));
        }
        auto scenery = std::make_unique<LevelScenery>();
        scenery->level = level;
        world->add_child(std::move(scenery));
    }

    each_entry<Rect2>(json_arr(level, "platforms"), "platform", number, read_rect, [&](Rect2 r, int) {
        auto p = std::make_unique<Platform>();
        p->set_position(r.position);
        p->size = r.size;
        p->accent = accent;
        p->biome = world_index;
        p->physics = solids;
        _platform_art.push_back(world->add_child(std::move(p)));
    });
    // The pit is left out where ground stands in front of its whole band.
    if (auto* pit = dynamic_cast<WorldPit*>(_pit_art)) {
        std::vector<Rect2> opaque;
        for (Node* n : _platform_art) {
            const auto* p = static_cast<const Platform*>(n);
            const Rect2 r = p->opaque_rect();
            if (r.size.x > 0) opaque.push_back(Rect2(p->position() + r.position, r.size));
        }
        pit->hide_behind(opaque);
    }

    auto hero = std::make_unique<ZempPlayer>();
    hero->set_name("Player");
    hero->skin_id = store.data.skin;
    hero->outfit = store.data.outfit;  // a copy: the figure never writes the saved outfit
    hero->death_count = run_deaths;
    hero->render_size = player_render_size();
    hero->step_sound = [this] { if (audio) audio->play_step(); };
    hero->voice = [this](double pitch) { if (audio) audio->play_voice(species_for_skin(store.data.skin), pitch); };
    hero->set_physics_world(solids);
    hero->teleport(checkpoint);
    player = static_cast<ZempPlayer*>(world->add_child(std::move(hero)));
    if (player) {
        player->died.connect(this, [this](const std::string& reason) { _respawn(reason); });
        player->landed.connect(this, [this] {
            sound("land");
            if (player) _feedback(player->position(), FeedbackEvent::LAND);
        });
        player->jumped.connect(this, [this] {
            if (player) _feedback(player->position(), FeedbackEvent::JUMP);
        });
    }

    if (json_bool(level, "coop")) {
        auto co = std::make_unique<CoopObjects>();
        co->physics = solids;
        co->configure(this, net, json_obj(level, "coop_data"));
        coop_objects = world->add_child(std::move(co));
        if (net) net->spawn_remotes();
    }
    if (race_mode && online) online->spawn_remotes();

    if (level.contains("objective") && level["objective"].is_object()) {
        auto obj = std::make_unique<LevelObjective>();
        obj->configure(level["objective"], this, world_index);
        objective = world->add_child(std::move(obj));
    }

    auto add_trap = [&](const Json& data) {
        auto trap = std::make_unique<Trap>();
        if (!trap->configure(data, this)) return;  // no place to put it
        trap->physics = solids;
        if (Node* n = world->add_child(std::move(trap))) trap_nodes.push_back(n);
    };
    each_entry<const Json*>(json_arr(level, "traps"), "trap", number, read_object,
                            [&](const Json* data, int) { add_trap(*data); });
    each_entry<const Json*>(json_arr(level, "encounters"), "encounter", number, read_encounter, [&](const Json* data, int) {
        auto e = std::make_unique<Encounter>();
        e->configure(*data, this);
        if (Node* node = world->add_child(std::move(e))) encounter_nodes.push_back(node);
    });
    if (json_bool(level, "boss")) {
        const Vec2 finish = point_of(level, "finish");
        add_trap(Json{{"kind", "boss"}, {"x", finish.x - 220}, {"y", 450}, {"w", 90}, {"h", 90}});
    }

    // Coins taken in an earlier run stay taken until the level is cleared;
    // a replay shows them all again. Generated levels show them all.
    const Json& coin_meta = json_obj(level, "coin_meta");
    const bool hide_picked = level_index < ENDLESS_BASE && !replay_run;
    for (const char* kind : {"coin", "star"}) {
        const bool coin = kind[0] == 'c';
        each_entry<Vec2>(json_arr(level, coin ? "coins" : "stars"), kind, number, read_vec, [&](Vec2 at, int i) {
            if (coin && hide_picked && store.data.picked.count(strf("%d:%d", number, i))) return;
            auto c = std::make_unique<Collectible>();
            c->setup(kind, i, this, coin ? json_obj(coin_meta, std::to_string(i)) : Json::object(), at);
            world->add_child(std::move(c));
        });
    }
    collected_stars.clear();
    // A bonus piece pays once per save, replay or not.
    each_entry<Vec2>(json_arr(level, "tokens"), "token", number, read_vec, [&](Vec2 at, int i) {
        if (store.data.token_picked.count(strf("%d:%d", number, i))) return;
        auto t = std::make_unique<TokenPickup>();
        t->setup(this, i, at);
        world->add_child(std::move(t));
    });
}

void Game::_clear_ui() {
    touch.clear();
    touch_down.clear();
    if (ui) ui->clear();
}

void Game::_build_hud() {
    if (ui) ui->rebuild();
}

std::string Game::_level_music() const {
    if (race_mode) return "race";
    if (level_index >= COOP_BASE) return "coop";
    if (level_index >= ENDLESS_BASE) return "endless";
    return strf("world%d", current && !current->empty() ? record_world(*current) : 0);
}

Vec2 Game::_gameplay_camera_target() const {
    Vec2 v{1280, 720};
    if (Viewport* vp = host.viewport()) v = vp->visible_size();
    double z = world_camera ? world_camera->zoom().x : GAMEPLAY_ZOOM;
    if (!(z > 0)) z = GAMEPLAY_ZOOM;
    const Vec2 p = player ? player->position() : checkpoint;
    const double half = v.x / (2 * z);
    const double width = current ? json_num(*current, "width", 0.0) : 0.0;
    const double x = std::clamp(p.x + (0.5 - GAMEPLAY_ANCHOR_X) * v.x / z, half, std::max(half, width - half));
    // The camera keeps to the ground line through small hops and falls below it.
    const double followed = std::min(camera_ground_y, p.y + 100);
    return {x, followed + (0.5 - GAMEPLAY_ANCHOR_Y) * v.y / z};
}

// ---- clearing -----------------------------------------------------------------------------------

void Game::_clear_world() {
    player = nullptr;
    objective = nullptr;
    coop_objects = nullptr;
    // The bodies go with the world.
    if (net) net->remote_nodes.clear();
    level_physics = nullptr;
    trap_nodes.clear();
    encounter_nodes.clear();
    _ambient_fx = _far_detail = _mid_detail = _pit_art = nullptr;
    _platform_art.clear();
    particles.clear();
    if (_feedback_canvas) _feedback_canvas->queue_redraw();
    shake = 0.0;
    _hit_flash_time = 0.0;
    touch.clear();
    touch_down.clear();
    if (world) {
        // The level may be cleared from inside one of its own objects (a
        // finish reported by the co-op gate, say): the objects leave the
        // tree now but are destroyed after this frame's callbacks.
        auto doomed = std::make_shared<std::vector<std::unique_ptr<Node>>>();
        while (world->child_count() > 0) doomed->push_back(world->remove_child(world->child(-1)));
        if (is_inside_tree() && !doomed->empty()) call_deferred([doomed] { doomed->clear(); });
        world->set_position({0, 0});
    }
    if (world_camera) {
        world_camera->set_position({0, 0});
        world_camera->set_offset({0, 0});
    }
    cam_x = 0.0;
}

void Game::_emote_pose(const std::string& pose) {
    // A hero in its death or victory pose keeps it.
    if (player && !player->frozen) player->play_pose(pose, 1.1);
}

}  // namespace pz

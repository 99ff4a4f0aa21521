// The loops of the level in play: the physics tick that feeds the player and
// tests the fall line, the checkpoints and the finish; the frame step that
// moves the camera, writes the HUD labels, picks the music and ages the
// particles; and the routing of keys, touches, the mouse and F12.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "engine/canvas/camera_2d.hpp"
#include "engine/canvas/sprite_2d.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/io/file.hpp"
#include "engine/io/paths.hpp"
#include "engine/physics/overlap.hpp"
#include "engine/ui/label.hpp"
#include "heroes/cat_model.hpp"
#include "interface/interface.hpp"
#include "multiplayer/coop_objects.hpp"
#include "multiplayer/net_online.hpp"
#include "play/backdrop.hpp"
#include "play/level_objective.hpp"
#include "play/platform.hpp"
#include "play/player.hpp"
#include "play/trap.hpp"
#include "shell/audio_director.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

constexpr const char* FALL_REASON = "Mau menjelajahi dasar jurang?";
constexpr const char* CHECKPOINT_TOAST = "Checkpoint asli! Kali ini boleh percaya.";
constexpr const char* CHECKPOINT2_TOAST = "Checkpoint 2! Tinggal sedikit lagi.";
constexpr const char* GATE_OBJECTIVE_TOAST = "Buka gerbang: ";
constexpr const char* GATE_BOSS_TOAST = "Gerbang terkunci. Pijak kepala Raja Troll tiga kali!";
constexpr double GATE_OBJECTIVE_SECONDS = 3.0;
// Subtracted from the point, so the effect shows up and to the left of it: a checkpoint at (800,
// 600) gives (792, 534).
const Vec2 CHECKPOINT_FEEDBACK_OFFSET{8, 66};

// Eases `from` toward `to` by the share 1 - e^(-rate·dt) of the way.
double ease(double from, double to, double rate, double dt) { return from + (to - from) * (1.0 - std::exp(-rate * dt)); }

// An item that is null or no Label is skipped, so callers pass their HUD members unchecked.
void set_label(CanvasItem* item, const std::string& text) {
    // Written only on change: a label that is set relayouts.
    if (auto* label = dynamic_cast<Label*>(item); label && label->text() != text) label->set_text(text);
}

}  // namespace

// Reads a two-number point from the record. A short array, a non-number or a non-finite coordinate
// gives false. `out` may already be overwritten in the non-finite case, so it counts only after a
// true result.
bool Game::record_point(const Json& record, std::string_view key, Vec2& out) {
    const Json& v = json_arr(record, key);
    if (v.size() < 2 || !is_number(v[0]) || !is_number(v[1])) return false;
    out = {as_num(v[0]), as_num(v[1])};
    return std::isfinite(out.x) && std::isfinite(out.y);
}

// ---- the physics tick ---------------------------------------------------------------------------

void Game::_physics_process(double dt) {
    // The tour's "perf" shot times each tick from here to the tree's physics_frame.
    if (perf_measuring_)
        perf_tick_start_us_ = std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
    // What follows is play time: in a pause or on a menu neither `elapsed` nor the autosave clock
    // moves, and no fall line, checkpoint or finish is tested.
    if (!playing || paused || !player) return;
    // 1-2. Clocks; the autosave clock runs over all play, not per level.
    elapsed += dt;
    store.data.playtime += dt;
    autosave_clock += dt;
    if (autosave_clock > AUTOSAVE_SECONDS) {
        // Back to zero, not less the interval: after one long tick a single save goes out instead
        // of several in a row.
        autosave_clock = 0.0;
        store.save_in_background();
    }
    // 3-5. Input, or the bot's.
    PlayerInput in;
    // The bot replaces keys and touches together. While it is active, nothing held on the real
    // input reaches the player.
    in.axis = bot_active ? bot_axis : _input_axis();
    in.jump_held = bot_active ? bot_jump : _input_jump_held();
    player->feed(in);
    // Copied each tick, so a value changed in the settings during a pause holds from the first
    // tick after it.
    player->sensitivity = store.data.settings.sensitivity;
    // 6. Control zones, from scratch every tick.
    player->reverse_controls = false;
    player->gravity_scale = 1.0;
    const Rect2 box = player->body_box();
    // Both effects were reset just above, so leaving a zone ends its effect without an exit event.
    // The gravity is assigned, not multiplied: two overlapping gravity zones still give 0.5, not
    // 0.25.
    for (Node* n : trap_nodes) {
        auto* trap = dynamic_cast<Trap*>(n);
        if (!trap || !rects_overlap(trap->rect(), box)) continue;
        if (trap->kind == "reverse_control") player->reverse_controls = true;
        else if (trap->kind == "gravity_zone") player->gravity_scale = 0.5;
    }
    // 7. The fall line.
    const Vec2 feet = player->position();
    // True again in each tick the feet stay below the line. Repeats are dropped by kill_player,
    // which returns early for a frozen player. The tick goes on after a death, which is why the
    // tests below look at `frozen` themselves.
    if (feet.y > FALL_LINE_Y) kill_player(FALL_REASON);
    if (!current || !current->is_object()) return;
    const Json& level = *current;
    // 8-9. Checkpoints; the second one also retires the first.
    Vec2 point;
    // The order of the conditions matters: record_point fills `point`, and distance_to may read it
    // only after that succeeded.
    if (!checkpoint_used && !player->frozen && record_point(level, "checkpoint", point) &&
        feet.distance_to(point) <= REACH_RADIUS) {
        checkpoint = point;
        checkpoint_used = true;
        toast(CHECKPOINT_TOAST);
        _feedback(point - CHECKPOINT_FEEDBACK_OFFSET, FeedbackEvent::CHECKPOINT);
        sound("checkpoint");
    }
    if (!checkpoint2_used && !player->frozen && record_point(level, "checkpoint2", point) &&
        feet.distance_to(point) <= REACH_RADIUS) {
        checkpoint = point;
        checkpoint2_used = true;
        // Without this, a player who skipped the first checkpoint and later walked back to it
        // would move the respawn point backwards. With both in reach in one tick, the second wins
        // because it is tested last.
        checkpoint_used = true;
        toast(CHECKPOINT2_TOAST);
        _feedback(point - CHECKPOINT_FEEDBACK_OFFSET, FeedbackEvent::CHECKPOINT);
        sound("checkpoint");
    }
    // 10. The finish.
    if (player->frozen || !record_point(level, "finish", point) || feet.distance_to(point) > REACH_RADIUS) return;
    // A level without a LevelObjective has no gate and goes straight to the boss test.
    // `boss_defeated` must be true for any finish, so a level with no boss needs that flag set as
    // well.
    auto* gate = dynamic_cast<LevelObjective*>(objective);
    if (gate && !gate->is_open()) {
        // The player can stand at the finish for many ticks. The hint is renewed only when the one
        // on show has nearly run out, so it is not restarted each tick and does not cut off a
        // fresh message.
        if (toast_time < HINT_GUARD) toast(GATE_OBJECTIVE_TOAST + gate->status(), GATE_OBJECTIVE_SECONDS);
    } else if (boss_defeated) {
        _finish_reached();
    } else if (toast_time < HINT_GUARD) {
        toast(GATE_BOSS_TOAST);
    }
}

// Decides who ends the level. A race or a co-op stage hands the finish to its session objects,
// which may have others to wait for; a solo or endless level completes at once. If the co-op
// objects are absent, the stage completes like a solo one.
void Game::_finish_reached() {
    if (race_mode && online) {
        online->on_finish();
        return;
    }
    if (level_index >= COOP_BASE) {
        if (auto* co = dynamic_cast<CoopObjects*>(coop_objects)) {
            co->on_finish();
            return;
        }
    }
    complete_level();
}

double Game::_input_axis() const {
    double axis = Input::main().axis("left", "right");
    // Fingers add to the keys. One on left and one on right cancel out to 0, while the right key
    // plus a finger on right makes 2, which the clamp brings back to 1.
    for (const auto& [id, action] : touch) {
        if (action == "left") axis -= 1;
        else if (action == "right") axis += 1;
    }
    return std::clamp(axis, -1.0, 1.0);
}

bool Game::_input_jump_held() const {
    if (Input::main().is_action_pressed("jump")) return true;
    return std::any_of(touch.begin(), touch.end(), [](const auto& t) { return t.second == "jump"; });
}

// ---- the frame step -----------------------------------------------------------------------------

std::vector<Rect2> Game::_ground_cover(Vec2 view) const {
    // Collects the parts of the window hidden behind opaque platform art, in design units, for the
    // backdrop's set_covered. A piece listed wrongly would leave a hole in the picture, so
    // doubtful platforms are passed over; an empty list merely cuts nothing.
    std::vector<Rect2> out;
    Viewport* vp = host.viewport();
    if (!vp || view.x <= 0 || view.y <= 0) return out;
    // Smaller cuts save less than the extra pieces cost.
    constexpr double MIN_SIDE = 24.0;
    const double ppu = vp->scale();
    const Vec2 window = vp->window_size();
    // Factor from window pixels to design units. With a view exactly DESIGN_WIDTH wide and 2
    // pixels per unit it is 0.5, so pixel 300 becomes 150.
    const Vec2 design{Viewport::DESIGN_WIDTH / view.x / ppu, Viewport::DESIGN_HEIGHT / view.y / ppu};
    for (Node* n : _platform_art) {
        // An unchecked cast: `_platform_art` must hold nothing but Platform nodes.
        auto* p = static_cast<Platform*>(n);
        const Rect2 r = p->opaque_rect();
        if (r.size.x <= 0 || r.size.y <= 0 || !p->is_visible_in_tree()) continue;
        // The node's own, self and inherited opacity are tested apart, since any one of them below
        // 1 lets the backdrop show through.
        if (p->modulate().a < 1 || p->self_modulate().a < 1 || p->inherited_modulate().a < 1) continue;
        const Transform2D t = p->screen_transform();
        if (t.x.y != 0 || t.y.x != 0) continue;  // turned or skewed: no longer a rectangle on screen
        const Vec2 a = t.xform(r.position) * ppu, b = t.xform(r.end()) * ppu;
        // Whole pixels, one more inside on each side, within the window.
        const double x0 = std::max(0.0, std::ceil(std::min(a.x, b.x)) + 1);
        // A top edge at pixel 10.3 becomes 12 and a bottom edge at 200.7 becomes 199, so the
        // half-covered edge pixels stay outside the cut. The min and max of the corners also cope
        // with a mirrored platform, whose corners swap.
        const double y0 = std::max(0.0, std::ceil(std::min(a.y, b.y)) + 1);
        const double x1 = std::min(window.x, std::floor(std::max(a.x, b.x)) - 1);
        const double y1 = std::min(window.y, std::floor(std::max(a.y, b.y)) - 1);
        // Also drops platforms outside the window: one from -300 to -100 gets x0 = 0 and x1 =
        // -101, a negative width.
        if (x1 - x0 < MIN_SIDE || y1 - y0 < MIN_SIDE) continue;
        out.push_back(Rect2(x0 * design.x, y0 * design.y, (x1 - x0) * design.x, (y1 - y0) * design.y));
    }
    return out;
}

void Game::_process(double dt) {
    // A NaN added once to `frame_time` or eased into the camera would stay there for good, so a
    // bad frame length counts as no time.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    // 1-3.
    frame_time += dt;
    const bool in_level_page = page == "game" || page == "complete";
    if (page == "game" && playing && !paused && elapsed > GOVERNOR_GRACE && player && !player->frozen)
        _observe_graphics_frame(dt);
    store.tick(dt);
    // 4. The backdrop fills the view; it stands still behind menus and the pause.
    //    The figures move calmly with motion off.
    AnimalModel::calm = !store.data.settings.motion;
    Vec2 view{Viewport::DESIGN_WIDTH, Viewport::DESIGN_HEIGHT};
    if (Viewport* vp = host.viewport()) view = vp->visible_size();
    if (backdrop) {
        backdrop->set_scale(Vec2{view.x / Viewport::DESIGN_WIDTH, view.y / Viewport::DESIGN_HEIGHT});
        if (Viewport* vp = host.viewport()) backdrop->pixel_scale = vp->scale() * view.x / Viewport::DESIGN_WIDTH;
        backdrop->static_menu = paused || !in_level_page;
    }
    // 5. Camera, shake, hint and HUD labels.
    if (playing && player) {
        if (!paused) {
            const Vec2 feet = player->position();
            // The ground height follows the feet only while they are on a floor, so it holds still
            // through a jump.
            if (player->is_on_floor()) camera_ground_y = ease(camera_ground_y, feet.y, GROUND_EASE, dt);
            if (world_camera) {
                const double run = std::clamp(std::abs(player->velocity.x) / ZOOM_FULL_SPEED, 0.0, 1.0);
                // At rest the target is GAMEPLAY_ZOOM, at ZOOM_FULL_SPEED or more it is
                // GAMEPLAY_MIN_ZOOM, and at half that speed it lies midway.
                const double wanted = GAMEPLAY_ZOOM + (GAMEPLAY_MIN_ZOOM - GAMEPLAY_ZOOM) * run;
                world_camera->set_zoom(ease(world_camera->zoom().x, wanted, ZOOM_EASE, dt));
                const Vec2 at = world_camera->position();
                const Vec2 target = _gameplay_camera_target();
                world_camera->set_position({ease(at.x, target.x, CAMERA_EASE, dt), ease(at.y, target.y, CAMERA_EASE, dt)});
                // The backdrop's scroll, held at 0 near the level's start. In a view 1280 wide, a
                // camera at x = 1000 gives 680 and one at 200 gives 0.
                cam_x = std::max(0.0, world_camera->position().x - view.x / 4);
            }
            shake = std::max(0.0, shake - SHAKE_DECAY * dt);
            if (world_camera) {
                // A vertical swing of about 12 cycles a second, at most half of `shake` high. With
                // motion off a zero offset is still written, which clears one left from before.
                const double dy = store.data.settings.motion ? std::sin(frame_time * 75) * shake / 2 : 0.0;
                world_camera->set_offset({0, dy});
            }
            toast_time = std::max(0.0, toast_time - dt);
            // Also once after the flash was cut short (motion switched off), to untint.
            if (_hit_flash_time > 0 || (player->visual_sprite && player->visual_sprite->modulate().g < 1.0f))
                _update_hit_tint(dt);
        }
        set_label(hud_stats, _time(elapsed));
        // The message text itself stays set after its time; an empty string is what takes the hint
        // off the screen.
        set_label(hint_text, toast_time > 0 ? toast_message : std::string());
    }
    // 6. Music, at most every 0.3 s.
    music_clock += dt;
    if (music_clock > MUSIC_PICK_SECONDS && playing && !paused && player && !player->frozen) {
        // The clock also runs in menus and pauses, so the first frame back in play usually picks
        // at once.
        music_clock = 0.0;
        std::string context = _level_music();
        const double x = player->position().x;
        for (Node* n : trap_nodes) {
            auto* trap = dynamic_cast<Trap*>(n);
            if (!trap) continue;
            const double dx = std::abs(trap->position().x - x);
            if (trap->rule == Trap::Rule::Boss && trap->hp > 0 && dx <= BOSS_MUSIC_RANGE) {
                context = "boss";
                break;
            }
            // No break here, unlike for the boss: a later trap in the list may be a living boss in
            // range, and that outranks danger.
            if (trap->armed && !trap->spent && dx <= DANGER_MUSIC_RANGE) context = "danger";
        }
        if (audio) audio->set_context(context);
    }
    // 7.
    if (backdrop) {
        backdrop->camera_x = cam_x;
        backdrop->in_menu = !in_level_page;
        backdrop->set_covered(in_level_page ? _ground_cover(view) : std::vector<Rect2>{});
    }
    // 8-9.
    if (!paused && !particles.empty()) _age_particles(dt);
    // Off the level pages the drawing is emptied once and then left alone.
    if (in_level_page || !draw_list().empty()) queue_redraw();
}

// ---- input ----------------------------------------------------------------------------------------

void Game::_input(InputEvent& e) {
    Input& in = Input::main();
    // The pause key is offered in order of priority: an open dialog first, then the intro and
    // splash, which swallow it, and then the game or page.
    const bool pause_key = in.event_is_action_pressed(e, "pause_game");
    // 1-2.
    if (pause_key && ui && ui->close_dialog()) {
        e.handled = true;
        return;
    }
    if (pause_key && (page == "intro" || page == "splash")) {
        e.handled = true;
        return;
    }
    // 3. Out of lives only R (with no revive on its way) does anything.
    if (exhausted) {
        if (in.event_is_action_pressed(e, "restart") && pending_revive_id < 0) {
            e.handled = true;
            const int index = level_index;
            // Deferred, so the level is not rebuilt while this event is still being handled. The
            // index is copied now, because `level_index` may have changed by the time the call
            // runs.
            call_deferred([this, index] { start_level(index); });
        }
        return;
    }
    // 4.
    if (pause_key) {
        e.handled = true;
        // Settings opened from a pause keep `playing` set, so there the key resumes the level
        // directly. back_from_settings is reached by key only when no level is behind the page.
        if (playing) {
            if (paused) resume_game();
            else pause_game();
        } else if (page == "settings") {
            back_from_settings();
        } else if (page == "level_preview") {
            show_levels();
        } else if (page != "menu") {
            show_menu();
        } else {
            request_quit();
        }
        return;
    }
    // 5.
    if (playing && !paused) {
        if (in.event_is_action_pressed(e, "restart")) {
            e.handled = true;
            const int index = level_index;
            call_deferred([this, index] { start_level(index); });
            return;
        }
        if (in.event_is_action_pressed(e, "jump")) {
            if (player) player->request_jump();
            sound("jump");
        }
        if (e.is_touch()) {
            switch (e.kind) {
                case InputEventKind::PointerPress:
                    // `touch_down` holds each finger pressed since the last drop, on a pad or not;
                    // `touch` holds only fingers with a pad action. A finger pressed beside the
                    // pads can therefore slide onto one and take effect.
                    touch_down.insert(e.pointer);
                    _pointer_down(e.pointer, e.position);
                    break;
                case InputEventKind::PointerRelease:
                case InputEventKind::PointerCancel:
                    touch.erase(e.pointer);
                    touch_down.erase(e.pointer);
                    break;
                case InputEventKind::PointerMove: {
                    // A finger put down before the touches were dropped (a pause, a death)
                    // is lifted and pressed again before it steers.
                    if (!touch_down.count(e.pointer)) break;
                    auto it = touch.find(e.pointer);
                    const bool was_jump = it != touch.end() && it->second == "jump";
                    // The old action goes first, because _pointer_down changes nothing off the
                    // pads: sliding off must release. A move within the jump pad asks for no
                    // second jump, but sliding from left onto jump does ask for one.
                    if (it != touch.end()) touch.erase(it);
                    _pointer_down(e.pointer, e.position, was_jump);
                    break;
                }
                default: break;
            }
        } else if (e.is_mouse() && !e.from_touch && e.button == MouseButton::Left && host.os_name() != "Android") {
            // A mouse event made from a touch is that touch again: the finger counted already.
            if (e.kind == InputEventKind::PointerPress) _pointer_down(MOUSE_POINTER, e.position);
            else if (e.kind == InputEventKind::PointerRelease) touch.erase(MOUSE_POINTER);
        }
    }
    // 6.
    if (e.is_key_press(Key::F12) && !e.echo) _save_screenshot();
}

// Binds a finger, or the mouse under MOUSE_POINTER, to the pad at this place. The bound action is
// what _input_axis and _input_jump_held read each tick; request_jump covers the press itself.
void Game::_pointer_down(int id, Vec2 at, bool suppress_jump) {
    const std::string action = ui ? ui->pad_at(at) : std::string();
    if (action.empty()) return;
    touch[id] = action;
    if (action == "jump" && !suppress_jump) {
        if (player) player->request_jump();
        sound("jump");
    }
}

std::filesystem::path Game::capture_dir() {
    const char* dir = std::getenv("ZEMP_CAPTURE_DIR");
    // An environment variable that is set but empty counts as unset.
    return (dir && *dir) ? std::filesystem::path(dir) : io::user_dir();
}

void Game::_save_screenshot() {
    const std::filesystem::path dir = capture_dir();
    // The folder may not exist yet when it comes from the environment. The file name is fixed, so
    // a new capture goes to the same path as the last.
    io::make_dirs(dir);
    if (!host.save_screenshot(dir / "screenshot.png")) log::warn("screenshot.png could not be written");
}

}  // namespace pz

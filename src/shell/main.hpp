#pragma once
// Game: the hub. The root of the game scene, alive for the whole run; it owns
// every component, and components reach each other through it (`game`).
// Its operations are grouped by theme, one implementation file per theme:
//   main.cpp          state, start-up, command line, input actions, shutdown
//   main_graphics.cpp graphics settings in force and the governor
//   main_pages.cpp    pages and navigation
//   main_loading.cpp  level records, the loading page and the mode starts
//   main_level.cpp    building and clearing the level in play
//   main_loop.cpp     the physics tick, the frame step, the camera and input
//   main_lives.cpp    deaths, lives, respawns and the pause
//   main_pickups.cpp  pickups, stomps, floating texts and the level's completion
//   main_feedback.cpp the hub's world drawing and the particle pool
//   main_adverts.cpp  rewarded adverts: the revive and the menus' reward offers
//   main_bot.cpp      the bot play-through of the story levels
//   main_capture.cpp  the program's own screenshots and the capture tour
//   main_qa.cpp       the automated checks (the smoke test and the gameplay check)
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/canvas/canvas_item.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/task.hpp"
#include "engine/io/json.hpp"
#include "shell/game_host.hpp"
#include "shell/gameplay_feedback.hpp"
#include "shell/launch.hpp"
#include "shell/level_catalog.hpp"
#include "shell/preloaded_audio.hpp"
#include "shell/progress.hpp"

namespace pz {

class AssetDepot;
class AudioDirector;
class Backdrop;
class Camera2D;
class CanvasLayer;
class ScreenRect;
class Interface;
class NetCoop;
class NetOnline;
class PhysicsWorldNode;
class RenderCache;
class RewardedAds;
class Tutorials;
class WorldGrade;
class ZempPlayer;

// One row of the packaged skin list.
struct SkinEntry {
    int id = 0;
    std::string name;
    int64_t price = 0;
    std::string currency = "coin";  // "coin", "token" or "diamond"
    std::string rarity;             // "" for the classic looks ("klasik")
    std::string hero;
};

class Game : public CanvasItem {
public:
    // ---- constant tables -------------------------------------------------------
    static constexpr int WORLD_COUNT = 5;
    static constexpr std::array<const char*, WORLD_COUNT> WORLDS = {
        "MOONLIT RUINS", "CLOCKWORK MADNESS", "HAUNTED CATACOMBS", "LAVA CHAOS", "THE TROLL KINGDOM"};
    static constexpr std::array<const char*, WORLD_COUNT> WORLD_DESC = {
        "Bulan indah. Lantainya belum tentu.",
        "Dengarkan ritmenya, hindari gergajinya.",
        "Tidak semua yang terlihat itu nyata.",
        "Tetap tenang. Semuanya sedang terbakar.",
        "Satu kerajaan. Seribu alasan untuk meong."};
    static constexpr std::array<const char*, WORLD_COUNT> PALETTE = {"72d65f", "ffc845", "a98bff", "ff8b5c", "ff86b6"};
    static constexpr std::array<std::array<float, 4>, WORLD_COUNT> HAZE_TINTS = {{
        {0.93f, 0.98f, 1.0f, 0.2f},
        {1.0f, 0.96f, 0.88f, 0.18f},
        {0.96f, 0.93f, 1.0f, 0.2f},
        {1.0f, 0.94f, 0.9f, 0.16f},
        {1.0f, 0.95f, 0.98f, 0.18f},
    }};
    static constexpr const char* LIME = "f3cb7c";
    static constexpr double GAMEPLAY_ZOOM = 2.0;
    static constexpr double GAMEPLAY_ANCHOR_X = 0.34;
    static constexpr double GAMEPLAY_ANCHOR_Y = 0.6;
    static constexpr int MAX_LIVES = 3;
    static constexpr int BONUS_COIN = 10;
    static constexpr bool ONLINE_PUBLIC = false;
    static constexpr double TOAST_SECONDS = 3.2;

    // `host` and `clock` must outlive the hub. The store and the catalogue are
    // made here; everything else when the hub enters the tree.
    Game(GameHost& host, LaunchOptions launch, const Clock& clock = system_clock());
    ~Game() override;

    GameHost& host;
    const LaunchOptions launch;
    const Clock& clock;

    // ---- owned objects ---------------------------------------------------------
    ProgressStore store;
    LevelCatalog catalog;
    std::vector<LevelIndexEntry> levels;
    AssetDepot* assets = nullptr;
    RenderCache* render_cache = nullptr;
    CanvasLayer* back_layer = nullptr;
    Backdrop* backdrop = nullptr;
    ScreenRect* world_haze = nullptr;
    WorldGrade* world_grade = nullptr;
    CanvasItem* world = nullptr;
    GameplayFeedback* _feedback_canvas = nullptr;
    Camera2D* world_camera = nullptr;
    CanvasLayer* front_layer = nullptr;
    Interface* ui = nullptr;
    std::vector<SkinEntry> skins;
    AudioDirector* audio = nullptr;
    RewardedAds* ads = nullptr;
    NetCoop* net = nullptr;
    NetOnline* online = nullptr;
    Tutorials* tutorials = nullptr;

    Signal<> intro_finished;

    // ---- pages -------------------------------------------------------------------
    std::string page = "splash";
    int selected_world = 0;
    int preview_level_index = 0;
    bool settings_from_pause = false;
    bool quit_was_paused = false;
    std::string quit_previous_modal;
    bool _bg_portraits_running = false;
    double _emote_cd = 0.0;

    // ---- loading -------------------------------------------------------------------
    int _load_sequence = 0;
    double loading_progress = 0.0;
    std::string loading_note;
    bool loading_indeterminate = false;
    int loading_level = -1;
    PreloadedAudio preloaded;  // sounds and music the warm-up loaded, kept for the run

    // ---- modes -----------------------------------------------------------------------
    uint32_t endless_seed = 0;
    uint32_t coop_seed = 0;
    int endless_lives = MAX_LIVES;
    bool race_mode = false;
    bool _race_start = false;
    Node* coop_objects = nullptr;

    // ---- the level in play ---------------------------------------------------------------
    LevelRecordPtr current;  // the record in play; null or empty when none
    int level_index = 0;
    bool playing = false;
    bool paused = false;
    bool exhausted = false;
    bool boss_defeated = true;
    int lives = MAX_LIVES;
    ZempPlayer* player = nullptr;
    Node* objective = nullptr;
    std::vector<Node*> trap_nodes, encounter_nodes;
    double elapsed = 0.0;
    int run_deaths = 0;
    int stars = 0;
    std::map<int, bool> collected_stars;
    bool replay_run = false;
    std::map<int, bool> replay_coins;
    int64_t last_reward = 0, last_tokens = 0;
    // The camera's zoom when the level was cleared: the victory card frames
    // from it, so a rebuild of the card does not zoom in again.
    double complete_zoom = 0.0;
    Vec2 checkpoint;
    bool checkpoint_used = false, checkpoint2_used = false;
    std::map<int, std::string> touch;  // pointer id -> "left", "right" or "jump"
    std::set<int> touch_down;  // pointers pressed in play since the touches were last dropped
    double cam_x = 0.0;
    double camera_ground_y = 560.0;
    double frame_time = 0.0;
    double shake = 0.0;
    double _hit_flash_time = 0.0;
    std::string toast_message;
    double toast_time = 0.0;
    Signal<const std::string&> toasted;  // every toast, also one replaced within the same tick
    CanvasItem* hud_text = nullptr;   // labels the interface registers
    CanvasItem* hud_stats = nullptr;
    CanvasItem* hint_text = nullptr;
    std::vector<WorldParticle> particles;
    bool frozen_before_pause = false;
    double autosave_clock = 0.0, music_clock = 0.0;
    int _combo = 0;
    double _combo_time = -10.0;

    // ---- graphics --------------------------------------------------------------------------
    double _slow_seconds = 0.0;
    bool _auto_low = false, _fallback_30 = false;
    int _display_fps = 60;
    int effects_level = 1;
    int feedback_level = 1;
    bool outline_allowed = true;
    Node* _ambient_fx = nullptr;
    Node* _far_detail = nullptr;
    Node* _mid_detail = nullptr;
    Node* _pit_art = nullptr;
    std::vector<Node*> _platform_art;

    // ---- adverts ------------------------------------------------------------------------------
    int pending_revive_id = -1;
    int revive_sequence = 0;  // the last request id handed out, revive or reward
    std::map<int, std::function<void()>> reward_callbacks;  // request id -> grant
    bool reward_busy = false;
    // The out-of-lives note of a revive advert that ended unrewarded; it
    // outlives the readiness refresh that follows, until the next revive
    // request or the next build of the dialog.
    std::string revive_note;

    // ---- bot and QA ----------------------------------------------------------------------------
    bool bot_active = false;
    double bot_axis = 0.0;
    bool bot_jump = false;
    bool bot_sky = false;
    std::map<std::string, int> bot_sky_hits;
    std::map<std::string, int> _qa_counts = {{"PASS", 0}, {"WARN", 0}, {"FAIL", 0}};
    struct BotResult {
        bool ok = false;
        double t = 0.0;  // seconds of physics time
        int deaths = 0;
        std::string why;
    };
    BotResult bot_result;            // of the level the bot played last
    std::vector<std::string> bot_lines;  // every line the bot printed

    // ===== the bot play-through (main_bot.cpp) ======================================================
    // Margin in px by which a jump from a reaches b; -999 when b is too high.
    static double _bot_reach(const Rect2& a, const Rect2& b);
    // The platform the feet at `point` stand on; -1 for none.
    static int _bot_on(const std::vector<Rect2>& platforms, Vec2 point);
    // The cheapest jumps from `from` to `to`, never going back; empty when none.
    static std::vector<int> _bot_path(const std::vector<Rect2>& platforms, int from, int to, bool sky = false);
    // `name` cut and padded to `width` code points.
    static std::string _bot_name(const std::string& name, size_t width);
    // Plays the levels of `which` (empty: every story level), prints their lines and quits.
    Task _run_bot(std::string which);
    // Plays level `index`; its result lands in bot_result.
    Task _bot_level(int index);

    // ===== the automated checks (main_qa.cpp) =========================================================
    // Every line the checks printed, in order.
    std::vector<std::string> qa_lines;
    void qa_print(const std::string& line);
    // The smoke test of every story level; quits, with 1 after a failed check.
    Task _run_qa();
    // The gameplay check; quits with 1 when any check failed.
    Task _run_qa126();
    // Counts and prints one verdict ("PASS", "WARN" or "FAIL").
    void _qa_note(const std::string& verdict, const std::string& check, const std::string& detail);
    // The platforms joined to `start` by jumps with a margin of 0 or more.
    static std::set<int> _qa_reachable_set(const std::vector<Rect2>& platforms, int start);
    // A point stands on a reachable platform (pad) or lies in the jump envelope of one.
    static bool _qa_point_ok(const std::vector<Rect2>& platforms, const std::set<int>& reachable, Vec2 point,
                             double radius, bool pad = false);
    // Waits `secs` of physics time, tick by tick.
    Task _qa_wait(double secs);
    // Starts level `index` ready to be driven: no dialog, the lesson confirmed, playing, no touches.
    Task _qa_begin(int index);
    // The save and corruption checks on a file of their own, deleted before and after.
    void _qa_save_check();

    // ===== captures and the capture tour (main_capture.cpp) =============================================
    // Saves the screen as `filename` in the capture folder (without a display:
    // nothing is saved); quits afterwards when asked, with 1 when it could not be written.
    Task _capture(std::string filename, bool quit_after = true);
    // The tour: each shot's action, 1.6 s, its picture; then quits.
    Task _run_shots(std::vector<std::string> names);
    // One shot's action, without its common wait and capture.
    Task _shot_action(std::string name);
    // After a shot moved the player: the ground line at its feet and the camera on its target at once.
    void _snap_shot_camera();
    bool capture_failed = false;  // some capture could not be written

    // ===== start-up, state, shutdown (main.cpp) ====================================================
    void _enter_tree() override;
    void _exit_tree() override;
    // The frame rate the display supports: 30 below 55 Hz, or with no rate on Android; else 60.
    static int display_fps_for(double refresh_hz, const std::string& os_name);
    // Makes sure the game's input actions exist and carry their keys.
    static void install_input_actions();
    // Reads the packaged skin list; a missing or malformed file leaves it empty.
    void load_skins();
    const SkinEntry* skin_entry(int id) const;
    // The hint banner's message for `seconds`.
    void toast(const std::string& message, double seconds = TOAST_SECONDS);
    // "%02d:%02d" of whole minutes and seconds.
    static std::string _time(double seconds);
    // Sound effects and the hero's voice ("meow").
    void sound(const std::string& name);
    // Makes the audio director (the child `audio`), configured from the saved settings, playing "menu".
    void _load_audio();
    // The settings page calls it after every change of a volume or a sound switch.
    void _apply_audio();
    // Releases audio, waits 1 s, ends the program with `code`.
    void quit_clean(int code = 0);
    // The ordinary end of the program: a queued save is written now (the one
    // place the last save reaches the disk), then quit_clean. The quit
    // confirmation and the system's stop signals both end here.
    void shutdown(int code = 0);
    bool quitting() const { return quitting_; }
    // The save queue, as the hub offers it to components.
    void queue_save() { store.queue_save(); }
    bool flush_pending_save() { return store.flush_pending_save(); }
    // A daily quest count, saved with the next queued save.
    void quest(const std::string& kind, int64_t amount = 1) {
        store.quest_add(kind, amount);
        store.queue_save();
    }
    // Seconds since the hub was made (the tree's clock).
    double now() const;
    // The species of a skin, for the animal voice.
    static std::string species_for_skin(int id);

    // The system's notifications, delivered to the hub instead of ending the program.
    void _on_close_request();
    void _on_back_request();
    void _on_focus(bool focused);

    // ===== graphics settings (main_graphics.cpp) ======================================================
    int quality_tier() const;
    std::string graphics_value(const std::string& key) const;
    int player_render_size() const;
    void set_graphics_option(const std::string& key, const std::string& value);
    void apply_performance();
    // The governor: one frame of `delta` seconds of real play.
    void _observe_graphics_frame(double delta);
    // The frame cap in force.
    int frame_cap() const;

    // ===== pages and navigation (main_pages.cpp) ========================================================
    void _show_page(const std::string& name, bool keep_session = false, bool rebuild_ui = true);
    void show_intro();
    void show_splash();
    void _intro_done();
    void show_menu();
    void show_worlds();
    void show_levels();
    void show_level_preview(int index);
    void show_store();
    void show_wardrobe();
    void show_settings();
    void back_from_settings();
    void show_statistics();
    void show_profile();
    void show_leaderboard();
    void show_coop();
    // The co-op room's hooks into this hub.
    void _wire_coop();
    // The race client's hooks into the hub (the server role has none but `quit`).
    void _wire_online();
    void show_shop();
    void show_online();
    void show_coin_shop();
    void send_emote(const std::string& id);
    void show_emote(int peer_id, const std::string& id);
    // The pose the local hero strikes for an emote: "win" or "hello".
    static std::string emote_pose_for(const std::string& id);
    void buy_skin(int id);
    // Buys (or wears, when owned) an outfit item: "equip" or "buy", a rebuild,
    // and the new-costume dialog for an item that was not owned. Returns the purchase's result.
    Purchase buy_outfit(const std::string& slot, const std::string& value, int64_t cost);
    void request_quit();
    void cancel_quit();
    void confirm_quit();
    // The splash warm-up; start-up waits for it.
    Task _prepare_cache();
    // Renders the missing portraits in the background, one job at a time.
    void _background_portraits();
    // The sound and music files the warm-up loads (those present in the package).
    std::vector<std::string> warm_up_music_files() const;
    std::vector<std::string> warm_up_sound_files() const;
    static constexpr double EMOTE_COOLDOWN = 1.2;
    static constexpr double WARM_UP_WAIT_LIMIT = 10.0;

    // ===== level loading and the mode starts (main_loading.cpp) ==========================================
    static constexpr int ENDLESS_BASE = 1000;  // level index of endless stage 0
    static constexpr int COOP_BASE = 2000;     // level index of co-op stage 0
    // The record of level `index`: a story level from the catalogue, extended;
    // ENDLESS_BASE + s endless stage s of `endless_seed`; COOP_BASE + s co-op
    // stage s of `coop_seed`. Null or an empty object when there is none.
    LevelRecordPtr get_level(int index);
    // Starts an unlocked story level through the loading page, which waits
    // for the world picture. A newer request, a page change or the hub
    // leaving the tree abandons a waiting request.
    void request_start_level(int index);
    void start_endless();
    void start_coop(int64_t seed_value, int stage_value);
    void start_race(int map_index);
    // The world picture a level of `world` waits for.
    static std::string world_picture(int world);

    // ===== the level in play: building, clearing and pausing (main_level.cpp, main_lives.cpp) ==========
    // Builds and starts level `index`; an index below 0 or from the number of
    // story levels up to 999, or one without a record, changes nothing.
    void start_level(int index);
    // Frees everything of the level in play and resets its run state.
    void _clear_world();
    void _clear_ui();
    void _build_hud();
    // "race", "coop", "endless" or "world0".."world4".
    std::string _level_music() const;
    // Where the camera wants to be for the player (or the checkpoint without one).
    Vec2 _gameplay_camera_target() const;
    // The screen rectangles, in the backdrop's design units, that ground
    // blocks paint opaquely this frame, each shrunk to whole pixels inside.
    std::vector<Rect2> _ground_cover(Vec2 view) const;
    // The solids of the level in play (a child of `world`); null when none.
    PhysicsWorldNode* level_physics = nullptr;

    // ===== the loops: physics tick, frame step, camera and input (main_loop.cpp) ==========================
    static constexpr double FALL_LINE_Y = 800.0;        // feet below this line fall out of the level
    static constexpr double REACH_RADIUS = 48.0;        // checkpoints and the finish are taken this close
    static constexpr double AUTOSAVE_SECONDS = 30.0;    // of play, counted over every level
    static constexpr double MUSIC_PICK_SECONDS = 0.3;
    static constexpr double BOSS_MUSIC_RANGE = 660.0, DANGER_MUSIC_RANGE = 150.0;
    static constexpr double GAMEPLAY_MIN_ZOOM = 1.78;   // at full running speed
    static constexpr double ZOOM_FULL_SPEED = 320.0;
    static constexpr double GROUND_EASE = 9.0, ZOOM_EASE = 2.5, CAMERA_EASE = 6.0;  // per second
    static constexpr double SHAKE_DECAY = 18.0;
    static constexpr double GOVERNOR_GRACE = 3.0;       // seconds of a level before the governor watches
    static constexpr double HINT_GUARD = 0.5;           // a locked-gate hint waits for the last one to end
    void _physics_process(double dt) override;
    void _process(double dt) override;
    void _input(InputEvent& event) override;
    // The first pad under the point becomes the pointer's action; the jump
    // pad also jumps, unless the finger slid onto it from that pad.
    void _pointer_down(int id, Vec2 at, bool suppress_jump = false);
    // Hands a reached finish to the race, the co-op gate or the completion.
    void _finish_reached();
    // The movement axis of the keys and the pads together, -1 .. 1.
    double _input_axis() const;
    bool _input_jump_held() const;
    // Writes "screenshot.png" to the capture folder and goes on.
    void _save_screenshot();
    // Where screenshots go: ZEMP_CAPTURE_DIR, else the per-user data folder.
    static std::filesystem::path capture_dir();
    // An [x, y] point of a level record; false when it is absent or malformed.
    static bool record_point(const Json& record, std::string_view key, Vec2& out);

    // ===== death, lives, respawn and pause (main_lives.cpp) ================================================
    static constexpr double HIT_FLASH_SECONDS = 0.14;
    static constexpr double SHAKE_LOW = 0.9, SHAKE_HIGH = 1.7;  // feedback tier 0, tiers 1-2
    // Takes a life and hands over to the player's death pose; ignored while
    // the player is frozen or the level is not running.
    void kill_player(const std::string& reason);
    // The player's `died`: a respawn at the checkpoint, or the out-of-lives state.
    void _respawn(const std::string& reason);
    void pause_game();
    void resume_game();
    void _update_hit_tint(double dt);

    // ===== pickups and completion (main_pickups.cpp) ========================================================
    static constexpr double COMBO_WINDOW = 1.2;
    static constexpr int STOMP_COINS = 5;
    void pickup(const std::string& kind, int index, Vec2 at);
    void pickup_token(int index, Vec2 at);
    void stomp(Vec2 at);
    void complete_level();
    // +1 coin of a generated level.
    bool _endless_coin();
    void _float_text(Vec2 at, const std::string& text, Color colour, double font_size = 15, bool animate = true);
    // "★★☆" for two of three stars.
    static std::string _star_string(int count);

    // ===== rewarded adverts (main_adverts.cpp) ====================================================================
    // An adapter exists and is ready: the menus offer adverts only then.
    bool ads_available() const;
    // Asks for a revive advert on the out-of-lives dialog; true when one is showing.
    bool request_revive_ad();
    // Asks for a reward advert whose grant runs `callback` (and charges the
    // day's quota) once the reward is earned; true when one is showing.
    // `kind` names the offer ("shop_coin", "shop_token", "spin_coin", "free_spin").
    bool request_reward_ad(const std::string& kind, std::function<void()> callback);
    void _rewarded_revive(int request_id);
    void _ad_finished(int request_id, bool rewarded);
    void _reward_router(int request_id);
    void _reward_finished(int request_id, bool rewarded);
    // A page switch or a level start: the advert in flight is dropped with
    // the grant it would have paid.
    void _cancel_adverts();
    void _connect_adverts();

    // ===== world drawing and feedback particles (main_feedback.cpp) ==========================================
    // A ring of dots flying out of the point.
    void burst(Vec2 at, Color colour, int amount = 14);
    void _feedback(Vec2 at, FeedbackEvent event);
    // Room left under the burst cap, never below 0.
    int _particle_space() const;
    // Moves and ages the pool; the feedback layer redraws.
    void _age_particles(double dt);
    // The finish gate, the checkpoint flags and the burst dots, beneath the level's objects.
    void _draw() override;

protected:
    // The local hero plays `pose` for 1.1 s (with the player's presentation).
    void _emote_pose(const std::string& pose);
    Task _background_portraits_job();
    // Mode choice, the last step of start-up.
    void _choose_mode();
    Task _run_game_road();
    Task _capture_menu_road();
    Task _capture_game_road();
    Task _shots_road();
    Task _shot_perf();
    // Waits until the page is `name`, at most `limit` seconds.
    Task _await_page(std::string name, double limit);
    void _shot_level_ready();
    // Frame and physics times summed by the "perf" shot while it measures.
    bool perf_measuring_ = false;
    double perf_physics_ms_ = 0.0;
    int64_t perf_tick_start_us_ = -1;
    void _build_server();
    void _build_world_layers();
    void _apply_capture_steps();
    // Modes whose runners are not part of this build end the program with a clear message.
    void _mode_not_built(const char* switch_name);
    // The loading page's wait for request number `sequence`.
    Task _await_level_picture(int sequence, int index, std::vector<std::string> paths);
    void _build_level_objects(int world_index);

    bool quitting_ = false;
    double started_at_ = -1.0;
};

}  // namespace pz

// The graphics settings in force, and the governor that steps a struggling
// device down during play.
#include <algorithm>

#include "engine/canvas/camera_2d.hpp"
#include "engine/canvas/viewport.hpp"
#include "interface/interface.hpp"
#include "play/ambient_fx.hpp"
#include "play/backdrop.hpp"
#include "play/level_parallax.hpp"
#include "play/platform.hpp"
#include "play/world_art_v126.hpp"
#include "play/player.hpp"
#include "shell/main.hpp"
#include "shell/screen_rect.hpp"

namespace pz {

namespace {
constexpr double GOVERNOR_STALL = 0.25;      // longer frames are loading or resume stalls
// A frame at 30 per second lasts about 33.3 ms, so this leaves nearly 6 ms of tolerance before it
// counts as slow.
constexpr double SLOW_AT_30 = 0.039;
// Used for every cap other than 30; at 60 a frame lasts about 16.7 ms.
constexpr double SLOW_OTHERWISE = 0.027;
constexpr double GOVERNOR_TRIGGER = 6.0;      // seconds of net slow frames
}  // namespace

// The governor's step down enters here, so a change of _auto_low reaches every option that is
// resolved through the tier.
int Game::quality_tier() const {
    return GraphicsOptions::tier(store.data.settings.graphics.quality, _auto_low);
}

std::string Game::graphics_value(const std::string& key) const {
    return GraphicsOptions::option(store.data.settings.graphics, key, quality_tier());
}

int Game::player_render_size() const {
    // Stands in as the window height while there is no viewport.
    double h = 720.0;
    if (Viewport* vp = host.viewport()) h = vp->window_size().y;
    return GraphicsOptions::player_render_size(quality_tier(), h);
}

// A rate chosen by hand wins over the governor. Any other value follows the display until the
// governor has fallen back to 30.
int Game::frame_cap() const {
    const std::string& fps = store.data.settings.graphics.fps;
    if (fps == "30") return 30;
    if (fps == "60") return 60;
    return _fallback_30 ? 30 : _display_fps;
}

void Game::set_graphics_option(const std::string& key, const std::string& value) {
    // A refused choice ends here, with nothing applied and no save queued.
    if (!GraphicsOptions::select(store.data.settings.graphics, key, value)) return;
    if (key == GraphicsOptions::QUALITY_KEY) {
        // Choosing a quality, automatic included, takes back the governor's earlier step and
        // empties its meter, so it judges afresh. The frame rate below does the same for its own
        // step.
        _auto_low = false;
        _slow_seconds = 0.0;
    } else if (key == GraphicsOptions::FPS_KEY) {
        _fallback_30 = false;
        _slow_seconds = 0.0;
    }
    apply_performance();
    queue_save();
}

void Game::_observe_graphics_frame(double delta) {
    bool quality_auto = graphics_value(std::string(GraphicsOptions::QUALITY_KEY)) == "auto" && !_auto_low;
    bool fps_auto = graphics_value(std::string(GraphicsOptions::FPS_KEY)) == "auto" && !_fallback_30 && _display_fps == 60;
    // Nothing is left to lower once both settings are chosen by hand or already stepped down.
    if (!quality_auto && !fps_auto) return;
    if (delta > GOVERNOR_STALL) return;
    bool slow = delta > (frame_cap() == 30 ? SLOW_AT_30 : SLOW_OTHERWISE);
    // Quick frames drain the meter twice as fast as slow ones fill it: 3 s of slow frames and then
    // 1 s of quick ones leave 1 s. It therefore grows only while more than two thirds of the time
    // is slow.
    _slow_seconds = std::max(0.0, _slow_seconds + (slow ? delta : -2.0 * delta));
    if (_slow_seconds < GOVERNOR_TRIGGER) return;
    // Both steps are taken on the same trigger. The flags then end the automatic state tested
    // above, so the governor rests until an option is chosen again.
    if (quality_auto) _auto_low = true;
    if (fps_auto) _fallback_30 = true;
    _slow_seconds = 0.0;
    apply_performance();
    toast("Setelan grafis otomatis disesuaikan.", 3.0);
}

// Derives everything from the settings, the page and the pause state, so it has to be called again
// after any of them changes. Parts that do not exist yet are skipped.
void Game::apply_performance() {
    const Settings& s = store.data.settings;
    // 1. Frame cap.
    host.set_max_fps(frame_cap());
    // 2-4. Tiers.
    int tier = quality_tier();
    std::string effects = graphics_value(std::string(GraphicsOptions::EFFECTS_KEY));
    int effects_index = GraphicsOptions::effects_index(effects);
    // Reduced motion forces this to 0 while effects_index keeps the chosen strength. The parts
    // below differ in which of the two they follow.
    effects_level = s.motion ? effects_index : 0;
    if (effects_level == 0) {
        particles.clear();
        if (_feedback_canvas) _feedback_canvas->queue_redraw();
    }
    // Tests the saved choice and not the resolved one: "off" picked by hand gives -1, while an
    // automatic choice that resolves to index 0 gives tier 0.
    feedback_level = (s.motion && s.graphics.effects != "off") ? effects_index : -1;
    // 5. Reduced motion: no shake, no camera offset, no hit tint.
    if (!s.motion) {
        shake = 0.0;
        if (world_camera) world_camera->set_offset({0, 0});
        _hit_flash_time = 0.0;
    }
    // 6-7.
    bool shadows = graphics_value(std::string(GraphicsOptions::SHADOWS_KEY)) == "on";
    bool detailed = graphics_value(std::string(GraphicsOptions::BACKGROUND_KEY)) == "high";
    bool in_world = (page == "game" || page == "complete") && current && !current->empty();
    // Outside a level the index falls back to 0, so the tint lookup below still has an entry to
    // read.
    int world_index = in_world ? record_world(*current) : 0;
    // 8. The player's render: size, rate (the lower of the cap and the tier's),
    //    outline, shadow and cosmetic effects.
    if (player) {
        bool outline = graphics_value(std::string(GraphicsOptions::OUTLINE_KEY)) == "on" && outline_allowed;
        int rate = std::min(frame_cap(), GraphicsOptions::PLAYER_FPS[static_cast<size_t>(tier)]);
        player->apply_render_profile(player_render_size(), rate, outline, shadows, effects_level > 0);
    }
    // 9. The platforms' contact shadows.
    for (Node* n : _platform_art)
        if (auto* p = dynamic_cast<Platform*>(n)) p->set_visual_shadow(shadows);
    // 10-12. The scenery layers: particles, mid-distance props, far skyline and pit.
    const bool animates = in_world && !paused;
    // Clearing the world sets the layer pointers to null, and the cast then gives null, so this
    // also works between levels.
    if (auto* fx = dynamic_cast<AmbientFx*>(_ambient_fx)) {
        // Follows the chosen strength, so under reduced motion the amount is kept and the layer is
        // only hidden.
        fx->amount = effects_index == 0 ? 0 : (effects_index == 1 ? 16 : AmbientFx::COUNT);
        fx->set_visible(effects_level > 0);
        fx->animated = animates && effects_level > 0;
    }
    if (auto* mid = dynamic_cast<LevelParallax*>(_mid_detail)) {
        mid->set_visible(detailed);
        // Mid-distance props move only at the highest effects level, although they are already
        // shown at the lower ones.
        if (mid->art) mid->art->animated = animates && detailed && effects_level == 2;
    }
    if (auto* far = dynamic_cast<CanvasItem*>(_far_detail)) far->set_visible(detailed);
    if (auto* pit = dynamic_cast<WorldPit*>(_pit_art)) pit->animated = effects_level > 0;
    // 13. Backdrop weather.
    if (backdrop) {
        // The chosen strength is passed on even under reduced motion, which the backdrop learns of
        // separately through its own flag.
        backdrop->weather_level = detailed ? effects_index : 0;
        backdrop->reduced_motion = !s.motion;
    }
    // 14. Haze, with the older world art only.
    if (world_haze) {
        // Haze and grade test WorldArt::enabled in opposite ways, so this call does not leave both
        // of them visible.
        world_haze->set_visible(in_world && detailed && !WorldArt::enabled);
        const auto& t = HAZE_TINTS[static_cast<size_t>(world_index)];
        world_haze->set_color(Color(t[0], t[1], t[2], t[3]));
        if (Viewport* vp = host.viewport()) world_haze->set_size(vp->visible_size());
    }
    // 15. The newer art's grade.
    if (world_grade) {
        world_grade->set_world(world_index);
        world_grade->set_visible(in_world && detailed && WorldArt::enabled && WorldArt::grade_on);
    }
    // 16.
    if (ui) ui->apply_preview_graphics();
}

}  // namespace pz

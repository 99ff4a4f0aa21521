// Lives of the level in play: a death and what it costs, the respawn at the
// last checkpoint or the out-of-lives state, the hit flash, and the pause.
#include <algorithm>

#include "engine/canvas/camera_2d.hpp"
#include "engine/canvas/sprite_2d.hpp"
#include "engine/core/scene_tree.hpp"
#include "interface/interface.hpp"
#include "multiplayer/coop_objects.hpp"
#include "play/encounter.hpp"
#include "play/player.hpp"
#include "play/trap.hpp"
#include "shell/audio_director.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

const Vec2 HIT_FEEDBACK_OFFSET{15, -26};

// The player stands wholly still: no frame step (its death clock) and no tick.
void hold_player(ZempPlayer& p, bool hold) {
    p.set_process(!hold);
    p.set_physics_process(!hold);
}

}  // namespace

void Game::kill_player(const std::string& reason) {
    // A second hazard during the death pose, one in a pause or on the
    // out-of-lives dialog, and a fall while celebrating cost nothing.
    if (!player || player->frozen || !playing || paused || exhausted) return;
    // 1. The co-op objects first: a carried key drops, an arrival is forgotten.
    if (auto* co = dynamic_cast<CoopObjects*>(coop_objects)) co->on_player_died();
    // 2. The life and the counts.
    lives = std::max(0, lives - 1);
    run_deaths += 1;
    store.data.deaths += 1;
    store.data.level_stats[std::to_string(level_index + 1)].deaths += 1;
    queue_save();
    // 3-6.
    touch.clear();
    touch_down.clear();
    toast(reason, TOAST_SECONDS);
    sound("death" + std::to_string(run_deaths % 3));
    if (audio) audio->set_context("death");
    if (ui) ui->game_over(reason);
    // 7. Shake and flash only with feedback on.
    if (feedback_level >= 0) {
        shake = feedback_level == 0 ? SHAKE_LOW : SHAKE_HIGH;
        _hit_flash_time = HIT_FLASH_SECONDS;
        _update_hit_tint(0.0);
    }
    // 8. This build runs on no device that vibrates.
    // 9-10.
    _feedback(player->position() + HIT_FEEDBACK_OFFSET, FeedbackEvent::HIT);
    player->die(reason);
}

void Game::_respawn(const std::string& reason) {
    (void)reason;  // shown by the hint already
    if (!playing || !player) return;
    if (lives <= 0) {
        exhausted = true;
        paused = true;
        player->frozen = true;
        hold_player(*player, true);
        touch.clear();
        touch_down.clear();
        if (audio) audio->set_paused(true);
        if (ui) ui->rebuild();
        return;
    }
    player->reset_at(checkpoint);
    _hit_flash_time = 0.0;
    camera_ground_y = checkpoint.y;
    if (world_camera) {
        world_camera->set_offset({0, 0});
        world_camera->set_position(_gameplay_camera_target());
    }
    if (audio) audio->set_context(_level_music());
    for (Node* n : trap_nodes)
        if (auto* t = dynamic_cast<Trap*>(n)) t->reset();
    for (Node* n : encounter_nodes)
        if (auto* e = dynamic_cast<Encounter*>(n)) e->reset();
    // A beaten boss stays beaten.
    if (boss_defeated)
        for (Node* n : trap_nodes)
            if (auto* t = dynamic_cast<Trap*>(n); t && t->rule == Trap::Rule::Boss) t->hp = 0;
    touch.clear();
    touch_down.clear();
}

void Game::_update_hit_tint(double dt) {
    _hit_flash_time = std::max(0.0, _hit_flash_time - dt);
    // Only the hero's figure flashes: its shadow and effects keep their colour,
    // and the sprite keeps the opacity its death fade gave it.
    Sprite2D* sprite = player ? player->visual_sprite : nullptr;
    if (!sprite) return;
    const float s = static_cast<float>(_hit_flash_time / HIT_FLASH_SECONDS);
    sprite->set_modulate(Color(1.0f, 1.0f - 0.18f * s, 1.0f - 0.12f * s, sprite->modulate().a));
}

void Game::pause_game() {
    if (!playing || paused || exhausted) return;
    paused = true;
    if (player) {
        frozen_before_pause = player->frozen;
        player->frozen = true;
        hold_player(*player, true);
    }
    apply_performance();
    touch.clear();
    touch_down.clear();
    if (audio) audio->set_paused(true);
    if (ui) ui->rebuild();
}

void Game::resume_game() {
    if (!playing || exhausted) return;
    const bool was_paused = paused;
    paused = false;
    page = "game";
    if (world) world->show();
    apply_performance();
    settings_from_pause = false;
    // Only a real pause froze the player; a resume without one must not
    // thaw a body that is frozen for its own reasons.
    if (player && was_paused) {
        player->frozen = frozen_before_pause;
        hold_player(*player, false);
    }
    if (audio) audio->set_paused(false);
    if (ui) ui->rebuild();
}

}  // namespace pz

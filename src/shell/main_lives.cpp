// Lives of the level in play: pausing and resuming.
#include "engine/core/scene_tree.hpp"
#include "interface/interface.hpp"
#include "shell/audio_director.hpp"
#include "shell/main.hpp"

namespace pz {

void Game::pause_game() {
    if (!playing || paused || exhausted) return;
    paused = true;
    frozen_before_pause = false;
    apply_performance();
    touch.clear();
    if (audio) audio->set_paused(true);
    if (ui) ui->rebuild();
}

void Game::resume_game() {
    if (!playing || exhausted) return;
    paused = false;
    page = "game";
    if (world) world->show();
    apply_performance();
    settings_from_pause = false;
    if (audio) audio->set_paused(false);
    if (ui) ui->rebuild();
}

}  // namespace pz

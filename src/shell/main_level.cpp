// The level in play: clearing the world, pausing and resuming.
#include "engine/core/scene_tree.hpp"
#include "interface/interface.hpp"
#include "shell/audio_director.hpp"
#include "shell/main.hpp"

namespace pz {

void Game::_clear_world() {
    if (world) world->free_children();
    player = nullptr;
    objective = nullptr;
    coop_objects = nullptr;
    trap_nodes.clear();
    encounter_nodes.clear();
    _ambient_fx = _far_detail = _mid_detail = _pit_art = nullptr;
    _platform_art.clear();
    particles.clear();
    touch.clear();
    if (_feedback_canvas) _feedback_canvas->queue_redraw();
}

void Game::_emote_pose(const std::string& pose) {
    // The hero's poses come with its presentation; a level without a drawn
    // hero has nothing to pose.
    (void)pose;
}

}  // namespace pz

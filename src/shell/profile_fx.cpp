#include "shell/profile_fx.hpp"

#include <cstdio>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "play/player.hpp"
#include "play/tutorials.hpp"
#include "shell/main.hpp"

namespace pz {

std::vector<int> ProfileFx::levels() const {
    if (!game || game->launch.bot_levels.empty()) return {0};
    return game->launch.bot_levels;
}

void ProfileFx::_ready() {
    if (!game) return;
    start_task(_run());
}

bool ProfileFx::_start(int index) {
    Input::main().push_key(Key::Right, false);
    Input::main().push_key(Key::Space, false);
    game->start_level(index);
    if (!game->playing || !game->player || !game->current) return false;
    // A level start sets the tutorials for the player; the run plays without them.
    if (game->tutorials) game->tutorials->enabled = false;
    game->lives = LIVES;
    pilot_ = std::make_unique<RunRightPilot>(*game->current);
    Input::main().push_key(Key::Right, true);
    return true;
}

void ProfileFx::_physics_process(double) {
    if (level_ < 0 || !game) return;
    // Cleared before the time ran out: the same level again from its start.
    if (!game->playing || !game->player || game->page != "game") {
        if (!_start(level_)) level_ = -1;
        return;
    }
    game->lives = LIVES;
    ZempPlayer& p = *game->player;
    pilot_->steer(p.position(), p.is_on_floor(), p.frozen, [](bool down) { Input::main().push_key(Key::Space, down); });
}

Task ProfileFx::_run() {
    Game& g = *game;
    const double cap = g.host.max_fps();
    // Frames as fast as they come: their time is the work of one frame.
    g.host.set_max_fps(0);
    ScopedConnection drawn = tree()->frame_drawn.connect(this, [this] {
        if (measuring_) profile_.mark(game->host.draw_calls());
    });
    int failed = 0;
    for (int index : levels()) {
        if (!_start(index)) {
            std::printf("level %d: could not be started\n", index + 1);
            ++failed;
            continue;
        }
        level_ = index;
        co_await seconds(WARM_UP_SECONDS);
        co_await frame_drawn();
        profile_.start();
        measuring_ = true;
        co_await seconds(g.launch.profile_seconds);
        measuring_ = false;
        std::printf("level %d: %s\n", index + 1, profile_.figures().line().c_str());
        std::fflush(stdout);
        level_ = -1;
    }
    drawn.disconnect();
    Input::main().push_key(Key::Right, false);
    Input::main().push_key(Key::Space, false);
    g.host.set_max_fps(cap);
    g.store.save_progress();
    g.quit_clean(failed ? 1 : 0);
}

}  // namespace pz

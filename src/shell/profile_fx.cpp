#include "shell/profile_fx.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "play/level_objective.hpp"
#include "play/player.hpp"
#include "play/tutorials.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

// A key as a person holds it: pressed or let go only where it differs from
// what the input state shows (a focus loss lets go of every key, and the run
// presses them again).
void hold(Key key, bool down) {
    if (Input::main().is_key_pressed(key) != down) Input::main().push_key(key, down);
}

}  // namespace

bool PilotedRun::start(int index) {
    restarts_ = 0;
    return begin(index);
}

bool PilotedRun::begin(int index) {
    stop();
    index_ = -1;
    pilot_.reset();
    game_.start_level(index);
    if (!game_.playing || !game_.player || !game_.current) return false;
    // A level start sets the tutorials for the player; the run plays without them.
    if (game_.tutorials) game_.tutorials->enabled = false;
    game_.lives = LIVES;
    // The finish gate open, as for the bot: the pilot runs for the finish, not for the points.
    if (auto* obj = dynamic_cast<LevelObjective*>(game_.objective)) {
        std::fill(obj->activated.begin(), obj->activated.end(), true);
        obj->queue_redraw();
    }
    index_ = index;
    pilot_ = std::make_unique<BotPilot>(*game_.current, false, game_.player->position().x);
    return true;
}

void PilotedRun::tick() {
    if (index_ < 0) return;
    // A focus change of the window system pauses the game; the run plays on.
    if (game_.playing && game_.paused && !game_.exhausted) game_.resume_game();
    // Cleared (or left) before the time ran out, or given up: the same level again from its start.
    if (!game_.playing || !game_.player || game_.page != "game" || pilot_->state() != BotPilot::State::Steering) {
        ++restarts_;
        begin(index_);
        return;
    }
    game_.lives = LIVES;
    ZempPlayer& p = *game_.player;
    const BotControls c =
        pilot_->tick({p.position(), p.velocity, p.is_on_floor(), p.frozen || p.is_dying() || p.is_celebrating()});
    hold(Key::Left, c.axis < 0);
    hold(Key::Right, c.axis > 0);
    // A jump request is a fresh press: let go first where jump is held.
    if (c.jump_request) {
        Input::main().push_key(Key::Space, false);
        Input::main().push_key(Key::Space, true);
    } else {
        hold(Key::Space, c.jump_held);
    }
}

void PilotedRun::stop() {
    for (Key k : {Key::Left, Key::Right, Key::Space}) Input::main().push_key(k, false);
}

std::vector<int> ProfileFx::levels() const {
    if (!game || game->launch.bot_levels.empty()) return {0};
    return game->launch.bot_levels;
}

void ProfileFx::_ready() {
    if (!game) return;
    // It steers every tick, and must see a pause to end it.
    set_physics_process(true);
    set_process_mode(ProcessMode::Always);
    run_ = std::make_unique<PilotedRun>(*game);
    start_task(_run());
}

void ProfileFx::_physics_process(double) {
    if (!run_) return;
    run_->tick();
    // A resume or the graphics governor sets the game's own cap again.
    game->host.set_max_fps(0);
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
        if (!run_->start(index)) {
            std::printf("level %d: could not be started\n", index + 1);
            ++failed;
            continue;
        }
        co_await seconds(WARM_UP_SECONDS);
        co_await frame_drawn();
        profile_.start();
        measuring_ = true;
        co_await seconds(g.launch.profile_seconds);
        measuring_ = false;
        std::printf("level %d: %s\n", index + 1, profile_.figures().line().c_str());
        std::fflush(stdout);
    }
    run_.reset();
    g.host.set_max_fps(cap);
    g.store.save_progress();
    g.quit_clean(failed ? 1 : 0);
}

}  // namespace pz

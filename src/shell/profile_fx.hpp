#pragma once
// ProfileFx: the frame profiler of --profile_fx. It plays each level of the
// --bot= list (the first level without one) as a PilotedRun and, after a
// warm-up, measures --seconds= of uncapped frames, printing one line per
// level: frame wall time, CPU of the main thread and of the whole process
// per frame, draw calls, peak memory and the worst frame. Then the progress
// file is saved and the program ends with 0.
#include <memory>
#include <vector>

#include "engine/backend/frame_profile.hpp"
#include "engine/core/node.hpp"
#include "engine/core/task.hpp"
#include "play/bot_pilot.hpp"

namespace pz {

class Game;

// One level kept in play for measuring: the bot's pilot steers it through the
// real input path, as key presses of Left, Right and jump, with tutorials off
// and 99 lives. Traps, encounters and the boss stay as they are; only the
// objective's points count as reached, as for the bot, so that the finish
// gate is open. The level starts afresh whenever it ends, and whenever the
// pilot gives up on it (stuck, or no route from where the body stands).
class PilotedRun {
public:
    static constexpr int LIVES = 99;

    explicit PilotedRun(Game& game) : game_(game) {}
    ~PilotedRun() { stop(); }
    // Starts level `index`; false when it cannot be played.
    bool start(int index);
    // Once a physics tick, after it: steers for the next one, and starts the
    // level again once it has ended or the pilot has given up.
    void tick();
    // Lets go of the keys.
    void stop();

    // The pilot of the level in play (null before a start).
    const BotPilot* pilot() const { return pilot_.get(); }
    // Times the level was started again since start().
    int restarts() const { return restarts_; }

private:
    bool begin(int index);

    Game& game_;
    int index_ = -1;
    int restarts_ = 0;
    std::unique_ptr<BotPilot> pilot_;
};

class ProfileFx : public Node {
public:
    static constexpr double WARM_UP_SECONDS = 2.0;

    ProfileFx() : Node("ProfileFx") {}
    Game* game = nullptr;

    void _ready() override;
    void _physics_process(double dt) override;

    // The 0-based levels it plays, in order.
    std::vector<int> levels() const;

private:
    Task _run();

    std::unique_ptr<PilotedRun> run_;
    FrameProfile profile_;
    bool measuring_ = false;
};

}  // namespace pz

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
#include "shell/run_right_pilot.hpp"

namespace pz {

class Game;

// One level kept in play for measuring, through the real input path: Right
// held and the pilot's jumps, tutorials off and 99 lives (traps, encounters
// and the boss stay as they are); started afresh whenever it ends.
class PilotedRun {
public:
    static constexpr int LIVES = 99;

    explicit PilotedRun(Game& game) : game_(game) {}
    ~PilotedRun() { stop(); }
    // Starts level `index`; false when it cannot be played.
    bool start(int index);
    // Before each tick: steers, and starts the level again once it has ended.
    void tick();
    // Lets go of the keys.
    void stop();

private:
    Game& game_;
    int index_ = -1;
    std::unique_ptr<RunRightPilot> pilot_;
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

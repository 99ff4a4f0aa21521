#pragma once
// ProfileFx: the frame profiler of --profile_fx. It plays each level of the
// --bot= list (the first level without one) through the real input path:
// Right held, jumps where the floor ends or a block stands ahead, tutorials
// off and 99 lives (traps, encounters and the boss stay as they are). After a
// warm-up it measures --seconds= of uncapped frames and prints one line per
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

class ProfileFx : public Node {
public:
    static constexpr double WARM_UP_SECONDS = 2.0;
    static constexpr int LIVES = 99;

    ProfileFx() : Node("ProfileFx") {}
    Game* game = nullptr;

    void _ready() override;
    void _physics_process(double dt) override;

    // The 0-based levels it plays, in order.
    std::vector<int> levels() const;

private:
    Task _run();
    // Starts level `index` afresh (again when it was cleared before the time ran out).
    bool _start(int index);

    int level_ = -1;
    std::unique_ptr<RunRightPilot> pilot_;
    FrameProfile profile_;
    bool measuring_ = false;
};

}  // namespace pz

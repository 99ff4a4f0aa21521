#pragma once
// RunRightPilot: the plainest way through a level, as a new player tries
// it: hold Right, and jump (a full jump) where the floor ends ahead or a
// block stands in the way. It reads only the level's platforms and the
// player's feet; the keys are pressed by whoever asks it.
#include <functional>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/io/json.hpp"

namespace pz {

class RunRightPilot {
public:
    static constexpr int FULL_JUMP_TICKS = 24;  // ticks the jump stays held

    explicit RunRightPilot(const Json& level);
    // One tick: presses (true) or releases (false) the jump control through
    // `key` where it changes, a release and a new press in the same tick included.
    void steer(Vec2 feet, bool on_floor, bool frozen, const std::function<void(bool down)>& key);
    // Some floor under x within `drop` px below the feet (or a little above them).
    bool floor_at(double x, double feet_y, double drop) const;
    // A block in the way of a body moving right from `feet`.
    bool wall_ahead(Vec2 feet, double ahead) const;

private:
    std::vector<Rect2> floors_;
    int hold_ = 0;
};

}  // namespace pz

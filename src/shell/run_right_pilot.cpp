/*
 * Steers by probing the level's platform rectangles around the feet once per tick, with a
 * countdown that keeps the jump key down.
 */
#include "shell/run_right_pilot.hpp"

namespace pz {

RunRightPilot::RunRightPilot(const Json& level) {
    for (const Json& p : json_arr(level, "platforms"))
        if (p.is_array() && p.size() >= 4) floors_.push_back({as_num(p[0]), as_num(p[1]), as_num(p[2]), as_num(p[3])});
}

// With feet at 400 and a drop of 24, a top from 394 to 424 counts as floor.
bool RunRightPilot::floor_at(double x, double feet_y, double drop) const {
    for (const Rect2& r : floors_)
        if (x >= r.left() && x <= r.right() && r.top() >= feet_y - 6 && r.top() <= feet_y + drop) return true;
    return false;
}

bool RunRightPilot::wall_ahead(Vec2 feet, double ahead) const {
    // Ends 6 px above the feet, so the floor underfoot is no wall.
    const Rect2 box{feet.x + 8, feet.y - 40, ahead, 34};
    for (const Rect2& r : floors_)
        if (r.intersects(box)) return true;
    return false;
}

void RunRightPilot::steer(Vec2 feet, bool on_floor, bool frozen, const std::function<void(bool down)>& key) {
    if (hold_ > 0 && --hold_ == 0) key(false);
    if (hold_ > 0 || !on_floor || frozen) return;
    if (!floor_at(feet.x + 34, feet.y, 24) || wall_ahead(feet, 26)) {
        key(true);
        hold_ = FULL_JUMP_TICKS;
    }
}

}  // namespace pz

#pragma once
// What a player running right sees ahead: floor under a point, or a block in
// the way. The scripted routes of the play-through tests jump on it.
#include <vector>

#include "engine/core/math.hpp"
#include "engine/io/json.hpp"

namespace pz::testing {

class FloorProbe {
public:
    explicit FloorProbe(const Json& level) {
        for (const Json& p : json_arr(level, "platforms"))
            if (p.is_array() && p.size() >= 4) floors_.push_back({as_num(p[0]), as_num(p[1]), as_num(p[2]), as_num(p[3])});
    }
    // Some floor under x within `drop` px below the feet (or a little above them).
    bool floor_at(double x, double feet_y, double drop) const {
        for (const Rect2& r : floors_)
            if (x >= r.left() && x <= r.right() && r.top() >= feet_y - 6 && r.top() <= feet_y + drop) return true;
        return false;
    }
    // A block in the way of a body moving right from `feet`.
    bool wall_ahead(Vec2 feet, double ahead) const {
        const Rect2 box{feet.x + 8, feet.y - 40, ahead, 34};
        for (const Rect2& r : floors_)
            if (r.intersects(box)) return true;
        return false;
    }

private:
    std::vector<Rect2> floors_;
};

}  // namespace pz::testing

#pragma once
// Overlap tests of game objects. Two rectangles overlap when they share an
// area of positive size: rectangles that only touch along an edge do not.
#include "engine/core/math.hpp"

namespace pz {

// The box of a body standing on its feet: 26 × 42, from (x - 13, y - 42) to (x + 13, y).
constexpr Vec2 BODY_BOX_SIZE{26.0, 42.0};

constexpr Rect2 body_box(Vec2 feet) {
    return Rect2{feet.x - BODY_BOX_SIZE.x * 0.5, feet.y - BODY_BOX_SIZE.y, BODY_BOX_SIZE.x, BODY_BOX_SIZE.y};
}

constexpr bool rects_overlap(const Rect2& a, const Rect2& b) {
    return a.has_area() && b.has_area() && a.intersects(b);
}

constexpr bool overlaps_body_box(Vec2 feet, const Rect2& r) { return rects_overlap(body_box(feet), r); }

}  // namespace pz

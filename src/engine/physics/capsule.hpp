#pragma once
// The upright capsule that bodies collide with: a vertical core segment swept
// by a circle. Against an axis-aligned rectangle, the capsule's centre meets
// the rectangle grown vertically by the half segment and then rounded by the
// radius, so every test here is a point against a rounded rectangle and is
// exact: sweeps solve for the first contact instead of sub-stepping.
#include <algorithm>

#include "engine/core/math.hpp"

namespace pz {

struct Capsule {
    double radius = 14.0;
    double height = 42.0;     // full height, both half circles included
    double centre_y = -23.0;  // the centre relative to the body's position (its feet)

    double half_segment() const { return std::max(0.0, height * 0.5 - radius); }
    Vec2 centre(Vec2 feet) const { return {feet.x, feet.y + centre_y}; }
    // The capsule's bounding box with its position at `feet`.
    Rect2 bounds(Vec2 feet) const {
        double half_h = std::max(height * 0.5, radius);
        return {feet.x - radius, feet.y + centre_y - half_h, 2.0 * radius, 2.0 * half_h};
    }
};

struct CapsuleHit {
    double t = 1.0;     // fraction of the motion at the first contact
    Vec2 normal;        // unit, out of the rectangle towards the capsule
    bool flat = false;  // on a face of the rectangle rather than a rounded corner
};

// Distance between the capsule's core segment and the rectangle, less the
// radius: > 0 apart, 0 touching, < 0 overlapping (while the core segment
// itself stays outside the rectangle; -radius once it is inside).
double capsule_rect_gap(const Capsule& c, Vec2 feet, const Rect2& r);

// How far the capsule reaches into the rectangle: 0 when apart or touching,
// otherwise the length of the shortest way out.
double capsule_rect_depth(const Capsule& c, Vec2 feet, const Rect2& r);

// True when capsule and rectangle share an area of positive size.
inline bool capsule_rect_overlap(const Capsule& c, Vec2 feet, const Rect2& r) {
    return r.has_area() && capsule_rect_gap(c, feet, r) < 0.0;
}

// Unit direction out of the rectangle at the point nearest the capsule: the
// contact normal for a capsule that touches or barely overlaps it.
Vec2 capsule_rect_normal(const Capsule& c, Vec2 feet, const Rect2& r);

// First contact of a capsule that starts apart from the rectangle and moves
// by `motion`. False when it never touches within the motion or only grazes
// along a face.
bool capsule_rect_sweep(const Capsule& c, Vec2 feet, Vec2 motion, const Rect2& r, CapsuleHit* hit);

// The translation that takes an overlapping capsule out to touching: along
// the unit direction `dir` when one is given, else the shortest way (through
// the nearest face, ties going up, then left, right, down). Zero when apart.
Vec2 capsule_rect_exit(const Capsule& c, Vec2 feet, const Rect2& r, Vec2 dir = {});

}  // namespace pz

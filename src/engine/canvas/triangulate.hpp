#pragma once
// Polygon triangulation by ear clipping (simple polygons, either winding).
#include <vector>

#include "engine/core/math.hpp"

namespace pz {

// Indices into `points`, three per triangle; empty when the polygon has
// fewer than three points or no area. Repeated points are tolerated.
std::vector<int> triangulate_polygon(const std::vector<Vec2>& points);
// Twice the signed area (positive for clockwise on screen, y down).
double polygon_signed_area2(const std::vector<Vec2>& points);
bool polygon_is_convex(const std::vector<Vec2>& points);

}  // namespace pz

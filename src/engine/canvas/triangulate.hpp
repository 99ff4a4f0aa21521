#pragma once
// Polygon triangulation by ear clipping (simple polygons, either winding),
// and a cheaper cut for convex rings of one colour.
#include <vector>

#include "engine/core/math.hpp"

namespace pz {

// Indices into `points`, three per triangle; empty when the polygon has
// fewer than three points or no area. Repeated points are tolerated.
std::vector<int> triangulate_polygon(const std::vector<Vec2>& points);
// Twice the signed area (positive for clockwise on screen, y down).
double polygon_signed_area2(const std::vector<Vec2>& points);
bool polygon_is_convex(const std::vector<Vec2>& points);
// Indices into `ring`, a convex polygon (either winding; repeated points
// tolerated), three per triangle, that fill it for software GL cheaply: the
// largest upright rectangle with its corners on the ring as one quad
// (a, b, c), (a, c, d), which is filled as a rectangle, and the caps beside
// it cut across from its sides; without such a rectangle, bands from the top
// down. A fan from one point would meet in slivers that shade whole pixel
// blocks again along every edge. Any cut of a convex ring covers each pixel
// once, so a ring of one colour and no picture looks exactly as its fan.
std::vector<int> triangulate_convex(const std::vector<Vec2>& ring);
// Makes a cut of a simple polygon (`indices` into `points`, three per
// triangle) cheaper for software GL: every inner edge whose two triangles
// make a convex quad is swapped for the quad's other diagonal while that is
// shorter. Ear clipping leaves long thin triangles, and both triangles beside
// an inner edge shade every 4 × 4 pixel block it crosses, so the shorter the
// inner edges, the fewer blocks shaded. The triangles cover the same area
// once, so a fill of one colour looks the same; one whose corners carry
// different colours or picture places would not, and must keep its cut.
// A cut that does not cover the polygon once (self-crossing input) is kept.
void shorten_inner_edges(const std::vector<Vec2>& points, std::vector<int>& indices);

}  // namespace pz

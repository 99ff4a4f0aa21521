#pragma once
// Mesh generators, each centred on the origin with y up. Round shapes go
// round the y axis with angle 0 at +z, turning toward +x. Vertex counts:
//   sphere:   (rings + 1) * (segments + 1), a UV seam column and pole rows
//   box:      24 (four per face, flat normals)
//   cylinder: 2 * (segments + 1) for the side, plus segments + 2 for each cap
//             whose radius is above 0
//   torus:    (rings + 1) * (segments + 1)
//   prism:    18 (flat faces)
#include <glm/glm.hpp>

#include "engine/view3d/mesh.hpp"

namespace pz::mesh {

// An ellipsoid of the given radius (x and z) and full height (y).
Mesh::Ptr sphere(float radius = 0.5f, float height = 1.0f, int segments = 20, int rings = 10);
Mesh::Ptr box(const glm::vec3& size = glm::vec3(1.0f));
// Axis along y. A top radius of 0 makes an upright cone, point up.
Mesh::Ptr cylinder(float top_radius, float bottom_radius, float height, int segments = 20, bool caps = true);
// Lying flat around the y axis: inner radius ring - tube, outer ring + tube.
Mesh::Ptr torus(float ring_radius, float tube_radius, int rings = 24, int segments = 8);
// Upright triangular prism: apex at the top centre, the base along x, depth along z.
Mesh::Ptr prism(float width, float height, float depth);

}  // namespace pz::mesh

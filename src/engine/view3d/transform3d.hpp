#pragma once
// Rotation as three angles and the local matrix of a piece.
// Angles are radians by the right-hand rule, stored as (pitch about x, yaw
// about y, roll about z). They turn by the roll first, then the pitch, then
// the yaw, all about the parent's axes: R = Ry * Rx * Rz. A piece's scale acts
// along its own axes before its rotation: M = T * R * S.
#include <glm/glm.hpp>

namespace pz {

glm::mat3 basis_from_angles(const glm::vec3& angles);
// The angles of a pure rotation basis (roll 0 in the gimbal case where the
// pitch is +-90 degrees); basis_from_angles(angles_from_basis(b)) == b.
glm::vec3 angles_from_basis(const glm::mat3& basis);
glm::mat4 compose_transform(const glm::vec3& position, const glm::vec3& angles, const glm::vec3& scale);
// The angles that turn -z toward `direction` with `up` kept as upright as
// possible (a direction along `up` falls back to +z as the reference).
glm::vec3 angles_looking_along(const glm::vec3& direction, const glm::vec3& up = glm::vec3(0, 1, 0));
// Normals under `m` (the inverse transpose of its upper 3x3).
glm::mat3 normal_matrix(const glm::mat4& m);
// How much `m` can stretch a distance: its longest axis (0 when not finite).
float largest_scale(const glm::mat4& m);

}  // namespace pz

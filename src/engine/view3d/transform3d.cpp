#include "engine/view3d/transform3d.hpp"

#include <algorithm>
#include <cmath>

namespace pz {

glm::mat3 basis_from_angles(const glm::vec3& a) {
    const float cx = std::cos(a.x), sx = std::sin(a.x);
    const float cy = std::cos(a.y), sy = std::sin(a.y);
    const float cz = std::cos(a.z), sz = std::sin(a.z);
    // glm is column-major: m[col][row]. Rows of Ry*Rx*Rz written out:
    //   [ cy cz + sy sx sz,  -cy sz + sy sx cz,  sy cx ]
    //   [ cx sz,              cx cz,             -sx    ]
    //   [ -sy cz + cy sx sz,  sy sz + cy sx cz,  cy cx ]
    glm::mat3 m;
    m[0][0] = cy * cz + sy * sx * sz;
    m[1][0] = -cy * sz + sy * sx * cz;
    m[2][0] = sy * cx;
    m[0][1] = cx * sz;
    m[1][1] = cx * cz;
    m[2][1] = -sx;
    m[0][2] = -sy * cz + cy * sx * sz;
    m[1][2] = sy * sz + cy * sx * cz;
    m[2][2] = cy * cx;
    return m;
}

glm::vec3 angles_from_basis(const glm::mat3& m) {
    const float s = glm::clamp(-m[2][1], -1.0f, 1.0f);
    const float x = std::asin(s);
    if (std::abs(s) < 0.99999f) {
        return {x, std::atan2(m[2][0], m[2][2]), std::atan2(m[0][1], m[1][1])};
    }
    // Pitch at +-90 degrees: yaw and roll turn about the same axis; put it all in the yaw.
    return {x, std::atan2(-m[0][2], m[0][0]), 0.0f};
}

glm::mat4 compose_transform(const glm::vec3& position, const glm::vec3& angles, const glm::vec3& scale) {
    const glm::mat3 r = basis_from_angles(angles);
    glm::mat4 m(1.0f);
    for (int c = 0; c < 3; ++c) m[c] = glm::vec4(r[c] * scale[c], 0.0f);
    m[3] = glm::vec4(position, 1.0f);
    return m;
}

glm::vec3 angles_looking_along(const glm::vec3& direction, const glm::vec3& up) {
    const float len = glm::length(direction);
    if (!(len > 1e-12f)) return glm::vec3(0.0f);
    const glm::vec3 back = -direction / len;  // the basis' z column
    glm::vec3 ref = glm::length(up) > 1e-12f ? glm::normalize(up) : glm::vec3(0, 1, 0);
    if (std::abs(glm::dot(ref, back)) > 0.9999f) ref = glm::vec3(0, 0, 1);
    const glm::vec3 right = glm::normalize(glm::cross(ref, back));
    const glm::vec3 true_up = glm::cross(back, right);
    return angles_from_basis(glm::mat3(right, true_up, back));
}

glm::mat3 normal_matrix(const glm::mat4& m) {
    return glm::transpose(glm::inverse(glm::mat3(m)));
}

float largest_scale(const glm::mat4& m) {
    const float s = std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
    return std::isfinite(s) ? s : 0.0f;
}

}  // namespace pz

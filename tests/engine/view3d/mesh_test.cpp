#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/view3d/material.hpp"
#include "engine/view3d/mesh.hpp"
#include "engine/view3d/primitives.hpp"
#include "engine/view3d/transform3d.hpp"

namespace pz {
namespace {

// Every triangle turns counter-clockwise seen from the side its vertex normals point to.
void expect_front_faces_agree(const Mesh& m) {
    const auto& a = m.arrays();
    int disagree = 0;
    for (size_t t = 0; t < a.indices.size(); t += 3) {
        const uint32_t i0 = a.indices[t], i1 = a.indices[t + 1], i2 = a.indices[t + 2];
        const glm::vec3 f = glm::cross(a.positions[i1] - a.positions[i0], a.positions[i2] - a.positions[i0]);
        if (glm::length(f) < 1e-9f) continue;
        const glm::vec3 n = a.normals[i0] + a.normals[i1] + a.normals[i2];
        if (glm::dot(f, n) <= 0.0f) ++disagree;
    }
    EXPECT_EQ(disagree, 0);
}

struct GeneratorCase {
    const char* what;
    Mesh::Ptr mesh;
    size_t vertices, triangles;
    glm::vec3 lo, hi;
    // A point that each vertex normal must face away from.
    std::function<glm::vec3(glm::vec3)> inside;
};

TEST(Generators, CountsNormalsWindingAndBounds) {
    auto centre = [](glm::vec3) { return glm::vec3(0.0f); };
    const GeneratorCase cases[] = {
        {"sphere 20 x 10", mesh::sphere(0.5f, 1.0f, 20, 10), 231, 360, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, centre},
        {"sphere 16 x 8", mesh::sphere(0.5f, 1.0f, 16, 8), 153, 224, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, centre},
        {"ellipsoid", mesh::sphere(1.0f, 0.5f, 20, 10), 231, 360, {-1, -0.25f, -1}, {1, 0.25f, 1}, centre},
        {"box", mesh::box({1, 2, 3}), 24, 12, {-0.5f, -1, -1.5f}, {0.5f, 1, 1.5f}, centre},
        {"cylinder", mesh::cylinder(0.5f, 0.5f, 1.0f, 20), 86, 80, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, centre},
        {"upright cone", mesh::cylinder(0.0f, 0.09f, 0.22f, 20), 64, 40, {-0.09f, -0.11f, -0.09f}, {0.09f, 0.11f, 0.09f}, centre},
        {"frustum", mesh::cylinder(0.2f, 0.4f, 1.0f, 12), 2 * 13 + 2 * 14, 48, {-0.4f, -0.5f, -0.4f}, {0.4f, 0.5f, 0.4f}, centre},
        {"torus", mesh::torus(0.365f, 0.075f, 24, 8), 225, 384, {-0.44f, -0.075f, -0.44f}, {0.44f, 0.075f, 0.44f},
         [](glm::vec3 p) {
             const glm::vec2 xz = glm::normalize(glm::vec2(p.x, p.z)) * 0.365f;
             return glm::vec3(xz.x, 0, xz.y);
         }},
        {"prism", mesh::prism(0.46f, 0.62f, 0.35f), 18, 8, {-0.23f, -0.31f, -0.175f}, {0.23f, 0.31f, 0.175f},
         [](glm::vec3) { return glm::vec3(0, -0.1f, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Mesh& m = *c.mesh;
        EXPECT_EQ(m.vertex_count(), c.vertices);
        EXPECT_EQ(m.triangle_count(), c.triangles);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(m.bounds().min[i], c.lo[i], 1e-4f);
            EXPECT_NEAR(m.bounds().max[i], c.hi[i], 1e-4f);
        }
        int inward = 0, not_unit = 0;
        for (size_t i = 0; i < m.vertex_count(); ++i) {
            const glm::vec3 p = m.arrays().positions[i], n = m.arrays().normals[i];
            if (std::abs(glm::length(n) - 1.0f) > 1e-4f) ++not_unit;
            if (glm::dot(n, p - c.inside(p)) <= 0.0f) ++inward;
        }
        EXPECT_EQ(not_unit, 0);
        EXPECT_EQ(inward, 0);
        expect_front_faces_agree(m);
        for (uint32_t i : m.arrays().indices) ASSERT_LT(i, m.vertex_count());
    }
}

TEST(Generators, TorusLiesFlatAndStandsUpFacingZWhenPitched) {
    const auto m = mesh::torus(1.0f, 0.2f);
    // Pitching a quarter turn stands the ring up in the xy plane.
    const glm::mat3 r = basis_from_angles({1.5707963f, 0, 0});
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const auto& p : m->arrays().positions) {
        lo = glm::min(lo, r * p);
        hi = glm::max(hi, r * p);
    }
    EXPECT_NEAR(hi.y, 1.2f, 1e-4f);
    EXPECT_NEAR(hi.z, 0.2f, 1e-4f);
    EXPECT_NEAR(lo.z, -0.2f, 1e-4f);
}

TEST(MeshArraysIn, BadArraysAreRepairedOrLeftOut) {
    MeshArrays a;
    a.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    a.normals = {{0, 0, 1}};             // wrong length: made smooth
    a.colors = {{1, 0, 0, 1}, {1, 0, 0, 1}};  // wrong length: dropped
    a.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    a.indices = {0, 1, 2, 1, 3, 9, 2, 1, 3, 0};  // one triangle points past the end, one is partial
    const auto m = Mesh::create(a);
    EXPECT_EQ(m->triangle_count(), 2u);
    EXPECT_FALSE(m->has_colors());
    EXPECT_TRUE(m->has_uvs());
    ASSERT_EQ(m->arrays().normals.size(), 4u);
    for (const auto& n : m->arrays().normals) EXPECT_NEAR(n.z, 1.0f, 1e-6f);
}

TEST(MeshArraysIn, ClockwiseFrontFacesAreStoredCounterClockwise) {
    MeshArrays a;
    // Seen from +z these corners turn clockwise; the normals say +z is the front.
    a.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    a.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const auto cw = Mesh::create(a, Winding::Clockwise);
    expect_front_faces_agree(*cw);
    a.normals.clear();
    const auto made = Mesh::create(a, Winding::Clockwise);
    EXPECT_NEAR(made->arrays().normals[0].z, 1.0f, 1e-6f);
    // No indices: the positions are taken three at a time.
    MeshArrays b;
    b.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {5, 5, 5}};
    EXPECT_EQ(Mesh::create(b)->triangle_count(), 2u);
}

TEST(MeshArraysIn, FlatNormalsGiveEveryTriangleItsFaceNormal) {
    const auto smooth = mesh::sphere(0.5f, 1.0f, 8, 4);
    const auto flat = smooth->with_flat_normals();
    EXPECT_EQ(flat->vertex_count(), smooth->triangle_count() * 3);
    const auto& a = flat->arrays();
    for (size_t t = 0; t < a.indices.size(); t += 3) {
        const glm::vec3 f = glm::normalize(glm::cross(a.positions[a.indices[t + 1]] - a.positions[a.indices[t]],
                                                      a.positions[a.indices[t + 2]] - a.positions[a.indices[t]]));
        for (int k = 0; k < 3; ++k) {
            const glm::vec3 n = a.normals[a.indices[t + k]];
            EXPECT_NEAR(glm::dot(n, f), 1.0f, 1e-4f);
        }
    }
}

TEST(Merging, NormalsFollowTheInverseTransposeAndStayUnit) {
    const auto ball = mesh::sphere(0.5f, 1.0f, 20, 10);
    const glm::vec3 at(3, -1, 2);
    const glm::mat4 stretch = compose_transform(at, glm::vec3(0.0f), {2, 1, 1});
    const auto merged = Mesh::merge({{ball, stretch}});
    ASSERT_EQ(merged->vertex_count(), ball->vertex_count());
    for (size_t i = 0; i < merged->vertex_count(); ++i) {
        const glm::vec3 n = merged->arrays().normals[i];
        const glm::vec3 q = merged->arrays().positions[i] - at;
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
        // The ellipsoid (x/2)^2 + y^2 + z^2 = r^2 has its normal along (x/4, y, z).
        const glm::vec3 want = glm::normalize(glm::vec3(q.x / 4.0f, q.y, q.z));
        EXPECT_NEAR(glm::dot(n, want), 1.0f, 1e-4f) << i;
    }
}

TEST(Merging, PiecesKeepTheirTrianglesColoursAndOutwardFacesUnderMirroring) {
    const auto box = mesh::box(glm::vec3(1.0f));
    MeshArrays coloured = box->arrays();
    coloured.colors.assign(coloured.positions.size(), glm::vec4(1, 0, 0, 1));
    const auto red_box = Mesh::create(coloured);
    const glm::mat4 mirrored = compose_transform({0, 0, 0}, {0.3f, 0.2f, 0.1f}, {-1, 1, 1});
    const glm::mat4 moved = compose_transform({5, 0, 0}, {0, 0, 0}, {1, 1, 1});
    const auto merged = Mesh::merge({{box, mirrored}, {nullptr, moved}, {red_box, moved}});
    EXPECT_EQ(merged->vertex_count(), 48u);
    EXPECT_EQ(merged->triangle_count(), 24u);
    ASSERT_TRUE(merged->has_colors());
    EXPECT_EQ(merged->arrays().colors[0], glm::vec4(1.0f));         // the plain box is white
    EXPECT_EQ(merged->arrays().colors[30], glm::vec4(1, 0, 0, 1));  // the red one stays red
    for (size_t t = 36; t < merged->index_count(); ++t) EXPECT_GE(merged->arrays().indices[t], 24u);
    expect_front_faces_agree(*merged);
    EXPECT_NEAR(merged->bounds().max.x, 5.5f, 1e-5f);
}

TEST(SharedHandles, DuplicatesAreIndependentOfTheOriginal) {
    auto base = Material::make(Color::hex("e6a299"));
    base->rim = 0.55f;
    base->albedo_texture = std::make_shared<const Image>(Image::blank(2, 2, 0xffffffff));
    const Material::Ptr shared = base;
    auto variant = shared->duplicate();
    variant->albedo = Color::hex("2b2d36");
    variant->rim = 0.0f;
    variant->cull = CullMode::None;
    variant->albedo_texture.reset();
    EXPECT_EQ(shared->albedo, Color::hex("e6a299"));
    EXPECT_FLOAT_EQ(shared->rim, 0.55f);
    EXPECT_EQ(shared->cull, CullMode::Back);
    EXPECT_NE(shared->albedo_texture, nullptr);

    const auto m = mesh::box(glm::vec3(1.0f))->with_material(shared);
    const auto copy = m->duplicate();
    EXPECT_NE(copy->id(), m->id());
    EXPECT_EQ(copy->arrays().positions, m->arrays().positions);
    EXPECT_EQ(copy->material(), shared);
}

}  // namespace
}  // namespace pz

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <functional>
#include <limits>

#include "engine/view3d/index_runs.hpp"
#include "engine/view3d/material.hpp"
#include "engine/view3d/mesh.hpp"
#include "engine/view3d/primitives.hpp"
#include "engine/view3d/transform3d.hpp"

namespace pz {
namespace {

// Every triangle turns counter-clockwise seen from the side its vertex normals point to.
void expect_front_faces_agree(const Mesh& m) {
    // Relies on the index count being a multiple of three and on there being one normal per
    // position; both are read without a check.
    const auto& a = m.arrays();
    int disagree = 0;
    for (size_t t = 0; t < a.indices.size(); t += 3) {
        const uint32_t i0 = a.indices[t], i1 = a.indices[t + 1], i2 = a.indices[t + 2];
        const glm::vec3 f = glm::cross(a.positions[i1] - a.positions[i0], a.positions[i2] - a.positions[i0]);
        // The cross product is twice the triangle's area long. A collapsed triangle has no
        // direction to compare, so it is passed over instead of counted as wrong.
        if (glm::length(f) < 1e-9f) continue;
        const glm::vec3 n = a.normals[i0] + a.normals[i1] + a.normals[i2];
        // Only the sign matters, so the summed normal needs no scaling. A right angle or normals
        // that cancel out give 0 and count as disagreement.
        if (glm::dot(f, n) <= 0.0f) ++disagree;
    }
    EXPECT_EQ(disagree, 0);
}

// One generated shape with the exact counts and bounds it must have.
struct GeneratorCase {
    const char* what;
    Mesh::Ptr mesh;
    size_t vertices, triangles;
    glm::vec3 lo, hi;
    // A point that each vertex normal must face away from.
    std::function<glm::vec3(glm::vec3)> inside;
};

TEST(Generators, CountsNormalsWindingAndBounds) {
    // The origin lies inside these shapes, so an outward normal has a positive dot product with
    // the vertex position itself.
    auto centre = [](glm::vec3) { return glm::vec3(0.0f); };
    // The counts follow from the grids. A sphere of 20 x 10 has 21 * 11 = 231 vertices, the seam
    // being doubled, and 20 * 10 * 2 - 2 * 20 = 360 triangles, as each pole row has one triangle a
    // segment instead of two. A closed cylinder of 20 has 2 * 21 side and 2 * 22 cap vertices, 86
    // in all; the cone has only one cap, so 42 + 22 = 64.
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
             // The nearest point on the circle through the middle of the tube. The origin would
             // not do: at (0.29, 0, 0) on the inner wall the normal is -x, which faces the origin
             // but faces away from (0.365, 0, 0).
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
            // The offset from the inside point needs no unit length, as only the sign is used. A
            // normal lying exactly sideways counts as inward.
            if (glm::dot(n, p - c.inside(p)) <= 0.0f) ++inward;
        }
        EXPECT_EQ(not_unit, 0);
        EXPECT_EQ(inward, 0);
        expect_front_faces_agree(m);
        for (uint32_t i : m.arrays().indices) ASSERT_LT(i, m.vertex_count());
    }
}

// The ring's outer reach is 1.0 + 0.2 = 1.2 and its half thickness 0.2. Lying flat, the thickness
// is along y; after the quarter turn it is along z and the full reach is along y.
TEST(Generators, TorusLiesFlatAndStandsUpFacingZWhenPitched) {
    const auto m = mesh::torus(1.0f, 0.2f);
    // Pitching a quarter turn stands the ring up in the xy plane.
    const glm::mat3 r = basis_from_angles({1.5707963f, 0, 0});
    // Starting beyond any vertex of this mesh, each the wrong way round, lets the first point
    // replace both.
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
    // The triples are (0, 1, 2), (1, 3, 9) and (2, 1, 3) with a lone 0 left over. With four
    // vertices, index 9 rules out the second triple as a whole, so two triangles remain.
    EXPECT_EQ(m->triangle_count(), 2u);
    EXPECT_FALSE(m->has_colors());
    EXPECT_TRUE(m->has_uvs());
    ASSERT_EQ(m->arrays().normals.size(), 4u);
    // Both remaining triangles turn counter-clockwise seen from +z, so the smooth normals made for
    // them point straight along +z.
    for (const auto& n : m->arrays().normals) EXPECT_NEAR(n.z, 1.0f, 1e-6f);
}

TEST(MeshArraysIn, ClockwiseFrontFacesAreStoredCounterClockwise) {
    MeshArrays a;
    // Seen from +z these corners turn clockwise; the normals say +z is the front.
    a.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    a.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    // The winding argument describes the input. Storage is counter-clockwise whichever way the
    // corners came in.
    const auto cw = Mesh::create(a, Winding::Clockwise);
    expect_front_faces_agree(*cw);
    // Without normals, they have to be made from the corrected order: the corners as given have
    // the cross product (0, 0, -1), and taking that would turn the surface inside out.
    a.normals.clear();
    const auto made = Mesh::create(a, Winding::Clockwise);
    EXPECT_NEAR(made->arrays().normals[0].z, 1.0f, 1e-6f);
    // No indices: the positions are taken three at a time.
    MeshArrays b;
    // Seven positions make two triangles; the seventh belongs to no full triple and is left out.
    b.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {5, 5, 5}};
    EXPECT_EQ(Mesh::create(b)->triangle_count(), 2u);
}

TEST(MeshArraysIn, FlatNormalsGiveEveryTriangleItsFaceNormal) {
    const auto smooth = mesh::sphere(0.5f, 1.0f, 8, 4);
    const auto flat = smooth->with_flat_normals();
    // Neighbouring faces cannot share a vertex when each needs its own normal, so the flat mesh
    // has three vertices for each triangle.
    EXPECT_EQ(flat->vertex_count(), smooth->triangle_count() * 3);
    const auto& a = flat->arrays();
    for (size_t t = 0; t < a.indices.size(); t += 3) {
        const glm::vec3 f = glm::normalize(glm::cross(a.positions[a.indices[t + 1]] - a.positions[a.indices[t]],
                                                      a.positions[a.indices[t + 2]] - a.positions[a.indices[t]]));
        for (int k = 0; k < 3; ++k) {
            const glm::vec3 n = a.normals[a.indices[t + k]];
            // For two unit vectors a dot product of 1 means the same direction, so this checks the
            // length and the direction together.
            EXPECT_NEAR(glm::dot(n, f), 1.0f, 1e-4f);
        }
    }
}

TEST(Merging, NormalsFollowTheInverseTransposeAndStayUnit) {
    const auto ball = mesh::sphere(0.5f, 1.0f, 20, 10);
    const glm::vec3 at(3, -1, 2);
    // An uneven scale is what tells the inverse transpose from the plain matrix; under an even
    // scale both give the same direction.
    const glm::mat4 stretch = compose_transform(at, glm::vec3(0.0f), {2, 1, 1});
    const auto merged = Mesh::merge({{ball, stretch}});
    ASSERT_EQ(merged->vertex_count(), ball->vertex_count());
    for (size_t i = 0; i < merged->vertex_count(); ++i) {
        const glm::vec3 n = merged->arrays().normals[i];
        // Taking the translation off again puts the ellipsoid's centre at the origin, where its
        // normal formula holds. The ball's point (0.3, 0.4, 0) with normal (0.6, 0.8, 0) lands at
        // (0.6, 0.4, 0); the formula gives (0.15, 0.4, 0), the same direction as the normal with
        // its x halved, (0.3, 0.8, 0).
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
    // One negative scale factor turns triangles inside out, so merging has to reverse their corner
    // order for the front faces to stay outside.
    const glm::mat4 mirrored = compose_transform({0, 0, 0}, {0.3f, 0.2f, 0.1f}, {-1, 1, 1});
    const glm::mat4 moved = compose_transform({5, 0, 0}, {0, 0, 0}, {1, 1, 1});
    // The null piece adds nothing and does not upset the offsets of the piece after it: two boxes
    // of 24 vertices and 12 triangles give 48 and 24.
    const auto merged = Mesh::merge({{box, mirrored}, {nullptr, moved}, {red_box, moved}});
    EXPECT_EQ(merged->vertex_count(), 48u);
    EXPECT_EQ(merged->triangle_count(), 24u);
    // One coloured piece is enough to give the whole merge colours; pieces without any are filled
    // with white, which leaves a multiplied albedo unchanged.
    ASSERT_TRUE(merged->has_colors());
    EXPECT_EQ(merged->arrays().colors[0], glm::vec4(1.0f));         // the plain box is white
    EXPECT_EQ(merged->arrays().colors[30], glm::vec4(1, 0, 0, 1));  // the red one stays red
    // The first box takes indices 0 to 35, 12 triangles of three. From 36 on they belong to the
    // second box, whose vertices start at 24; smaller values would mean its indices were not
    // shifted.
    for (size_t t = 36; t < merged->index_count(); ++t) EXPECT_GE(merged->arrays().indices[t], 24u);
    expect_front_faces_agree(*merged);
    // The moved box reaches 5 + 0.5 along x; the mirrored one stays around the origin.
    EXPECT_NEAR(merged->bounds().max.x, 5.5f, 1e-5f);
}

TEST(SharedHandles, DuplicatesAreIndependentOfTheOriginal) {
    auto base = Material::make(Color::hex("e6a299"));
    base->rim = 0.55f;
    base->albedo_texture = std::make_shared<const Image>(Image::blank(2, 2, 0xffffffff));
    const Material::Ptr shared = base;
    // The edits below touch a scalar, a colour, an enum and the texture handle, so a field still
    // tied to the original would show up in the checks on `shared`.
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
    // The copy gets an id of its own although its arrays are equal. The material is compared by
    // handle: duplicating a mesh shares its material and does not copy it.
    EXPECT_NE(copy->id(), m->id());
    EXPECT_EQ(copy->arrays().positions, m->arrays().positions);
    EXPECT_EQ(copy->material(), shared);
}

// ---- runs ---------------------------------------------------------------------------------

// Every triangle once, in order, each run within its limits and its span right.
void expect_runs_cover(const std::vector<uint32_t>& idx, const std::vector<IndexRun>& runs, size_t max_indices) {
    // Where the next run has to start. Demanding equality rules out gaps, overlaps and reordering
    // at once.
    size_t next = 0;
    for (const IndexRun& r : runs) {
        EXPECT_EQ(r.first, next);
        EXPECT_GT(r.count, 0u);
        EXPECT_EQ(r.count % 3, 0u);
        EXPECT_LE(r.count, max_indices);
        uint32_t lo = std::numeric_limits<uint32_t>::max(), hi = 0;
        for (size_t i = r.first; i < r.first + r.count; ++i) {
            lo = std::min(lo, idx[i]);
            hi = std::max(hi, idx[i]);
        }
        EXPECT_EQ(r.base, lo);
        // The span is the distance from the lowest to the highest index, not a vertex count:
        // indices 5, 6, 7 have base 5 and span 2.
        EXPECT_EQ(r.span, hi - lo);
        next = r.first + r.count;
    }
    // Only full triangles are covered; of five indices the runs end at 3.
    EXPECT_EQ(next, idx.size() - idx.size() % 3);
}

TEST(IndexRuns, CoverEveryTriangleInOrderWithinTheirLimits) {
    // 30 spheres one after another, as merging lays them out.
    std::vector<Mesh::Piece> pieces;
    for (int i = 0; i < 30; ++i) pieces.push_back({mesh::sphere(), compose_transform({float(i), 0, 0}, {}, {1, 1, 1})});
    const Mesh::Ptr many = Mesh::merge(pieces);
    struct Case {
        const char* what;
        std::vector<uint32_t> indices;
        size_t max_indices;
        size_t runs;  // 0: not checked
    };
    // In the spread case the triangles (0, 1, 2), (9000, 9001, 9002), (0, 1, 9003) and (5, 6, 7)
    // end up in four runs, although all 12 indices would fit the count limit, because joining
    // neighbours would make a run span about 9000 vertices.
    const Case cases[] = {
        {"nothing", {}, 4095, 0},
        {"a partial triangle is left out", {0, 1, 2, 3, 4}, 4095, 1},
        {"a small mesh is one run", mesh::sphere()->arrays().indices, 4095, 1},
        {"merged spheres", many->arrays().indices, 4095, 0},
        {"a limit that is no multiple of three", many->arrays().indices, 1000, 0},
        {"one triangle a run", {0, 1, 2, 2, 1, 3, 3, 1, 4}, 1, 3},
        // Far-apart corners start a run of their own; one triangle wider than the limit still goes.
        {"spread corners", {0, 1, 2, 9000, 9001, 9002, 0, 1, 9003, 5, 6, 7}, 4095, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto runs = split_index_runs(c.indices, c.max_indices);
        // A run holds full triangles, so the limit rounds down to a multiple of three: 1000
        // becomes 999. It does not drop below one triangle: 1 rounds to 0 and is raised to 3.
        const size_t limit = std::max<size_t>(3, c.max_indices - c.max_indices % 3);
        expect_runs_cover(c.indices, runs, limit);
        if (c.runs) {
            EXPECT_EQ(runs.size(), c.runs);
        }
        if (c.indices.size() < 3) {
            EXPECT_TRUE(runs.empty());
        }
    }
    // Merged spheres go whole, a few spheres a run, each spanning fewer vertices than it has indices.
    const auto runs = split_index_runs(many->arrays().indices, 4095);
    // This is division rounded up, the fewest runs that can hold the indices. It shows that the
    // vertex span did not force extra splits here.
    EXPECT_EQ(runs.size(), (many->index_count() + 4094) / 4095);
    for (const IndexRun& r : runs) EXPECT_LT(r.span, r.count);
}

// ---- generated stand-ins ---------------------------------------------------------------------

struct ShapeCase {
    const char* what;
    Mesh::Ptr mesh;
    // How far a point lies off the ideal surface.
    std::function<float(glm::vec3)> off;
};

// Points across every triangle of `m`: corners, edge middles and the centre.
float farthest_off(const Mesh& m, const std::function<float(glm::vec3)>& off) {
    // A flat triangle with its corners on a curved surface sinks deepest away from them, so edge
    // middles and the centre are sampled as well. The weights in each sample add up to 1, which
    // keeps the point on the triangle.
    float worst = 0.0f;
    const auto& a = m.arrays();
    for (size_t t = 0; t < a.indices.size(); t += 3) {
        const glm::vec3 p0 = a.positions[a.indices[t]], p1 = a.positions[a.indices[t + 1]], p2 = a.positions[a.indices[t + 2]];
        for (const glm::vec3 w : {glm::vec3(1, 0, 0), glm::vec3(0.5f, 0.5f, 0), glm::vec3(0, 0.5f, 0.5f),
                                  glm::vec3(0.5f, 0, 0.5f), glm::vec3(1.0f / 3.0f)}) {
            worst = std::max(worst, off(p0 * w.x + p1 * w.y + p2 * w.z));
        }
    }
    return worst;
}

TEST(Details, GeneratorsOfferCheaperStandInsThatStrayNoFartherThanTheySay) {
    const ShapeCase cases[] = {
        {"sphere", mesh::sphere(0.5f, 1.0f, 20, 10), [](glm::vec3 p) { return std::abs(0.5f - glm::length(p)); }},
        {"ellipsoid", mesh::sphere(1.0f, 0.6f, 24, 12),
         // Off the ellipsoid by at most its largest radius times the unit sphere's distance.
         [](glm::vec3 p) { return std::abs(1.0f - glm::length(glm::vec3(p.x, p.y / 0.3f, p.z))); }},
        {"cylinder side", mesh::cylinder(0.5f, 0.5f, 1.0f, 20, false),
         [](glm::vec3 p) { return std::abs(0.5f - glm::length(glm::vec2(p.x, p.z))); }},
        {"torus", mesh::torus(0.365f, 0.075f, 24, 8),
         [](glm::vec3 p) { return std::abs(glm::length(glm::vec2(glm::length(glm::vec2(p.x, p.z)) - 0.365f, p.y)) - 0.075f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto& details = c.mesh->details();
        ASSERT_GE(details.size(), 3u);
        EXPECT_LE(details.size(), Mesh::MAX_DETAILS);
        size_t triangles = c.mesh->triangle_count();
        float error = 0.0f;
        for (const auto& d : details) {
            EXPECT_LT(d.mesh->triangle_count(), triangles);
            EXPECT_GT(d.error, error);
            triangles = d.mesh->triangle_count();
            error = d.error;
            // The slack is for float rounding only: a tenth of a percent plus a millionth of a
            // unit.
            EXPECT_LE(farthest_off(*d.mesh, c.off), d.error * 1.001f + 1e-6f);
            // The stated error is a bound, not a wild guess: the worst point comes near it.
            EXPECT_GT(farthest_off(*d.mesh, c.off), d.error * 0.4f);
            expect_front_faces_agree(*d.mesh);
        }
    }
    // Flat shapes have no stand-ins. A unit box's edges: two sides and a face diagonal a triangle.
    EXPECT_TRUE(mesh::box(glm::vec3(1.0f))->details().empty());
    // Edges of 1, 1 and about 1.414 average to 1.138.
    EXPECT_NEAR(mesh::box(glm::vec3(1.0f))->mean_edge(), (2.0f + std::sqrt(2.0f)) / 3.0f, 1e-5f);
    EXPECT_TRUE(mesh::prism(1, 1, 1)->details().empty());
    // Coarse requests get few stand-ins or none.
    EXPECT_TRUE(mesh::sphere(0.5f, 1.0f, 6, 3)->details().empty());
    EXPECT_EQ(mesh::sphere(0.5f, 1.0f, 8, 4)->details().size(), 1u);
}

TEST(Details, OnlyCheaperStandInsAreKeptAndTheCoarsestWithinAnErrorIsChosen) {
    const auto fine = mesh::sphere(0.5f, 1.0f, 20, 10);
    const auto s16 = mesh::sphere(0.5f, 1.0f, 16, 8), s10 = mesh::sphere(0.5f, 1.0f, 10, 5);
    const auto s6 = mesh::sphere(0.5f, 1.0f, 6, 3), box = mesh::box(glm::vec3(1.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Given out of order, with faults: null, a bad error, one no cheaper than a finer one, one dearer than the mesh.
    const auto m = Mesh::create(fine->arrays(), Winding::CounterClockwise, nullptr,
                                {{s10, 0.1f}, {nullptr, 0.05f}, {s16, 0.04f}, {box, nan}, {box, -1.0f},
                                 {fine->duplicate(), 0.01f}, {mesh::sphere(0.5f, 1.0f, 12, 6), 0.2f}, {s6, 0.3f}});
    ASSERT_EQ(m->details().size(), 3u);
    EXPECT_EQ(m->details()[0].mesh, s16);
    EXPECT_EQ(m->details()[1].mesh, s10);
    EXPECT_EQ(m->details()[2].mesh, s6);
    struct Case { float max_error; Mesh::Ptr want; };
    // The limit is inclusive: 0.04 picks s16 while 0.039 stays with the full mesh. 0.2 lies
    // between 0.1 and 0.3 and picks s10. A NaN limit falls back to the full mesh.
    for (const Case& c : {Case{0.0f, m}, Case{0.039f, m}, Case{0.04f, s16}, Case{0.2f, s10}, Case{1e9f, s6}, Case{nan, m}}) {
        SCOPED_TRACE(c.max_error);
        EXPECT_EQ(Mesh::detail_for(m, c.max_error), c.want);
    }
    EXPECT_EQ(Mesh::detail_for(nullptr, 1.0f), nullptr);
    // Copies keep them; flat normals apply to them too.
    EXPECT_EQ(m->duplicate()->details().size(), 3u);
    EXPECT_EQ(m->with_material(default_material())->details()[1].mesh, s10);
    const auto flat = m->with_flat_normals();
    ASSERT_EQ(flat->details().size(), 3u);
    EXPECT_EQ(flat->details()[2].mesh->vertex_count(), s6->triangle_count() * 3);
    EXPECT_FLOAT_EQ(flat->details()[2].error, 0.3f);
}

TEST(Details, MergedStandInsCoarsenEachPieceByItsOwnSizeAndStayInPlace) {
    const auto ball = mesh::sphere(0.5f, 1.0f, 20, 10);
    const glm::mat4 big = compose_transform({0, 0, 0}, {0.3f, 0, 0}, {4, 4, 4});
    const glm::mat4 small = compose_transform({3, 0, 0}, {}, {0.25f, 0.5f, 0.25f});   // stretched: its long axis counts
    const glm::mat4 mirrored = compose_transform({-3, 0, 0}, {}, {-0.25f, 0.25f, 0.25f});
    const auto merged = Mesh::merge({{ball, big}, {ball, small}, {ball, mirrored}, {mesh::box(glm::vec3(0.1f)), small}});
    const auto& details = merged->details();
    ASSERT_GE(details.size(), 3u);
    EXPECT_LE(details.size(), Mesh::MAX_DETAILS);
    size_t triangles = merged->triangle_count();
    float error = 0.0f;
    for (const auto& d : details) {
        SCOPED_TRACE(d.error);
        // Cheaper by a single triangle is not enough; a level has to save at least about 9% on the
        // one before.
        EXPECT_LT(float(d.mesh->triangle_count()), 0.91f * float(triangles));  // each level a real saving
        EXPECT_GT(d.error, error);
        triangles = d.mesh->triangle_count();
        error = d.error;
        // Each piece at its coarsest stand-in within the level's error, as scaled; the box has none.
        size_t want = 12;
        // A level's error is in the merged mesh's units, so it is divided by the piece's scale
        // before asking the ball: 0.04 allows the ball scaled by 4 only 0.01 of its own units, but
        // the one scaled by 0.25 gets 0.16. The starting 12 are the box's triangles.
        for (float scale : {4.0f, 0.5f, 0.25f}) want += Mesh::detail_for(ball, d.error / scale)->triangle_count();
        EXPECT_EQ(d.mesh->triangle_count(), want);
        for (int i = 0; i < 3; ++i) {
            // No surface moves farther than the level's error, so no side of the bounds may
            // either. A piece put back in the wrong place would break this.
            EXPECT_LE(std::abs(d.mesh->bounds().min[i] - merged->bounds().min[i]), d.error + 1e-5f);
            EXPECT_LE(std::abs(d.mesh->bounds().max[i] - merged->bounds().max[i]), d.error + 1e-5f);
        }
        expect_front_faces_agree(*d.mesh);
    }
    // The small pieces go coarse first: the first level leaves the big ball whole.
    EXPECT_GE(details[0].mesh->triangle_count(), ball->triangle_count() + 12);
    // Were all pieces coarsened together, the first level would have to carry the big ball's
    // error, four times the ball's own.
    EXPECT_LT(details[0].error, ball->details()[0].error * 4.0f);
    // A merge of flat pieces has nothing coarser to offer.
    EXPECT_TRUE(Mesh::merge({{mesh::box(glm::vec3(1.0f)), big}, {mesh::prism(1, 1, 1), small}})->details().empty());
}

// A sphere of radius r about c, its faces out.
Mesh::Ptr ball(float r, glm::vec3 c = glm::vec3(0.0f), int segments = 24, int rings = 12) {
    // The height is twice the radius, which makes it a true sphere. Moving the positions leaves
    // the normals right, since a shift does not turn them; the varied colours give the corners
    // more data to be recognised by.
    MeshArrays a = mesh::sphere(r, 2.0f * r, segments, rings)->arrays();
    for (auto& p : a.positions) p += c;
    for (size_t i = 0; i < a.positions.size(); ++i) a.colors.emplace_back(float(i % 7) / 7.0f, 0.5f, 0.25f, 1.0f);
    return Mesh::create(std::move(a));
}

TEST(Covers, OnlyTrianglesWhollyUnderACoverInReachAreLeftOut) {
    const Mesh::Ptr inner = ball(0.5f);
    // Measured outwards from the inner sphere of radius 0.5: the shell at 0.55 is 0.05 away and
    // counts, 0.505 is nearer than GAP and 0.8 is farther than REACH.
    constexpr float GAP = 0.01f, REACH = 0.15f;
    struct Case {
        const char* what;
        std::vector<Mesh::Ptr> covers;
        size_t left_out_at_least, left_out_at_most;
    } cases[] = {
        {"a closed shell around it", {ball(0.55f)}, inner->triangle_count(), inner->triangle_count()},
        {"a shell too close to count", {ball(0.505f)}, 0, 0},
        {"a shell out of reach", {ball(0.8f)}, 0, 0},
        {"a ball beside it, entered rather than left", {ball(0.3f, {0.85f, 0, 0})}, 0, 0},
        {"a cap over its top", {ball(0.35f, {0, 0.25f, 0})}, 1, inner->triangle_count() / 2},
        {"no covers", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<const Mesh*> covers;
        // The raw pointers only borrow; `c.covers` keeps the meshes alive through the call.
        for (const auto& m : c.covers) covers.push_back(m.get());
        const Mesh::Ptr out = Mesh::without_covered(inner, covers, GAP, REACH);
        ASSERT_TRUE(out);
        const size_t left_out = inner->triangle_count() - out->triangle_count();
        EXPECT_GE(left_out, c.left_out_at_least);
        EXPECT_LE(left_out, c.left_out_at_most);
        if (left_out == 0) {
            EXPECT_EQ(out, inner) << "nothing left out: the mesh itself";
        }
        // What stays keeps its corners exactly; what goes lay inside the cover.
        const auto& a = inner->arrays();
        const auto& b = out->arrays();
        ASSERT_EQ(b.colors.size(), b.positions.size());
        std::vector<bool> kept_corner(a.positions.size(), false);
        for (uint32_t i : b.indices) {
            size_t k = 0;
            // Searches by exact equality, with no tolerance: a kept corner must be copied
            // unchanged, whatever index it has in the new mesh.
            while (k < a.positions.size() &&
                   !(a.positions[k] == b.positions[i] && a.normals[k] == b.normals[i] && a.colors[k] == b.colors[i]))
                ++k;
            ASSERT_LT(k, a.positions.size()) << "a kept corner holds the data of one of the mesh's";
            kept_corner[k] = true;
        }
        // The cap has radius 0.35 about (0, 0.25, 0) and tops out at 0.6, so it covers the
        // sphere's top by 0.1. The two surfaces cross at y = 0.38.
        if (std::string(c.what) == "a cap over its top") {
            std::vector<bool> used(a.positions.size(), false);
            for (uint32_t i : a.indices) used[i] = true;
            for (size_t k = 0; k < a.positions.size(); ++k) {
                // A vertex that no triangle of the full mesh uses cannot turn up among the kept
                // corners, so its absence says nothing.
                if (!used[k]) continue;
                // The cap meets the sphere high above its equator: below that the whole sphere stays.
                if (a.positions[k].y < 0.0f) {
                    EXPECT_TRUE(kept_corner[k]) << k;
                }
                if (!kept_corner[k]) {
                    // A corner may only vanish if all triangles around it were covered, so it has
                    // to lie within the cap's own radius.
                    EXPECT_LT(glm::distance(a.positions[k], glm::vec3(0, 0.25f, 0)), 0.35f) << k;
                }
            }
        }
    }
}

}  // namespace
}  // namespace pz

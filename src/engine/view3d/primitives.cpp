#include "engine/view3d/primitives.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pz::mesh {

namespace {
constexpr float PI_F = 3.14159265358979f;
constexpr int MAX_SEGMENTS = 512;

// The upper limit keeps grids inside Mesh's own: a 512 by 512 torus has 513 * 513 = 263169
// vertices and 1572864 indices.
int clamp_count(int v, int lo) { return std::clamp(v, lo, MAX_SEGMENTS); }

// Adds a quad a-b-c-d whose corners turn counter-clockwise seen from the front.
void quad(MeshArrays& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Split along the a-c diagonal; both halves keep the quad's turning direction.
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

void add_vertex(MeshArrays& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
}
}  // namespace

// Rows run from the top pole (v = 0) to the bottom one, and u starts at +z and turns toward +x. A
// pole is a whole row of vertices at one point, each with its own u. The caller must pass at least
// one segment and one ring, as both are divisors.
static MeshArrays sphere_arrays(float radius, float height, int segments, int rings) {
    const float half = height * 0.5f;
    MeshArrays m;
    for (int j = 0; j <= rings; ++j) {
        const float v = float(j) / float(rings);
        const float phi = v * PI_F;
        const float ring_r = std::sin(phi), y = std::cos(phi);
        for (int i = 0; i <= segments; ++i) {
            const float u = float(i) / float(segments);
            const float th = u * 2.0f * PI_F;
            const glm::vec3 unit(ring_r * std::sin(th), y, ring_r * std::cos(th));
            const glm::vec3 p(unit.x * radius, unit.y * half, unit.z * radius);
            // The gradient of the ellipsoid's equation points outward.
            glm::vec3 n(unit.x / std::max(radius, 1e-6f), unit.y / std::max(half, 1e-6f), unit.z / std::max(radius, 1e-6f));
            add_vertex(m, p, glm::normalize(n), {u, v});
        }
    }
    const uint32_t row = uint32_t(segments + 1);
    for (int j = 0; j < rings; ++j) {
        for (int i = 0; i < segments; ++i) {
            // Here a is the upper corner and b the one below it in the next row. With 4 segments
            // and 2 rings, the top band gives 4 triangles and the bottom band 4, an octahedron.
            const uint32_t a = uint32_t(j) * row + uint32_t(i), b = a + row;
            // The pole rows have one real corner: their other triangle is empty.
            if (j != rings - 1) m.indices.insert(m.indices.end(), {a, b, b + 1});
            if (j != 0) m.indices.insert(m.indices.end(), {a, b + 1, a + 1});
        }
    }
    return m;
}

Mesh::Ptr box(const glm::vec3& size) {
    const glm::vec3 h = size * 0.5f;
    MeshArrays m;
    // Each face: normal, and the two in-plane axes (u to the right, v up as seen from outside).
    const glm::vec3 faces[6][3] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    // Faces share no vertices, since each corner needs three different normals: 24 vertices in
    // all. In the table u cross v must equal the normal, or the face would turn inward.
    for (const auto& f : faces) {
        const uint32_t base = uint32_t(m.positions.size());
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            // The sum is a corner of the cube from -1 to 1, scaled per axis by the half size. For
            // size (2, 4, 6) the +z face's corner (1, 1) lands at (1, 2, 3).
            const glm::vec3 p = (f[0] + f[1] * c.x + f[2] * c.y) * h;
            // v is flipped because it grows downward in the image: the top corners, c.y = 1, get v
            // = 0.
            add_vertex(m, p, f[0], {(c.x + 1) * 0.5f, (1 - c.y) * 0.5f});
        }
        quad(m, base, base + 1, base + 2, base + 3);
    }
    return Mesh::create(std::move(m));
}

static MeshArrays cylinder_arrays(float top_radius, float bottom_radius, float height, int segments, bool caps) {
    const float half = height * 0.5f;
    MeshArrays m;
    // The side's normal leans up by the slope of the wall.
    const float slope = height > 1e-6f ? (bottom_radius - top_radius) / height : 0.0f;
    // Row 0 is the top edge and row 1 the bottom. With bottom radius 1, top radius 0 and height 1
    // the slope is 1, so the wall's normals lean up by 45 degrees.
    for (int row = 0; row < 2; ++row) {
        const float r = row == 0 ? top_radius : bottom_radius;
        const float y = row == 0 ? half : -half;
        for (int i = 0; i <= segments; ++i) {
            const float u = float(i) / float(segments);
            const float th = u * 2.0f * PI_F;
            const float s = std::sin(th), c = std::cos(th);
            add_vertex(m, {r * s, y, r * c}, glm::normalize(glm::vec3(s, slope, c)), {u, float(row)});
        }
    }
    const uint32_t row = uint32_t(segments + 1);
    for (int i = 0; i < segments; ++i) {
        const uint32_t a = uint32_t(i), b = a + row;
        // Where an end has radius 0 its corners coincide, so the triangle with two corners there
        // is left out. A cone thus gets one wall triangle per segment.
        if (bottom_radius > 0.0f) m.indices.insert(m.indices.end(), {a, b, b + 1});
        if (top_radius > 0.0f) m.indices.insert(m.indices.end(), {a, b + 1, a + 1});
    }
    if (caps) {
        for (int side = 0; side < 2; ++side) {
            const float r = side == 0 ? top_radius : bottom_radius;
            if (r <= 0.0f) continue;
            const float y = side == 0 ? half : -half;
            const glm::vec3 n(0, side == 0 ? 1.0f : -1.0f, 0);
            // Caps repeat the rim positions instead of sharing the wall's vertices, because their
            // normals point straight up or down.
            const uint32_t centre = uint32_t(m.positions.size());
            add_vertex(m, {0, y, 0}, n, {0.5f, 0.5f});
            for (int i = 0; i <= segments; ++i) {
                const float th = float(i) / float(segments) * 2.0f * PI_F;
                const float s = std::sin(th), c = std::cos(th);
                // Fits the disc into the image: the rim at +z gets (0.5, 0) and the rim at +x gets
                // (1, 0.5).
                add_vertex(m, {r * s, y, r * c}, n, {0.5f + 0.5f * s, 0.5f - 0.5f * c});
            }
            for (int i = 0; i < segments; ++i) {
                const uint32_t p = centre + 1 + uint32_t(i);
                // Seen from above the angle turns clockwise, so the top reverses it.
                if (side == 0) m.indices.insert(m.indices.end(), {centre, p, p + 1});
                else m.indices.insert(m.indices.end(), {centre, p + 1, p});
            }
        }
    }
    return m;
}

static MeshArrays torus_arrays(float ring_radius, float tube_radius, int rings, int segments) {
    MeshArrays m;
    for (int i = 0; i <= rings; ++i) {
        const float u = float(i) / float(rings);
        const float th = u * 2.0f * PI_F;
        const glm::vec3 radial(std::sin(th), 0, std::cos(th));
        for (int j = 0; j <= segments; ++j) {
            const float v = float(j) / float(segments);
            const float ph = v * 2.0f * PI_F;
            // Already unit length, as radial and up are perpendicular unit vectors weighted by a
            // cosine and a sine.
            const glm::vec3 n = radial * std::cos(ph) + glm::vec3(0, 1, 0) * std::sin(ph);
            // For ring radius 2 and tube radius 0.5, ph = 0 lies 2.5 from the axis and ph = half a
            // turn lies 1.5 from it.
            add_vertex(m, radial * ring_radius + n * tube_radius, n, {u, v});
        }
    }
    const uint32_t row = uint32_t(segments + 1);
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const uint32_t a = uint32_t(i) * row + uint32_t(j), b = a + row;
            // Along the ring the angle turns toward +x, around the tube from outward to up.
            quad(m, a, b, b + 1, a + 1);
        }
    }
    return m;
}

Mesh::Ptr prism(float width, float height, float depth) {
    const float w = width * 0.5f, h = height * 0.5f, d = depth * 0.5f;
    const glm::vec3 apex_f(0, h, d), left_f(-w, -h, d), right_f(w, -h, d);
    const glm::vec3 apex_b(0, h, -d), left_b(-w, -h, -d), right_b(w, -h, -d);
    MeshArrays m;
    // The normal comes from the corner order, so swapping two corners flips both the facing and
    // the lighting.
    auto tri = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c) {
        const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
        const uint32_t base = uint32_t(m.positions.size());
        add_vertex(m, a, n, {0.5f, 0});
        add_vertex(m, b, n, {0, 1});
        add_vertex(m, c, n, {1, 1});
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
    };
    // The normal uses the first three corners only; e must lie in their plane.
    auto face = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 e) {
        const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
        const uint32_t base = uint32_t(m.positions.size());
        add_vertex(m, a, n, {0, 0});
        add_vertex(m, b, n, {0, 1});
        add_vertex(m, c, n, {1, 1});
        add_vertex(m, e, n, {1, 0});
        quad(m, base, base + 1, base + 2, base + 3);
    };
    tri(apex_f, left_f, right_f);
    // Right comes before left here, because this end is seen from behind.
    tri(apex_b, right_b, left_b);
    face(apex_b, left_b, left_f, apex_f);      // left slope
    face(apex_f, right_f, right_b, apex_b);    // right slope
    face(left_f, left_b, right_b, right_f);    // bottom
    return Mesh::create(std::move(m));
}

// ---- coarser stand-ins -----------------------------------------------------------------

namespace {
// Fewer and fewer segments round, down to `least`: about a fifth fewer each step.
std::vector<int> coarser_counts(int count, int least) {
    std::vector<int> out;
    // Each step rounds from the previous count: 32 with least 6 gives 26, 21, 17, 14, 11, 9 and
    // stops at MAX_DETAILS. A count of 6 gives 5, which is below least, so the list stays empty.
    for (int n = int(std::lround(count * 0.8)); n >= least && out.size() < Mesh::MAX_DETAILS; n = int(std::lround(n * 0.8))) {
        if (out.empty() ? n < count : n < out.back()) out.push_back(n);
    }
    if (count > least && (out.empty() || out.back() > least) && out.size() < Mesh::MAX_DETAILS) out.push_back(least);
    return out;
}

// How far a circle's chords of a turn divided in `n` sag inside it, for radius 1.
float sag(int n) { return 1.0f - std::cos(PI_F / float(n)); }
}  // namespace

Mesh::Ptr sphere(float radius, float height, int segments, int rings) {
    // Clamped before anything else, because the counts are divisors here and in the array builder.
    segments = clamp_count(segments, 3);
    rings = clamp_count(rings, 2);
    // A facet's middle sits inside the surface by both sags: round the axis and pole to pole.
    const float size = std::max(std::abs(radius), std::abs(height) * 0.5f);
    std::vector<Mesh::Detail> details;
    for (int n : coarser_counts(segments, 6)) {
        // Rings shrink in proportion: from 32 segments and 16 rings, n = 14 gives 7. The outer min
        // keeps a sphere of 2 rings at 2, where the floor of 3 would raise it.
        const int m = std::min(rings, std::max(3, int(std::lround(float(rings) * float(n) / float(segments)))));
        // Pole to pole is half a turn, so m rings sag like 2 * m parts of a full one. For size 1,
        // n = 14 and m = 7 this is 1 - 0.9749 * 0.9749, about 0.05.
        const float error = size * (1.0f - std::cos(PI_F / float(n)) * std::cos(PI_F / float(2 * m)));
        details.push_back({Mesh::create(sphere_arrays(radius, height, n, m)), error});
    }
    return Mesh::create(sphere_arrays(radius, height, segments, rings), Winding::CounterClockwise, nullptr, std::move(details));
}

Mesh::Ptr cylinder(float top_radius, float bottom_radius, float height, int segments, bool caps) {
    segments = clamp_count(segments, 3);
    // Negative radii become 0, which the array builder treats as a point without a cap.
    top_radius = std::max(top_radius, 0.0f);
    bottom_radius = std::max(bottom_radius, 0.0f);
    const float size = std::max(top_radius, bottom_radius);
    std::vector<Mesh::Detail> details;
    for (int n : coarser_counts(segments, 6)) {
        // Only the count round the axis shrinks, so one sag is enough, taken at the wider end
        // where it is largest. Radius 2 with 6 segments strays 2 * (1 - cos 30 degrees), about
        // 0.27.
        details.push_back({Mesh::create(cylinder_arrays(top_radius, bottom_radius, height, n, caps)), size * sag(n)});
    }
    return Mesh::create(cylinder_arrays(top_radius, bottom_radius, height, segments, caps), Winding::CounterClockwise, nullptr,
                        std::move(details));
}

Mesh::Ptr torus(float ring_radius, float tube_radius, int rings, int segments) {
    rings = clamp_count(rings, 3);
    segments = clamp_count(segments, 3);
    // The ring's sag grows with distance from the axis, so it is measured at the outermost point;
    // the tube's sag depends on the tube radius alone.
    const float outer = std::abs(ring_radius) + std::abs(tube_radius), tube = std::abs(tube_radius);
    std::vector<Mesh::Detail> details;
    for (int n : coarser_counts(rings, 6)) {
        // The tube's own segments shrink alike, to no fewer than four.
        const int m = std::min(segments, std::max(4, int(std::lround(float(segments) * float(n) / float(rings)))));
        // Both sags add up. For ring radius 1, tube radius 0.25, n = 14 and m = 7 that is 1.25 *
        // 0.025 + 0.25 * 0.099, about 0.056.
        details.push_back({Mesh::create(torus_arrays(ring_radius, tube_radius, n, m)), outer * sag(n) + tube * sag(m)});
    }
    return Mesh::create(torus_arrays(ring_radius, tube_radius, rings, segments), Winding::CounterClockwise, nullptr,
                        std::move(details));
}

}  // namespace pz::mesh

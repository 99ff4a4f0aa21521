#include "engine/view3d/mesh.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "engine/view3d/transform3d.hpp"

namespace pz {

namespace {
// Atomic, so meshes finished on several threads still get distinct ids. Counting starts at 1, and
// a duplicate gets a number of its own.
std::atomic<uint64_t> next_mesh_id{1};

// Zero-length, NaN and infinite vectors yield the fallback, since a NaN length fails the first
// comparison.
glm::vec3 safe_normalize(const glm::vec3& v, const glm::vec3& fallback) {
    const float l = glm::length(v);
    return l > 1e-20f && std::isfinite(l) ? v / l : fallback;
}
}  // namespace

std::vector<glm::vec3> smooth_normals(const std::vector<glm::vec3>& p, const std::vector<uint32_t>& idx) {
    std::vector<glm::vec3> n(p.size(), glm::vec3(0.0f));
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
        // The bounds check is needed here because this function also takes index lists that
        // create() has not filtered.
        if (a >= p.size() || b >= p.size() || c >= p.size()) continue;
        // The cross product's length is twice the area: larger faces weigh more.
        const glm::vec3 f = glm::cross(p[b] - p[a], p[c] - p[a]);
        n[a] += f;
        n[b] += f;
        n[c] += f;
    }
    // Vertices used by no triangle, or whose face normals cancel out, still hold zero and end up
    // pointing along +Y.
    for (auto& v : n) v = safe_normalize(v, glm::vec3(0, 1, 0));
    return n;
}

// Does not check the arrays: indices must already be in range and a multiple of three, because the
// edge loop below reads positions through them directly.
Mesh::Ptr Mesh::finish(MeshArrays&& a, std::shared_ptr<const Material> material, std::vector<Detail> details) {
    auto m = std::shared_ptr<Mesh>(new Mesh());
    m->a_ = std::move(a);
    std::stable_sort(details.begin(), details.end(), [](const Detail& x, const Detail& y) { return x.error < y.error; });
    // A stand-in is worth keeping only when it saves triangles over every finer one.
    size_t fewest = m->a_.indices.size() / 3;
    for (Detail& d : details) {
        if (!d.mesh || !std::isfinite(d.error) || d.error < 0.0f || d.mesh->triangle_count() >= fewest) continue;
        if (m->details_.size() == MAX_DETAILS) break;
        fewest = d.mesh->triangle_count();
        m->details_.push_back(std::move(d));
    }
    m->material_ = std::move(material);
    m->id_ = next_mesh_id.fetch_add(1);
    if (!m->a_.positions.empty()) {
        glm::vec3 lo = m->a_.positions[0], hi = lo;
        for (const auto& p : m->a_.positions) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        m->bounds_ = {lo, hi};
    }
    const auto& p = m->a_.positions;
    const auto& idx = m->a_.indices;
    double edges = 0.0;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        edges += glm::length(p[idx[t]] - p[idx[t + 1]]) + glm::length(p[idx[t + 1]] - p[idx[t + 2]]) +
                 glm::length(p[idx[t + 2]] - p[idx[t]]);
    }
    // Each triangle adds three edges and three indices, so the index count is also the number of
    // edges summed. An edge shared by two triangles counts twice.
    if (!idx.empty()) m->mean_edge_ = float(edges / double(idx.size()));
    return m;
}

Mesh::Ptr Mesh::create(MeshArrays a, Winding front, std::shared_ptr<const Material> material, std::vector<Detail> details) {
    if (a.positions.size() > MAX_VERTICES) a.positions.resize(MAX_VERTICES);
    const size_t n = a.positions.size();
    // Without indices the vertices are read as a plain triangle list: 7 vertices give 6 indices,
    // and the last vertex is left unused.
    if (a.indices.empty()) {
        a.indices.resize(n - n % 3);
        for (size_t i = 0; i < a.indices.size(); ++i) a.indices[i] = static_cast<uint32_t>(i);
    }
    if (a.indices.size() > MAX_INDICES) a.indices.resize(MAX_INDICES);
    a.indices.resize(a.indices.size() - a.indices.size() % 3);
    // Keep only triangles whose corners all exist.
    size_t w = 0;
    // Compacts in place. The write position never passes the triangle being read, and its three
    // corners are copied out before anything is written.
    for (size_t t = 0; t < a.indices.size(); t += 3) {
        uint32_t i0 = a.indices[t], i1 = a.indices[t + 1], i2 = a.indices[t + 2];
        if (i0 >= n || i1 >= n || i2 >= n) continue;
        // Stored triangles are counter-clockwise from the front. The swap has to come before
        // smooth_normals(), which takes the outward side from the corner order.
        if (front == Winding::Clockwise) std::swap(i1, i2);
        a.indices[w++] = i0;
        a.indices[w++] = i1;
        a.indices[w++] = i2;
    }
    a.indices.resize(w);
    // Attributes are matched to vertices by count alone, so an array of any other length is
    // dropped whole, or rebuilt in the case of normals.
    if (a.colors.size() != n) a.colors.clear();
    if (a.uvs.size() != n) a.uvs.clear();
    if (a.normals.size() != n) {
        a.normals = smooth_normals(a.positions, a.indices);
    } else {
        for (auto& v : a.normals) v = safe_normalize(v, glm::vec3(0, 1, 0));
    }
    return finish(std::move(a), std::move(material), std::move(details));
}

const Mesh::Ptr& Mesh::detail_for(const Ptr& mesh, float max_error) {
    if (!mesh) return mesh;
    const Ptr* best = &mesh;
    for (const Detail& d : mesh->details_) {
        if (!(d.error <= max_error)) break;
        best = &d.mesh;
    }
    return *best;
}

Mesh::Ptr Mesh::duplicate() const {
    MeshArrays copy = a_;
    return finish(std::move(copy), material_, details_);
}

Mesh::Ptr Mesh::with_material(std::shared_ptr<const Material> material) const {
    MeshArrays copy = a_;
    return finish(std::move(copy), std::move(material), details_);
}

Mesh::Ptr Mesh::with_flat_normals() const {
    MeshArrays out;
    const size_t tris = triangle_count();
    out.positions.reserve(tris * 3);
    out.normals.reserve(tris * 3);
    if (has_colors()) out.colors.reserve(tris * 3);
    if (has_uvs()) out.uvs.reserve(tris * 3);
    for (size_t t = 0; t < a_.indices.size(); t += 3) {
        const uint32_t c[3] = {a_.indices[t], a_.indices[t + 1], a_.indices[t + 2]};
        const glm::vec3 f = glm::cross(a_.positions[c[1]] - a_.positions[c[0]], a_.positions[c[2]] - a_.positions[c[0]]);
        // A triangle without area has no direction of its own and borrows the normal of its first
        // corner.
        const glm::vec3 fn = safe_normalize(f, a_.normals[c[0]]);
        for (uint32_t i : c) {
            out.positions.push_back(a_.positions[i]);
            out.normals.push_back(fn);
            if (has_colors()) out.colors.push_back(a_.colors[i]);
            if (has_uvs()) out.uvs.push_back(a_.uvs[i]);
        }
    }
    out.indices.resize(out.positions.size());
    for (size_t i = 0; i < out.indices.size(); ++i) out.indices[i] = static_cast<uint32_t>(i);
    std::vector<Detail> details;
    for (const Detail& d : details_) details.push_back({d.mesh->with_flat_normals(), d.error});
    return finish(std::move(out), material_, std::move(details));
}

namespace {
// The pieces joined, piece i taken as `use[i]` (null: left out); colours and
// UVs kept as asked.
MeshArrays join(const std::vector<Mesh::Piece>& pieces, const std::vector<const Mesh*>& use, bool colors, bool uvs) {
    MeshArrays out;
    size_t verts = 0, idx = 0;
    for (const Mesh* m : use) {
        if (!m) continue;
        verts += m->vertex_count();
        idx += m->index_count();
    }
    out.positions.reserve(verts);
    out.normals.reserve(verts);
    out.indices.reserve(idx);
    if (colors) out.colors.reserve(verts);
    if (uvs) out.uvs.reserve(verts);
    for (size_t p = 0; p < pieces.size(); ++p) {
        const Mesh* m = use[p];
        if (!m) continue;
        const MeshArrays& a = m->arrays();
        // Checked before anything of the piece is added, so a piece goes in whole or not at all.
        // The first one that does not fit also ends the join for those after it.
        if (out.positions.size() + a.positions.size() > Mesh::MAX_VERTICES) break;
        const glm::mat4& transform = pieces[p].transform;
        const uint32_t base = static_cast<uint32_t>(out.positions.size());
        const glm::mat3 nm = normal_matrix(transform);
        for (size_t i = 0; i < a.positions.size(); ++i) {
            out.positions.push_back(glm::vec3(transform * glm::vec4(a.positions[i], 1.0f)));
            out.normals.push_back(safe_normalize(nm * a.normals[i], a.normals[i]));
            // Pieces lacking an attribute that others have are padded, keeping the arrays as long
            // as the positions. White leaves the albedo unchanged when colours multiply it.
            if (colors) out.colors.push_back(m->has_colors() ? a.colors[i] : glm::vec4(1.0f));
            if (uvs) out.uvs.push_back(m->has_uvs() ? a.uvs[i] : glm::vec2(0.0f));
        }
        // A mirroring transform turns the corners the other way round.
        const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
        for (size_t t = 0; t < a.indices.size(); t += 3) {
            out.indices.push_back(base + a.indices[t]);
            out.indices.push_back(base + a.indices[t + (mirrored ? 2 : 1)]);
            out.indices.push_back(base + a.indices[t + (mirrored ? 1 : 2)]);
        }
    }
    return out;
}
}  // namespace

Mesh::Ptr Mesh::merge(const std::vector<Piece>& pieces, std::shared_ptr<const Material> material) {
    bool colors = false, uvs = false;
    // Null pieces keep their slot, so `use`, `scale` and `level` share the index of `pieces`. The
    // raw pointers stay valid because `pieces` holds the handles.
    std::vector<const Mesh*> use(pieces.size(), nullptr);
    for (size_t p = 0; p < pieces.size(); ++p) {
        const Mesh* m = pieces[p].mesh.get();
        if (!m) continue;
        use[p] = m;
        colors = colors || m->has_colors();
        uvs = uvs || m->has_uvs();
    }
    MeshArrays out = join(pieces, use, colors, uvs);

    // Stand-ins: for a growing error, every piece at its coarsest stand-in within it.
    std::vector<float> scale(pieces.size(), 0.0f), errors;
    for (size_t p = 0; p < pieces.size(); ++p) {
        if (!use[p]) continue;
        scale[p] = largest_scale(pieces[p].transform);
        for (const Detail& d : use[p]->details()) errors.push_back(d.error * scale[p]);
    }
    std::sort(errors.begin(), errors.end());
    std::vector<Detail> details;
    std::vector<const Mesh*> level = use;
    size_t last_triangles = out.indices.size() / 3;
    float last_error = 0.0f;
    for (float e : errors) {
        if (details.size() == MAX_DETAILS) break;
        // Levels well apart: a little more error must buy a real saving.
        if (!details.empty() && e < last_error * 1.25f) continue;
        size_t triangles = 0;
        float worst = 0.0f;
        for (size_t p = 0; p < pieces.size(); ++p) {
            if (!use[p]) continue;
            // `level` is reused between candidates, so each piece starts again from its full mesh.
            level[p] = use[p];
            float err = 0.0f;
            for (const Detail& d : use[p]->details()) {
                if (d.error * scale[p] > e) break;
                level[p] = d.mesh.get();
                err = d.error * scale[p];
            }
            worst = std::max(worst, err);
            triangles += level[p]->triangle_count();
        }
        // A level must shed at least a tenth of the triangles of the last one kept. From 1000, a
        // level of 950 is skipped; the next, at 880, is still measured against 1000 and kept, so
        // small savings add up.
        if (float(triangles) > 0.9f * float(last_triangles)) continue;
        details.push_back({finish(join(pieces, level, colors, uvs), material), worst});
        last_triangles = triangles;
        last_error = e;
    }
    // Only here may the material be moved away, as every level above needed its own copy of the
    // handle.
    return finish(std::move(out), std::move(material), std::move(details));
}

namespace {
// The normal is not of unit length; only the sign of its dot product with a direction is used.
struct CoverTriangle {
    glm::vec3 a, e1, e2, normal;  // a corner, its two edges, the face's outward side
    glm::vec3 lo, hi;             // bounds
};

// The nearest cover surface from p along the unit direction d within `reach`:
// its distance and whether it is crossed from inside (its front ahead), or a
// negative distance when there is none.
std::pair<float, bool> nearest_cover(const std::vector<CoverTriangle>& tris, const glm::vec3& p, const glm::vec3& d,
                                     float reach) {
    float best = -1.0f;
    bool leaving = false;
    const glm::vec3 end = p + d * reach;
    const glm::vec3 lo = glm::min(p, end), hi = glm::max(p, end);
    for (const CoverTriangle& t : tris) {
        // Cheap rejection: the triangle's box must overlap the box around the ray's segment.
        if (t.hi.x < lo.x || t.lo.x > hi.x || t.hi.y < lo.y || t.lo.y > hi.y || t.hi.z < lo.z || t.lo.z > hi.z) continue;
        const glm::vec3 h = glm::cross(d, t.e2);
        const float det = glm::dot(t.e1, h);
        // The ray runs nearly parallel to the face, or the face has no area; dividing by `det`
        // would give meaningless coordinates.
        if (std::fabs(det) < 1e-12f) continue;
        const glm::vec3 s = p - t.a;
        // A ray through an edge or corner counts for the triangles on both sides.
        constexpr float EDGE = 1e-4f;
        const float u = glm::dot(s, h) / det;
        if (u < -EDGE || u > 1.0f + EDGE) continue;
        const glm::vec3 q = glm::cross(s, t.e1);
        const float v = glm::dot(d, q) / det;
        if (v < -EDGE || u + v > 1.0f + EDGE) continue;
        const float dist = glm::dot(t.e2, q) / det;
        if (dist < 0.0f || dist > reach || (best >= 0.0f && dist >= best)) continue;
        best = dist;
        // For a closed box from 0 to 1, a ray along +x from x = 0.9 meets the face at 1 from
        // behind, so it is leaving. From x = -0.5 it meets the face at 0 from the front, so it is
        // not.
        leaving = glm::dot(t.normal, d) > 0.0f;
    }
    return {best, leaving};
}
}  // namespace

// Removes triangles that lie inside the covers, judged by rays cast along the mesh's own normals.
// Positions are compared directly, so mesh and covers must share one space. When there is nothing
// to test or remove, or `gap` and `reach` are unusable (NaN included), the same handle comes back.
Mesh::Ptr Mesh::without_covered(const Ptr& mesh, const std::vector<const Mesh*>& covers, float gap, float reach) {
    if (!mesh || covers.empty() || !(gap >= 0.0f) || !(reach > gap)) return mesh;
    std::vector<CoverTriangle> tris;
    for (const Mesh* c : covers) {
        if (!c) continue;
        const MeshArrays& a = c->arrays();
        for (size_t t = 0; t + 2 < a.indices.size(); t += 3) {
            const glm::vec3 p0 = a.positions[a.indices[t]], p1 = a.positions[a.indices[t + 1]],
                            p2 = a.positions[a.indices[t + 2]];
            const glm::vec3 n = glm::cross(p1 - p0, p2 - p0);  // counter-clockwise from the front
            tris.push_back({p0, p1 - p0, p2 - p0, n, glm::min(p0, glm::min(p1, p2)), glm::max(p0, glm::max(p1, p2))});
        }
    }
    if (tris.empty()) return mesh;
    const MeshArrays& a = mesh->arrays();
    auto covered = [&](const glm::vec3& p, const glm::vec3& normal) {
        const float len = glm::length(normal);
        if (!(len > 1e-12f)) return false;
        const auto [dist, leaving] = nearest_cover(tris, p, normal / len, reach);
        // The point must lie inside a cover and at least `gap` below its surface. With no hit,
        // `leaving` is false and the point counts as visible.
        return leaving && dist >= gap;
    };
    // Corners are shared: each is tried once.
    std::vector<int8_t> corner(a.positions.size(), -1);
    auto corner_covered = [&](uint32_t i) {
        if (corner[i] < 0) corner[i] = covered(a.positions[i], a.normals[i]) ? 1 : 0;
        return corner[i] == 1;
    };
    std::vector<uint32_t> kept;
    kept.reserve(a.indices.size());
    for (size_t t = 0; t + 2 < a.indices.size(); t += 3) {
        const uint32_t i[3] = {a.indices[t], a.indices[t + 1], a.indices[t + 2]};
        // A triangle goes only if all seven samples are covered: three corners, three edge
        // midpoints and the centre. The later ones catch a triangle whose corners are hidden while
        // its middle shows. Corners come first because their results are remembered.
        bool hidden = corner_covered(i[0]) && corner_covered(i[1]) && corner_covered(i[2]);
        for (int k = 0; hidden && k < 3; ++k) {
            const uint32_t x = i[k], y = i[(k + 1) % 3];
            hidden = covered(0.5f * (a.positions[x] + a.positions[y]), a.normals[x] + a.normals[y]);
        }
        if (hidden)
            hidden = covered((a.positions[i[0]] + a.positions[i[1]] + a.positions[i[2]]) / 3.0f,
                             a.normals[i[0]] + a.normals[i[1]] + a.normals[i[2]]);
        if (!hidden) kept.insert(kept.end(), i, i + 3);
    }
    if (kept.size() == a.indices.size()) return mesh;
    // Only the corners still used, in their old order.
    std::vector<uint32_t> remap(a.positions.size(), UINT32_MAX);
    // First pass only marks the corners in use; the loop below replaces the mark with the new
    // vertex number.
    for (uint32_t i : kept) remap[i] = 0;
    MeshArrays out;
    for (size_t v = 0; v < a.positions.size(); ++v) {
        if (remap[v] == UINT32_MAX) continue;
        remap[v] = static_cast<uint32_t>(out.positions.size());
        out.positions.push_back(a.positions[v]);
        out.normals.push_back(a.normals[v]);
        if (mesh->has_colors()) out.colors.push_back(a.colors[v]);
        if (mesh->has_uvs()) out.uvs.push_back(a.uvs[v]);
    }
    for (uint32_t& i : kept) i = remap[i];
    out.indices = std::move(kept);
    return finish(std::move(out), mesh->material(), mesh->details_);
}

}  // namespace pz

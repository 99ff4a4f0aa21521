#pragma once
// Triangle meshes as CPU data. A Mesh is immutable once made and shared by
// handle (Mesh::Ptr); code that needs a variant copies the arrays and makes a
// new mesh. GL buffers are made by the renderer on first use.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace pz {

struct Material;

// Which way a triangle's corners turn when seen from its front (outer) side.
enum class Winding { CounterClockwise, Clockwise };

struct MeshArrays {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;   // one per position, or empty (then made smooth)
    std::vector<glm::vec4> colors;    // one per position, or empty (white)
    std::vector<glm::vec2> uvs;       // one per position, or empty; v grows downward in the image
    std::vector<uint32_t> indices;    // three per triangle; empty means 0, 1, 2, ...
};

struct Aabb {
    glm::vec3 min{0.0f}, max{0.0f};
    glm::vec3 size() const { return max - min; }
    glm::vec3 center() const { return (min + max) * 0.5f; }
};

class Mesh {
public:
    using Ptr = std::shared_ptr<const Mesh>;
    // A coarser stand-in for a mesh, and the farthest its surface strays from
    // the mesh's (in the mesh's units).
    struct Detail {
        Ptr mesh;
        float error = 0.0f;
    };
    static constexpr size_t MAX_DETAILS = 6;
    // Largest vertex and index counts a mesh accepts (beyond them the arrays are cut).
    static constexpr size_t MAX_VERTICES = 1u << 22;
    static constexpr size_t MAX_INDICES = 3u * (1u << 22);

    // Makes a mesh from arrays whose triangles face `front`. Stored triangles
    // always turn counter-clockwise seen from the front. Arrays of the wrong
    // length are dropped (normals are then made smooth), a trailing partial
    // triangle and triangles with an index past the vertices are left out.
    // `details` are coarser stand-ins for views that show the mesh small; only
    // those with fewer triangles than every finer one are kept, at most
    // MAX_DETAILS (their own stand-ins are not used).
    static Ptr create(MeshArrays arrays, Winding front = Winding::CounterClockwise,
                      std::shared_ptr<const Material> material = nullptr, std::vector<Detail> details = {});

    const MeshArrays& arrays() const { return a_; }
    size_t vertex_count() const { return a_.positions.size(); }
    size_t index_count() const { return a_.indices.size(); }
    size_t triangle_count() const { return a_.indices.size() / 3; }
    bool has_colors() const { return !a_.colors.empty(); }
    bool has_uvs() const { return !a_.uvs.empty(); }
    const Aabb& bounds() const { return bounds_; }
    // The mean length of the triangles' edges.
    float mean_edge() const { return mean_edge_; }
    // The surface material drawn when a mesh node has no override (may be null).
    const std::shared_ptr<const Material>& material() const { return material_; }
    // Distinct for every mesh made in this run.
    uint64_t id() const { return id_; }

    // The coarser stand-ins, the least straying first.
    const std::vector<Detail>& details() const { return details_; }
    // `mesh`, or its coarsest stand-in that strays at most `max_error`.
    static const Ptr& detail_for(const Ptr& mesh, float max_error);

    // A new mesh with the same arrays and material but its own identity.
    Ptr duplicate() const;
    Ptr with_material(std::shared_ptr<const Material> material) const;
    // Every triangle gets its own three corners, all with the face's normal
    // (the stand-ins too).
    Ptr with_flat_normals() const;

    struct Piece {
        Ptr mesh;
        glm::mat4 transform{1.0f};
    };
    // One mesh from many, each moved by its transform; normals follow the
    // inverse transpose and are renormalised; a mirroring transform keeps its
    // triangles facing outward. Colours and UVs are kept when any piece has
    // them (white and (0, 0) for the others). Null pieces are skipped. The
    // result's stand-ins are merged from the pieces' own: each one takes every
    // piece at the coarsest stand-in within its error, as moved and scaled.
    static Ptr merge(const std::vector<Piece>& pieces, std::shared_ptr<const Material> material = nullptr);

    // `mesh` without the triangles that `covers` lie over: at every corner, edge
    // middle and centre of such a triangle, the nearest cover surface along the
    // normal is one it leaves through (its outside ahead) and lies between `gap`
    // and `reach` away. A cover that is closed, or that meets the surface along
    // its rim, hides those triangles from every side. The covers share the
    // mesh's space. Returns `mesh` itself when nothing is left out; the rest
    // keeps its corners' data exactly, its material and its stand-ins.
    static Ptr without_covered(const Ptr& mesh, const std::vector<const Mesh*>& covers, float gap, float reach);

private:
    Mesh() = default;
    static Ptr finish(MeshArrays&& a, std::shared_ptr<const Material> material, std::vector<Detail> details = {});
    MeshArrays a_;
    std::vector<Detail> details_;
    Aabb bounds_;
    float mean_edge_ = 0.0f;
    std::shared_ptr<const Material> material_;
    uint64_t id_ = 0;
};

// Area-weighted smooth normals from the triangles (counter-clockwise front).
std::vector<glm::vec3> smooth_normals(const std::vector<glm::vec3>& positions, const std::vector<uint32_t>& indices);

}  // namespace pz

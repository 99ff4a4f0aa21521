/*
 * Places scene nodes by composing transforms on request: each global query walks up the parent
 * links again and nothing is cached, so a change to a pivot shows in the next call. The walk ends
 * at a view, which keeps nested worlds apart. Lights and cameras read their aim from the negated z
 * column of that global matrix. Merging works on one pivot's direct children at a time, grouping
 * mesh nodes by resolved material and baking their local transforms into one new mesh.
 */
#include "engine/view3d/node3d.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/view3d/transform3d.hpp"
#include "engine/view3d/view3d.hpp"

namespace pz {

// One shared instance, so nodes that fall back to it compare equal by pointer and can be merged
// together.
const Material::Ptr& default_material() {
    static const Material::Ptr m = std::make_shared<const Material>();
    return m;
}

// ---- Pivot -------------------------------------------------------------------

Pivot::Pivot(std::string name) : Node(std::move(name)) {}

void Pivot::set_rotation_degrees(const glm::vec3& d) { rotation_ = glm::radians(d); }

glm::mat4 Pivot::transform() const { return compose_transform(position_, rotation_, scale_); }

Pivot* Pivot::parent_pivot() const {
    for (Node* n = parent(); n; n = n->parent()) {
        // Tested before the pivot cast, so the walk ends here whatever lies above the view.
        if (dynamic_cast<View3D*>(n)) return nullptr;  // a view starts a world of its own
        if (auto* p = dynamic_cast<Pivot*>(n)) return p;
    }
    return nullptr;
}

glm::mat4 Pivot::global_transform() const {
    glm::mat4 m = transform();
    // Each ancestor multiplies from the left, so the innermost transform acts on a point first. A
    // child at x = 1 under a parent at x = 2 with scale 3 ends at 2 + 3 * 1 = 5.
    for (const Pivot* p = parent_pivot(); p; p = p->parent_pivot()) m = p->transform() * m;
    return m;
}

glm::vec3 Pivot::to_global(const glm::vec3& local) const {
    return glm::vec3(global_transform() * glm::vec4(local, 1.0f));
}

void Pivot::look_at(const glm::vec3& target, const glm::vec3& up) {
    const glm::vec3 d = target - position_;
    // A target at the pivot's own position gives no direction, so the rotation stays as it was.
    if (glm::length(d) < 1e-12f) return;
    rotation_ = angles_looking_along(d, up);
}

void Pivot::translate_local(const glm::vec3& offset) { position_ += basis_from_angles(rotation_) * offset; }

Pivot* Pivot::add_pivot(std::string name, const glm::vec3& position) {
    auto* p = add<Pivot>(std::move(name));
    p->set_position(position);
    return p;
}

namespace {
// Tests all direct children before entering any of them: with children A (holding an X) and X, the
// direct child X wins. Views are not entered, so names inside a nested world stay out of reach.
Pivot* find_pivot_below(const Node& n, std::string_view name) {
    for (const auto& c : n.children()) {
        if (auto* p = dynamic_cast<Pivot*>(c.get()); p && p->name() == name) return p;
    }
    for (const auto& c : n.children()) {
        if (dynamic_cast<View3D*>(c.get())) continue;
        if (Pivot* f = find_pivot_below(*c, name)) return f;
    }
    return nullptr;
}
}  // namespace

Pivot* Pivot::find_pivot(std::string_view name) const { return find_pivot_below(*this, name); }

// ---- MeshNode ----------------------------------------------------------------

MeshNode::MeshNode(std::string name, Mesh::Ptr mesh, Material::Ptr material)
    : Pivot(std::move(name)), mesh_(std::move(mesh)), material_(std::move(material)) {}

// Never null. The reference may point into this node or its mesh, so copy the handle before the
// node is freed or its mesh replaced.
const Material::Ptr& MeshNode::material() const {
    if (material_) return material_;
    if (mesh_ && mesh_->material()) return mesh_->material();
    return default_material();
}

// ---- DirectionalLight ---------------------------------------------------------

DirectionalLight::DirectionalLight(std::string name, Color color, float energy)
    : Pivot(std::move(name)), color_(color), energy_(energy) {}

glm::vec3 DirectionalLight::direction() const {
    const glm::mat4 g = global_transform();
    const glm::vec3 d = -glm::vec3(g[2]);
    const float l = glm::length(d);
    // Inherited scale changes the column's length, hence the division; a scale of zero falls back
    // to the unrotated direction.
    return l > 1e-12f ? d / l : glm::vec3(0, 0, -1);
}

void DirectionalLight::set_angles_degrees(float pitch, float yaw) {
    set_rotation(glm::radians(glm::vec3(pitch, yaw, 0.0f)));
}

// ---- Camera3D -----------------------------------------------------------------

Camera3D::Camera3D(std::string name, float width) : Pivot(std::move(name)) { set_width(width); }

void Camera3D::set_planes(float n, float f) {
    near_ = n;
    // projection() divides by far - near, so a far plane at or before the near one is moved just
    // past it.
    far_ = f > n + 1e-4f ? f : n + 1e-4f;
}

glm::mat4 Camera3D::projection(float aspect) const {
    const float hw = width_ * 0.5f, hh = height_for(aspect) * 0.5f;
    glm::mat4 p(1.0f);
    p[0][0] = 1.0f / hw;
    p[1][1] = 1.0f / hh;
    // View z = -near maps to -1 and z = -far to +1. The matrix leaves w at 1, so
    // project_to_pixels() needs no division by it.
    p[2][2] = -2.0f / (far_ - near_);
    p[3][2] = -(far_ + near_) / (far_ - near_);
    return p;
}

glm::mat4 Camera3D::view_matrix() const {
    glm::mat4 g = global_transform();
    // Unit columns take out inherited scale: under a pivot scaled by 2 the camera still shows
    // width_ world units.
    for (int c = 0; c < 3; ++c) {
        const float l = glm::length(glm::vec3(g[c]));
        if (l > 1e-12f) g[c] /= l;
    }
    return glm::inverse(g);
}

glm::vec3 Camera3D::forward() const {
    const glm::vec3 f = -glm::vec3(global_transform()[2]);
    const float l = glm::length(f);
    return l > 1e-12f ? f / l : glm::vec3(0, 0, -1);
}

glm::vec2 Camera3D::project_to_pixels(const glm::vec3& world, int w, int h) const {
    const glm::vec4 clip = projection(float(w) / float(h > 0 ? h : 1)) * view_matrix() * glm::vec4(world, 1.0f);
    // Clip y points up and pixel y down, hence the subtraction: in a 200 x 100 view the centre of
    // sight lands at (100, 50). Points outside the view are not clamped.
    return {(clip.x * 0.5f + 0.5f) * float(w), (0.5f - clip.y * 0.5f) * float(h)};
}

// ---- Environment3D -------------------------------------------------------------

Environment3D::Environment3D(std::string name, Environment env) : Node(std::move(name)), env_(env) {}

// ---- merging --------------------------------------------------------------------

int merge_static_pieces(Pivot& node, std::string_view keep_marker) {
    int removed = 0;
    // Groups in the order their first piece appears, so the result is the same every run.
    std::vector<std::pair<const Material*, std::vector<MeshNode*>>> groups;
    std::vector<Pivot*> nested;
    // This loop just gathers pointers. Removing or adding children here would change the list
    // being walked.
    for (const auto& c : node.children()) {
        auto* m = dynamic_cast<MeshNode*>(c.get());
        if (m) {
            // With "part" as keep_marker, a piece marked "wheel" still merges; with an empty one
            // it stays.
            const bool marked = keep_marker.empty() ? !m->marker().empty() : m->marker() == keep_marker;
            // Hidden pieces would show once merged, and a piece with children would lose them.
            if (!marked && m->mesh() && m->is_visible() && m->child_count() == 0) {
                // Grouped by address, so two materials with equal settings but made separately
                // stay apart.
                const Material* key = m->material().get();
                auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
                if (it == groups.end()) groups.push_back({key, {m}});
                else it->second.push_back(m);
            }
            // Mesh nodes are pivots too; without this, one that stays would be entered below and
            // its children merged.
            continue;
        }
        if (auto* p = dynamic_cast<Pivot*>(c.get())) nested.push_back(p);
    }
    for (Pivot* p : nested) removed += merge_static_pieces(*p, keep_marker);
    for (auto& [key, pieces] : groups) {
        if (pieces.size() < 2) continue;
        std::vector<Mesh::Piece> parts;
        parts.reserve(pieces.size());
        // Mesh handles and transforms are copied out before the nodes are freed. The local
        // transform is enough, as the merged node sits under the same parent.
        for (MeshNode* m : pieces) parts.push_back({m->mesh(), m->transform()});
        // A copy, not a reference, since material() may refer to a member of a node freed below.
        Material::Ptr mat = pieces.front()->material();
        const bool shadow = pieces.front()->cast_shadow();
        std::string name = pieces.front()->name() + "_merged";
        for (MeshNode* m : pieces) {
            node.remove_child(m);  // the returned owner frees it here
            ++removed;
        }
        // Keeps the identity transform, because the pieces' own transforms are already in the
        // vertices.
        auto* merged = node.add<MeshNode>(std::move(name), Mesh::merge(parts, mat), mat);
        merged->set_cast_shadow(shadow);
    }
    return removed;
}

}  // namespace pz

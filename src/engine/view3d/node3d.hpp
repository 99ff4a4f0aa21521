#pragma once
// The 3D scene graph: pivots (named tree nodes with a transform), mesh nodes,
// directional lights, the orthographic camera and the environment. All plain
// CPU data; a figure builds and poses without any GL context.
//
// Space: y up, -z is where a camera or light looks when unrotated. A pivot's
// transform is relative to its nearest pivot ancestor; other nodes in
// between pass their parent's transform through.
#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/color.hpp"
#include "engine/core/node.hpp"
#include "engine/view3d/material.hpp"
#include "engine/view3d/mesh.hpp"

namespace pz {

class Pivot : public Node {
public:
    explicit Pivot(std::string name = "Pivot");

    const glm::vec3& position() const { return position_; }
    // (pitch about x, yaw about y, roll about z), radians; see transform3d.hpp.
    const glm::vec3& rotation() const { return rotation_; }
    const glm::vec3& scale() const { return scale_; }
    void set_position(const glm::vec3& p) { position_ = p; }
    void set_rotation(const glm::vec3& angles) { rotation_ = angles; }
    void set_rotation_degrees(const glm::vec3& degrees);
    void set_scale(const glm::vec3& s) { scale_ = s; }
    void set_scale(float s) { scale_ = glm::vec3(s); }

    // T * Ry * Rx * Rz * S, relative to the parent pivot.
    glm::mat4 transform() const;
    // Relative to the top of the 3D world (the view, or the topmost pivot).
    glm::mat4 global_transform() const;
    glm::vec3 global_position() const { return glm::vec3(global_transform()[3]); }
    glm::vec3 to_global(const glm::vec3& local) const;

    // Turns so that -z points at `target` (in the parent's space), keeping `up` upright.
    void look_at(const glm::vec3& target, const glm::vec3& up = glm::vec3(0, 1, 0));
    // Moves along the pivot's own rotated axes (scale not applied).
    void translate_local(const glm::vec3& offset);

    // Convenience: a new child pivot.
    Pivot* add_pivot(std::string name, const glm::vec3& position = glm::vec3(0.0f));
    // The first descendant (depth first) with this name that is a pivot.
    Pivot* find_pivot(std::string_view name) const;

    // The pivot ancestor that transforms this one (null at the top).
    Pivot* parent_pivot() const;

private:
    glm::vec3 position_{0.0f};
    glm::vec3 rotation_{0.0f};
    glm::vec3 scale_{1.0f};
};

class MeshNode : public Pivot {
public:
    explicit MeshNode(std::string name = "Mesh", Mesh::Ptr mesh = nullptr, Material::Ptr material = nullptr);

    const Mesh::Ptr& mesh() const { return mesh_; }
    void set_mesh(Mesh::Ptr m) { mesh_ = std::move(m); }
    // Replaces the mesh's own surface material for this node only.
    const Material::Ptr& material_override() const { return material_; }
    void set_material_override(Material::Ptr m) { material_ = std::move(m); }
    // The override, else the mesh's material, else the default material.
    const Material::Ptr& material() const;

    bool cast_shadow() const { return cast_shadow_; }
    void set_cast_shadow(bool on) { cast_shadow_ = on; }
    // A free tag for the builders ("part" pieces are left alone by merging, say).
    const std::string& marker() const { return marker_; }
    void set_marker(std::string m) { marker_ = std::move(m); }

private:
    Mesh::Ptr mesh_;
    Material::Ptr material_;
    std::string marker_;
    bool cast_shadow_ = true;
};

// Shines along its -z axis; colour is sRGB, energy multiplies it.
class DirectionalLight : public Pivot {
public:
    explicit DirectionalLight(std::string name = "Light", Color color = Color::white(), float energy = 1.0f);
    Color color() const { return color_; }
    void set_color(Color c) { color_ = c; }
    float energy() const { return energy_; }
    void set_energy(float e) { energy_ = e; }
    bool cast_shadow() const { return cast_shadow_; }
    void set_cast_shadow(bool on) { cast_shadow_ = on; }
    // The direction the light travels, in world space, unit length.
    glm::vec3 direction() const;
    // Yaw about the vertical first, then pitch about the light's own sideways axis.
    void set_angles_degrees(float pitch, float yaw);

private:
    Color color_;
    float energy_;
    bool cast_shadow_ = false;
};

// An orthographic camera looking along its -z. Its width in world units stays
// fixed; the height follows the view's aspect (width / aspect).
class Camera3D : public Pivot {
public:
    explicit Camera3D(std::string name = "Camera", float width = 2.0f);
    float width() const { return width_; }
    void set_width(float w) { width_ = w > 1e-6f ? w : 1e-6f; }
    float near_plane() const { return near_; }
    float far_plane() const { return far_; }
    void set_planes(float near_plane, float far_plane);
    // aspect = pixel width / pixel height.
    float height_for(float aspect) const { return width_ / (aspect > 1e-6f ? aspect : 1e-6f); }
    glm::mat4 projection(float aspect) const;
    glm::mat4 view_matrix() const;  // world -> camera (scale ignored)
    // The direction the camera looks, in world space, unit length.
    glm::vec3 forward() const;
    // Where a world point lands in a view of w x h pixels (x right, y down).
    glm::vec2 project_to_pixels(const glm::vec3& world, int w, int h) const;

private:
    float width_;
    float near_ = 0.05f, far_ = 100.0f;
};

struct Environment {
    // Cleared to this colour (sRGB) unless the view has a transparent background.
    Color background = Color::transparent();
    Color ambient = Color::white();  // sRGB
    float ambient_energy = 0.0f;
};

// The first one in a view's world sets the view's environment.
class Environment3D : public Node {
public:
    explicit Environment3D(std::string name = "Environment", Environment env = {});
    Environment& settings() { return env_; }
    const Environment& settings() const { return env_; }

private:
    Environment env_;
};

// Under `node`, children that are unmarked mesh nodes (visible, without
// children of their own) and share a material become one mesh node added at
// the end, built from their meshes moved by their own transforms; other pivot
// children are merged the same way, recursively, first. Marked pieces (any
// marker in `keep_marker`, or every marked one when it is empty) stay. Groups
// of one stay as they are. Returns the number of pieces removed.
int merge_static_pieces(Pivot& node, std::string_view keep_marker = "");

}  // namespace pz

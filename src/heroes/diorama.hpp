#pragma once
// Diorama: a small floating landscape of one world — islands of rock with
// grassy caps, arches, pillars, lanterns, trees, crystals or gear trees under
// the world's own background and lights — built from the model builder's
// primitives and one procedural rock mesh. A host (an off-screen 3D view)
// adds one to its world, calls `build` and frames it with its own camera.
//
// Every building block groups its pieces under a pivot named after it
// ("Island", "Pillar", "Arch", "Lantern", "Tree", "Crystal", "GearTree").
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/view3d/node3d.hpp"

namespace pz {

class AnimalModel;

class Diorama : public Pivot {
public:
    static constexpr int WORLD_COUNT = 5;

    Diorama();
    ~Diorama() override;

    // The builder: never built; lends its primitives and their shared caches.
    AnimalModel* b = nullptr;
    int biome = 0;
    std::string stone = "537a79", leaf = "5b9c91", pale = "8bc1a6", gold = "ebbd6c";

    // Lays out world `index` (0 to 4; others are clamped, with one log line).
    // Call once.
    virtual void build(int index);

    // ---- building blocks ----------------------------------------------------------
    Pivot* island(const glm::vec3& p, const glm::vec3& s, bool large = false);
    Pivot* pillar(const glm::vec3& p, double h);
    Pivot* arch(const glm::vec3& p, double r);
    Pivot* lantern(const glm::vec3& p);
    Pivot* tree(const glm::vec3& p, double h);
    Pivot* crystal(const glm::vec3& p, double h);
    Pivot* gear_tree(const glm::vec3& p, double h);

    // A material of one colour that ignores light (a new one each call).
    static Material::Ptr unlit(std::string_view hex);
    // The floating rock's mesh alone: three rings of 15 vertices, the last of
    // each repeating its first so the rock closes without a slit.
    static Mesh::Ptr island_rock(const glm::vec3& p, const glm::vec3& s, std::string_view stone);
    // The tree crown's own coarser ellipsoid (12 radial segments, 7 rings).
    static const Mesh::Ptr& crown_mesh();

    // The world's key (shadow-casting) and rim lights, set by `build`.
    DirectionalLight* key_light = nullptr;
    DirectionalLight* rim_light = nullptr;
    Environment3D* environment = nullptr;

    // One world's colours: stone, leaf, pale and the background.
    struct Palette {
        const char *stone, *leaf, *pale, *background;
    };

protected:
    // Clamps a world number into 0..4, saying so once per call when it had to.
    static int clamp_world(int index, const char* who);
    // Adds the builder, the environment and both lights.
    void stage(int index, const char* background, const char* ambient, float ambient_energy);
    void lights(float key_pitch, float key_yaw, const char* key_color, float key_energy, float rim_pitch,
                float rim_yaw, const char* rim_color, float rim_energy);
    // Pieces made with the builder's primitives under `parent`.
    MeshNode* ball(Node* parent, const glm::vec3& p, const glm::vec3& s, std::string_view c);
    MeshNode* slab(Node* parent, const glm::vec3& p, const glm::vec3& s, std::string_view c);
    MeshNode* spike(Node* parent, const glm::vec3& p, double r, double h, std::string_view c, double top = 0.0);
    // A piece whose tessellation is its own (peaks, volcano cones, columns).
    MeshNode* shaped(Node* parent, std::string name, Mesh::Ptr mesh, Material::Ptr m, const glm::vec3& p);
    MeshNode* glowing(MeshNode* n, std::string_view hex);
    // An unlit ball of the sky (moon, star) that casts no shadow.
    MeshNode* sky_disc(std::string name, const glm::vec3& p, float d, std::string_view hex);
    // The top of an island's cap at its centre.
    static double ground(const glm::vec3& p, const glm::vec3& s) { return p.y + 0.44 * s.y + 0.2; }

private:
    std::unique_ptr<AnimalModel> owned_;
};

}  // namespace pz

#pragma once
// LegacyFace: the older face rig of the classic skins. When the model builder
// makes one of them, the rig replaces the builder's primitive head with a
// sculpted, vertex-painted head, ears, a tail where needed and painted eye
// and mouth images laid on the head's front; afterwards the figure's face only
// tells it which eye image to show.
//
// This class is the base rig of the orange cat (0), the pale cat (1) and the
// bunny (17), and holds the building blocks the other rigs share: sculpted
// surfaces, decals that follow the head's front, and painted images.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/color.hpp"
#include "engine/view3d/material.hpp"
#include "engine/view3d/mesh.hpp"

namespace pz {

class AnimalModel;
class MeshNode;
class Node;

class LegacyFace {
public:
    static constexpr const char* HEAD_NAME = "LegacyHead";
    static constexpr std::array<int, 3> SKINS = {0, 1, 17};
    static constexpr std::array<const char*, 4> EYE_STATES = {"open", "blink", "happy", "squint"};
    static constexpr std::array<const char*, 3> MOUTH_STATES = {"card_soft", "happy_soft", "o"};

    // Whether the base rig covers a skin id.
    static bool supports(int id);

    // What an id's figures share: made once, on the first figure of that id,
    // and never changed after.
    struct Profile {
        bool bunny = false;
        Material::Ptr fur;
        Mesh::Ptr head, ear, tail;  // tail none for the bunny
        std::array<Mesh::Ptr, 2> eye_meshes;
        std::map<std::string, Material::Ptr, std::less<>> eyes, mouths;
        Mesh::Ptr mouth_mesh;  // shared by the mouth states, where they share one
        std::map<std::string, Mesh::Ptr, std::less<>> mouth_meshes;  // by mouth state
        glm::vec3 ear_anchor{0.0f};  // the side +1 ear pivot, where the rig places ears itself
        Material::Ptr markings;
        Mesh::Ptr markings_mesh;
    };

    virtual ~LegacyFace() = default;

    // Puts the rig's parts on a figure whose head pivot was just made (and
    // its tail pivot before it); `fur` and `cream` are the id's colours.
    virtual void build(AnimalModel& figure, const std::string& fur, const std::string& cream);
    // Shows the eye image of a state ("open", "blink", "happy" or "squint")
    // on every eye surface; nothing when that state is already shown.
    virtual void set_eyes(const std::string& state);

    // Empty before `build`, "open" after.
    std::string eye_state;
    std::shared_ptr<const Profile> _profile;
    std::vector<MeshNode*> _eyes;

    // ---- building blocks ---------------------------------------------------------------
    // A mesh part under `parent` with its own material, kept out of the merge.
    static MeshNode* _part(Node* parent, Mesh::Ptr mesh, Material::Ptr material, std::string name);
    using Position = std::function<glm::vec3(double a, double b)>;
    using Paint = std::function<Color(const glm::vec3& p)>;
    // A closed surface of (rows + 1) x (columns + 1) vertices over longitude
    // and latitude, painted per vertex.
    static Mesh::Ptr _sculpt(int columns, int rows, const Position& position, const Paint& paint);
    // An image patch of the base head's front, floating `lift` above it.
    static Mesh::Ptr _decal(glm::vec2 centre, glm::vec2 size, bool bunny, double lift, int columns, int rows);
    // The triangles of a grid; rows run from the image's top down when `top_down`.
    static void _triangles(std::vector<uint32_t>& surface, int columns, int rows, bool top_down);
    // A painted image: 96 x 96 SVG units rasterised, unlit, cut at alpha 0.38, two-sided.
    static Material::Ptr _paint(const std::string& art);
    // A 96 x 96 SVG document around `art`.
    static std::string _svg_document(const std::string& art);

    // ---- the base head -----------------------------------------------------------------
    static glm::vec3 head_point(double a, double b, bool bunny);
    static double front_depth(double x, double y, bool bunny);
    static Color head_paint(const glm::vec3& p, Color fur, Color cream);
    static glm::vec3 ear_point(double a, double b, bool bunny);
    static glm::vec3 tail_point(double a, double b);
    // The painted art of an id: its eye states, mouth states and markings.
    static std::string eye_art(int id, const std::string& state);
    static std::string mouth_art(int id, const std::string& state);
    static std::string markings_art(int id);

    // The class cache's profile of an id, made with these colours on first use.
    static std::shared_ptr<const Profile> profile_for(int id, const std::string& fur, const std::string& cream);

protected:
    // A class's profiles by skin id, each made once, on first use.
    class ProfileCache {
    public:
        using Maker = std::shared_ptr<Profile> (*)(int id, Color fur, Color cream);
        std::shared_ptr<const Profile> get(int id, const std::string& fur, const std::string& cream, Maker make);

    private:
        std::mutex lock_;
        std::map<int, std::shared_ptr<const Profile>> profiles_;
    };
    // A grid of image corners over the front, each `lift` above `depth` at its x, y.
    static Mesh::Ptr _front_patch(glm::vec2 centre, glm::vec2 size, double lift, int columns, int rows,
                                  const std::function<double(double, double)>& depth);
    // Adds the mouth parts of every state to the figure (only "card_soft"
    // shown), and sets its base and current mouth.
    static void add_mouths(AnimalModel& figure, Node* head, const std::string& prefix,
                           const std::map<std::string, Mesh::Ptr, std::less<>>& meshes,
                           const std::map<std::string, Material::Ptr, std::less<>>& materials);
    static std::shared_ptr<Profile> make_profile(int id, Color fur, Color cream);
};

}  // namespace pz

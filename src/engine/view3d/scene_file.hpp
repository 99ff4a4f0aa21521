#pragma once
// Our 3D scene files: JSON tagged "format": "pz-scene-1".
//
//   "environment": {"background": "00000000", "ambient": "f3e6ef", "ambient_energy": 0.55}
//   "camera": {"width": 3.25, "position": [x,y,z], "target": [x,y,z], "up": [x,y,z],
//              "near": 0.05, "far": 100, "shift": [x,y,z] (moved along its own axes)}
//   "lights": [{"name", "pitch_deg", "yaw_deg", "color", "energy", "shadow"}]   (at most 3 drawn)
//   "materials": {"name": {"albedo": "rrggbb[aa]", "texture": "relative.png",
//        "uv_scale": [u,v], "uv_offset": [u,v], "filter": "nearest|linear|mipmap",
//        "repeat", "roughness", "metallic", "specular", "rim", "rim_tint",
//        "emission": "rrggbb", "emission_energy", "vertex_color", "unshaded",
//        "alpha_scissor": threshold, "blend", "cull": "back|front|none"}}
//   "meshes": {"name": mesh}
//   "nodes": [node], a node: {"name", "position", "rotation" (radians) or
//        "rotation_deg", "scale" (number or [x,y,z]), "visible",
//        "mesh": "name" or mesh, "material": "name", "shadow", "marker",
//        "children": [node]}
//   mesh: {"sphere": {"radius", "height", "segments", "rings"}}, {"box": {"size"}},
//        {"cylinder": {"top", "bottom", "height", "segments", "caps"}},
//        {"torus": {"ring", "tube", "rings", "segments"}},
//        {"prism": {"width", "height", "depth"}},
//        {"arrays": {"positions": [...], "normals", "colors" (4 a vertex), "uvs",
//                    "indices", "winding": "ccw|cw", "flat": bool}}
//   "animations": {"name": {"length", "loop", "tracks": [{"node": "A/B" or
//        "material": "name", "property": "rotation.y", "interpolation":
//        "linear|step", "keys": [[t, v...], ...]}]}}
//   "autoplay": "name"
//
// Loading is tolerant: a wrong type gives the default, unknown names are
// skipped with a log line, sizes and depths are bounded, and a texture path
// must stay inside the scene file's folder.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.hpp"
#include "engine/view3d/animation.hpp"
#include "engine/view3d/node3d.hpp"

namespace pz {

class View3D;

struct SceneFile {
    static constexpr int MAX_NODES = 20000;
    static constexpr int MAX_DEPTH = 64;
    static constexpr size_t MAX_KEYS = 100000;
    static constexpr size_t MAX_TEXT = 64u << 20;

    struct NodeDesc {
        std::string name;
        glm::vec3 position{0.0f}, rotation{0.0f}, scale{1.0f};
        bool visible = true;
        Mesh::Ptr mesh;        // null for a plain pivot
        std::string material;  // a name in `materials`, or empty
        bool shadow = true;
        std::string marker;
        std::vector<NodeDesc> children;
    };
    struct LightDesc {
        std::string name = "Light";
        float pitch_deg = 0.0f, yaw_deg = 0.0f;
        Color color = Color::white();
        float energy = 1.0f;
        bool shadow = false;
    };
    struct CameraDesc {
        bool present = false;
        float width = 2.0f, near_plane = 0.05f, far_plane = 100.0f;
        glm::vec3 position{0, 0, 5}, target{0, 0, 0}, up{0, 1, 0}, shift{0.0f};
    };

    bool has_environment = false;
    Environment environment;
    std::map<std::string, Material> materials;  // copied for every instance
    std::vector<LightDesc> lights;
    CameraDesc camera;
    std::vector<NodeDesc> nodes;
    std::vector<Animation> animations;
    std::string autoplay;
    std::vector<std::string> errors;  // what was skipped, for logs and tests

    static std::optional<SceneFile> load(const std::filesystem::path& path);
    // `folder` is where relative texture paths point (empty: textures are refused).
    static std::optional<SceneFile> parse(std::string_view text, const std::filesystem::path& folder = {});
};

// One scene made into a view: the root pivot of its nodes, its camera, the
// materials (this instance's own copies, which its animations change) and
// the player holding its animations.
struct SceneInstance {
    Pivot* root = nullptr;
    Camera3D* camera = nullptr;
    AnimationPlayer3D* player = nullptr;
    std::map<std::string, std::shared_ptr<Material>> materials;
};

// Builds the scene under `parent` (the view itself or any node of its world):
// an environment, the lights, the node tree under a pivot named `root_name`,
// the camera (made the view's camera) and the animation player (autoplay started).
SceneInstance instance_scene(const SceneFile& scene, Node& parent, View3D* view, std::string root_name = "Scene");

}  // namespace pz

/*
 * Turns scene JSON into live nodes in two stages. A Parser, made for one call, first fills a
 * SceneFile, a plain description that holds no nodes. instance_scene then builds lights, pivots,
 * meshes, camera and player from it, and can do so repeatedly because it reads the description as
 * const and copies its materials. A bad piece inside a valid document is defaulted or dropped,
 * often with an entry in the errors list, and parsing goes on; unreadable, oversized or wrongly
 * tagged input gives no scene at all.
 */
#include "engine/view3d/scene_file.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/io/file.hpp"
#include "engine/io/image.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"
#include "engine/view3d/primitives.hpp"
#include "engine/view3d/view3d.hpp"

namespace pz {

namespace {

// Compared exactly in parse, so changing this text turns away files that carry the old tag.
constexpr const char* FORMAT = "pz-scene-1";
// Caps rings as well as segments: a sphere at 256 by 256 comes to 257 * 257 = 66049 vertices, so a
// short builder entry cannot ask for an unbounded mesh.
constexpr int MAX_SEGMENTS = 256;
constexpr float MAX_EXTENT = 1e6f;  // largest size, radius or position a file may give

// The range test runs on the double, before it is narrowed. NaN, infinities and values beyond the
// limit give the fallback and are not clamped: 2e6 with a fallback of 0.5 becomes 0.5, not 1e6.
float finite_or(double v, float fallback) {
    return std::isfinite(v) && std::abs(v) <= MAX_EXTENT ? float(v) : fallback;
}

// Angles and energies come through here as well as lengths, so the same limit applies to them.
float num(const Json& o, const char* key, float fallback) { return finite_or(json_num(o, key, fallback), fallback); }

// A lone number fills all three components. In an array, an entry of the wrong type rejects the
// whole vector, while a number out of range loses just its own component: [1, 2e6, 3] over a
// fallback of zeros gives (1, 0, 3).
glm::vec3 vec3_of(const Json& v, glm::vec3 fallback) {
    if (is_number(v)) {
        const float s = finite_or(as_num(v), fallback.x);
        return glm::vec3(s);
    }
    if (!v.is_array() || v.size() != 3) return fallback;
    glm::vec3 out;
    for (int i = 0; i < 3; ++i) {
        if (!is_number(v[i])) return fallback;
        out[i] = finite_or(as_num(v[i]), fallback[i]);
    }
    return out;
}

// A lone number counts only where the caller allows it: "scale": 2 means (2, 2, 2), but
// "position": 2 leaves the position at its fallback.
glm::vec3 vec3_at(const Json& o, const char* key, glm::vec3 fallback, bool allow_scalar = false) {
    if (!o.is_object() || !o.contains(key)) return fallback;
    const Json& v = o[key];
    if (is_number(v) && !allow_scalar) return fallback;
    return vec3_of(v, fallback);
}

glm::vec2 vec2_at(const Json& o, const char* key, glm::vec2 fallback) {
    if (!o.is_object() || !o.contains(key)) return fallback;
    const Json& v = o[key];
    if (!v.is_array() || v.size() != 2 || !is_number(v[0]) || !is_number(v[1])) return fallback;
    return {finite_or(as_num(v[0]), fallback.x), finite_or(as_num(v[1]), fallback.y)};
}

Color color_at(const Json& o, const char* key, Color fallback) {
    if (!o.is_object() || !o.contains(key)) return fallback;
    return Color::hex(as_str(o[key]), fallback);
}

// Clamps while the value is still 64 bits wide; narrowing first would let a huge count wrap round
// to a small or negative one. With lo = 3, a count of 1 becomes 3 and 1000 becomes 256.
int count_at(const Json& o, const char* key, int fallback, int lo) {
    const int64_t v = json_int(o, key, fallback);
    return int(std::clamp<int64_t>(v, lo, MAX_SEGMENTS));
}

// Working state of one parse. It writes into the caller's SceneFile through a reference, so that
// object must outlive it. The material and mesh tables filled by the early sections are what later
// sections look names up in.
struct Parser {
    Parser(SceneFile& o, std::filesystem::path f) : out(o), folder(std::move(f)) {}
    SceneFile& out;
    std::filesystem::path folder;
    std::map<std::string, std::shared_ptr<const Image>> textures;
    std::map<std::string, Mesh::Ptr> named_meshes;
    // Counts over the whole document, so siblings and descendants draw on one budget.
    int nodes = 0;

    // The log line is built before the text is moved into the list; the other way round it would
    // print a moved-from string.
    void error(std::string text) {
        log::warn("scene file: " + text);
        out.errors.push_back(std::move(text));
    }

    // Splits a flat number list into vectors of `per` components. An empty list succeeds with an
    // empty result, so a caller that needs data must check for that itself.
    template <class T>
    bool read_floats(const Json& arr, size_t per, std::vector<T>& dst, const char* what) {
        if (!arr.is_array()) return false;
        // Checked before the resize, so an oversized list is refused without allocating for it.
        if (arr.size() % per != 0 || arr.size() / per > Mesh::MAX_VERTICES) {
            error(std::string("mesh arrays: ") + what + " has a wrong length");
            return false;
        }
        dst.resize(arr.size() / per);
        for (size_t i = 0; i < arr.size(); ++i) {
            if (!is_number(arr[i])) {
                error(std::string("mesh arrays: ") + what + " holds a value that is not a number");
                dst.clear();
                return false;
            }
            // With per = 3, entry 7 lands in vertex 7 / 3 = 2, component 7 % 3 = 1. A number out
            // of range becomes 0 and does not fail the list.
            dst[i / per][int(i % per)] = finite_or(as_num(arr[i]), 0.0f);
        }
        return true;
    }

    Mesh::Ptr mesh_from_arrays(const Json& a) {
        MeshArrays m;
        if (!read_floats(json_arr(a, "positions"), 3, m.positions, "positions") || m.positions.empty()) {
            error("mesh arrays: no positions");
            return nullptr;
        }
        // The results are ignored on purpose of tolerance: a bad optional list is reported and
        // left empty, and the mesh is still made from its positions.
        if (a.contains("normals")) read_floats(a["normals"], 3, m.normals, "normals");
        if (a.contains("colors")) read_floats(a["colors"], 4, m.colors, "colors");
        if (a.contains("uvs")) read_floats(a["uvs"], 2, m.uvs, "uvs");
        const Json& idx = json_arr(a, "indices");
        if (idx.size() > Mesh::MAX_INDICES) {
            error("mesh arrays: too many indices");
            return nullptr;
        }
        m.indices.reserve(idx.size());
        for (const Json& v : idx) {
            // The -1 default sends an entry that is not an integer down the same path as a
            // negative index. With 4 vertices, 0 to 3 pass and a 4 drops the whole mesh, since
            // leaving out one index would shift every triangle after it.
            const int64_t i = as_int(v, -1);
            if (i < 0 || size_t(i) >= m.positions.size()) {
                error("mesh arrays: an index points past the vertices");
                return nullptr;
            }
            m.indices.push_back(uint32_t(i));
        }
        const std::string winding = json_str(a, "winding", "ccw");
        if (winding != "ccw" && winding != "cw") error("mesh arrays: unknown winding '" + winding + "', taken as ccw");
        Mesh::Ptr mesh = Mesh::create(std::move(m), winding == "cw" ? Winding::Clockwise : Winding::CounterClockwise);
        if (json_bool(a, "flat", false)) mesh = mesh->with_flat_normals();
        return mesh;
    }

    // Resolves either a name or an inline builder. A null result is not fatal: the node that asked
    // for it is later built as a plain pivot and keeps its children.
    Mesh::Ptr mesh_of(const Json& v) {
        if (v.is_string()) {
            // Finds just the meshes stored so far, so an entry under "meshes" that names another
            // one depends on that one having been read first.
            auto it = named_meshes.find(v.get<std::string>());
            if (it != named_meshes.end()) return it->second;
            error("unknown mesh '" + v.get<std::string>() + "'");
            return nullptr;
        }
        // Exactly one key is required, which also makes the begin() calls below valid; an empty
        // object has no first entry to read.
        if (!v.is_object() || v.size() != 1) {
            error("a mesh must be a name or an object with one builder");
            return nullptr;
        }
        const std::string kind = v.begin().key();
        const Json& p = v.begin().value();
        if (kind == "sphere") {
            return mesh::sphere(num(p, "radius", 0.5f), num(p, "height", 1.0f), count_at(p, "segments", 20, 3),
                                count_at(p, "rings", 10, 2));
        }
        if (kind == "box") return mesh::box(vec3_at(p, "size", glm::vec3(1.0f), true));
        if (kind == "cylinder") {
            return mesh::cylinder(num(p, "top", 0.5f), num(p, "bottom", 0.5f), num(p, "height", 1.0f),
                                  count_at(p, "segments", 20, 3), json_bool(p, "caps", true));
        }
        if (kind == "torus") {
            return mesh::torus(num(p, "ring", 0.5f), num(p, "tube", 0.1f), count_at(p, "rings", 24, 3),
                               count_at(p, "segments", 8, 3));
        }
        if (kind == "prism") return mesh::prism(num(p, "width", 1.0f), num(p, "height", 1.0f), num(p, "depth", 1.0f));
        if (kind == "arrays") return mesh_from_arrays(p);
        error("unknown mesh builder '" + kind + "'");
        return nullptr;
    }

    // Loads an image once per path text and shares it between the materials that name it.
    std::shared_ptr<const Image> texture(const std::string& rel) {
        if (auto it = textures.find(rel); it != textures.end()) return it->second;
        std::shared_ptr<const Image> img;
        // Tested before the join, because an absolute right-hand path would replace the folder
        // altogether in operator/.
        if (folder.empty() || !io::is_safe_relative(rel)) {
            error("texture path '" + rel + "' refused");
        } else {
            Image loaded = io::load_image(folder / rel);
            if (loaded.empty()) error("texture '" + rel + "' could not be loaded");
            else img = std::make_shared<const Image>(std::move(loaded));
        }
        // Failures are stored too, as null, so a bad path used by ten materials is tried and
        // reported once.
        textures[rel] = img;
        return img;
    }

    // Starts from a default Material and mostly passes its current values as fallbacks, so
    // changing a default there also changes what a missing key means here.
    Material material_of(const Json& o) {
        Material m;
        m.albedo = color_at(o, "albedo", m.albedo);
        if (const std::string t = json_str(o, "texture"); !t.empty()) m.albedo_texture = texture(t);
        m.uv_scale = vec2_at(o, "uv_scale", m.uv_scale);
        m.uv_offset = vec2_at(o, "uv_offset", m.uv_offset);
        const std::string filter = json_str(o, "filter", "mipmap");
        // An unknown filter name falls through to mipmapping without an error entry; cull below
        // treats unknown names the same way, as back.
        m.filter = filter == "nearest" ? MaterialFilter::Nearest
                 : filter == "linear"  ? MaterialFilter::Linear
                                       : MaterialFilter::LinearMipmap;
        m.texture_repeat = json_bool(o, "repeat", true);
        m.roughness = std::clamp(num(o, "roughness", m.roughness), 0.0f, 1.0f);
        m.metallic = std::clamp(num(o, "metallic", m.metallic), 0.0f, 1.0f);
        m.specular = std::clamp(num(o, "specular", m.specular), 0.0f, 1.0f);
        m.rim = std::clamp(num(o, "rim", m.rim), 0.0f, 8.0f);
        m.rim_tint = std::clamp(num(o, "rim_tint", m.rim_tint), 0.0f, 1.0f);
        // The key's presence turns emission on. An unreadable colour then gives black and does not
        // switch it off again.
        if (o.contains("emission")) {
            m.emission_enabled = true;
            m.emission = color_at(o, "emission", Color::black());
        }
        m.emission_energy = std::clamp(num(o, "emission_energy", m.emission_energy), 0.0f, 64.0f);
        m.vertex_color_as_albedo = json_bool(o, "vertex_color", false);
        m.unshaded = json_bool(o, "unshaded", false);
        // Presence enables the cut-out here as well, so a value of the wrong type still enables
        // it, at 0.5.
        if (o.contains("alpha_scissor")) {
            m.alpha_scissor = true;
            m.alpha_scissor_threshold = std::clamp(num(o, "alpha_scissor", 0.5f), 0.0f, 1.0f);
        }
        m.blend = json_bool(o, "blend", false);
        const std::string cull = json_str(o, "cull", "back");
        m.cull = cull == "none" ? CullMode::None : cull == "front" ? CullMode::Front : CullMode::Back;
        return m;
    }

    // Fills `d` and then its children, depth first. False tells the caller to drop the node with
    // its subtree; true keeps it even when a mesh, material or deeper child was lost.
    bool node_of(const Json& o, int depth, SceneFile::NodeDesc& d) {
        if (!o.is_object()) {
            error("a node must be an object");
            return false;
        }
        // Refused nodes are counted too, so the message appears once, at node 20001, and not for
        // each one after it.
        if (++nodes > SceneFile::MAX_NODES) {
            if (nodes == SceneFile::MAX_NODES + 1) error("too many nodes; the rest are left out");
            return false;
        }
        d.name = json_str(o, "name", "Node");
        // Animation targets are paths such as A/B, so a slash inside a name would read as two
        // steps.
        if (d.name.empty() || d.name.find('/') != std::string::npos) d.name = "Node";
        d.position = vec3_at(o, "position", d.position);
        // Rotations are stored in radians. When both keys are given the degrees win, even if their
        // value is unusable and gives zero.
        if (o.contains("rotation_deg")) d.rotation = glm::radians(vec3_at(o, "rotation_deg", glm::vec3(0.0f)));
        else d.rotation = vec3_at(o, "rotation", d.rotation);
        d.scale = vec3_at(o, "scale", d.scale, true);
        d.visible = json_bool(o, "visible", true);
        if (o.contains("mesh")) d.mesh = mesh_of(o["mesh"]);
        d.material = json_str(o, "material");
        if (!d.material.empty() && !out.materials.count(d.material)) {
            error("unknown material '" + d.material + "'");
            d.material.clear();
        }
        d.shadow = json_bool(o, "shadow", true);
        d.marker = json_str(o, "marker");
        const Json& kids = json_arr(o, "children");
        // Top nodes have depth 1, so a node at depth 64 is kept without its children. This bounds
        // the recursion here and, for parsed scenes, in build_nodes.
        if (!kids.empty() && depth >= SceneFile::MAX_DEPTH) {
            error("nodes nested too deep; deeper children left out");
            return true;
        }
        for (const Json& k : kids) {
            SceneFile::NodeDesc c;
            if (node_of(k, depth + 1, c)) d.children.push_back(std::move(c));
        }
        return true;
    }

    // A rejected track is skipped on its own; the animation is added even if no track survives, so
    // its name can still be found.
    void animation_of(const std::string& name, const Json& o) {
        Animation a;
        a.name = name;
        a.length = std::max(0.0f, num(o, "length", 0.0f));
        a.loop = json_bool(o, "loop", false);
        double last_key = 0.0;
        for (const Json& t : json_arr(o, "tracks")) {
            Track tr;
            tr.material_track = t.is_object() && t.contains("material");
            tr.target = json_str(t, tr.material_track ? "material" : "node");
            std::string prop = json_str(t, "property");
            bool degrees = false;
            // Only the prefix is replaced, keeping any component suffix: "rotation_deg.y" becomes
            // "rotation.y", and the key values are converted to radians below.
            if (!tr.material_track && prop.rfind("rotation_deg", 0) == 0) {
                degrees = true;
                prop = "rotation" + prop.substr(12);
            }
            if (!parse_track_property(prop, tr.material_track, tr.property, tr.component)) {
                error("animation '" + name + "': unknown property '" + json_str(t, "property") + "'");
                continue;
            }
            // Material names can be checked now because run reads materials before animations. A
            // node path is kept as written.
            if (tr.material_track && !out.materials.count(tr.target)) {
                error("animation '" + name + "': unknown material '" + tr.target + "'");
                continue;
            }
            tr.interpolation = json_str(t, "interpolation", "linear") == "step" ? Interpolation::Step : Interpolation::Linear;
            const Json& keys = json_arr(t, "keys");
            if (keys.size() > SceneFile::MAX_KEYS) {
                error("animation '" + name + "': too many keys");
                continue;
            }
            for (const Json& k : keys) {
                // A key is a time and one to four values; others are skipped without an error
                // entry.
                if (!k.is_array() || k.size() < 2 || k.size() > 5 || !is_number(k[0])) continue;
                Keyframe kf;
                kf.time = std::max(0.0f, finite_or(as_num(k[0]), 0.0f));
                for (size_t i = 1; i < k.size(); ++i) kf.value[int(i - 1)] = finite_or(as_num(k[i]), 0.0f);
                if (degrees) kf.value = glm::radians(kf.value);
                last_key = std::max(last_key, kf.time);
                tr.keys.push_back(kf);
            }
            // Puts keys in time order whatever the file's order; the stable sort keeps keys with
            // equal times as they were written.
            std::stable_sort(tr.keys.begin(), tr.keys.end(),
                             [](const Keyframe& x, const Keyframe& y) { return x.time < y.time; });
            a.tracks.push_back(std::move(tr));
        }
        // Without a length the latest kept key sets it: keys at 0, 0.5 and 2 give 2. A length that
        // is present but unusable stays 0.
        if (!o.contains("length")) a.length = last_key;
        out.animations.push_back(std::move(a));
    }

    // The order of sections matters: nodes look up materials and meshes, and animations look up
    // materials, so those tables must be filled first.
    void run(const Json& doc) {
        if (const Json& env = json_obj(doc, "environment"); !env.empty()) {
            out.has_environment = true;
            out.environment.background = color_at(env, "background", out.environment.background);
            out.environment.ambient = color_at(env, "ambient", out.environment.ambient);
            out.environment.ambient_energy = std::clamp(num(env, "ambient_energy", 0.0f), 0.0f, 16.0f);
        }
        for (const auto& [name, m] : json_obj(doc, "materials").items()) out.materials[name] = material_of(m);
        for (const auto& [name, m] : json_obj(doc, "meshes").items()) {
            if (Mesh::Ptr mesh = mesh_of(m)) named_meshes[name] = mesh;
        }
        for (const Json& l : json_arr(doc, "lights")) {
            SceneFile::LightDesc d;
            d.name = json_str(l, "name", "Light");
            d.pitch_deg = num(l, "pitch_deg", 0.0f);
            d.yaw_deg = num(l, "yaw_deg", 0.0f);
            d.color = color_at(l, "color", Color::white());
            d.energy = std::clamp(num(l, "energy", 1.0f), 0.0f, 64.0f);
            d.shadow = json_bool(l, "shadow", false);
            out.lights.push_back(d);
        }
        // The extra lights stay in the list; this only reports them.
        if (out.lights.size() > size_t(View3D::MAX_LIGHTS)) error("more than three lights: only the first three are drawn");
        if (const Json& c = json_obj(doc, "camera"); !c.empty()) {
            auto& cam = out.camera;
            cam.present = true;
            cam.width = std::max(1e-3f, num(c, "width", cam.width));
            cam.near_plane = num(c, "near", cam.near_plane);
            cam.far_plane = num(c, "far", cam.far_plane);
            cam.position = vec3_at(c, "position", cam.position);
            cam.target = vec3_at(c, "target", cam.target);
            cam.up = vec3_at(c, "up", cam.up);
            cam.shift = vec3_at(c, "shift", cam.shift);
        }
        for (const Json& n : json_arr(doc, "nodes")) {
            SceneFile::NodeDesc d;
            if (node_of(n, 1, d)) out.nodes.push_back(std::move(d));
        }
        for (const auto& [name, a] : json_obj(doc, "animations").items()) animation_of(name, a);
        out.autoplay = json_str(doc, "autoplay");
    }
};

// Mirrors the descriptions as real nodes under `parent`, recursing with the new node as the next
// parent so that child transforms stay relative to it.
void build_nodes(const std::vector<SceneFile::NodeDesc>& descs, Pivot& parent,
                 const std::map<std::string, std::shared_ptr<Material>>& materials) {
    for (const auto& d : descs) {
        Pivot* p;
        if (d.mesh) {
            Material::Ptr mat;
            // Nodes naming the same material share one object, so an animated change to it shows
            // on all of them.
            if (auto it = materials.find(d.material); it != materials.end()) mat = it->second;
            auto* m = parent.add<MeshNode>(d.name, d.mesh, mat);
            m->set_cast_shadow(d.shadow);
            m->set_marker(d.marker);
            p = m;
        } else {
            p = parent.add<Pivot>(d.name);
        }
        p->set_position(d.position);
        p->set_rotation(d.rotation);
        p->set_scale(d.scale);
        p->set_visible(d.visible);
        build_nodes(d.children, *p, materials);
    }
}

}  // namespace

// Gives no scene for a bad envelope only: too much text, broken JSON, a root that is not an object
// or the wrong format tag. Faults further in still return a scene, with its errors filled.
std::optional<SceneFile> SceneFile::parse(std::string_view text, const std::filesystem::path& folder) {
    if (text.size() > MAX_TEXT) return std::nullopt;
    std::optional<Json> doc = io::parse_json(text);
    if (!doc || !doc->is_object() || json_str(*doc, "format") != FORMAT) return std::nullopt;
    SceneFile out;
    Parser(out, folder).run(*doc);
    return out;
}

std::optional<SceneFile> SceneFile::load(const std::filesystem::path& path) {
    std::optional<std::string> text = io::read_file(path, MAX_TEXT);
    if (!text) {
        log::warn("scene file: cannot read " + path.string());
        return std::nullopt;
    }
    // Texture paths are resolved against the file's own folder, not the working directory.
    auto scene = parse(*text, path.parent_path());
    if (!scene) log::warn("scene file: " + path.string() + " is not a scene of format " + FORMAT);
    return scene;
}

// Environment, lights, camera and player become siblings of the root pivot, so moving or hiding
// that pivot affects the node tree and leaves them alone. The camera pointer stays null when the
// scene has none.
SceneInstance instance_scene(const SceneFile& scene, Node& parent, View3D* view, std::string root_name) {
    SceneInstance inst;
    // Fresh copies for each instance, so animating one instance does not recolour another or alter
    // the SceneFile.
    for (const auto& [name, m] : scene.materials) inst.materials[name] = std::make_shared<Material>(m);
    if (scene.has_environment) parent.add<Environment3D>("Environment", scene.environment);
    for (const auto& l : scene.lights) {
        auto* light = parent.add<DirectionalLight>(l.name, l.color, l.energy);
        light->set_angles_degrees(l.pitch_deg, l.yaw_deg);
        light->set_cast_shadow(l.shadow);
    }
    inst.root = parent.add<Pivot>(std::move(root_name));
    build_nodes(scene.nodes, *inst.root, inst.materials);
    if (scene.camera.present) {
        const auto& c = scene.camera;
        inst.camera = parent.add<Camera3D>("Camera", c.width);
        inst.camera->set_planes(c.near_plane, c.far_plane);
        // Position, aim, then shift: the aim is taken from the final position toward the target,
        // and the shift runs along the axes that the aim has just set.
        inst.camera->set_position(c.position);
        inst.camera->look_at(c.target, c.up);
        inst.camera->translate_local(c.shift);
        if (view) view->set_camera(inst.camera);
    }
    inst.player = parent.add<AnimationPlayer3D>("AnimationPlayer");
    // The player gets its root, materials and animations before play is called, which looks the
    // autoplay name up among them.
    inst.player->set_root(inst.root);
    inst.player->set_materials(inst.materials);
    for (const auto& a : scene.animations) inst.player->add_animation(a);
    if (!scene.autoplay.empty() && !inst.player->play(scene.autoplay)) {
        log::warn("scene file: autoplay animation '" + scene.autoplay + "' is missing");
    }
    return inst;
}

}  // namespace pz

// The face of AnimalModel: primitive or atlas eyes, brows and the mouth set,
// built with the head and driven once per pose.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "engine/core/color.hpp"
#include "engine/core/log.hpp"
#include "engine/core/math.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "heroes/cat_model.hpp"
#include "heroes/legacy_face.hpp"

namespace pz {

namespace {

// Each channel multiplied by `f`, as rrggbb.
std::string scaled_hex(std::string_view hex, double f) {
    const Color c = Color::hex(hex);
    return Color(float(c.r * f), float(c.g * f), float(c.b * f)).to_hex(false);
}

// Only six bare hex digits pass, in either case and with no leading hash. The type is tested
// before the text is read, so numbers, arrays and null are turned down early.
bool valid_hex(const Json& v) {
    if (!v.is_string()) return false;
    const std::string s = v.get<std::string>();
    if (s.size() != 6) return false;
    // isxdigit is undefined for negative values, so a char above 127 has to be made unsigned
    // first.
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// The sculpted brow anchor: five numbers and a colour, or nothing.
bool sculpted_brow(const Json& anchors, double out[5], std::string& colour) {
    auto it = anchors.find("cp21c_r1_brow");
    if (it == anchors.end() || !it->is_array() || it->size() != 6) return false;
    // Numbers are written to `out` as they are read, so a bad fourth entry leaves three already
    // stored. Callers must ignore `out` when this returns false.
    for (int i = 0; i < 5; ++i) {
        if (!is_number((*it)[size_t(i)])) return false;
        out[i] = (*it)[size_t(i)].get<double>();
        if (!std::isfinite(out[i])) return false;
    }
    if (!valid_hex((*it)[5])) return false;
    colour = (*it)[5].get<std::string>();
    return true;
}

// The name is pasted into a file path, so dots, slashes and capitals are refused along with empty
// or overlong names: "cat_2" passes, "a/b" does not.
bool atlas_name_ok(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// Frame materials of every atlas met in this run; an empty entry marks one that cannot be used.
std::map<std::string, std::vector<Material::Ptr>, std::less<>>& atlas_cache() {
    // A std::map keeps its entries in place when others are inserted, so the references
    // atlas_frames hands out stay valid for the run.
    static std::map<std::string, std::vector<Material::Ptr>, std::less<>> cache;
    return cache;
}

const std::vector<Material::Ptr>& atlas_frames(const std::string& name) {
    auto& cache = atlas_cache();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    // The entry is made before any check. A refused name or a missing file therefore leaves an
    // empty list behind, and the next call returns it without logging or reading the disk again.
    std::vector<Material::Ptr>& frames = cache[name];
    if (!atlas_name_ok(name)) {
        log::warn("hero figures: eye atlas name refused, primitive eyes instead: \"" + name.substr(0, 80) + "\"");
        return frames;
    }
    const std::string path = "assets/cp21c_eyes/" + name + ".png";
    Image img = io::load_image(io::packaged(path));
    // The sheet is cut into three columns and two rows, so anything under 3 by 2 pixels cannot
    // give each cell a pixel.
    if (img.width < 3 || img.height < 2) {
        log::warn("hero figures: eye atlas " + path + " missing or too small, primitive eyes instead");
        return frames;
    }
    auto image = std::make_shared<const Image>(std::move(img));
    // The six materials share one image and differ only in their UV offset. Frame 4, for example,
    // has column 4 % 3 = 1 and the second row, so its offset is (1/3, 0.5). The position in this
    // list is what EyeFrame values are later used to index.
    for (int i = 0; i < 6; ++i) {
        auto m = Material::make(Color::white());
        m->albedo_texture = image;
        m->unshaded = true;
        m->alpha_scissor = true;
        m->alpha_scissor_threshold = 0.42f;
        m->filter = MaterialFilter::LinearMipmap;
        m->texture_repeat = false;
        m->cull = CullMode::Back;
        m->uv_scale = {1.0f / 3.0f, 0.5f};
        m->uv_offset = {float(i % 3) / 3.0f, i >= 3 ? 0.5f : 0.0f};
        frames.push_back(m);
    }
    return frames;
}

// Decides which of an atlas eye's two nodes is shown. Frames not named here, such as SQUINT, are
// drawn on the open node.
bool closed_frame(EyeFrame f) { return f == EyeFrame::WINK || f == EyeFrame::BLINK || f == EyeFrame::HAPPY; }

bool ends_with(const std::string& s, std::string_view suffix) {
    // The length test comes first because the unsigned subtraction would wrap around for a text
    // shorter than the suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// ---- materials of the face ------------------------------------------------------------------

Material::Ptr AnimalModel::_seated_face_material() {
    // Indexing creates an empty slot on first use, which is then filled through the reference, so
    // later calls share one material. The base is white so that the baked vertex colours are not
    // tinted.
    auto& slot = mats["seated_face"];
    if (!slot) {
        auto m = Material::make(Color::white());
        m->vertex_color_as_albedo = true;
        m->roughness = 0.92f;
        m->specular = 0.17f;
        slot = m;
    }
    return slot;
}

Material::Ptr AnimalModel::_atlas_mouth_material() {
    auto& slot = mats["atlas_mouth"];
    if (!slot) {
        // A duplicate is needed because setting `unshaded` on the shared material would flatten
        // the faces that use it too. `slot` is held across a call that may insert into `mats`, so
        // that container must keep references valid on insertion.
        auto m = _seated_face_material()->duplicate();
        m->unshaded = true;
        slot = m;
    }
    return slot;
}

// face_smile alone decides this. The other seated mouths are optional and _chaos_face skips the
// ones that are absent.
bool AnimalModel::_has_seated_face() const { return v126.has("face_smile"); }

// A rim-less copy of the plain material at another roughness: Zuzu's softer face.
static Material::Ptr soft_copy(AnimalModel& m, std::string_view hex, double roughness) {
    // Roughness is part of the key, so the same colour at 0.3 and at 0.9 gives two materials
    // instead of the second caller receiving the first one's.
    const std::string key = "soft:" + std::string(hex) + ":" + strf("%.3g", roughness);
    auto& slot = AnimalModel::mats[key];
    if (!slot) {
        // Changes go to a duplicate, which leaves the rim and roughness of the plain material as
        // they were for its other users.
        auto c = m.mat(hex)->duplicate();
        c->rim = 0.0f;
        c->roughness = float(roughness);
        slot = c;
    }
    return slot;
}

// ---- eyes -----------------------------------------------------------------------------------

bool AnimalModel::atlas_requested() const { return v126.anchors.is_object() && v126.anchors.contains("cp21c_atlas"); }

void AnimalModel::prepare_atlas_eyes() {
    // Clearing first means that every early return below leaves the list empty. This has to run
    // before the eyes are built, because _build_atlas_eye indexes the list directly.
    atlas_eye_materials.clear();
    if (!is_mesh_figure() || !atlas_requested()) return;
    const Json& a = v126.anchors["cp21c_atlas"];
    const std::string name = a.is_string() ? a.get<std::string>() : std::string("(not text)");
    // Remembers the names already reported, so building the same figure repeatedly logs the
    // warning once per run.
    static std::set<std::string> lensless;
    if (!v126.has("eyeLensL") || !v126.has("eyeLensR")) {
        if (lensless.insert(name).second)
            log::warn("hero figures: eye atlas " + name.substr(0, 80) + " named without eye lenses, primitive eyes instead");
        return;
    }
    const auto& frames = a.is_string() ? atlas_frames(name) : atlas_frames("");
    if (frames.empty()) return;
    // The sixth frame is an open eye for the right side only. With five materials the size test in
    // _show_atlas_eye fails and both eyes use the common OPEN frame.
    const bool six = v126.anchors.contains("cp21c_right_open");
    atlas_eye_materials.assign(frames.begin(), frames.begin() + (six ? 6 : 5));
}

void AnimalModel::_build_eye(int side, std::string_view fur) {
    // Atlas and primitive eyes exclude each other. The primitive path below fills five parallel
    // lists with one entry per eye, and _update_face takes index 0 as the left eye, so side -1 has
    // to be built first.
    if (has_atlas_eyes()) {
        _build_atlas_eye(side);
        return;
    }
    const float s = float(side);
    const bool frog = species == "frog";
    const bool mesh = is_mesh_figure();
    const bool zuzu = mesh && look.hero == "Zuzu";
    // Without an anchor the eye sits at 0.443. A depth taken from the model is moved 0.005 further
    // forward.
    double eye_z = 0.443;
    if (mesh && anchor_number("eye_z", eye_z)) eye_z += 0.005;
    Pivot* eye = head->add_pivot(side < 0 ? "EyeL" : "EyeR",
                                 frog ? glm::vec3(s * 0.3f, 0.45f, 0.33f) : glm::vec3(s * 0.27f, 0.03f, float(eye_z)));
    if (mesh) eye->set_rotation({0, float(s * 0.2), 0});  // follows the head's curve
    if (frog) sphere(eye, {0, -0.03f, -0.12f}, {0.44f, 0.44f, 0.34f}, fur);

    const glm::vec3 ball_scale = zuzu ? glm::vec3(0.325f, 0.39f, 0.10f)
                                 : mesh ? glm::vec3(0.3f, 0.37f, 0.10f)
                                        : glm::vec3(0.3f, 0.37f, 0.13f);
    MeshNode* ball = sphere(eye, {0, 0, 0}, ball_scale, "2a1b18");
    if (zuzu) ball->set_material_override(soft_copy(*this, "2a1b18", 0.3));
    ball->set_marker(FACE_MARK);

    // Iris, pupil and highlights hang from this one pivot, so a glance moves them together while
    // the eyeball stays still.
    Pivot* look_group = eye->add_pivot("Look");
    std::string iris_color = "7a4a2c";
    double iris_glow = 0.0;
    // The first match wins: a glowing look beats skin 2, which beats Zuzu's own colour, which
    // beats the model's anchor. A glowing Zuzu therefore keeps the glow colour.
    if (look.eyes == "glow") {
        iris_color = look.glow.empty() ? "ffffff" : look.glow;
        iris_glow = 1.6;
    } else if (skin_id == 2) {
        iris_color = "dfb24f";
    } else if (zuzu) {
        iris_color = "b97938";
    } else if (mesh) {
        auto it = v126.anchors.find("iris");
        // The anchor is used only if it is six hex digits; anything else falls back to a fixed
        // brown.
        iris_color = (it != v126.anchors.end() && valid_hex(*it)) ? it->get<std::string>() : "a5662a";
    }
    MeshNode* iris;
    if (zuzu) iris = sphere(look_group, {0, -0.032f, 0.052f}, {0.235f, 0.255f, 0.05f}, iris_color);
    else if (mesh) iris = sphere(look_group, {0, -0.05f, 0.036f}, {0.22f, 0.24f, 0.05f}, iris_color);
    else iris = sphere(look_group, {0, -0.055f, 0.046f}, {0.19f, 0.2f, 0.05f}, iris_color);
    // A glowing iris takes the lit material and skips Zuzu's soft copy, which would otherwise
    // replace it.
    if (iris_glow > 0) _lit(iris, iris_color, iris_glow);
    else if (zuzu) iris->set_material_override(soft_copy(*this, iris_color, 0.38));

    MeshNode* pupil;
    if (zuzu) {
        pupil = sphere(look_group, {0, -0.02f, 0.072f}, {0.12f, 0.155f, 0.031f}, "140c0a");
        pupil->set_material_override(soft_copy(*this, "140c0a", 0.4));
    } else if (mesh) {
        pupil = sphere(look_group, {0, -0.045f, 0.05f}, {0.10f, 0.125f, 0.03f}, "140c0a");
    } else {
        pupil = sphere(look_group, {0, -0.05f, 0.058f}, {0.11f, 0.12f, 0.03f}, "140c0a");
    }
    if (mesh) {
        // The highlights must sit in front of the pupil to be seen. For Zuzu the centres go from
        // iris 0.052 to pupil 0.072 to highlights 0.088 and 0.091.
        const float z1 = zuzu ? 0.091f : 0.066f, z2 = zuzu ? 0.088f : 0.066f;
        _lit(sphere(look_group, {-0.05f, 0.065f, z1}, zuzu ? glm::vec3(0.105f, 0.112f, 0.025f) : glm::vec3(0.085f, 0.095f, 0.025f),
                    "ffffff"),
             "ffffff", 0.28);
        _lit(sphere(look_group, {0.055f, -0.08f, z2}, zuzu ? glm::vec3(0.045f, 0.045f, 0.018f) : glm::vec3(0.04f, 0.04f, 0.018f),
                    "ffffff"),
             "ffffff", 0.18);
    } else {
        _lit(sphere(look_group, {-0.055f, 0.07f, 0.07f}, {0.12f, 0.13f, 0.03f}, "ffffff"), "ffffff", 0.45);
        _lit(sphere(look_group, {0.06f, -0.085f, 0.072f}, {0.055f, 0.055f, 0.02f}, "ffffff"), "ffffff", 0.35);
    }

    Lid lid;
    lid.pivot = eye->add_pivot("Lid");
    // Stays hidden until _update_face finds the lid more than 0.09 closed.
    lid.pivot->hide();
    const std::string lid_color = species == "panda" ? "2b2d36" : std::string(fur);
    lid.skin = sphere(lid.pivot, {0, 0, 0}, {0.34f, 0.2f, 0.134f}, lid_color);
    if (zuzu) lid.skin->set_material_override(soft_copy(*this, lid_color, 0.9));
    lid.skin->set_marker(FACE_MARK);
    // The lash has its own pivot because it travels down twice as far as the centre of the lid
    // skin when the eye closes.
    lid.lash = lid.pivot->add_pivot("Lash");
    box(lid.lash, {0, 0, 0.062f}, {0.27f, 0.022f, 0.012f}, "2a1b18");

    Pivot* arc = eye->add_pivot("Arc");
    arc->hide();
    if (zuzu) {
        // One curved stroke, drawn as a thin forward-facing band.
        static Mesh::Ptr stroke_mesh;
        // Built on first use and then shared by both eyes and by later figures, since the shape
        // depends on nothing in the model.
        if (!stroke_mesh) {
            MeshArrays a;
            for (int i = 0; i <= 12; ++i) {
                const float u = float(i) / 12.0f;
                // Thirteen points trace an arch: the ends lie at x = -0.14 and 0.14 with y =
                // -0.025, and the middle (u = 0.5) rises to y = 0.045. Each point gives a lower
                // and an upper vertex, 26 in total.
                const float x = -0.14f + 0.28f * u, y = -0.025f + 0.07f * float(std::sin(PI * u));
                a.positions.push_back({x, y - 0.014f, 0.09f});
                a.positions.push_back({x, y + 0.014f, 0.09f});
                a.normals.push_back({0, 0, 1});
                a.normals.push_back({0, 0, 1});
            }
            for (uint32_t i = 0; i < 12; ++i) {
                const uint32_t b = 2 * i;
                // Two triangles join each point to the next. For i = 0 they are 0, 2, 1 and 1, 2,
                // 3, which turn counter-clockwise when seen from the front, matching the +z
                // normals.
                a.indices.insert(a.indices.end(), {b, b + 2, b + 1, b + 1, b + 2, b + 3});
            }
            stroke_mesh = Mesh::create(std::move(a));
        }
        auto* stroke = arc->add<MeshNode>("ArcStroke", stroke_mesh, soft_copy(*this, "2a1b18", 0.9));
        (void)stroke;
    } else {
        const char* arc_color = species == "panda" ? "f4f0ea" : "2a1b18";
        for (int k : {-1, 1}) {
            MeshNode* stroke = box(arc, {k * 0.06f, -0.02f, 0.09f}, {0.15f, 0.04f, 0.02f}, arc_color);
            stroke->set_rotation({0, 0, -k * 0.6f});  // the two strokes meet in a caret
        }
    }

    if (mesh) {
        // Sculpted heads are rounder: the eye grows, its own scale stays free for "wide".
        for (const auto& c : eye->children())
            if (auto* p = dynamic_cast<Pivot*>(c.get())) {
                // The growth goes to the children because _update_face overwrites the eye's own
                // scale each frame. The ball is included, as a MeshNode is also a Pivot. Lid skin
                // and lash lie below the Lid pivot, so the values written to them per frame are
                // enlarged as well.
                p->set_position(p->position() * 1.12f);
                p->set_scale(p->scale() * 1.12f);
            }
    }

    // The five lists are filled together so that one index means the same eye in all of them.
    eyes.push_back(eye);
    eyeballs.push_back(ball);
    look_nodes.push_back(look_group);
    lids.push_back(lid);
    happy_arcs.push_back(arc);
}

void AnimalModel::_build_atlas_eye(int side) {
    Pivot* eye = head->add_pivot(side < 0 ? "AtlasEyeL" : "AtlasEyeR");
    // Atlas eyes fill only `eyes`, `eyeballs` and `happy_arcs`. `lids` and `look_nodes` get no
    // entry, so code that reaches for those must first rule out atlas eyes.
    eyes.push_back(eye);
    const char* lens = side < 0 ? "eyeLensL" : "eyeLensR";
    auto it = v126.meshes.find(lens);
    if (it == v126.meshes.end()) return;  // checked before the eyes are built
    auto* open = eye->add<MeshNode>(lens, it->second, atlas_eye_materials[size_t(EyeFrame::OPEN)]);
    open->set_cast_shadow(false);
    open->set_marker(PART_MARK);
    // The same lens mesh is added a second time for closed frames. Open and closed nodes then take
    // the places of eyeball and happy arc, and _show_atlas_eye switches between them.
    auto* closed = eye->add<MeshNode>(std::string(lens) + "Closed", it->second, atlas_eye_materials[size_t(EyeFrame::BLINK)]);
    closed->set_cast_shadow(false);
    closed->set_marker(PART_MARK);
    closed->hide();
    eyeballs.push_back(open);
    happy_arcs.push_back(closed);
}

void AnimalModel::_show_atlas_eye(int index, EyeFrame frame) {
    if (index < 0 || size_t(index) >= eyeballs.size() || size_t(index) >= happy_arcs.size()) return;
    // Only the plain open frame has a separate right-hand picture; squints, winks and blinks use
    // the same frame on both sides.
    if (frame == EyeFrame::OPEN && index == 1 && atlas_eye_materials.size() > size_t(EyeFrame::RIGHT_OPEN))
        frame = EyeFrame::RIGHT_OPEN;
    // A frame without a material leaves the eye showing what it showed before.
    if (size_t(frame) >= atlas_eye_materials.size()) return;
    const bool closed = closed_frame(frame);
    // The two lists hold different pointer types, so both choices are brought to Pivot* for the
    // conditional and the result is cast back to reach the material.
    auto* shown = dynamic_cast<MeshNode*>(closed ? happy_arcs[size_t(index)] : static_cast<Pivot*>(eyeballs[size_t(index)]));
    Pivot* other = closed ? static_cast<Pivot*>(eyeballs[size_t(index)]) : happy_arcs[size_t(index)];
    if (!shown) return;
    shown->show();
    other->hide();
    const Material::Ptr& m = atlas_eye_materials[size_t(frame)];
    // Called for each eye on every update, so the material is only set when the frame really
    // changes.
    if (shown->material_override() != m) shown->set_material_override(m);
}

bool AnimalModel::sculpted_brow_anchor(double* shape, std::string* colour) const {
    // The anchor is read into locals, so the caller's values stay untouched on failure. Either
    // pointer may be null, which lets a caller merely ask whether the anchor is usable.
    double b[5];
    std::string c;
    if (!v126.anchors.is_object() || !sculpted_brow(v126.anchors, b, c)) return false;
    if (shape) std::copy(b, b + 5, shape);
    if (colour) *colour = c;
    return true;
}

// ---- brows ----------------------------------------------------------------------------------

void AnimalModel::_build_brows(std::string_view fur) {
    std::string color;
    if (species == "bunny" || species == "panda" || species == "koala" || species == "penguin") color = "4a3a44";
    else if (species == "duck") color = "c98a1a";
    else color = scaled_hex(fur, 0.45);
    double b[5];
    std::string sculpted_colour;
    if (is_mesh_figure() && sculpted_brow_anchor(b, &sculpted_colour)) {
        // _update_face computes brow height from brow_base each frame. Without this line sculpted
        // brows would leave their anchor height on the first update.
        brow_base = b[1];
        for (int side : {-1, 1}) {
            Pivot* p = head->add_pivot(side < 0 ? "BrowL" : "BrowR", {float(side * b[0]), float(b[1]), float(b[2])});
            p->set_rotation({0, float(side * 0.20), 0});
            sphere(p, {0, 0, 0}, {float(b[3]), float(b[4]), 0.034f}, sculpted_colour);
            brow_pivots.push_back(p);
        }
        return;
    }
    // Default depth for brows without a sculpted anchor; a depth taken from the model is set back
    // by 0.004.
    double z = 0.47;
    if (is_mesh_figure() && anchor_number("brow_z", z)) z -= 0.004;
    for (int side : {-1, 1}) {
        Pivot* p = head->add_pivot(side < 0 ? "BrowL" : "BrowR", {side * 0.28f, float(brow_base), float(z)});
        MeshNode* piece = sphere(p, {0, 0, 0}, {0.25f, 0.09f, 0.07f}, color);
        if (is_mesh_figure()) {
            p->set_scale({0.82f, 0.55f, 0.45f});
            // The lean about x lasts because _update_face rewrites only the z angle and the height
            // of a brow.
            p->set_rotation({-0.5f, 0, 0});
            if (look.hero == "Zuzu") piece->set_material_override(soft_copy(*this, color, 0.9));
        }
        brow_pivots.push_back(p);
    }
}

// ---- mouths ---------------------------------------------------------------------------------

void AnimalModel::_chaos_face(std::string_view) {
    // Mouths are all built here under their names, with only the base one visible. _update_face
    // later just switches visibility, so a name it asks for must have been registered in `mouths`
    // to have an effect.
    mood = look.brow.empty() ? "happy" : look.brow;
    if (_has_seated_face()) {
        base_mouth = has_atlas_eyes() ? "grin" : "smile";
        const Material::Ptr m = has_atlas_eyes() ? _atlas_mouth_material() : _seated_face_material();
        for (const char* name : {"smile", "grin", "open", "wide", "o", "card_soft", "happy_soft"}) {
            auto it = v126.meshes.find(std::string("face_") + name);
            // A seated mouth that the model lacks is simply not registered; _update_face checks
            // for card_soft and happy_soft before choosing them on atlas faces.
            if (it == v126.meshes.end()) continue;
            auto* node = head->add<MeshNode>(std::string("face_") + name, it->second, m);
            node->set_marker(PART_MARK);
            mouths[name] = node;
        }
        for (auto& [name, node] : mouths) node->set_visible(name == base_mouth);
        _mouth_now = base_mouth;
        return;
    }
    base_mouth = look.mouth.empty() ? "smile" : look.mouth;
    // "fang" is not a shape of its own. It becomes the grin plus a flag, since no mouth is
    // registered under that name.
    if (base_mouth == "fang") {
        base_mouth = "grin";
        has_fang = true;
    }
    // Has to be settled before the open mouths are built, because the fang is added inside that
    // loop.
    if (mood == "angry") has_fang = true;
    const bool mesh = is_mesh_figure();
    const bool zuzu = mesh && look.hero == "Zuzu";
    const bool forward = species == "fox" || species == "bear";
    double z = forward ? 0.56 : 0.5;
    // The species default applies when the model gives no mouth depth; a given depth is set back
    // by 0.012.
    if (mesh && anchor_number("mouth_z", z)) z -= 0.012;
    const char* DARK = "5a2430";
    const char* TONGUE = "ff7a8a";
    const char* TEETH = "fffff4";
    auto mouth_pivot = [&](const std::string& name) {
        Pivot* m = head->add_pivot("Mouth_" + name, {0, -0.34f, float(z)});
        // _update_face writes this same scale again when it animates a mouth change, so the
        // numbers in both places must agree.
        if (mesh) m->set_scale({0.8f, 0.8f, 0.5f});
        mouths[name] = m;
        return m;
    };

    Pivot* smile = mouth_pivot("smile");
    for (int k : {-1, 1}) {
        MeshNode* r = ring(smile, {k * 0.063f, 0.05f, 0.012f}, 0.066, 0.011, DARK);
        r->set_rotation({float(PI / 2), 0, 0});
        r->set_scale({1.0f, 1.0f, 0.65f});  // the ring's own z is its height once stood up
    }
    // One height drives all parts of an open mouth. For "open", h = 0.21 gives a cavity 0.1785
    // high with teeth 0.063 above its centre and, except on Zuzu, a tongue 0.0525 below it.
    const std::pair<const char*, float> open_mouths[] = {{"grin", zuzu ? 0.12f : 0.15f}, {"open", 0.21f}, {"wide", 0.27f}};
    for (auto [name, h] : open_mouths) {
        Pivot* m = mouth_pivot(name);
        // The string_view makes this a comparison of text; comparing the plain pointers would not
        // be reliable.
        const float widen = std::string_view(name) == "wide" ? 0.06f : 0.0f;
        sphere(m, {0, 0, 0}, {(zuzu ? 0.24f : 0.28f) + widen, 0.85f * h, 0.08f}, DARK);
        if (zuzu) {
            box(m, {0, 0.3f * h, 0.035f}, {0.13f, 0.022f, 0.02f}, TEETH);
            sphere(m, {0, -0.2f * h, 0.03f}, {0.15f, 0.042f + 0.06f * h, 0.04f}, TONGUE);
        } else {
            box(m, {0, 0.3f * h, 0.035f}, {0.16f, 0.03f, 0.02f}, TEETH);
            sphere(m, {0, -0.25f * h, 0.03f}, {0.2f, 0.08f + 0.15f * h, 0.05f}, TONGUE);
        }
        if (has_fang) {
            MeshNode* fang = cone(m, {0.09f, 0.2f * h, 0.05f}, 0.032, 0.08, "ffffff");
            fang->set_rotation({0, 0, float(PI)});  // pointing down
        }
    }
    Pivot* o = mouth_pivot("o");
    sphere(o, {0, -0.01f, 0}, {0.15f, 0.18f, 0.08f}, DARK);
    sphere(o, {0, -0.05f, 0.03f}, {0.09f, 0.05f, 0.04f}, TONGUE);

    for (auto& [name, m] : mouths) m->set_visible(name == base_mouth);
    _mouth_now = base_mouth;
}

// ---- the face per frame ---------------------------------------------------------------------

void AnimalModel::_update_face(double t, const std::string& state, double dt, PoseTargets& g) {
    (void)t;
    // 1. Nothing to drive.
    if (eyes.empty() && !legacy_face) return;
    // 2. The neutral expression.
    double lid = 0, tilt = 0, by = 0, bt = 0, wide = 1;
    // From here on only targets are set, and later steps override earlier ones: mood, state, kind
    // of face, blink. `lid` runs from 0 for open to 1 for shut, and `wide` scales the eye. Nothing
    // reaches the nodes before the smoothing.
    std::string mouth = base_mouth;
    bool happy = false, smug = false;
    const bool card = state == "card" || state == "card_still";
    const bool still = state == "card_still";
    const bool atlas = has_atlas_eyes();
    // 3. The mood.
    if (mood == "smug") {
        lid = 0.42;
        smug = true;
    } else if (mood == "angry") {
        lid = 0.26;
        tilt = 0.22;
        bt = 0.28;
        by = -0.02;
    } else if (mood == "calm") {
        lid = 0.36;
    }
    // 4. The state.
    if (state == "run") {
        // Running caps the lid instead of setting it: a smug 0.42 drops to 0.2, while a neutral 0
        // stays fully open.
        lid = std::min(lid, 0.2);
        by = -0.01;
        // Raises the brow tilt to at least 0.12, so the 0.28 of an angry mood is kept.
        bt = std::max(bt, 0.12);
        wide = 1;
        mouth = base_mouth == "open" ? "open" : "grin";
        smug = false;
    } else if (state == "jump" || state == "hello") {
        lid = tilt = 0;
        by = 0.045;
        bt = -0.12;
        wide = 1;
        mouth = "open";
        smug = false;
    } else if (state == "fall" || state == "surprise" || state == "tumble") {
        lid = tilt = 0;
        by = 0.075;
        bt = -0.34;
        wide = 1.16;
        mouth = "o";
        smug = false;
    } else if (state == "recover") {
        lid = 0.42;
        tilt = -0.12;
        by = 0.02;
        bt = -0.22;
        wide = 1;
        mouth = "o";
        smug = false;
    } else if (state == "angry") {
        lid = 0.34;
        tilt = 0.3;
        by = -0.035;
        bt = 0.44;
        wide = 1;
        mouth = "grin";
        smug = false;
    } else if (state == "win") {
        tilt = 0;
        by = 0.05;
        bt = -0.14;
        wide = 1;
        mouth = "wide";
        happy = true;
        smug = false;
    } else if (state == "death") {
        lid = 0.5;
        tilt = -0.28;
        by = 0.03;
        bt = -0.36;
        wide = 1;
        mouth = "o";
        smug = false;
    }
    // 5. Per kind of face.
    const bool tap = ends_with(state, "_tap");
    if (atlas) {
        // Atlas eyes know only whole frames, and anything above 0.34 counts as a squint. A smug
        // lid of 0.42 or a calm one of 0.36 would squint permanently, so the mood's lid is dropped
        // in these states.
        if (state == "idle" || state == "run" || card) lid = 0;
        if (state == "run") mouth = "grin";
        if (card) {
            mouth = mouths.count("card_soft") ? "card_soft" : "wide";
            bt = -0.15;
            by = 0;
            smug = false;
        } else if (soft_preview_smile && mouths.count("happy_soft") && (state == "hello" || state == "win" || tap)) {
            mouth = "happy_soft";
        }
    } else if (legacy_face) {
        if (state == "hello" || state == "win" || state == "jump" || tap) mouth = "happy_soft";
        else if (mouth != "o") mouth = "card_soft";
    } else if (g.sleepy && state == "idle") {
        lid = 0.55;
        tilt = -0.08;
    }
    // 6. Blinks; a portrait freezes them.
    bool blinking = false;
    // A still card stops both timers, so no blink begins and one already running is held where it
    // is.
    if (!still) {
        _next_blink -= dt;
        if (_next_blink <= 0) {
            _blink_t = 0.13;
            // The wait counts from the start of a blink. In the double case the second begins 0.28
            // seconds after the first, about 0.15 after the first has run out; otherwise the gap
            // is 1.8 to 4.6 seconds.
            _next_blink = rng.randf() < 0.18 ? 0.28 : rng.randf_range(1.8, 4.6);  // now and then a double blink
        }
        if (_blink_t > 0) {
            blinking = true;
            _blink_t -= dt;
            if (!happy) lid = 1;
        }
    }
    // Happy eyes always aim for fully shut lids, whatever the mood, state or blink asked for.
    if (happy) lid = 1;
    // 7. Smoothing.
    const double fl = 1.0 - std::exp(-(blinking ? 45.0 : 13.0) * dt), fe = 1.0 - std::exp(-12.0 * dt);
    _face.lid += (lid - _face.lid) * fl;
    _face.tilt += (tilt - _face.tilt) * fe;
    _face.by += (by - _face.by) * fe;
    _face.bt += (bt - _face.bt) * fe;
    _face.wide += (wide - _face.wide) * fe;
    // 8. Glances.
    _glance_t -= dt;
    if (_glance_t <= 0) {
        _glance_t = rng.randf_range(1.2, 3.2);
        // About seven glances in ten go to a random point, with the rest returning to the centre.
        if (rng.randf() < 0.7) {
            const double gx = rng.randf_range(-0.045, 0.045);
            const double gy = rng.randf_range(-0.02, 0.025);
            _glance = {float(gx), float(gy)};
        } else {
            _glance = {0.0f, 0.0f};
        }
    }
    // Random glances apply only to an idle figure that is not calm. Otherwise the eyes follow the
    // turn, which is clamped so that they shift by at most 0.03.
    const glm::vec2 goal =
        (state == "idle" && !calm) ? _glance : glm::vec2(float(0.03 * std::clamp(turn, -1.0, 1.0)), 0.0f);
    _glance_now += (goal - _glance_now) * float(1.0 - std::exp(-18.0 * dt));
    // 9.
    const double c = _face.lid;
    // 10. An older face rig only hears which expression to show.
    if (legacy_face) {
        // Chosen from the smoothed lid, not the target, so the rig passes through "squint" on the
        // way to "blink". A still card keeps "open".
        std::string expression = "open";
        if (!still) {
            if (happy) expression = "happy";
            else if (c > 0.86) expression = "blink";
            else if (c > 0.42) expression = "squint";
            else if (skin_id == 3 && tap) expression = "happy";
        }
        legacy_face->set_eyes(expression);
    }
    // 11. Sculpted faces close into arcs only once the lids are shut.
    const bool mesh = is_mesh_figure();
    // `happy` is withdrawn until the eased lid passes 0.85, about 0.15 seconds from fully open
    // without a blink. The arcs then replace lids that look shut, not open eyes. The brow lift and
    // the atlas HAPPY frame wait for the same moment.
    if (mesh && happy && c <= 0.85) happy = false;
    const bool closed_blink = mesh && look.hero == "Zuzu" && c > 0.9 && !happy && !atlas;
    // 12. Atlas eyes.
    if (atlas) {
        // Turns the continuous lid value into a frame: 0.5 gives SQUINT and 0.9 gives BLINK,
        // unless happy takes over.
        EyeFrame f = happy ? EyeFrame::HAPPY : c > 0.86 ? EyeFrame::BLINK : c > 0.34 ? EyeFrame::SQUINT : EyeFrame::OPEN;
        for (int i = 0; i < int(eyes.size()); ++i) {
            EyeFrame shown = f;
            // Cards replace the computed frame with a fixed look, and some skins have their own
            // wink or happy eyes. On a moving card the override waits until no blink is running
            // and the lid is back to 0.34 or less, otherwise blinks would never show.
            if (card && _blink_t <= 0 && (still || c <= 0.34)) {
                shown = EyeFrame::OPEN;
                if (skin_id == 48) shown = EyeFrame::HAPPY;
                else if (skin_id == 24 && i == 1) shown = EyeFrame::WINK;
                else if (skin_id == 30 && i == 0) shown = EyeFrame::WINK;
            }
            _show_atlas_eye(i, shown);
        }
    } else {
        // 13. Primitive eyes.
        const bool zuzu = mesh && look.hero == "Zuzu";
        for (size_t i = 0; i < eyes.size() && i < lids.size(); ++i) {
            const float s = i == 0 ? -1.0f : 1.0f;
            const Lid& l = lids[i];
            const bool shut = happy || closed_blink;
            // Below 0.09 the lid would be a mere sliver, and when the arc is shown it would cover
            // it, so it is hidden in both cases.
            l.pivot->set_visible(c > 0.09 && !shut);
            if (i < eyeballs.size()) eyeballs[i]->set_visible(!shut);
            // The height never reaches zero, which would collapse the lid's transform.
            const float lh = float(std::max(0.004, (zuzu ? 0.42 : 0.4) * c));
            l.skin->set_scale({zuzu ? 0.35f : 0.34f, lh, mesh ? 0.104f : 0.134f});
            glm::vec3 sp = l.skin->position();
            // The centre drops by half the lid's height, so the upper edge stays near 0.185 while
            // the lash follows the lower one. At c = 0.5 the usual height is 0.2, the centre is at
            // 0.085 and the lash at -0.015.
            sp.y = float(0.185 - 0.2 * c);
            l.skin->set_position(sp);
            glm::vec3 lp = l.lash->position();
            lp.y = float(0.185 - 0.4 * c);
            l.lash->set_position(lp);
            l.pivot->set_rotation({0, 0, float(s * _face.tilt)});
            if (i < happy_arcs.size()) {
                happy_arcs[i]->set_visible(shut);
                // Zuzu's stroke arches upwards for happy eyes; half a turn makes the same mesh
                // curve downwards for an ordinary blink.
                if (zuzu) happy_arcs[i]->set_rotation({0, 0, (closed_blink && !happy) ? float(PI) : 0.0f});
            }
            const float w = float(_face.wide);
            eyes[i]->set_scale({w, w, 1.0f});
            if (i < look_nodes.size()) {
                look_nodes[i]->set_position(glm::vec3(_glance_now.x, _glance_now.y, 0.0f));
                // Iris and pupil stand out in front of the ball, so they are taken away shortly
                // before the lid is fully down.
                look_nodes[i]->set_visible(c < 0.8 && !happy);
            }
        }
    }
    // 14. Brows.
    const bool smug_idle = smug && state == "idle";
    for (size_t i = 0; i < brow_pivots.size() && i < 2; ++i) {
        const double s = i == 0 ? -1.0 : 1.0;
        double extra_y = 0, extra_tilt = 0;
        // A smug idle face is deliberately uneven: brow 1 goes up by 0.04 and brow 0 down by
        // 0.015, with opposite extra tilts.
        if (smug_idle) {
            if (i == 1) {
                extra_y = 0.04;
                extra_tilt = -0.18;
            } else {
                extra_y = -0.015;
                extra_tilt = 0.12;
            }
        }
        Pivot* b = brow_pivots[i];
        glm::vec3 p = b->position();
        // Computed from brow_base each time and not added to the present height, so the offsets
        // cannot build up over frames.
        p.y = float(brow_base + _face.by + extra_y + (happy ? 0.045 : 0.0));
        b->set_position(p);
        glm::vec3 r = b->rotation();
        // The sign mirrors the tilt between the two brows, and x and y keep the angles given when
        // they were built.
        b->set_rotation({r.x, r.y, float(s * (_face.bt + extra_tilt))});
    }
    // 15. The mouth.
    if (mouth != _mouth_now) {
        // An unregistered name leaves the present mouth visible and _mouth_now unchanged, so the
        // face is never left without a mouth by a failed switch.
        if (auto it = mouths.find(mouth); it != mouths.end()) {
            for (auto& [name, node] : mouths) node->set_visible(name == mouth);
            _mouth_now = mouth;
            if (mesh && !_has_seated_face()) _mouth_pop = 1.0;
        }
    }
    if (mesh && !_has_seated_face()) {
        // The pop fades from 1 to 0 in about 0.14 seconds. At 0.5 the factor is 1 - 0.45 * 0.25 =
        // 0.8875, so a new mouth starts small and grows to full size.
        _mouth_pop = std::max(0.0, _mouth_pop - 7.0 * dt);
        if (auto it = mouths.find(_mouth_now); it != mouths.end()) {
            const float k = float(1.0 - 0.45 * _mouth_pop * _mouth_pop);
            it->second->set_scale(glm::vec3(0.8f, 0.8f, 0.5f) * k);
        }
    }
}

void AnimalModel::_v126_face(const std::string& state) {
    // Zuzu's victory wink.
    if (state != "win" || look.hero != "Zuzu" || eyes.size() != 2) return;
    if (has_atlas_eyes()) {
        _show_atlas_eye(0, EyeFrame::WINK);
        _show_atlas_eye(1, EyeFrame::OPEN);
        return;
    }
    // Eyeballs and look nodes are added together with the lids, so these two sizes cover all four
    // lists used below.
    if (happy_arcs.size() < 2 || lids.size() < 2) return;
    // Winning shuts both eyes into arcs. Reopening only eye 1, by removing its arc and lid and
    // showing ball and iris again, leaves eye 0 closed as the wink.
    happy_arcs[1]->hide();
    lids[1].pivot->hide();
    eyeballs[1]->show();
    look_nodes[1]->show();
}

}  // namespace pz

/*
 * Gives a family of figures one shared look on top of AnimalModel: the same brow and mouth on each
 * non-empty skin look, a mesh file of the figure's own, and a cached matte material for the part
 * named head. A subclass supplies the mesh path, cache prefix, fallback colours and the skins
 * whose ears are hidden. The overrides call the base version first and then adjust its result,
 * except for the mesh and material lookups.
 */
#include "heroes/cute_model.hpp"

#include <algorithm>

#include "engine/core/color.hpp"
#include "engine/core/log.hpp"
#include "engine/core/text.hpp"

namespace pz {

CuteModel::CuteModel(std::string name, std::string mesh, std::string prefix, std::string fur, std::string cream,
                     std::vector<int> earless)
    : AnimalModel(std::move(name)),
      mesh_(std::move(mesh)),
      prefix_(std::move(prefix)),
      fur_(std::move(fur)),
      cream_(std::move(cream)),
      earless_(std::move(earless)) {}

SkinLook CuteModel::_skin_look(int id) const {
    SkinLook l = AnimalModel::_skin_look(id);
    // An empty look goes back as it came, without a brow or mouth.
    if (l.empty()) return l;
    l.brow = "happy";
    l.mouth = "grin";
    return l;
}

void CuteModel::build(int id, const Outfit& clothes) {
    AnimalModel::build(id, clothes);
    // Runs after the base build because it reads the skin_id and ears of the figure, not the id
    // argument.
    if (std::find(earless_.begin(), earless_.end(), skin_id) != earless_.end())
        for (Pivot* e : ears) e->hide();
}

MeshModel CuteModel::_v126_for(const SkinLook& look) {
    // The character view makes this figure only while the approved model is
    // allowed, so the file is loaded without asking again; a failed load is
    // a primitive figure without a note.
    MeshModel m = _load_v126(mesh_);
    if (m.empty()) return m;
    // The skin's own fur wins, then the constructor's, then the mesh's base_fur. Cream has no mesh
    // fallback, so it can reach the tinting step empty.
    const std::string fur = !look.fur.empty() ? look.fur : (fur_.empty() ? m.base_fur : fur_);
    const std::string cream = !look.cream.empty() ? look.cream : cream_;
    return _v126_tinted(m, fur, cream);
}

MeshNode* CuteModel::_v126_part(Node* parent, std::string_view name, std::string_view tint, double energy) {
    MeshNode* n = AnimalModel::_v126_part(parent, name, tint, energy);
    // The head's tint argument is replaced by white, which leaves its vertex colours unchanged.
    if (n && name == "head") n->set_material_override(_face_material("ffffff", true));
    return n;
}

Material::Ptr CuteModel::_face_material(std::string_view colour, bool vertex) {
    const std::string c = ascii_lower(colour);
    // Lower-casing lets FFFFFF and ffffff share one entry, and the suffix separates the
    // vertex-coloured variant.
    const std::string key = prefix_ + c + (vertex ? ":1" : ":0");
    if (auto it = mats.find(key); it != mats.end()) return it->second;
    auto m = Material::make(Color::hex(c));
    m->roughness = 0.83f;
    m->specular = 0.21f;
    m->vertex_color_as_albedo = vertex;
    m->cull = CullMode::None;
    return mats[key] = m;
}

void CuteModel::update_face_awake(double t, const std::string& state, double dt, PoseTargets& targets) {
    // Only this copy loses its sleepiness; the caller's targets keep theirs.
    PoseTargets awake = targets;
    awake.sleepy = false;
    AnimalModel::_update_face(t, state, dt, awake);
}

}  // namespace pz

/*
 * Adjusts the base animal model at five points: materials, look, build, face and mesh. Most
 * overrides call the base version first and then change its result, so that order matters. Skin 24
 * gets extra changes in the look, the build and the face.
 */
#include "heroes/zuzu_reference_model.hpp"


#include "engine/core/color.hpp"
#include "engine/core/log.hpp"
#include "engine/core/text.hpp"

namespace pz {

ReferenceModel::ReferenceModel() : AnimalModel("ReferenceModel") {}

Material::Ptr ReferenceModel::mat(std::string_view hex, double metal) {
    // Lower-casing lets "EDA34F" and "eda34f" share one material. The prefix keeps these entries
    // apart from the vertex-coloured ones of _v126_mat(), which live in the same map.
    const std::string key = "zuzu_m1_plain_" + ascii_lower(hex) + ":" + strf("%.4g", metal);
    if (auto it = mats.find(key); it != mats.end()) return it->second;
    auto m = Material::make(Color::hex(hex));
    m->roughness = 0.82f;
    m->metallic = float(metal);
    m->specular = 0.22f;
    m->rim = 0.0f;
    return mats[key] = m;
}

SkinLook ReferenceModel::_skin_look(int id) const {
    SkinLook l = AnimalModel::_skin_look(id);
    if (id == 24 && !l.empty()) {
        // The bare mascot, whatever the look table dresses skin 24 in.
        l.top = {"none"};
        l.legs = {"none"};
        l.shoes.clear();
        l.hat = {"none"};
        l.extra.clear();
        l.brow = "happy";
        l.mouth = "grin";
    }
    return l;
}

void ReferenceModel::build(int id, const Outfit& clothes) {
    AnimalModel::build(id, clothes);
    // Tested after the base build, since the steps below shift the head and add to the rig it
    // leaves behind.
    if (skin_id != 24 || !head) return;
    head->set_position(head->position() - glm::vec3(0, 0.065f, 0));
    _v126_part(rig, "belly");
    _v126_leave_out_covered();
}

void ReferenceModel::_update_face(double t, const std::string& state, double dt, PoseTargets& targets) {
    AnimalModel::_update_face(t, state, dt, targets);
    // Only the second brow is raised and tilted, which makes the face lopsided; the size test
    // guards index 1.
    if (skin_id == 24 && (state == "idle" || state == "zuzu_tap") && brow_pivots.size() > 1) {
        Pivot* b = brow_pivots[1];
        b->set_position(b->position() + glm::vec3(0, 0.012f, 0));
        b->set_rotation(b->rotation() - glm::vec3(0, 0, 0.045f));
    }
}

MeshModel ReferenceModel::_v126_for(const SkinLook& look) {
    if (look.hero != "Zuzu") return AnimalModel::_v126_for(look);
    MeshModel m = _load_v126(REFERENCE_MESH);
    // An empty mesh goes back untinted, so the caller can see that loading gave nothing.
    if (m.empty()) return m;
    return _v126_tinted(m, look.fur.empty() ? "eda34f" : look.fur, look.cream.empty() ? "fff0d8" : look.cream);
}

Material::Ptr ReferenceModel::_v126_mat(std::string_view tint, double energy) {
    const std::string key = "zuzu_m1_vertex_" + ascii_lower(tint) + ":" + strf("%.5g", energy);
    if (auto it = mats.find(key); it != mats.end()) return it->second;
    // mat() returns a shared cached material; changing it without duplicating would switch vertex
    // colours on for every piece that uses it.
    auto m = mat(tint)->duplicate();
    m->vertex_color_as_albedo = true;
    if (energy > 0.0) {
        m->emission_enabled = true;
        m->emission = Color::hex(tint);
        m->emission_energy = float(energy);
    }
    return mats[key] = m;
}

}  // namespace pz

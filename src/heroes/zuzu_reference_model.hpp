#pragma once
// ReferenceModel: Zuzu's approved figure, chosen by the character view while
// Zuzu's approval holds: its own sculpt with a matte, rim-less toy finish on
// every piece, and skin 24 as the bare mascot with a belly.
#include "heroes/cat_model.hpp"

namespace pz {

class ReferenceModel : public AnimalModel {
public:
    static constexpr const char* REFERENCE_MESH = "data/models/zuzu_reference_m1.json";

    ReferenceModel();

    Material::Ptr mat(std::string_view hex, double metal = 0.0) override;
    SkinLook _skin_look(int id) const override;
    void build(int id, const Outfit& clothes = {}) override;
    void _update_face(double t, const std::string& state, double dt, PoseTargets& targets) override;
    MeshModel _v126_for(const SkinLook& look) override;
    Material::Ptr _v126_mat(std::string_view tint, double energy = 0.0) override;
};

}  // namespace pz

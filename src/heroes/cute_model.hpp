#pragma once
// CuteModel: what the approved figures of Dudi, Ruv, Dodi and Viva share: a
// happy face on every skin, their own mesh file, a matte two-sided face
// material on the sculpted head, and ears hidden under hats that enclose them.
#include <initializer_list>
#include <string>
#include <vector>

#include "heroes/cat_model.hpp"

namespace pz {

class CuteModel : public AnimalModel {
public:
    // `mesh`: the packaged file; `prefix`: the face material cache prefix;
    // `earless`: skins whose hat fully covers the ears.
    CuteModel(std::string name, std::string mesh, std::string prefix, std::string fur, std::string cream,
              std::vector<int> earless);

    SkinLook _skin_look(int id) const override;
    void build(int id, const Outfit& clothes = {}) override;
    MeshModel _v126_for(const SkinLook& look) override;
    MeshNode* _v126_part(Node* parent, std::string_view name, std::string_view tint = "ffffff",
                         double energy = 0.0) override;
    Material::Ptr _face_material(std::string_view colour, bool vertex = false);

protected:
    // Ruv, Dodi and Viva never look drowsy.
    void update_face_awake(double t, const std::string& state, double dt, PoseTargets& targets);

private:
    std::string mesh_, prefix_, fur_, cream_;
    std::vector<int> earless_;
};

}  // namespace pz

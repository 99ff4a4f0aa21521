#pragma once
// VivaModel: Viva's approved figure, chosen by the character view while Viva's
// approval holds: its own sculpt, a happy face on every skin, never drowsy.
#include "heroes/cute_model.hpp"

namespace pz {

class VivaModel : public CuteModel {
public:
    static constexpr const char* VIVA_MESH = "data/models/viva_cp11.json";

    VivaModel();
    void _update_face(double t, const std::string& state, double dt, PoseTargets& targets) override;
};

}  // namespace pz

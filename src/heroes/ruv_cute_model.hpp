#pragma once
// RuvModel: Ruv's approved figure, chosen by the character view while Ruv's
// approval holds: its own sculpt, a happy face on every skin, never drowsy.
#include "heroes/cute_model.hpp"

namespace pz {

class RuvModel : public CuteModel {
public:
    static constexpr const char* RUV_MESH = "data/models/ruv_cp9.json";

    RuvModel();
    void _update_face(double t, const std::string& state, double dt, PoseTargets& targets) override;
};

}  // namespace pz

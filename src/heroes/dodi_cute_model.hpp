#pragma once
// DodiModel: Dodi's approved figure, chosen by the character view while Dodi's
// approval holds: its own sculpt, a happy face on every skin, never drowsy.
#include "heroes/cute_model.hpp"

namespace pz {

class DodiModel : public CuteModel {
public:
    static constexpr const char* DODI_MESH = "data/models/dodi_cp10.json";

    DodiModel();
    void _update_face(double t, const std::string& state, double dt, PoseTargets& targets) override;

    // Dodi's tap reaction writes how far the wink has gone, 0 to 1.
    double tap_wink = 0.0;
};

}  // namespace pz

/*
 * Sets up the shared model with Ruv's mesh and forwards face updates to update_face_awake.
 */
#include "heroes/ruv_cute_model.hpp"

namespace pz {

RuvModel::RuvModel() : CuteModel("RuvModel", RUV_MESH, "ruv_cp9_", "", "", {39}) {}

void RuvModel::_update_face(double t, const std::string& state, double dt, PoseTargets& targets) {
    update_face_awake(t, state, dt, targets);
}

}  // namespace pz

/*
 * Sets up the shared model with Viva's mesh and forwards face updates to update_face_awake.
 */
#include "heroes/viva_cute_model.hpp"

namespace pz {

VivaModel::VivaModel() : CuteModel("VivaModel", VIVA_MESH, "viva_cp11_", "", "", {49, 52}) {}

void VivaModel::_update_face(double t, const std::string& state, double dt, PoseTargets& targets) {
    update_face_awake(t, state, dt, targets);
}

}  // namespace pz

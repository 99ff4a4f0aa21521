/*
 * Adds a tap wink and a cocked brow to the shared face that never looks drowsy, adjusting the pose
 * after the base update has run.
 */
#include "heroes/dodi_cute_model.hpp"

namespace pz {

DodiModel::DodiModel() : CuteModel("DodiModel", DODI_MESH, "dodi_cp10_", "", "", {}) {}

void DodiModel::_update_face(double t, const std::string& state, double dt, PoseTargets& targets) {
    update_face_awake(t, state, dt, targets);
    // A tap_wink of 0.5 squints and 0.8 winks; at 0.30 or less this leaves the eye alone.
    if (state == "dodi_tap" && tap_wink > 0.30 && has_atlas_eyes())
        _show_atlas_eye(0, tap_wink > 0.74 ? EyeFrame::WINK : EyeFrame::SQUINT);
    if ((state == "idle" || state == "dodi_tap") && brow_pivots.size() > 1) {
        // A cocked brow.
        Pivot* b = brow_pivots[1];
        b->set_position(b->position() + glm::vec3(0, 0.009f, 0));
        b->set_rotation(b->rotation() - glm::vec3(0, 0, 0.035f));
    }
}

}  // namespace pz

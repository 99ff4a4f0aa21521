/*
 * Configures the shared figure with its mesh, colours and hidden ears on skin 33.
 */
#include "heroes/dudi_cute_model.hpp"

namespace pz {

DudiModel::DudiModel() : CuteModel("DudiModel", DUDI_MESH, "dudi_cp8_", "fff6f6", "fff6f6", {33}) {}

}  // namespace pz

#include "heroes/dudi_cute_model.hpp"

namespace pz {

DudiModel::DudiModel() : AnimalModel("DudiModel") {}

}  // namespace pz

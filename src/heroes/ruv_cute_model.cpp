#include "heroes/ruv_cute_model.hpp"

namespace pz {

RuvModel::RuvModel() : AnimalModel("RuvModel") {}

}  // namespace pz

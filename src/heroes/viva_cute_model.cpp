#include "heroes/viva_cute_model.hpp"

namespace pz {

VivaModel::VivaModel() : AnimalModel("VivaModel") {}

}  // namespace pz

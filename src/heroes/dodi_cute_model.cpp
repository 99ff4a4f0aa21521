#include "heroes/dodi_cute_model.hpp"

namespace pz {

DodiModel::DodiModel() : AnimalModel("DodiModel") {}

}  // namespace pz

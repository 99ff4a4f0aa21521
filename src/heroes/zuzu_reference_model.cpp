#include "heroes/zuzu_reference_model.hpp"

namespace pz {

ReferenceModel::ReferenceModel() : AnimalModel("ReferenceModel") {}

}  // namespace pz

#pragma once
// ReferenceModel: Zuzu's approved figure, chosen by the character view while Zuzu's
// approval holds. Its own sculpt and finish are not packaged yet, so it
// builds and poses exactly as the plain figure does.
#include "heroes/cat_model.hpp"

namespace pz {

class ReferenceModel : public AnimalModel {
public:
    static constexpr const char* REFERENCE_MESH = "data/models/zuzu_reference_m1.json";

    ReferenceModel();
};

}  // namespace pz

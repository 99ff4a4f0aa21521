#pragma once
// RuvModel: Ruv's approved figure, chosen by the character view while Ruv's
// approval holds. Its own sculpt and finish are not packaged yet, so it
// builds and poses exactly as the plain figure does.
#include "heroes/cat_model.hpp"

namespace pz {

class RuvModel : public AnimalModel {
public:
    static constexpr const char* RUV_MESH = "data/models/ruv_cp9.json";

    RuvModel();
};

}  // namespace pz

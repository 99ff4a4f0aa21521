#pragma once
// DudiModel: Dudi's approved figure, chosen by the character view while Dudi's
// approval holds. Its own sculpt and finish are not packaged yet, so it
// builds and poses exactly as the plain figure does.
#include "heroes/cat_model.hpp"

namespace pz {

class DudiModel : public AnimalModel {
public:
    static constexpr const char* DUDI_MESH = "data/models/dudi_cp8.json";

    DudiModel();
};

}  // namespace pz

#pragma once
// VivaModel: Viva's approved figure, chosen by the character view while Viva's
// approval holds. Its own sculpt and finish are not packaged yet, so it
// builds and poses exactly as the plain figure does.
#include "heroes/cat_model.hpp"

namespace pz {

class VivaModel : public AnimalModel {
public:
    static constexpr const char* VIVA_MESH = "data/models/viva_cp11.json";

    VivaModel();
};

}  // namespace pz

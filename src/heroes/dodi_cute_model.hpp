#pragma once
// DodiModel: Dodi's approved figure, chosen by the character view while Dodi's
// approval holds. Its own sculpt and finish are not packaged yet, so it
// builds and poses exactly as the plain figure does.
#include "heroes/cat_model.hpp"

namespace pz {

class DodiModel : public AnimalModel {
public:
    static constexpr const char* DODI_MESH = "data/models/dodi_cp10.json";

    DodiModel();

    // Dodi's tap reaction writes how far the wink has gone, 0 to 1.
    double tap_wink = 0.0;
};

}  // namespace pz

#pragma once
// DudiModel: Dudi's approved figure, chosen by the character view while Dudi's
// approval holds: its own sculpt, a happy face on every skin.
#include "heroes/cute_model.hpp"

namespace pz {

class DudiModel : public CuteModel {
public:
    static constexpr const char* DUDI_MESH = "data/models/dudi_cp8.json";

    DudiModel();
};

}  // namespace pz

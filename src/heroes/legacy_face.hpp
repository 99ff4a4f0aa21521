#pragma once
// LegacyFace: the older face rig of the classic skins. The figure's face only
// tells it which eye expression to show; the rig builds its own head.
#include <string>

namespace pz {

class LegacyFace {
public:
    virtual ~LegacyFace() = default;
    // Shows the eye image of a state ("open", "blink", "happy" or "squint");
    // nothing when that state is already shown.
    virtual void set_eyes(const std::string& state) {
        if (eye_state == state) return;
        eye_state = state;
    }
    std::string eye_state;
};

}  // namespace pz

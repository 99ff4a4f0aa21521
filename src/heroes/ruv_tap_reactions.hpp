#pragma once
// RuvReactions: Ruv's three tap gestures on the shared reaction clock.
#include "heroes/zuzu_tap_reactions.hpp"

namespace pz {

class RuvReactions : public ZuzuReactions {
public:
    static constexpr std::array<const char*, 3> RUV_NAMES = {"cozy_blink", "happy_wobble", "bashful_panda"};

protected:
    void gesture(AnimalModel& figure, const Sample& k) override;
};

}  // namespace pz

#pragma once
// VivaReactions: Viva's three tap gestures on the shared reaction clock.
#include "heroes/zuzu_tap_reactions.hpp"

namespace pz {

class VivaReactions : public ZuzuReactions {
public:
    static constexpr std::array<const char*, 3> VIVA_NAMES = {"teddy_blink", "cuddly_wobble", "happy_bear_hug"};

protected:
    void gesture(AnimalModel& figure, const Sample& k) override;
};

}  // namespace pz

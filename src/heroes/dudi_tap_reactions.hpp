#pragma once
// DudiReactions: Dudi's three tap gestures on the shared reaction clock.
#include "heroes/zuzu_tap_reactions.hpp"

namespace pz {

class DudiReactions : public ZuzuReactions {
public:
    static constexpr std::array<const char*, 3> DUDI_NAMES = {"sweet_blink", "bunny_hop", "shy_bunny"};

protected:
    void gesture(AnimalModel& figure, const Sample& k) override;
};

}  // namespace pz

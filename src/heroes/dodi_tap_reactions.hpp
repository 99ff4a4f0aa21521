#pragma once
// DodiReactions: Dodi's three tap gestures on the shared reaction clock.
#include "heroes/zuzu_tap_reactions.hpp"

namespace pz {

class DodiReactions : public ZuzuReactions {
public:
    static constexpr std::array<const char*, 3> DODI_NAMES = {"playful_wink", "fox_tail_sway", "happy_little_hop"};
    // A wink on one eye instead of a blink.
    void prepare_face(AnimalModel& figure, double delta) override;

protected:
    void gesture(AnimalModel& figure, const Sample& k) override;
};

}  // namespace pz

#pragma once
// The map reel of an online match: a strip of level cards that spins past
// the whole list three times and stops with the drawn map in the middle,
// under two magenta pointers. It only draws; it ignores the pointer.
#include <optional>
#include <string>
#include <vector>

#include "engine/canvas/font.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class GachaReel : public Control {
public:
    static constexpr double DUR = 3.2;       // seconds from start to rest
    static constexpr double CARD = 260.0;    // width of one card slot
    static constexpr int PASSES = 3;         // whole lists passed before the target

    GachaReel();

    std::vector<std::string> names;  // level names in index order, as shown
    int target = 0;                  // index of the drawn map
    double t = 0;                    // seconds since the spin began

    // Raised once, on the first frame at or after DUR.
    Signal<> landed;
    bool has_landed() const { return landed_; }

    // How far the strip has scrolled at time `at`, in pixels.
    double offset(double at) const;
    // The level index a card slot shows (slot modulo the number of names).
    int index_of(int slot) const;
    // The slot whose card covers the centre line now; none between cards.
    std::optional<int> centre_slot() const;

    void _process(double dt) override;
    void _draw() override;

private:
    Font font_;
    bool landed_ = false;
};

}  // namespace pz

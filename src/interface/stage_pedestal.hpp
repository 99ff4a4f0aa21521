#pragma once
// StagePedestal: the older lobby's round two-tier podium, wood on stone, seen
// from slightly above, with grass along its front rim. It ignores the pointer
// and redraws whenever its size changes.
#include "engine/ui/control.hpp"

namespace pz {

class StagePedestal : public Control {
public:
    StagePedestal();
    // The top's centre and its horizontal radius for the control's size.
    Vec2 top_centre() const { return {size().x / 2, size().y - 80}; }
    double radius() const;

    void _draw() override;
    void _size_changed() override { queue_redraw(); }
};

}  // namespace pz

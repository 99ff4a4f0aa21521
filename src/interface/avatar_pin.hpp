#pragma once
// The avatar pin of the older levels page: a pink map pin holding the
// equipped hero's small portrait, moved over the highest unlocked stop by the
// route map. It takes no pointer input.
#include "engine/ui/control.hpp"

namespace pz {

class AvatarPin : public Control {
public:
    static constexpr double WIDTH = 68, HEIGHT = 84;
    AvatarPin();
    // The centre of the round head.
    Vec2 head() const { return {WIDTH / 2, 33}; }
    void _draw() override;
};

}  // namespace pz

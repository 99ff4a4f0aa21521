#pragma once
// TokenPickup: a large bonus coin piece, marked with its value, on the sky
// and lower routes. This class keeps its index and place and draws itself at
// depth 8; the pickup test comes with the pickup rules.
#include "engine/canvas/canvas_item.hpp"

namespace pz {

class Game;

class TokenPickup : public CanvasItem {
public:
    static constexpr int Z = 8;

    TokenPickup() : CanvasItem("TokenPickup") { set_z_index(Z); }

    Game* game = nullptr;
    int index = 0;  // place in the record's `tokens`
    double t = 0.0;
    bool collected = false;
    Vec2 origin;

    void setup(Game* owner, int piece_index, Vec2 at);

    void _draw() override;
};

}  // namespace pz

#pragma once
// TokenPickup: a large bonus coin piece, marked with its value, on the sky
// and lower routes. It bobs (also while the game is paused) and is taken when
// the point 21 px above the player's feet comes within 34 px of it; it then
// grows and fades for 0.25 s and removes itself. Drawn at depth 8.
#include "engine/canvas/canvas_item.hpp"

namespace pz {

class Game;

class TokenPickup : public CanvasItem {
public:
    static constexpr int Z = 8;
    static constexpr double REACH = 34.0, PROBE_HEIGHT = 21.0;
    static constexpr double VANISH_SECONDS = 0.25, VANISH_SCALE = 1.8;

    TokenPickup();

    Game* game = nullptr;
    int index = 0;  // place in the record's `tokens`
    double t = 0.0;
    bool collected = false;
    Vec2 origin;

    void setup(Game* owner, int piece_index, Vec2 at);

    void _process(double dt) override;
    void _draw() override;
};

}  // namespace pz

#pragma once
// The feedback canvas "GameplayFeedback", drawn over the level at depth 11.
// The hub's particle pool is drawn here.
#include "engine/canvas/canvas_item.hpp"

namespace pz {

class Game;

class GameplayFeedback : public CanvasItem {
public:
    GameplayFeedback() : CanvasItem("GameplayFeedback") { set_z_index(11); }
    Game* game = nullptr;
};

}  // namespace pz

namespace pz {

// One entry of the hub's shared pool of short-lived world sparkle.
struct WorldParticle {
    Vec2 p;               // position in the world
    Vec2 v;               // velocity, px/s
    double life = 0;      // seconds left
    Color color;
    bool has_gravity = false;
    double gravity = 260; // px/s², feedback bits only
    double duration = 0;  // feedback bits: the life it started with
    double radius = 0;    // feedback bits: base radius
    int shape = -1;       // 0 puff, 1 glint, 2 ring; -1: a plain burst dot
    bool motion = false;  // feedback bits: size and fade animate
};

}  // namespace pz

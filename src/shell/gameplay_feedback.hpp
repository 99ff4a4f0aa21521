#pragma once
// Gameplay feedback: the small bits that mark a jump, a landing, a coin, a
// star, a checkpoint, a hit and a clear. `Feedback` is a set of functions and
// tables without state: how many bits an event gets at each feedback tier,
// their shape, motion and timing, and how one bit is drawn from the
// four-stamp atlas. The bits live in the hub's one particle pool beside the
// burst dots; the "GameplayFeedback" layer (depth 11, over the player)
// draws them.
#include <array>
#include <vector>

#include "engine/canvas/canvas_item.hpp"
#include "engine/canvas/texture.hpp"

namespace pz {

class Game;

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

    bool is_bit() const { return shape >= 0; }
};

enum class FeedbackEvent : int { JUMP = 0, LAND, COIN, STAR, CHECKPOINT, HIT, CLEAR };

struct Feedback {
    static constexpr int PUFF = 0, GLINT = 1, RING = 2, RING_OPENING = 3;
    static constexpr int EVENT_COUNT = 7;
    static constexpr double STAMP = 64.0;  // px of one atlas stamp
    static constexpr const char* ATLAS_PATH = "assets/gameplay/feedback_atlas.svg";
    static constexpr double DEFAULT_GRAVITY = 260.0;  // what a burst dot falls at
    // Bits per event at tiers 0, 1 and 2 (tier -1 makes one bit of STAR and CHECKPOINT only).
    static constexpr std::array<std::array<int, 3>, EVENT_COUNT> COUNTS = {{
        {1, 2, 3}, {1, 3, 4}, {1, 3, 4}, {2, 4, 6}, {1, 3, 4}, {1, 2, 3}, {2, 5, 7},
    }};
    static constexpr std::array<const char*, EVENT_COUNT> COLORS = {
        "fff1dc", "ffecd1", "ffd16e", "ffe28a", "a8efd0", "f6c6a6", "ffe49f"};

    // The number of bits an event gets at a tier, before the room limit.
    static int count(FeedbackEvent event, int tier);
    // Appends at most `space` bits of one event at `at` to the pool.
    static void emit(std::vector<WorldParticle>& pool, Vec2 at, FeedbackEvent event, int tier, int space,
                     bool motion);
    // The stamp and the square (centre and half-size) one bit shows now, and its opacity.
    struct Look {
        int stamp = 0;
        double radius = 0;
        double opacity = 1;
    };
    static Look look(const WorldParticle& bit);
    // Draws one bit into `layer`.
    static void draw(CanvasItem& layer, const WorldParticle& bit);
    // The packaged atlas (256 × 64, four stamps), rasterised once; null when
    // it is missing, and the bits are drawn as plain shapes.
    static const TexturePtr& atlas();
};

// The layer over the player that draws the pool's feedback bits.
class GameplayFeedback : public CanvasItem {
public:
    static constexpr int Z = 11;
    GameplayFeedback() : CanvasItem("GameplayFeedback") { set_z_index(Z); }
    Game* game = nullptr;
    void _draw() override;
};

}  // namespace pz

#pragma once
// LobbyFx: the lobby's living air. A full-screen control placed just under
// the lobby's controls and over its painted backdrop: two cached layers of
// soft mist wisps (far and near) that sway in parallax, and a small pass of
// rising dust motes. A tap on the hero or a change of hero pushes the air
// aside for a moment. How much shows follows the graphics settings; it stands
// still while a dialog covers the lobby and never takes pointer input.
//
// Everything is drawn on a 1280 x 720 design canvas stretched to the
// control's size on each axis.
#include <array>

#include "engine/core/color.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class LobbyFx : public Control {
public:
    static constexpr Vec2 DESIGN_SIZE{1280, 720};
    static constexpr std::array<int, 3> DUST_COUNTS{0, 7, 14};
    static constexpr std::array<int, 3> RATES{0, 16, 24};
    static constexpr int SEED_COUNT = 14;
    static constexpr uint64_t SEED = 1137;

    struct DustSeed {
        double x, phase, speed, angle;
    };
    struct Wisp {
        Vec2 centre, radii;
        Color colour;
    };

    LobbyFx();

    // Decides what shows and whether it moves. `quality` is the tier 0..2,
    // `effects` the effects level 0..2 (0 whenever motion is off),
    // `detailed` whether the background setting is "high", `covered` whether
    // a dialog lies over the lobby.
    void configure(int quality, int effects, bool detailed, bool motion, bool covered);
    // A push of the air: 0.3 for a tap on the hero, -1 or +1 for a change of hero.
    void react(double direction);

    // Fills an anti-aliased ellipse on any canvas: a circle of the horizontal
    // radius under a vertical squash, after which the canvas's drawing
    // transform is reset.
    static void ellipse(CanvasItem& layer, Vec2 at, Vec2 radii, Color color);

    // The motes' seeds, the same for every lobby of the run.
    static const std::array<DustSeed, SEED_COUNT>& dust_seeds();
    static const std::array<Wisp, 4>& far_wisps();
    static const std::array<Wisp, 3>& near_wisps();

    int tier() const { return tier_; }
    int dust_count() const { return dust_count_; }
    int rate() const { return rate_; }
    double elapsed() const { return elapsed_; }
    Vec2 bias() const { return bias_; }
    bool depth_shown() const { return depth_; }
    bool covered() const { return covered_; }
    // Whether the animation runs (visibility aside).
    bool running() const { return rate_ > 0 && !covered_; }
    // How many times the dust has been drawn: a test of the update rate.
    int dust_draws() const { return dust_draws_; }

    CanvasItem* stage() const { return stage_; }
    CanvasItem* far_layer() const { return far_; }
    CanvasItem* near_layer() const { return near_; }
    CanvasItem* dust_layer() const { return dust_; }

    void _process(double dt) override;
    void _size_changed() override;

private:
    void draw_dust(CanvasItem& canvas);
    void place_layers();

    int tier_ = 0, dust_count_ = 0, rate_ = 0;
    bool depth_ = false, motion_ = false, covered_ = false;
    double elapsed_ = 0, clock_ = 0;
    Vec2 bias_;
    int dust_draws_ = 0;
    CanvasItem* stage_ = nullptr;
    CanvasItem* far_ = nullptr;
    CanvasItem* near_ = nullptr;
    CanvasItem* dust_ = nullptr;
};

}  // namespace pz

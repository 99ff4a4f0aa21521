#pragma once
// A row of faint world props hung high across the whole level (lanterns,
// chains with gears, crystals, ember cages, banners), in a parallax layer a
// little slower than the camera.
#include "engine/canvas/parallax_layer.hpp"
#include "engine/io/json.hpp"

namespace pz {

class LevelParallax : public ParallaxLayer {
public:
    static constexpr int Z = -5;
    static constexpr double FPS = 20.0;

    // Draws the props; animates while the hub lets it (`animated`).
    class Drawer : public CanvasItem {
    public:
        Drawer() : CanvasItem("MidProps") { set_process(true); }
        Json level;
        bool animated = true;
        double t = 0.0;
        double clock = 0.0;
        // Props drawn by the last redraw.
        int drawn() const { return drawn_; }
        void _process(double dt) override;
        void _draw() override;

    private:
        int drawn_ = 0;
    };

    LevelParallax() : ParallaxLayer("MidDetail") {}
    Json level;
    Drawer* art = nullptr;

    // floor(width / 420) + 2.
    static int prop_count(const Json& level);
    void _enter_tree() override;
};

}  // namespace pz

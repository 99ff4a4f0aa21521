#pragma once
// Up to 34 world-coloured particles floating over the top 80 % of the view,
// in front of platforms and pickups. They are placed relative to the view,
// so they float with the screen; between redraws they stay where they were
// drawn in the level.
#include <array>
#include <vector>

#include "engine/canvas/canvas_item.hpp"

namespace pz {

class Game;

class AmbientFx : public CanvasItem {
public:
    static constexpr int COUNT = 34;
    static constexpr int Z = 6;
    static constexpr uint64_t SEED = 23;
    // The two colours of each world's particles.
    static constexpr std::array<std::array<const char*, 2>, 5> COLORS = {{
        {"fff27a", "b8ff8a"}, {"ffd34d", "ffffff"}, {"c9a0ff", "8fe9ff"}, {"ff8a3c", "ffd84a"}, {"ff9ee2", "ffffff"}}};

    struct Particle {
        double x0 = 0, y0 = 0;  // place as fractions of the view
        double s = 1;           // speed and size, 0.6..1.4
        double phi = 0;         // phase, 0..2π
        int c = 0;              // which colour
    };

    AmbientFx() : CanvasItem("AmbientFx") { set_process(true); }

    Game* game = nullptr;
    int biome = 0;
    int amount = COUNT;
    bool animated = true;  // the hub's graphics step
    double t = 0.0;
    double clock = 0.0;
    std::vector<Particle> parts;

    // The 34 particles of a world: the same scatter every run.
    static std::vector<Particle> scatter(int biome);
    // Particles drawn by the last redraw.
    int drawn() const { return drawn_; }

    void _enter_tree() override;
    void _process(double dt) override;
    void _draw() override;

private:
    int drawn_ = 0;
};

}  // namespace pz

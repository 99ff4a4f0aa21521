#pragma once
// RouteMap: the drawn ground of the older levels page. The six levels of a
// world as floating islands joined by rope bridges, the world's landmarks, a
// boss crown over the last island and the avatar pin over the highest
// unlocked level. The page owns the stops (its own controls, children of the
// map), tells the map where they are and how far the player has come; the
// map keeps no progress rules and takes no pointer input.
#include <vector>

#include "engine/core/color.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class RouteMap : public Control {
public:
    static constexpr double ISLAND_RX = 88;  // half width of an island
    static constexpr double DECK_Y = 48;     // the deck lies this far below its stop
    static constexpr double REDRAW_EVERY = 1.0 / 30;

    struct Biome {
        Color twinkle, top, top_light, rock, rock_dark;
    };
    static const Biome& biome_colors(int world);

    RouteMap();

    std::vector<Vec2> points;  // stop centres in map coordinates, in level order
    int unlocked = 0;          // 0..6: bridges before it are open; the pin stands there
    int biome = 0;
    NodeRef<Control> pin;
    bool motion = true;

    // Where the older levels page puts its six stops on a map of `size`:
    // low, high, low ... climbing 4 a step, 100 in from each end.
    static std::vector<Vec2> zigzag(Vec2 size);

    double time() const { return t_; }
    // Puts the pin's top-left corner over the highest unlocked stop.
    void _place_pin();
    // Where the open/closed split falls and what a bridge is made of.
    bool bridge_open(int i) const { return i < unlocked; }
    // The sagging path of bridge i, sampled.
    std::vector<Vec2> bridge_path(int i, int samples = 24) const;
    int redraws() const { return redraws_; }

    void _process(double dt) override;
    void _draw() override;

private:
    int world() const;
    void draw_bridge(int i);
    void draw_island(int i);
    void draw_landmarks();
    void draw_crown(Vec2 at, double scale);
    double t_ = 0, since_redraw_ = 0;
    int redraws_ = 0;
};

}  // namespace pz

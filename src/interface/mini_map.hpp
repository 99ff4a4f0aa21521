#pragma once
// MiniMap: the route strip under the HUD's top bar. A track from start to
// finish with the level's checkpoint flags, bonus pieces and stars, the goal
// (a crown on a boss level, a gate arch otherwise) and the hero's head at the
// shown progress, which eases towards `ratio`. It takes no pointer input.
#include <array>
#include <map>
#include <utility>

#include "engine/ui/control.hpp"
#include "engine/ui/style_box.hpp"

namespace pz {

class Game;

class MiniMap : public Control {
public:
    // Fur colours of the classic skins 0 .. 23; hero skins take the last one.
    static const std::array<Color, 24> COATS;
    static constexpr double HEIGHT = 40.0;
    static constexpr double LEFT = 14.0;   // x of progress 0
    static constexpr double SPAN_CUT = 50.0;  // width − this = the span of progress 0 .. 1
    static constexpr double EASE_RATE = 10.0;
    static constexpr double SETTLED = 0.0005;

    explicit MiniMap(Game* owner);

    Game* game = nullptr;
    double ratio = 0.0;  // target progress 0 .. 1

    double shown() const { return shown_; }
    // Eases the shown progress towards `ratio` and redraws while it moves.
    void step(double dt);
    // Strip x of a level x, for a level that ends at `finish_x`.
    double map_x(double level_x, double finish_x) const;
    double baseline() const { return 0.58 * size().y; }
    static Color coat(int skin);

    void _draw() override;
    void _size_changed() override { queue_redraw(); }

private:
    // Filled capsules by colour and corner radius, so redraws make no styles.
    const StyleBoxFlat& capsule(Color c, double radius);
    void draw_flag(double x, bool reached);
    void draw_star(Vec2 centre, Color c);
    void draw_crown(Vec2 centre);
    void draw_gate(Vec2 centre);
    void draw_head(Vec2 centre, Color fur);

    double shown_ = 0.0;
    std::map<std::pair<uint32_t, int>, StyleBoxFlat> capsules_;
};

}  // namespace pz

#pragma once
// MiniMap: the route strip under the HUD's top bar. A track from start to
// finish with the level's checkpoint flags, bonus pieces and stars, the goal
// (a crown on a boss level, a gate arch otherwise) and the hero's head at the
// shown progress, which eases towards `ratio`. It takes no pointer input.
#include <array>
#include <cstdint>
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

    // The track and its lane; the progress fill, the marks and the head are
    // drawn over them by three parts in that order, so that a moving hero
    // redraws only the fill and the head.
    void _draw() override;
    void _size_changed() override { queue_redraw(); }

private:
    class Part;
    void draw_fill(CanvasItem& to);
    void draw_marks(CanvasItem& to);
    void draw_hero(CanvasItem& to);
    // What the marks and the head show besides the progress: the record, the
    // flags reached, the stars taken, the coat.
    uint64_t marks_key() const;

    // Filled capsules by colour and corner radius, so redraws make no styles.
    const StyleBoxFlat& capsule(Color c, double radius);
    void draw_flag(CanvasItem& to, double x, bool reached) const;
    void draw_star(CanvasItem& to, Vec2 centre, Color c) const;
    void draw_crown(CanvasItem& to, Vec2 centre) const;
    void draw_gate(CanvasItem& to, Vec2 centre) const;
    void draw_head(CanvasItem& to, Vec2 centre, Color fur) const;
    double head_x() const;

    double shown_ = 0.0;
    CanvasItem* fill_ = nullptr;
    CanvasItem* marks_ = nullptr;
    CanvasItem* hero_ = nullptr;
    uint64_t marks_key_ = 0;
    std::map<std::pair<uint32_t, int>, StyleBoxFlat> capsules_;
};

}  // namespace pz

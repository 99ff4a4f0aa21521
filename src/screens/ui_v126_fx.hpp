#pragma once
// The current generation's shared look: a seven-colour palette, the rarity
// colours, a soft card face, and three self-drawing effects (the victory
// card's star burst, a hero podium backdrop and dizzy stars). Everything is
// drawn from shapes; nothing loads a picture or a font.
#include <array>
#include <string_view>
#include <vector>

#include "engine/core/color.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/style_box.hpp"

namespace pz {
class CanvasItem;
}

namespace pz::ui_v126_fx {

inline const Color SKY = Color::hex("83d8ff");
inline const Color SUN = Color::hex("ffc857");
inline const Color CORAL = Color::hex("ff8c82");
inline const Color LILAC = Color::hex("b7a2f7");
inline const Color CREAM = Color::hex("fff4db");
inline const Color MINT = Color::hex("8ddfc2");
inline const Color DEEP = Color::hex("3a2f6b");

// Tier string of the skin list to its colour; anything else is the classic colour.
Color rarity_color(std::string_view tier);
// A new flat card face: fill, border on all sides, round corners, margins
// 16 × 12 and a soft violet drop shadow.
StyleBoxFlat card(Color bg, Color border, int radius = 26, int border_w = 3);
// A filled ellipse as a polygon of `n` points from angle 0.
void ellipse(CanvasItem& canvas, Vec2 centre, Vec2 radii, Color colour, int n = 48);
// A star of ten points alternating between `outer` and `inner`, first point up.
std::vector<Vec2> star_points(Vec2 centre, double outer, double inner);

// Three stars that pop in one after another.
class StarBurst : public Control {
public:
    static constexpr double DURATION = 1.2;
    StarBurst();
    int earned = 3;
    bool motion = true;
    int glints = 4;
    double t = 0;

    // What a slot shows at the current time: 0 empty, 1 gold (popping or settled).
    int slot_state(int i) const;
    // Without motion the stars stand settled, even when `motion` was turned
    // off after the burst entered the tree.
    double now() const { return motion ? t : DURATION; }
    // Scale of an earned star at pop progress k.
    static double pop_scale(double k);

    void _enter_tree() override;
    void _process(double dt) override;
    void _draw() override;
};

// A backdrop for a hero on a podium: glow, turning rays, rising sparkles and
// a lit podium with a dashed ring.
class HeroStage : public Control {
public:
    HeroStage();
    Color tint = Color::hex("ffc857");
    double podium_y = 0.86;
    bool motion = true;
    double t = 0;

    struct Sparkle {
        double place, phase, size, speed;
    };
    const std::vector<Sparkle>& sparkles() const { return sparkles_; }

    void _enter_tree() override;
    void _process(double dt) override;
    void _draw() override;
    void _size_changed() override { queue_redraw(); }

private:
    std::vector<Sparkle> sparkles_;
    double since_draw_ = 1.0;
};

// A defeat reaction around its own origin: three gold stars orbiting and a
// sweat drop; it lives 1.4 s.
class DizzyStars : public Control {
public:
    static constexpr double LIFE = 1.4;
    DizzyStars();
    double t = 0;
    double opacity() const;
    void _process(double dt) override;
    void _draw() override;
};

double smoothstep(double a, double b, double x);

}  // namespace pz::ui_v126_fx

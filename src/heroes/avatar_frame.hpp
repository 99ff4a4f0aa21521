#pragma once
// AvatarFrame: the round player avatar of the menus. A hero portrait cropped
// to a circle, set in one of nine borders (most of them animated, at 20
// frames a second while visible). It only draws; it ignores the pointer.
#include "engine/canvas/texture.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class AvatarFrame : public Control {
public:
    static constexpr int BORDER_COUNT = 9;
    static constexpr double REDRAW_RATE = 20.0;

    AvatarFrame();

    // The portrait; none shows the dark backing disc.
    TexturePtr texture;
    // 0 to 8; any other value (another player's information may carry one)
    // draws the photo alone.
    int border = 0;
    // False when the motion setting is off: drawn at rest, as at t = 0.
    bool animate = true;

    // The setters redraw and start the per-frame work again (the wooden
    // border stops it after its first frame).
    void set_texture(TexturePtr t);
    void set_border(int b);
    void set_animate(bool on);

    double time() const { return t_; }

    // Geometry of a frame of this size: s, the centre, the base radius r, the
    // ring's radius and its stroke width.
    struct Geometry {
        double s = 0;
        Vec2 c;
        double r = 0, ring = 0, w = 0;
    };
    Geometry geometry() const;
    // Where the circle's point `q` samples the portrait, in fractions of its
    // width and height from the top-left corner.
    static Vec2 photo_uv(Vec2 q, Vec2 centre, double r, int tex_w, int tex_h);

    void _process(double dt) override;
    void _draw() override;
    void _size_changed() override { queue_redraw(); }

private:
    void wake();
    void draw_aura(const Geometry& g);
    void draw_photo(const Geometry& g);
    void draw_ring(const Geometry& g);
    double t_ = 0, clock_ = 0;
};

}  // namespace pz

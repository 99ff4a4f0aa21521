/*
 * Draws a round portrait in layers: an aura behind, the photo on its backing disc, then the ring
 * with its ornaments. Every measure comes from geometry() as a fraction of the control's shorter
 * side, so the whole picture scales together. _process() advances t_, from which the moving parts
 * compute their place, size or colour, and queues redraws at a limited rate; _draw() changes no
 * state. The setters restart that work through wake(), which writing the public fields directly
 * does not do.
 */
#include "heroes/avatar_frame.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pz {

namespace {

constexpr int ARC_SEGMENTS = 48;
constexpr int PHOTO_SIDES = 40;

const Color BACKING = Color::hex("2b2f58");
const Color CYAN_GLOW{0.2f, 0.9f, 1.0f, 1.0f};
const Color GOLD_GLOW{1.0f, 0.8f, 0.25f, 1.0f};
const Color GOLD_RING = Color::hex("c8901e");
const Color GOLD_LINE = Color::hex("ffd84a");
const Color SPARKLE = Color::hex("fffbe0");

// The hue is in turns and wraps, so -0.25 counts as 0.75. That gives 4.5 sixths: k = 4, f = 0.5,
// and with s = 0.65 and v = 1 the colour is (0.675, 0.35, 1). The % 6 catches a tiny negative hue
// that rounds up to a full turn.
Color hsv(double h, double s, double v) {
    h = (h - std::floor(h)) * 6.0;
    const int k = static_cast<int>(h) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1 - s), q = v * (1 - s * f), u = v * (1 - s * (1 - f));
    double r = v, g = u, b = p;
    switch (k) {
    case 0: r = v, g = u, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = u; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = u, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    return Color(float(r), float(g), float(b), 1.0f);
}

Vec2 polar(Vec2 c, double radius, double angle) { return c + Vec2{std::cos(angle), std::sin(angle)} * radius; }

// A four-pointed twinkle: two thin rhombi crossing at p.
void sparkle(CanvasItem& ci, Vec2 p, double k, Color col) {
    ci.draw_colored_polygon({p + Vec2{0, -k}, p + Vec2{0.3 * k, 0}, p + Vec2{0, k}, p + Vec2{-0.3 * k, 0}}, col, true);
    ci.draw_colored_polygon({p + Vec2{-k, 0}, p + Vec2{0, 0.3 * k}, p + Vec2{k, 0}, p + Vec2{0, -0.3 * k}}, col, true);
}

void star(CanvasItem& ci, Vec2 p, double k, Color col) {
    std::vector<Vec2> pts;
    // Ten points 36 degrees apart, alternating between the tips at k and the notches at 0.45 k;
    // the -PI / 2 makes the first tip point up.
    for (int i = 0; i < 10; ++i) pts.push_back(polar(p, i % 2 ? 0.45 * k : k, PI * i / 5 - PI / 2));
    ci.draw_colored_polygon(std::move(pts), col, true);
}

void crown(CanvasItem& ci, Vec2 p, double k) {
    std::vector<Vec2> pts = {{-0.5, 0.25}, {-0.5, -0.2}, {-0.25, 0.02}, {0, -0.32},
                             {0.25, 0.02}, {0.5, -0.2},  {0.5, 0.25}};
    for (Vec2& q : pts) q = p + q * k;
    // The fill takes a copy because the outline below still needs the points and then moves them
    // away.
    ci.draw_colored_polygon(pts, Color::hex("ffc93c"), true);
    ci.draw_polyline(std::move(pts), Color::hex("a8701a"), 2.0, true, LineJoint::Miter, true);
}

void ring(CanvasItem& ci, const AvatarFrame::Geometry& g, Color col, double width) {
    ci.draw_arc(g.c, g.ring, 0, TAU, ARC_SEGMENTS, col, width, true);
}

}  // namespace

AvatarFrame::AvatarFrame() : Control("AvatarFrame") {
    set_mouse_filter(MouseFilter::Ignore);
    set_process(true);
}

void AvatarFrame::wake() {
    set_process(true);
    queue_redraw();
}

// Leaves the per-frame work as it is, since nothing that moves depends on the portrait.
void AvatarFrame::set_texture(TexturePtr t) {
    texture = std::move(t);
    queue_redraw();
}

void AvatarFrame::set_border(int b) {
    border = b;
    wake();
}

void AvatarFrame::set_animate(bool on) {
    animate = on;
    if (!on) t_ = clock_ = 0;  // drawn at rest from now on
    wake();
}

// A 100 x 60 control gives s = 60, c = (50, 30), r = 21.6, ring = 23.3 and w = 4.2. A negative
// size counts as 0, which _draw() skips.
AvatarFrame::Geometry AvatarFrame::geometry() const {
    Geometry g;
    const Vec2 sz = size();
    g.s = std::max(0.0, std::min(sz.x, sz.y));
    g.c = sz * 0.5;
    g.r = 0.36 * g.s;
    g.ring = 1.08 * g.r;
    g.w = 0.07 * g.s;
    return g;
}

// The photo's edge at 0.98 r lands 0.42 of the portrait's width from the crop's centre, and
// dividing by hr keeps the crop round in pixels. The centre sits 0.58 widths above the bottom
// edge, so taller portraits lose more at the top. For 200 x 300, hr = 1.5 and vc = 0.613, and v
// runs from 0.333 to 0.893. A portrait wider than tall would give v below 0.
Vec2 AvatarFrame::photo_uv(Vec2 q, Vec2 centre, double r, int tex_w, int tex_h) {
    const double hr = double(tex_h) / std::max(1, tex_w);
    const double vc = (0.42 + hr - 1) / hr;
    const Vec2 d = (q - centre) / (0.98 * r) * 0.42;
    return {0.5 + d.x, vc + d.y / hr};
}

void AvatarFrame::_process(double dt) {
    if (!animate || !is_visible_in_tree()) return;
    // One NaN added to t_ would stay there for good, and the drawing code relies on t_ not being
    // negative.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    t_ += dt;
    clock_ += dt;
    if (border == 0) {
        // The wooden border never moves: one redraw, then no per-frame work.
        set_process(false);
        queue_redraw();
        return;
    }
    // The small margin lets three steps of 1/60 s count as 0.05 s despite rounding. The clock
    // restarts at 0 and drops the excess, so steps of 0.02 s redraw every 0.06 s, a little under
    // the full rate.
    if (clock_ + 1e-9 >= 1.0 / REDRAW_RATE) {
        clock_ = 0;
        queue_redraw();
    }
}

void AvatarFrame::_draw() {
    const Geometry g = geometry();
    if (g.s <= 0) return;
    // The range check guards both decorated layers, so an unknown border still shows the photo.
    const bool known = border >= 0 && border < BORDER_COUNT;
    if (known) draw_aura(g);
    draw_photo(g);
    if (known) draw_ring(g);
}

void AvatarFrame::draw_aura(const Geometry& g) {
    const double t = t_, r = g.r;
    switch (border) {
    case 1:
    case 5: draw_circle(g.c, 1.28 * r, CYAN_GLOW.with_alpha(float(0.12 + 0.06 * std::sin(4 * t)))); break;
    case 3:
        for (int i = 0; i < 14; ++i) {
            const double a = TAU * i / 14 + 1.6 * t;
            const Vec2 out{std::cos(a), std::sin(a)}, across{-out.y, out.x};
            const Vec2 base = g.c + out * (1.05 * r);
            // The length swings between 0.2 r and 0.44 r, with 1.7 * i putting the flames out of
            // step. From a base at 1.05 r the tips reach at least 1.25 r, past the ring's outer
            // edge near 1.18 r, while photo and ring cover the bases.
            const double len = r * (0.32 + 0.12 * std::sin(9 * t + 1.7 * i));
            draw_colored_polygon({base + across * (0.18 * r), base + out * len, base - across * (0.18 * r)},
                                 Color::hex(i % 2 ? "ffd84a" : "ff7a1a"), true);
        }
        break;
    case 7: {
        const double p = 0.5 + 0.5 * std::sin(3 * t);
        // At its widest the glow is 1.38 r, or 0.497 s, which just fits in the control's half side
        // of 0.5 s.
        draw_circle(g.c, r * (1.32 + 0.06 * p), GOLD_GLOW.with_alpha(float(0.22 + 0.12 * p)));
        break;
    }
    default: break;
    }
}

void AvatarFrame::draw_photo(const Geometry& g) {
    // Reaches from under the photo's edge (0.98 r) to beneath the ring's stroke, which starts near
    // 0.983 r, so no gap shows between them.
    draw_circle(g.c, 1.02 * g.r, BACKING);
    if (!texture || texture->empty()) return;
    std::vector<Vec2> pts, uvs;
    pts.reserve(PHOTO_SIDES);
    uvs.reserve(PHOTO_SIDES);
    for (int i = 0; i < PHOTO_SIDES; ++i) {
        const Vec2 q = polar(g.c, 0.98 * g.r, TAU * i / PHOTO_SIDES);
        pts.push_back(q);
        uvs.push_back(photo_uv(q, g.c, g.r, texture->width(), texture->height()));
    }
    draw_polygon(std::move(pts), {Color::white()}, std::move(uvs), texture, true);
}

void AvatarFrame::draw_ring(const Geometry& g) {
    const double t = t_, s = g.s, r = g.r, w = g.w;
    auto sparkles = [&] {
        // The size factor stays between 0.2 and 1, so a sparkle shrinks but does not vanish, and
        // the + i keeps the four from twinkling together.
        for (int i = 0; i < 4; ++i)
            sparkle(*this, polar(g.c, g.ring, 1.2 * t + PI * i / 2), 0.05 * s * (0.6 + 0.4 * std::sin(6 * t + i)),
                    SPARKLE);
    };
    auto gold = [&] {
        ring(*this, g, GOLD_RING, 1.1 * w);
        ring(*this, g, GOLD_LINE, 0.6 * w);
    };
    switch (border) {
    case 0:
        ring(*this, g, Color::hex("b07a45"), w);
        ring(*this, g, Color::hex("ffd9a0"), 0.3 * w);
        break;
    case 1: {
        const Color from = Color::hex("27e8ff"), to = Color::hex("ff3d9a");
        for (int i = 0; i < ARC_SEGMENTS; ++i) {
            const double a = TAU * i / ARC_SEGMENTS;
            // With 2 * a the blend goes from one colour to the other and back twice around the
            // ring, so it closes without a seam; 3 * t makes it travel.
            const double k = 0.5 + 0.5 * std::sin(2 * a + 3 * t);
            draw_arc(g.c, g.ring, a, TAU * (i + 1) / ARC_SEGMENTS, 2, from.lerp(to, float(k)), w, true);
        }
        break;
    }
    case 2:
        gold();
        sparkles();
        break;
    case 3: ring(*this, g, Color::hex("ff5e1a"), w); break;
    case 4:
        // Each piece keeps its hue while t turns the whole rainbow. The extra 0.01 radians overlap
        // the next piece to hide the joints.
        for (int i = 0; i < ARC_SEGMENTS; ++i)
            draw_arc(g.c, g.ring, TAU * i / ARC_SEGMENTS + t, TAU * (i + 1) / ARC_SEGMENTS + t + 0.01, 2,
                     hsv(double(i) / ARC_SEGMENTS, 0.65, 1.0), w, true);
        break;
    case 5:
        ring(*this, g, Color::hex("34265a"), w);
        for (int i = 0; i < 10; ++i) {
            // The fraction lies in 0 to 1, so the shift stays within 0.015 s either way and jumps
            // back whenever it wraps. At t = 0, i = 1 gives 0.3 and a shift of -0.006 s.
            const double jitter = (std::fmod(7 * t + 3.3 * i, 1.0) - 0.5) * 0.03 * s;
            const Vec2 p = polar(g.c, 1.22 * r + jitter, TAU * i / 10 - 1.4 * t);
            const double side = s * (0.035 + 0.02 * (i % 3));
            draw_rect(Rect2{p - Vec2{side, side} * 0.5, {side, side}}, Color::hex(i % 2 ? "47f0ff" : "ff4fd8"));
        }
        break;
    case 6:
        ring(*this, g, Color::hex("6a4fd6"), w);
        for (int i = 0; i < 5; ++i) star(*this, polar(g.c, g.ring, 0.9 * t + TAU * i / 5), 0.07 * s, GOLD_LINE);
        break;
    case 7:
        gold();
        sparkles();
        crown(*this, g.c - Vec2{0, 1.32 * r}, 0.2 * s);
        break;
    case 8:
        ring(*this, g, Color::hex("1fc99a"), w);
        // Three beads turning against the sense of the other rings' ornaments; the smaller disc
        // goes on second and leaves a pale rim of 0.017 s.
        for (int i = 0; i < 3; ++i) {
            const Vec2 p = polar(g.c, g.ring, -1.1 * t + TAU * i / 3);
            draw_circle(p, 0.045 * s, Color::hex("fff7e0"));
            draw_circle(p, 0.028 * s, Color::hex("ff6fae"));
        }
        break;
    default: break;
    }
}

}  // namespace pz

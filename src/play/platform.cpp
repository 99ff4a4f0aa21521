/*
 * Builds a platform's static solid when it enters the tree and records its picture. _draw sends
 * thin platforms to draw_slab and the rest to draw_block, which stacks body, face pattern and cap.
 * Drawing uses local coordinates with y pointing down and y = 0 as the standing surface; what
 * rises above or hangs below the rectangle is picture only, since the solid is just rect(). Size,
 * world and accent feed both paths, so they must be set before entering. Variation comes from fmod
 * of x, not from random numbers, so a redraw gives the same picture.
 */
#include "play/platform.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "play/world_art_v126.hpp"

namespace pz {

namespace {

using Points = std::vector<Vec2>;

// The radius is cut to half the shorter side so that opposite arcs cannot cross: a 5 wide strip
// gets at most 2.5, which makes round ends. With 4 steps the outline has 4 * 5 = 20 points.
Points rounded_rect(Rect2 r, double radius, int steps = 4) {
    radius = std::clamp(radius, 0.0, std::min(r.size.x, r.size.y) / 2);
    Points pts;
    const Vec2 corners[4] = {{r.right() - radius, r.top() + radius},
                             {r.right() - radius, r.bottom() - radius},
                             {r.left() + radius, r.bottom() - radius},
                             {r.left() + radius, r.top() + radius}};
    for (int c = 0; c < 4; ++c) {
        // Corner c sweeps a quarter turn from -90 + 90c degrees: the top right corner goes from up
        // to right, the next from right to down. The corners array must keep this order or the
        // outline crosses itself.
        const double from = -PI / 2 + c * PI / 2;
        for (int i = 0; i <= steps; ++i) {
            const double a = from + (PI / 2) * i / steps;
            pts.push_back(corners[c] + Vec2{std::cos(a), std::sin(a)} * radius);
        }
    }
    return pts;
}

// Takes the points by value, so the caller's polygon stays unshifted.
Points shifted(Points pts, Vec2 by) {
    for (Vec2& p : pts) p += by;
    return pts;
}

// The part of convex polygon `p` on the side of the line a→b where
// cross(b - a, q - a) has the sign `side` (+1 or -1), points on it kept.
Points clip_side(const Points& p, Vec2 a, Vec2 b, double side) {
    Points out;
    auto f = [&](Vec2 q) { return side * ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x)); };
    for (size_t i = 0; i < p.size(); ++i) {
        // The modulo joins the last point back to the first, so the closing edge is clipped too.
        const Vec2 u = p[i], v = p[(i + 1) % p.size()];
        const double fu = f(u), fv = f(v);
        if (fu >= 0) out.push_back(u);
        // The edge crosses the line here, so fu and fv lie on different sides of the test and
        // their difference is never zero. With fu = 3 and fv = -1 the new point lies 3/4 of the
        // way from u to v.
        if ((fu >= 0) != (fv >= 0)) out.push_back(u + (v - u) * (fu / (fu - fv)));
    }
    return out;
}

// Convex `s` less convex `b`, as convex pieces that do not overlap: the part
// outside b's first edge, then of the rest the part outside its second, ...
std::vector<Points> convex_minus(Points s, const Points& b) {
    // Twice the signed area of b. Its sign tells which way b winds, and so which side of each edge
    // is the inside; callers may pass either winding.
    double area2 = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const Vec2 u = b[i], v = b[(i + 1) % b.size()];
        area2 += u.x * v.y - v.x * u.y;
    }
    const double inside = area2 >= 0 ? 1 : -1;
    std::vector<Points> pieces;
    // At each step s is what still lies inside every edge handled so far. What is left after the
    // last edge is the overlap with b, and it is dropped.
    for (size_t i = 0; i < b.size() && s.size() >= 3; ++i) {
        const Vec2 u = b[i], v = b[(i + 1) % b.size()];
        Points out = clip_side(s, u, v, -inside);
        if (out.size() >= 3) pieces.push_back(std::move(out));
        s = clip_side(s, u, v, inside);
    }
    return pieces;
}

// A glowing stroke: a wide soft line under a narrow bright core.
void glow_line(CanvasItem& c, const Points& pts, double glow, double core) {
    // The translucent glow goes down first so that it does not tint the core.
    c.draw_polyline(pts, Color(1.0f, 0.45f, 0.10f, 0.35f), glow, true, LineJoint::Round);
    c.draw_polyline(pts, Color::hex("ffb347"), core, true, LineJoint::Round);
}

}  // namespace

// The result indexes the five-entry colour tables, so an out-of-range biome is pulled to the
// nearest world: 7 becomes 4, -1 becomes 0.
int Platform::world() const { return std::clamp(biome, 0, 4); }

Rect2 Platform::opaque_rect() const {
    // A 200 by 80 block has 14 high bevels and answers 200 by 66. The bevel rows are left out
    // because the body narrows there and the background shows at both corners.
    if (is_slab() || size.x <= 0 || size.y <= 0) return {};
    return {{0, 0}, {size.x, size.y - bevel_height()}};
}

void Platform::set_visual_shadow(bool on) {
    if (on == visual_shadow_) return;
    visual_shadow_ = on;
    queue_redraw();
}

void Platform::_enter_tree() {
    // The solid is made from the position and size of this moment; nothing here updates it later.
    // Mask 0 means it looks for no other bodies. The test on solid_ prevents a second solid for
    // the same platform.
    if (physics && !solid_) solid_ = SolidHandle(physics, physics->add_static(rect(), LAYER, 0));
}

// Emptying the handle lets _enter_tree register a solid again if the platform comes back.
void Platform::_exit_tree() { solid_.reset(); }

void Platform::_draw() {
    // The catacombs' caps glow ghost cyan with the newer art, whatever accent came.
    if (world() == 2 && WorldArt::enabled) accent = Color::hex(CATACOMB_ACCENT);
    // The drawing methods below rely on a positive width and height.
    if (size.x <= 0 || size.y <= 0) return;
    if (is_slab()) draw_slab();
    else draw_block();
}

// ---- ground blocks -----------------------------------------------------------------------------

void Platform::draw_block() {
    const double w = size.x, h = size.y;
    const Color base = Color::hex((WorldArt::enabled ? BASE_ART : BASE_PLAIN)[static_cast<size_t>(world())]);
    // The bevel's width is limited to a fifth of the block, so the bottom edge keeps at least 60%
    // of the width: a 60 wide block gets 12, not 24.
    const double bh = bevel_height(), bw = std::min(24.0, w * 0.2);
    // This outline must stay convex, because convex_minus works only on convex shapes. Its pieces
    // do not overlap, which keeps the translucent shadow at one even strength.
    const Points body = {{0, 0}, {w, 0}, {w, h - bh}, {w - bw, h}, {bw, h}, {0, h - bh}};
    // The contact shadow shows only beside the opaque body drawn over it.
    if (visual_shadow_ && WorldArt::shadow_on)
        for (Points& piece : convex_minus(shifted(body, {9, 7}), body))
            draw_colored_polygon(std::move(piece), Color(0.2f, 0.1f, 0.32f, 0.16f));
    draw_colored_polygon(body, base);
    draw_polyline(body, base.darkened(0.32f), 3, true, LineJoint::Miter, true);
    if (WorldArt::enabled) draw_material(base);
    else draw_facets(base);
    // The cap comes last because it covers the top 13 pixels of the face, where the patterns
    // start.
    draw_cap();
}

void Platform::draw_material(Color base) {
    const double w = size.x, h = size.y;
    // Patterns stop at this line, since below it the body narrows and full-width lines would stick
    // out past the bevels.
    const double floor_y = h - bevel_height();  // where the bevels begin
    const Color dark = base.darkened(0.22f), light = base.lightened(0.10f);
    switch (world()) {
        case 0: {  // ruins: layered earth with roots
            int layer = 0;
            // The waves swing 4 pixels, hence the margin of 4. A block 80 high has floor_y = 66
            // and gets one layer at 52; one 120 high gets layers at 52 and 86.
            for (double y = 52; y < floor_y - 4; y += 34, ++layer) {
                Points wave;
                for (double x = 2; x <= w - 2; x += 10.5) wave.push_back({x, y + 4 * std::sin(x * TAU / 126 + layer)});
                // Steps of 10.5 rarely land on w - 2, so one more point carries the wave to the
                // right edge.
                wave.push_back({w - 2, y + 4 * std::sin((w - 2) * TAU / 126 + layer)});
                draw_polyline(wave, base.darkened(layer % 2 == 0 ? 0.12f : 0.15f), 3, true, LineJoint::Round);
            }
            for (double x = 30; x <= w - 14; x += 90) {
                // The root at x = 30 ends at 40 + 9 = 49, or 4 above the bevels if that is higher.
                const double end = std::min(40 + std::fmod(0.3 * x, 26.0), floor_y - 4);
                if (end > 18) draw_line({x, 14}, {x + 8, end}, Color::hex("8a6a45"), 3, true);
                const double py = 56 + std::fmod(0.7 * x, 30.0);
                if (x + 30 < w - 6 && py < floor_y - 4) draw_circle({x + 30, py}, 4, light);
            }
            break;
        }
        case 1: {  // clockwork: riveted brass plates
            for (double y = 28; y < floor_y; y += 42) {
                draw_line({3, y}, {w - 3, y}, dark, 3);
                for (double x = 16; x < w - 8; x += 32) {
                    draw_circle({x, y - 7}, 3.2, base.darkened(0.35f));
                    draw_circle({x - 0.9, y - 7.9}, 1.3, base.lightened(0.35f));
                }
            }
            for (double x = 48; x < w - 4; x += 96) draw_line({x, 14}, {x, floor_y}, dark, 3);
            // The band covers h - 22 to h - 16. Bevels are at most 14 high, so it stays on the
            // full-width part of the body.
            if (h > 40) draw_rect({{3, h - 22}, {w - 6, 6}}, Color::hex("3d2a1c").with_alpha(0.55f));
            break;
        }
        case 2: {  // catacombs: stone bricks with moss
            int row = 0;
            for (double y = 16; y < floor_y; y += 26, ++row) {
                draw_line({3, y}, {w - 3, y}, dark, 2);
                // Odd rows move by half of the 60 wide brick, so the upright joints alternate as
                // in a laid wall.
                const double shift = row % 2 == 0 ? 0.0 : 30.0;
                const double bottom = std::min(y + 26, floor_y);
                for (double x = shift; x < w - 4; x += 60) {
                    if (x > 3) draw_line({x, y}, {x, bottom}, dark, 2);
                    const long sum = std::lround(x) + std::lround(y);
                    // x is a multiple of 30 here, so the remainder depends on the row alone: y =
                    // 16 leaves 1, y = 42 leaves 0. Every third row from the second one gets the
                    // light marks.
                    if (sum % 3 == 0 && x + 26 < w - 3 && y + 8 < bottom)
                        draw_rect({{x + 4, y + 4}, {22, 4}}, light);
                }
            }
            for (double x = 20; x + 5 < w - 4; x += 70) {
                // The strand at x = 90 is 14 + 9 = 23 long. The limit keeps its end 2 pixels above
                // the bevels, as it starts at y = 12.
                const double len = std::min(14 + std::fmod(0.9 * x, 18.0), floor_y - 14);
                if (len > 4) draw_colored_polygon(rounded_rect({{x, 12}, {5, len}}, 2.5), accent.darkened(0.10f));
            }
            break;
        }
        case 3: {  // lava: dark basalt with glowing cracks
            for (double y = 40; y < floor_y - 6; y += 48)
                draw_line({4, y + 6}, {w - 4, y - 6}, base.lightened(0.06f), 2, true);
            for (double x = 20; x + 16 < w - 4; x += 80) {
                const double top = 22 + std::fmod(0.37 * x, 20.0);
                const double bottom = std::min(top + 70, floor_y - 4);
                // Short blocks have no room for a crack: at height 40 the bottom is 26, above the
                // top of 29.4 for x = 20, so it is skipped.
                if (bottom - top < 12) continue;
                Points crack;
                for (int i = 0; i <= 5; ++i) crack.push_back({x + (i % 2 == 0 ? 0.0 : 9.0), top + (bottom - top) * i / 5});
                glow_line(*this, crack, 7, 2.5);
            }
            break;
        }
        default: {  // troll kingdom: pink stone, a gold band and gems
            // The band and its lower line together reach y = 31.
            if (floor_y > 31) {
                draw_rect({{2, 22}, {w - 4, 7}}, Color::hex("f6c95f"));
                draw_line({2, 30}, {w - 2, 30}, Color::hex("c48a2e"), 2);
            }
            for (double y = 52; y < floor_y - 2; y += 30) draw_line({3, y}, {w - 3, y}, base.darkened(0.12f), 2);
            for (double x = 60; x + 8 < w - 4; x += 120) {
                // A gem spans y = 45 to 63. The test does not depend on x, so if one does not fit,
                // none does and the loop ends.
                if (54 + 9 > floor_y) break;
                draw_colored_polygon({{x, 54 - 9}, {x + 8, 54}, {x, 54 + 9}, {x - 8, 54}}, Color::hex("b071e0"), true);
                draw_colored_polygon({{x, 54 - 9}, {x + 8, 54}, {x, 54}}, Color::hex("e3c2ff"), true);
            }
            break;
        }
    }
}

void Platform::draw_facets(Color base) {
    const double w = size.x, h = size.y;
    if (h > DRIPS_ABOVE) {
        int n = 0;
        for (double x = 6; x < w - 10; x += 61, ++n) {
            const double right = std::min(x + 59, w - 6);
            // A narrow leftover at the right end gets no facet, as its top edge is inset by 5 on
            // both sides.
            if (right - x <= 22) continue;
            // The facet at x = 6 reaches 58 + 2.82 = 60.82. Blocks here are over 45 high, so depth
            // exceeds 35 and the shoulders at 0.6 of it stay below the top edge at y = 11.
            const double depth = std::min(h - 10, 58 + std::fmod(0.47 * x, 70.0));
            const double mid = (x + right) / 2;
            const Points facet = {{x + 5, 11}, {right - 5, 11}, {right, depth * 0.6}, {mid, depth}, {x, depth * 0.6}};
            draw_colored_polygon(facet, base.lightened(n % 3 == 0 ? 0.065f : 0.025f), true);
            draw_polyline(facet, base.darkened(0.22f), 2, true, LineJoint::Miter, true);
        }
    }
    if (h > 90)
        for (double x = 10; x + 18 < w - 6; x += 100)
            draw_line({x, 30}, {x + 18, 30 + 50}, base.lightened(0.09f), 2, true);
}

void Platform::draw_cap() {
    const double w = size.x, h = size.y;
    // The top face seen from above, leaning left; the hero stands on y = 0.
    draw_colored_polygon({{0, 0}, {-12, -13}, {w - 12, -13}, {w, 0}}, accent.darkened(0.20f), true);
    // The accent band and the darker one under it fill y = 0 to 13; the thin light line then goes
    // over the first.
    draw_rect({{0, 0}, {w, 8}}, accent);
    draw_rect({{1, 8}, {w - 2, 5}}, accent.darkened(0.24f));
    draw_rect({{2, 1}, {w - 4, 2}}, accent.lightened(0.30f));
    // Drips start at y = 6 and are under 21 long, so they end above y = 27, well inside a block
    // taller than 45.
    if (h > DRIPS_ABOVE)
        for (double x = 9; x <= w - 10; x += 37)
            draw_colored_polygon(rounded_rect({{x, 6}, {15, 7 + std::fmod(0.7 * x, 14.0)}}, 4), accent.darkened(0.14f));
    if (world() == 0 || world() == 4) {
        const Color blade = accent.lightened(0.15f);
        for (double x = 15; x <= w - 15; x += 79) {
            // Blades grow upward from y = -11 on the top face. At x = 15 the middle one is 10.55
            // tall, and its neighbours take 0.8 and 0.75 of that.
            const double tall = 10 + std::fmod(0.37 * x, 5.0);
            draw_colored_polygon({{x - 5, -11}, {x - 2, -11}, {x - 6, -11 - tall * 0.8}}, blade, true);
            draw_colored_polygon({{x - 1.5, -11}, {x + 1.5, -11}, {x, -11 - tall}}, blade, true);
            draw_colored_polygon({{x + 2, -11}, {x + 5, -11}, {x + 6, -11 - tall * 0.75}}, blade, true);
        }
    }
    // Both limits are strict, so the default 200 by 80 platform has no lamp. The parts are drawn
    // from back to front: glow, pole, casing, then the light over the casing.
    if (w > LAMP_WIDER && h > LAMP_TALLER) {
        const double x = w - 39;
        draw_circle({x, -63}, 21, Color(0.96f, 0.75f, 0.35f, 0.045f));
        draw_line({x, -9}, {x, -53}, Color::hex("658887"), 4);
        draw_colored_polygon(rounded_rect({{x - 10, -73}, {20, 20}}, 3), Color::hex("324957"));
        draw_rect({{x - 6, -69}, {12, 12}}, Color::hex("f2cf83"));
        draw_line({x, -67}, {x, -61}, Color::hex("a0804e"), 2);
    }
}

// ---- floating slabs --------------------------------------------------------------------------------

void Platform::draw_slab() {
    // Parts are painted from back to front, so the slab covers the roots of keel, fins and
    // crystal. The crystal's tip hangs at h + 34, outside the solid.
    const double w = size.x, h = size.y;
    const size_t wi = static_cast<size_t>(world());
    const Color stone = Color::hex((WorldArt::enabled ? STONE_ART : STONE_PLAIN)[wi]);
    const Color crystal = Color::hex(CRYSTAL[wi]);
    const double mid = w / 2;
    // 1. The crystal's faint glow.
    draw_circle({mid, h + 22}, 0.32 * w, crystal.with_alpha(0.08f));
    // 2. Keel and fins.
    draw_colored_polygon({{w * 0.14, h / 2}, {w * 0.86, h / 2}, {mid + 12, h + 12}, {mid, h + 26}, {mid - 12, h + 12}},
                         stone.darkened(0.30f), true);
    // The factor -1 or +1 mirrors the fin about the middle and makes its tip lean outward on both
    // sides.
    for (double side : {-1.0, 1.0}) {
        const double fx = mid + side * 0.36 * w;
        draw_colored_polygon({{fx - 7, h - 1}, {fx + 7, h - 1}, {fx + side * 2, h + 9}}, stone.darkened(0.15f), true);
    }
    // 3. The hanging crystal, its right half lit.
    draw_colored_polygon({{mid, h + 10}, {mid + 7, h + 21}, {mid, h + 34}, {mid - 7, h + 21}}, crystal, true);
    draw_colored_polygon({{mid, h + 10}, {mid + 7, h + 21}, {mid, h + 34}}, crystal.lightened(0.35f), true);
    // 4. The slab.
    draw_colored_polygon(rounded_rect({{0, 0}, size}, std::min(h / 2, 9.0)), stone, true);
    // The strip is inset by 3 at each end, so a very narrow slab goes without it.
    if (w > 8) {
        draw_rect({{3, 3}, {w - 6, 5}}, accent);
        draw_rect({{3, 3}, {w - 6, 2}}, accent.lightened(0.30f));
    }
    for (double x = 17; x < w - 8; x += 34) draw_circle({x, h * 0.62}, 2, stone.darkened(0.25f));
    // 5. The newer art's touches.
    if (WorldArt::enabled && world() == 3)
        glow_line(*this, {{6, h * 0.55}, {w * 0.3, h * 0.45}, {w * 0.55, h * 0.62}, {w * 0.8, h * 0.5}, {w - 6, h * 0.58}}, 5,
                  1.6);
    // Drawn last, this translucent halo lies over the slab and the crystal as well.
    if (WorldArt::enabled && world() == 2) draw_circle({mid, h + 6}, 0.22 * w, Color::hex("8fe3ff").with_alpha(0.10f));
}

}  // namespace pz

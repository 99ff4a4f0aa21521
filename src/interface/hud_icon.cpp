/*
 * Turns a kind string and a colour into vector shapes inside the control's rectangle. The setters
 * only store a value and queue a redraw; the geometry is worked out afresh in _draw from the
 * current size, so nothing is cached between draws. Two helpers supply star and heart outlines,
 * while the other pictures are built in place. Coordinates grow downward, and later shapes paint
 * over earlier ones, so the order of calls within a branch matters.
 */
#include "interface/hud_icon.hpp"

#include <cmath>
#include <numbers>
#include <vector>

namespace pz {

namespace {

// Alternates ten points between the two radii, 36 degrees apart. Starting at -PI / 2 puts an outer
// tip straight up: i = 0 is the top tip, i = 1 an inner notch at -54 degrees.
std::vector<Vec2> star_points(Vec2 c, double outer, double inner) {
    std::vector<Vec2> pts;
    for (int i = 0; i < 10; ++i) {
        double r = (i % 2 == 0) ? outer : inner;
        double a = -PI / 2 + i * PI / 5;
        pts.push_back(c + Vec2{std::cos(a), std::sin(a)} * r);
    }
    return pts;
}

std::vector<Vec2> heart_points(Vec2 c, double r) {
    // The classic parametric heart, scaled to fit a box of 2r.
    std::vector<Vec2> pts;
    // Stops one step short of 2 * PI, so the first point, the notch at the top, is not repeated at
    // the end.
    for (int i = 0; i < 48; ++i) {
        double t = 2 * PI * i / 48;
        double x = 16 * std::pow(std::sin(t), 3);
        double y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        // The curve's y points up, hence the sign flip. It runs from about 12 at the lobes to -17
        // at the tip, so the -2 roughly centres it: the tip lands at (17 - 2) / 17, about 0.88r
        // below c.
        pts.push_back(c + Vec2{x, -y - 2} * (r / 17.0));
    }
    return pts;
}

}  // namespace

HudIcon::HudIcon(std::string kind, Color color, Vec2 size) : Control("HudIcon"), kind_(std::move(kind)), color_(color) {
    set_mouse_filter(MouseFilter::Ignore);
    set_custom_minimum_size(size);
}

void HudIcon::set_kind(std::string k) {
    // Setting the same kind again costs no redraw, so callers may repeat it freely.
    if (k == kind_) return;
    kind_ = std::move(k);
    queue_redraw();
}

void HudIcon::set_color(Color c) {
    if (c == color_) return;
    color_ = c;
    queue_redraw();
}

void HudIcon::_draw() {
    const Vec2 sz = size();
    const double s = std::min(sz.x, sz.y);
    // An empty or collapsed rectangle has no room for a picture; past this point r is positive.
    if (s <= 0) return;
    const Vec2 c = sz * 0.5;
    const double r = s * 0.5;
    const Color k = color_;
    // Shadow alpha follows the icon's own, so a fading icon takes its shadow along.
    const Color dark = Color(0.05f, 0.06f, 0.16f, 0.55f * k.a);
    // Strokes scale with the icon but stay at least 2 thick: size 32 gives 3.84, size 16 would
    // give 1.92 and gets 2.
    const double w = std::max(2.0, s * 0.12);

    if (kind_ == "heart") {
        // The shadow goes first, larger and slightly lower, so it shows as a rim beneath the
        // heart.
        draw_colored_polygon(heart_points(c + Vec2{0, r * 0.08}, r * 0.98), dark, true);
        draw_colored_polygon(heart_points(c, r * 0.92), k, true);
        draw_circle(c + Vec2{-r * 0.38, -r * 0.3}, r * 0.14, Color(1, 1, 1, 0.45f * k.a));
    } else if (kind_ == "star") {
        draw_colored_polygon(star_points(c + Vec2{0, r * 0.06}, r, r * 0.48), dark, true);
        draw_colored_polygon(star_points(c, r * 0.94, r * 0.45), k, true);
        draw_colored_polygon(star_points(c + Vec2{-r * 0.18, -r * 0.2}, r * 0.2, r * 0.09), Color(1, 1, 1, 0.5f * k.a),
                             true);
    } else if (kind_ == "pause") {
        double bw = s * 0.2, bh = s * 0.62;
        // Offsets of -1.35 and 0.35 bar widths mirror each other about the centre, leaving a gap
        // of 0.7 widths.
        draw_rect({c + Vec2{-bw * 1.35, -bh / 2}, {bw, bh}}, k);
        draw_rect({c + Vec2{bw * 0.35, -bh / 2}, {bw, bh}}, k);
    } else if (kind_ == "retry") {
        draw_arc(c, r * 0.62, -PI * 0.35, PI * 1.45, 28, k, w, true);
        // The arrowhead sits where the arc begins, so this angle and radius must match the arc's.
        // The sweep covers 324 degrees, leaving a 36 degree gap near the top.
        Vec2 tip = c + Vec2{std::cos(-PI * 0.35), std::sin(-PI * 0.35)} * r * 0.62;
        draw_colored_polygon({tip + Vec2{-r * 0.34, -r * 0.22}, tip + Vec2{r * 0.2, -r * 0.42}, tip + Vec2{r * 0.12, r * 0.2}},
                             k, true);
    } else if (kind_ == "left" || kind_ == "right" || kind_ == "back" || kind_ == "play") {
        // The sign mirrors one triangle for both directions; "play" shares the shape of "right".
        double dir = (kind_ == "left" || kind_ == "back") ? -1 : 1;
        if (kind_ == "back") {
            draw_polyline({c + Vec2{r * 0.25, -r * 0.55}, c + Vec2{-r * 0.35, 0}, c + Vec2{r * 0.25, r * 0.55}}, k, w * 1.2,
                          true, LineJoint::Round);
        } else {
            draw_colored_polygon({c + Vec2{dir * r * 0.62, 0}, c + Vec2{-dir * r * 0.42, -r * 0.62},
                                  c + Vec2{-dir * r * 0.42, r * 0.62}},
                                 k, true);
        }
    } else if (kind_ == "jump") {
        draw_colored_polygon({c + Vec2{0, -r * 0.66}, c + Vec2{r * 0.62, r * 0.08}, c + Vec2{-r * 0.62, r * 0.08}}, k, true);
        // The shaft starts at 0.02r, above the arrowhead's base at 0.08r, and the overlap avoids a
        // seam.
        draw_rect({c + Vec2{-r * 0.24, r * 0.02}, {r * 0.48, r * 0.5}}, k);
    } else if (kind_ == "coin") {
        draw_circle(c + Vec2{0, r * 0.07}, r * 0.9, k.darkened(0.35f));
        draw_circle(c, r * 0.86, k);
        draw_circle(c, r * 0.58, k.lightened(0.25f));
        draw_rect({c + Vec2{-r * 0.1, -r * 0.36}, {r * 0.2, r * 0.72}}, k.darkened(0.2f));
    } else if (kind_ == "token") {
        std::vector<Vec2> hex, in;
        for (int i = 0; i < 6; ++i) {
            // Starting at 30 degrees puts corners at the top and bottom and flat sides left and
            // right.
            double a = PI / 6 + i * PI / 3;
            hex.push_back(c + Vec2{std::cos(a), std::sin(a)} * r * 0.9);
            in.push_back(c + Vec2{std::cos(a), std::sin(a)} * r * 0.55);
        }
        draw_colored_polygon(hex, k, true);
        draw_colored_polygon(in, k.lightened(0.35f), true);
    } else if (kind_ == "diamond") {
        draw_colored_polygon({c + Vec2{-r * 0.85, -r * 0.25}, c + Vec2{-r * 0.45, -r * 0.7}, c + Vec2{r * 0.45, -r * 0.7},
                              c + Vec2{r * 0.85, -r * 0.25}, c + Vec2{0, r * 0.85}},
                             k, true);
        draw_colored_polygon({c + Vec2{-r * 0.45, -r * 0.25}, c + Vec2{r * 0.45, -r * 0.25}, c + Vec2{0, r * 0.6}},
                             k.lightened(0.4f), true);
    } else if (kind_ == "lock") {
        // With y downward, PI to 2 * PI is the upper half circle. Its centre lies on the body's
        // top edge, so the shackle's ends meet the body.
        draw_arc(c + Vec2{0, -r * 0.12}, r * 0.38, PI, 2 * PI, 16, k, w, true);
        draw_rect({c + Vec2{-r * 0.6, -r * 0.12}, {r * 1.2, r * 0.85}}, k);
        draw_circle(c + Vec2{0, r * 0.28}, r * 0.12, dark);
    } else if (kind_ == "smile") {
        draw_circle(c, r * 0.9, k);
        draw_circle(c + Vec2{-r * 0.32, -r * 0.2}, r * 0.12, dark);
        draw_circle(c + Vec2{r * 0.32, -r * 0.2}, r * 0.12, dark);
        draw_arc(c + Vec2{0, r * 0.05}, r * 0.45, PI * 0.15, PI * 0.85, 12, dark, w * 0.8, true);
    } else if (kind_ == "clock") {
        draw_circle_outline(c, r * 0.8, k, w, true);
        draw_line(c, c + Vec2{0, -r * 0.5}, k, w * 0.8, true);
        draw_line(c, c + Vec2{r * 0.38, 0}, k, w * 0.8, true);
    } else if (kind_ == "gear") {
        for (int i = 0; i < 8; ++i) {
            double a = i * PI / 4;
            draw_line(c, c + Vec2{std::cos(a), std::sin(a)} * r * 0.92, k, w * 1.6, false);
        }
        // Covers the spokes' inner part; only the stretch from 0.66r to 0.92r remains as teeth.
        draw_circle(c, r * 0.66, k);
        draw_circle(c, r * 0.28, dark);
    } else if (kind_ == "trophy") {
        draw_colored_polygon({c + Vec2{-r * 0.6, -r * 0.7}, c + Vec2{r * 0.6, -r * 0.7}, c + Vec2{r * 0.35, r * 0.1},
                              c + Vec2{-r * 0.35, r * 0.1}},
                             k, true);
        draw_rect({c + Vec2{-r * 0.1, r * 0.1}, {r * 0.2, r * 0.4}}, k);
        draw_rect({c + Vec2{-r * 0.45, r * 0.5}, {r * 0.9, r * 0.2}}, k);
    } else if (kind_ == "check") {
        draw_polyline({c + Vec2{-r * 0.55, 0}, c + Vec2{-r * 0.15, r * 0.45}, c + Vec2{r * 0.6, -r * 0.45}}, k, w * 1.3,
                      true, LineJoint::Round);
    } else {
        // Kinds are not checked when set, so a misspelt or empty one ends up here; a new kind
        // needs its own branch above.
        draw_circle(c, r * 0.5, k);
    }
}

}  // namespace pz

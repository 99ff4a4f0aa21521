/*
 * Paints a round podium from flat polygons, back to front: shadow, stone, wood, then grass.
 * Everything hangs on the top's centre and the horizontal radius. Screen y grows downwards, so
 * angles from 0 to PI run along the front half of an ellipse, and the sides, joints, grain and
 * tufts all use that range.
 */
#include "interface/stage_pedestal.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/math.hpp"

namespace pz {

namespace {

// The first point is not repeated at the end; the polygon fill closes the outline itself.
std::vector<Vec2> ellipse_points(Vec2 c, Vec2 r, int n) {
    std::vector<Vec2> pts;
    pts.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2 * PI * i / n;
        pts.push_back({c.x + r.x * std::cos(a), c.y + r.y * std::sin(a)});
    }
    return pts;
}

// A cylinder's side: the ellipse's lower half and the same half `depth` lower.
std::vector<Vec2> band_points(Vec2 c, Vec2 r, double depth) {
    // The upper edge runs right to left and the lower one back left to right. With both in the
    // same direction the outline would cross itself.
    constexpr int N = 25;
    std::vector<Vec2> pts;
    pts.reserve(2 * N);
    for (int i = 0; i < N; ++i) {
        const double a = PI * i / (N - 1);
        pts.push_back({c.x + r.x * std::cos(a), c.y + r.y * std::sin(a)});
    }
    for (int i = N - 1; i >= 0; --i) {
        const double a = PI * i / (N - 1);
        pts.push_back({c.x + r.x * std::cos(a), c.y + depth + r.y * std::sin(a)});
    }
    return pts;
}

Vec2 on_rim(Vec2 c, Vec2 r, double a) { return {c.x + r.x * std::cos(a), c.y + r.y * std::sin(a)}; }

}  // namespace

StagePedestal::StagePedestal() : Control("StagePedestal") { set_mouse_filter(MouseFilter::Ignore); }

// A width of 400 gives 144; from about 486 on the cap of 175 holds.
double StagePedestal::radius() const { return std::min(0.36 * size().x, 175.0); }

void StagePedestal::_draw() {
    const Vec2 c = top_centre();
    const double rx = radius();
    if (rx <= 0 || size().y <= 0) return;
    // 1. Ground shadow.
    draw_colored_polygon(ellipse_points(c + Vec2{0, 70}, {1.18 * rx, 0.16 * rx}, 48),
                         Color::hex("2a1850").with_alpha(0.22f), true);
    // 2. Stone base with its joints.
    const Vec2 sc = c + Vec2{0, 26}, sr{1.1 * rx, 0.25 * rx};
    draw_colored_polygon(band_points(sc, sr, 30), Color::hex("8d8aa3"), true);
    // The top goes over the band, since the two overlap in the ellipse's front half.
    draw_colored_polygon(ellipse_points(sc, sr, 48), Color::hex("b9b6cc"), true);
    // Angles run from 0.06 to 0.94 PI, even on both sides. The lines end 23 below the rim, inside
    // the 30 deep side.
    for (int i = 0; i < 9; ++i) {
        const Vec2 p = on_rim(sc, sr, PI * (0.06 + 0.11 * i));
        draw_line(p + Vec2{0, 8}, p + Vec2{0, 23}, Color::hex("6f6c86"), 2);
    }
    // 3. Wooden ring: side with grain, top, inner top and a growth ring.
    const Vec2 wr{rx, 0.23 * rx};
    draw_colored_polygon(band_points(c, wr, 26), Color::hex("8a5a32"), true);
    for (int i = 0; i < 7; ++i) {
        const Vec2 p = on_rim(c, wr, PI * (0.1 + 0.13 * i));
        draw_line(p + Vec2{0, 3}, p + Vec2{0, 24}, Color::hex("6b4323"), 2);
    }
    draw_colored_polygon(ellipse_points(c, wr, 48), Color::hex("c98a4b"), true);
    draw_colored_polygon(ellipse_points(c, wr * 0.82, 48), Color::hex("dba066"), true);
    std::vector<Vec2> ring;
    // 41 points, the last on the first, because a polyline does not close itself.
    for (int i = 0; i <= 40; ++i) ring.push_back(on_rim(c, wr * 0.6, 2 * PI * i / 40));
    draw_polyline(ring, Color::hex("7a4a24").with_alpha(0.35f), 2, true);
    // 4. Grass tufts along the front rim.
    static constexpr double heights[3] = {10, 14, 8};
    for (int i = 0; i < 11; ++i) {
        const Vec2 p = on_rim(c, wr, PI * (0.04 + 0.092 * i));
        for (int j = 0; j < 3; ++j) {
            // Blades stand 4 px apart, the outer two leaning 1.5 px outwards. The parity of i + j
            // alternates the greens within a tuft and between neighbours.
            const double x = p.x + (j - 1) * 4.0;
            const Color col = Color::hex((i + j) % 2 ? "8fdc8a" : "5ec27d");
            draw_colored_polygon({{x - 2, p.y + 2}, {x + 2, p.y + 2}, {x + (j - 1) * 1.5, p.y + 2 - heights[j]}}, col,
                                 true);
        }
    }
}

}  // namespace pz

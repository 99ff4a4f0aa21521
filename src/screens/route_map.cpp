/*
 * Paints a level map from plain shapes and animates it with one clock, t_. _process advances that
 * clock, moves the pin and asks for a redraw at a limited rate; _draw then paints back to front:
 * sparkles, bridges, islands, landmarks and the crown. Positions are mostly offsets from points,
 * with y growing downward, so the owner must fill points first; fewer than two stops paint
 * nothing.
 */
#include "screens/route_map.hpp"

#include <algorithm>
#include <cmath>

namespace pz {

namespace {

Color rgba(const char* hex, double a = 1) { return Color::hex(hex).with_alpha(static_cast<float>(a)); }

Vec2 cubic(Vec2 a, Vec2 b, Vec2 c, Vec2 d, double u) {
    const double v = 1 - u;
    return a * (v * v * v) + b * (3 * v * v * u) + c * (3 * v * u * u) + d * (u * u * u);
}

double length_of(const std::vector<Vec2>& path) {
    double l = 0;
    for (size_t i = 1; i < path.size(); ++i) l += (path[i] - path[i - 1]).length();
    return l;
}

// The point `dist` along a polyline and the direction there.
std::pair<Vec2, Vec2> along(const std::vector<Vec2>& path, double dist) {
    // Each segment passed is taken off dist: with segments of 10 and 10 and dist 14, the first
    // leaves 4, so the point lies 4 into the second.
    for (size_t i = 1; i < path.size(); ++i) {
        const Vec2 seg = path[i] - path[i - 1];
        const double l = seg.length();
        if (dist <= l || i + 1 == path.size()) {
            const Vec2 dir = l > 0 ? seg * (1 / l) : Vec2{1, 0};
            return {path[i - 1] + dir * std::clamp(dist, 0.0, l), dir};
        }
        dist -= l;
    }
    return {path.empty() ? Vec2{} : path.front(), {1, 0}};
}

std::vector<Vec2> oval(Vec2 c, Vec2 r, int n = 32) {
    std::vector<Vec2> pts;
    pts.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double a = TAU * i / n;
        pts.push_back(c + Vec2{std::cos(a) * r.x, std::sin(a) * r.y});
    }
    return pts;
}

// A gear of ten teeth around `c`, turned by `angle`.
std::vector<Vec2> gear(Vec2 c, double r, double angle) {
    std::vector<Vec2> pts;
    const int teeth = 10;
    for (int k = 0; k < teeth * 4; ++k) {
        const double a = angle + TAU * k / (teeth * 4);
        // Four corners make a tooth: the middle two lie at r, the outer two at 0.8 r, which gives
        // 40 points for the whole wheel.
        const double rr = (k % 4 == 1 || k % 4 == 2) ? r : 0.8 * r;
        pts.push_back(c + Vec2{std::cos(a), std::sin(a)} * rr);
    }
    return pts;
}

}  // namespace

const RouteMap::Biome& RouteMap::biome_colors(int world) {
    static const Biome table[5] = {
        {rgba("83c6aa"), rgba("6fd08c"), rgba("a6eab6"), rgba("8d8aa3"), rgba("67647e")},
        {rgba("d5ab79"), rgba("e7c07e"), rgba("f6dfa8"), rgba("a57e5c"), rgba("7b5a3f")},
        {rgba("a0bdea"), rgba("8b84d8"), rgba("b9b3f2"), rgba("5f5a86"), rgba("433f66")},
        {rgba("ed9e7a"), rgba("6e5d5c"), rgba("9a8180"), rgba("4a3a3c"), rgba("2f2426")},
        {rgba("c9a6ed"), rgba("c99ae6"), rgba("e8c9f6"), rgba("7d6a8f"), rgba("5a4a6a")},
    };
    return table[std::clamp(world, 0, 4)];
}

RouteMap::RouteMap() : Control("RouteMap") {
    set_mouse_filter(MouseFilter::Ignore);
    set_process(true);
}

std::vector<Vec2> RouteMap::zigzag(Vec2 size) {
    std::vector<Vec2> out;
    // On a 1200 by 500 map the first stop is (100, 300), the second (300, 176) and the last (1100,
    // 160).
    for (int j = 0; j < 6; ++j) out.push_back({100 + (size.x - 200) * j / 5.0, size.y * (j % 2 ? 0.36 : 0.6) - 4 * j});
    return out;
}

// The same clamp as in biome_colors, so landmarks and colours agree when biome is out of range.
int RouteMap::world() const { return std::clamp(biome, 0, 4); }

void RouteMap::_place_pin() {
    Control* p = pin.get();
    if (!p || points.empty()) return;
    // unlocked may equal the number of stops once all are open; the clamp then keeps the pin on
    // the last one.
    const int at = std::clamp(unlocked, 0, static_cast<int>(points.size()) - 1);
    p->set_position(points[static_cast<size_t>(at)] + Vec2{34, -128 + 5 * std::sin(4 * t_)});
}

void RouteMap::_process(double dt) {
    // Without motion the clock stands still, and nothing here moves the pin or asks for a redraw,
    // so after changing points or unlocked the owner has to do both.
    if (!motion) return;
    t_ += dt;
    _place_pin();
    since_redraw_ += dt;
    // The small slack accepts a sum that rounding left just under the limit; at 60 frames a
    // second, two steps of 1/60 then redraw on every second frame.
    if (since_redraw_ >= REDRAW_EVERY - 1e-9) {
        since_redraw_ = 0;
        queue_redraw();
    }
}

std::vector<Vec2> RouteMap::bridge_path(int i, int samples) const {
    // The ends sit 61.6 from the stop centres, inside the islands' half width of 88, so the
    // islands drawn later cover them. Stop i + 1 must exist.
    const Vec2 a = points[static_cast<size_t>(i)] + Vec2{0.7 * ISLAND_RX, DECK_Y};
    const Vec2 d = points[static_cast<size_t>(i) + 1] + Vec2{-0.7 * ISLAND_RX, DECK_Y};
    const double dx = d.x - a.x;
    // Both inner control points hang 26 below their ends, so between level stops the middle sags
    // by 0.75 * 26 = 19.5.
    const Vec2 b = a + Vec2{0.35 * dx, 26}, c = d + Vec2{-0.35 * dx, 26};
    std::vector<Vec2> path;
    path.reserve(static_cast<size_t>(samples) + 1);
    for (int k = 0; k <= samples; ++k) path.push_back(cubic(a, b, c, d, static_cast<double>(k) / samples));
    return path;
}

void RouteMap::_draw() {
    ++redraws_;
    if (points.size() < 2) return;
    const Vec2 sz = size();
    const Biome& col = biome_colors(world());
    const int w = world();
    for (int i = 0; i < 25; ++i) {
        // Positions come from the index through fmod, so the sparkles look scattered yet stay put
        // between redraws. The max keeps the divisor above zero on a tiny map.
        const double x = std::fmod(139.7 * i + 31 * w, std::max(1.0, sz.x));
        const double y = 25 + std::fmod(79.5 * i, std::max(1.0, sz.y - 45));
        draw_circle({x, y}, i % 3 == 0 ? 2.5 : 1.4, col.twinkle.with_alpha(static_cast<float>(0.32 * (0.6 + 0.4 * std::sin(2 * t_ + i)))));
    }
    const int bridges = static_cast<int>(points.size()) - 1;
    if (w == 3)
        for (int i = 0; i < bridges; ++i) {
            const Vec2 mid = (points[static_cast<size_t>(i)] + points[static_cast<size_t>(i) + 1]) * 0.5;
            draw_ellipse(mid + Vec2{0, 118}, {70, 26}, Color(1, 0.45f, 0.15f, static_cast<float>(0.10 + 0.04 * std::sin(3 * t_ + i))));
        }
    for (int i = 0; i < bridges; ++i) draw_bridge(i);
    for (int i = 0; i < static_cast<int>(points.size()); ++i) draw_island(i);
    draw_landmarks();
    draw_crown(points.back() + Vec2{-58, -58 + 3 * std::sin(2.2 * t_)}, w == 4 ? 1.5 : 1.15);
}

void RouteMap::draw_bridge(int i) {
    const bool open = bridge_open(i);
    const std::vector<Vec2> path = bridge_path(i);
    if (open) draw_polyline(path, Color(1, 0.86f, 0.45f, 0.25f), 26, true, LineJoint::Round);
    draw_polyline(path, Color(0, 0, 0, 0.12f), 18, true, LineJoint::Round);
    const double len = length_of(path);
    // Planks stand about 17 apart, stretched to fit: a path of 100 gives n = 5, so six planks 20
    // apart with one at each end. Under 17, n is 0 and a single plank stands at the start.
    const int n = static_cast<int>(std::floor(len / 17));
    for (int k = 0; k <= n; ++k) {
        const auto [p, dir] = along(path, n > 0 ? len * k / n : 0);
        // dir turned a quarter, so each plank lies square to the path, 11 along it and 18 across.
        const Vec2 across{-dir.y, dir.x};
        const Vec2 a = dir * 5.5, b = across * 9;
        const Color wood = open ? (k % 2 ? rgba("d9a24f") : rgba("e9b866")) : (k % 2 ? rgba("98a2ba") : rgba("aab3c8"));
        draw_colored_polygon({p - a - b, p + a - b, p + a + b, p - a + b}, wood, true);
        if (open && k % 3 == 0) draw_circle(p - b * 0.5, 2.2, rgba("fff1b9"));
    }
    draw_polyline(path, open ? rgba("a8743c") : rgba("7f8aa3"), 2.5, true, LineJoint::Round);
}

void RouteMap::draw_island(int i) {
    const Biome& col = biome_colors(world());
    const Vec2 d = points[static_cast<size_t>(i)] + Vec2{0, DECK_Y};
    draw_ellipse(d + Vec2{8, 150}, {66, 12}, Color(0.05f, 0.07f, 0.2f, 0.1f));
    // Pairs of a fraction of ISLAND_RX and a depth below the deck, ordered left to right so that
    // the outline joins the two rims without crossing itself.
    static constexpr double CLIFF[8][2] = {{-0.82, 42}, {-0.55, 70}, {-0.35, 98}, {-0.1, 124},
                                           {0.12, 112}, {0.3, 92},   {0.55, 66},  {0.8, 40}};
    std::vector<Vec2> cliff{d + Vec2{-ISLAND_RX, 0}};
    // The sine shifts each depth by up to 6; using i varies the cliffs, while each keeps its shape
    // from one redraw to the next.
    for (const auto& c : CLIFF) cliff.push_back(d + Vec2{c[0] * ISLAND_RX, c[1] + 6 * std::sin(1.7 * i + 5 * c[0])});
    cliff.push_back(d + Vec2{ISLAND_RX, 0});
    draw_colored_polygon(cliff, col.rock, true);
    // The shaded right part: from the deepest point to the right rim.
    std::vector<Vec2> shade{d + Vec2{cliff[5].x - d.x, 0}};
    shade.insert(shade.end(), cliff.begin() + 5, cliff.end());
    draw_colored_polygon(shade, col.rock_dark, true);
    for (int k = 0; k < 3; ++k) {
        const Vec2 a = d + Vec2{-62.0 + 16 * k, 18.0 + 10 * k};
        draw_line(a, a + Vec2{6, 14}, col.rock_dark, 2, true);
    }
    draw_ellipse(d + Vec2{0, 6}, {ISLAND_RX, 24}, col.top.darkened(0.25f));
    draw_ellipse(d, {ISLAND_RX, 24}, col.top);
    draw_ellipse(d + Vec2{-8, -4}, {0.72 * ISLAND_RX, 15}, col.top_light);
    const int w = world();
    if (w == 0 || w == 4) {
        for (int k = 0; k < 7; ++k) {
            const double x = -60 + 20 * k;
            // The height of the oval's front edge at x, so the blades follow the rim: x = 60 gives
            // about 17.6, x = 0 gives 24.
            const double y = 24 * std::sqrt(std::max(0.0, 1 - (x / ISLAND_RX) * (x / ISLAND_RX)));
            const Vec2 base = d + Vec2{x, y};
            draw_colored_polygon({base + Vec2{-3, 2}, base + Vec2{1, -9}, base + Vec2{3, 2}}, col.top.darkened(0.2f), true);
        }
    } else if (w == 3) {
        for (int k = 0; k < 3; ++k) {
            const Vec2 a = d + Vec2{-40.0 + 36 * k, -6.0 + 5 * (k % 2)};
            draw_polyline({a, a + Vec2{8, 4}, a + Vec2{14, -2}, a + Vec2{22, 3}}, Color(1, 0.55f, 0.2f, 0.85f), 2.5, true);
        }
    }
}

void RouteMap::draw_landmarks() {
    const int w = world();
    const Vec2 s0 = points.front(), last = points.back();
    // With fewer stops than a landmark expects, it moves to the last one instead of reading past
    // the end.
    auto stop = [&](size_t k) { return points[std::min(k, points.size() - 1)]; };
    if (w == 0) {
        // A rune gate left of the first island.
        const Vec2 g = s0 + Vec2{-96, 48};
        const Color stone = rgba("8d8aa3"), dark = rgba("67647e");
        for (double side : {-22.0, 22.0}) {
            draw_rect({g + Vec2{side - 7, -78}, {14, 78}}, stone);
            for (int k = 0; k < 4; ++k)
                draw_circle(g + Vec2{side, -66.0 + 17 * k}, 2.6,
                            Color::hex("6ff6ff").with_alpha(static_cast<float>(0.55 + 0.45 * std::sin(2.5 * t_))));
        }
        // With y downward, PI to TAU is the upper half, and a radius equal to the posts' offset
        // joins their tops.
        draw_arc(g + Vec2{0, -78}, 22, PI, TAU, 16, dark, 10, true);
        // A glowing tree right of the last island.
        const Vec2 tr = last + Vec2{84, 48};
        draw_rect({tr + Vec2{-5, -54}, {10, 54}}, rgba("6b5240"));
        const float halo = static_cast<float>(0.5 + 0.5 * std::sin(1.8 * t_));
        const Vec2 tufts[4] = {{-16, -60}, {14, -64}, {0, -82}, {-2, -52}};
        for (Vec2 t : tufts) draw_circle(tr + t, 20, Color::hex("c4ffd8").with_alpha(0.25f * halo));
        for (Vec2 t : tufts) draw_circle(tr + t, 13, rgba("6fd08c"));
    } else if (w == 1) {
        const Color gold = rgba("e8b84a");
        struct G { Vec2 at; double r, speed; };
        // The first two wheels sit together and turn opposite ways, the smaller one faster: 1.3 /
        // 0.8 is close to the radius ratio 30 / 18.
        for (G g : {G{stop(1) + Vec2{84, 38}, 30, 0.8}, G{stop(1) + Vec2{112, 8}, 18, -1.3}, G{stop(4) + Vec2{-86, 28}, 26, -0.7}}) {
            draw_colored_polygon(gear(g.at, g.r, g.speed * t_), gold, true);
            draw_circle(g.at, 0.32 * g.r, rgba("7b5a3f"));
        }
    } else if (w == 2) {
        for (size_t k : {size_t(1), size_t(3)}) {
            const Vec2 c = stop(k) + Vec2{-66, 48};
            const float glow = static_cast<float>(0.6 + 0.4 * std::sin(2 * t_ + c.x));
            draw_circle(c + Vec2{0, -16}, 22, Color::hex("c9b6ff").with_alpha(0.18f * glow));
            const double spikes[3][3] = {{-9, 26, 6}, {0, 38, 7}, {9, 22, 6}};
            for (const auto& s : spikes)
                draw_colored_polygon({c + Vec2{s[0] - s[2], 0}, c + Vec2{s[0], -s[1]}, c + Vec2{s[0] + s[2], 0}},
                                     Color::hex("a78bff").with_alpha(0.55f + 0.45f * glow), true);
        }
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const Vec2 top = (points[i] + points[i + 1]) * 0.5 + Vec2{0, -36};
            const Vec2 lamp = top + Vec2{0, 7 * std::sin(1.6 * t_ + static_cast<double>(i))};
            // The upper end is fixed while the lamp bobs by 7, so the cord runs from 13 to 27
            // long.
            draw_line(top + Vec2{0, -20}, lamp, rgba("433f66"), 1.5, true);
            draw_circle(lamp + Vec2{0, 8}, 12, Color::hex("ffe6a0").with_alpha(0.25f));
            draw_rect({lamp + Vec2{-5, 0}, {10, 14}}, rgba("ffd67a"));
        }
    } else if (w == 3) {
        const Vec2 v = stop(2) + Vec2{70, 48};
        draw_colored_polygon({v + Vec2{-44, 0}, v + Vec2{-12, -56}, v + Vec2{12, -56}, v + Vec2{44, 0}}, rgba("4a3a3c"), true);
        const float glow = static_cast<float>(0.5 + 0.5 * std::sin(3 * t_));
        draw_circle(v + Vec2{0, -60}, 22, Color(1, 0.5f, 0.15f, 0.22f * glow));
        draw_colored_polygon({v + Vec2{-12, -56}, v + Vec2{12, -56}, v + Vec2{7, -48}, v + Vec2{-7, -48}},
                             Color(1, 0.5f + 0.2f * glow, 0.15f, 1), true);
        for (int k = 0; k < 3; ++k) {
            // Each ember climbs 60 in two seconds and starts over. Its opacity reaches 0 at the
            // top (a rise of 45 leaves 0.25), so the jump back isn't seen.
            const double rise = std::fmod(30 * t_ + 22 * k, 60);
            const Vec2 e = v + Vec2{8 * std::sin(t_ + k), -60 - rise};
            draw_circle(e, 2.6, Color(1, 0.62f, 0.2f, static_cast<float>(1 - rise / 60)));
        }
    } else {
        const Vec2 c = last + Vec2{64, 96};
        const Color wall = rgba("7d6a8f");
        draw_rect({c + Vec2{-34, -50}, {68, 50}}, wall);
        for (int k = 0; k < 4; ++k) draw_rect({c + Vec2{-34.0 + 19 * k, -60}, {11, 10}}, wall);
        draw_rect({c + Vec2{-9, -24}, {18, 24}}, rgba("2a2034"));
        draw_rect({c + Vec2{14, -40}, {9, 11}}, rgba("ffe08a"));
        draw_line(c + Vec2{-26, -60}, c + Vec2{-26, -92}, rgba("5a4a6a"), 2, true);
        draw_colored_polygon({c + Vec2{-25, -92}, c + Vec2{-7, -86}, c + Vec2{-25, -80}}, rgba("ff86b6"), true);
    }
}

// k multiplies offsets and radii alike, so the crown grows about its centre: 1.5 turns the halo's
// 30 into 45.
void RouteMap::draw_crown(Vec2 at, double k) {
    draw_circle(at, 30 * k, Color(1, 0.86f, 0.4f, 0.18f));
    const Color gold = rgba("ffc93c");
    const std::vector<Vec2> crown = {at + Vec2{-20, 12} * k, at + Vec2{-22, -12} * k, at + Vec2{-10, 0} * k,
                                     at + Vec2{0, -18} * k,  at + Vec2{10, 0} * k,    at + Vec2{22, -12} * k,
                                     at + Vec2{20, 12} * k};
    draw_colored_polygon(crown, gold, true);
    draw_rect({at + Vec2{-20, 6} * k, Vec2{40, 6} * k}, gold.darkened(0.25f));
    draw_circle(at + Vec2{0, 0} * k, 3.5 * k, rgba("ff5c8a"));
}

}  // namespace pz

/*
 * Draws a named icon into the largest centred square that fits the control. _draw works out the
 * square's scale and corner, then either paints a cached picture for a currency or hands a Pen to
 * draw_kind, where a chain of name tests picks the shapes. Pen turns grid coordinates into canvas
 * ones, so shapes, radii and line widths grow together. Later shapes cover earlier ones, so the
 * order of calls inside a branch matters. The names in vector_kinds repeat the branches of
 * draw_kind by hand, so a new kind has to be added in both places.
 */
#include "screens/ui_icon.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/canvas/canvas_item.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"

namespace pz {

namespace {

// Draws on the 32-unit grid, scaled by s about the square's corner `o`.
struct Pen {
    CanvasItem& c;
    Vec2 o;
    double s;
    Vec2 p(double x, double y) const { return o + Vec2{x, y} * s; }
    std::vector<Vec2> pts(std::initializer_list<Vec2> grid) const {
        std::vector<Vec2> out;
        out.reserve(grid.size());
        for (Vec2 g : grid) out.push_back(p(g.x, g.y));
        return out;
    }
    void poly(std::initializer_list<Vec2> grid, Color k) const { c.draw_colored_polygon(pts(grid), k, true); }
    void poly(const std::vector<Vec2>& grid, Color k) const {
        std::vector<Vec2> out;
        out.reserve(grid.size());
        for (Vec2 g : grid) out.push_back(p(g.x, g.y));
        c.draw_colored_polygon(std::move(out), k, true);
    }
    void disc(double x, double y, double r, Color k) const { c.draw_circle(p(x, y), r * s, k, true); }
    void ring(double x, double y, double r, double w, Color k) const {
        c.draw_circle_outline(p(x, y), r * s, k, w * s, true);
    }
    void line(double x0, double y0, double x1, double y1, double w, Color k) const {
        c.draw_line(p(x0, y0), p(x1, y1), k, w * s, true);
    }
    void stroke(std::initializer_list<Vec2> grid, double w, Color k, bool closed = false) const {
        auto v = pts(grid);
        // The polyline is open by itself, so the first point is repeated to close it; a closed
        // stroke needs at least one point.
        if (closed) v.push_back(v.front());
        c.draw_polyline(std::move(v), k, w * s, true);
    }
    // An arc from a0 to a1 (radians, y down: growing angles turn clockwise).
    void arc(double x, double y, double r, double a0, double a1, double w, Color k, int n = 32) const {
        std::vector<Vec2> v;
        v.reserve(n + 1);
        for (int i = 0; i <= n; ++i) {
            const double a = a0 + (a1 - a0) * i / n;
            v.push_back(p(x + std::cos(a) * r, y + std::sin(a) * r));
        }
        c.draw_polyline(std::move(v), k, w * s, true);
    }
    // A box with soft corners (radius 3 grid units).
    void box(double x, double y, double w, double h, Color k, double r = 3) const {
        // The radius may not exceed half a side, or neighbouring corners would overlap. A pause
        // bar 6 wide with radius 3 sits right at that limit, so its ends are half circles.
        r = std::min({r, w / 2, h / 2});
        std::vector<Vec2> v;
        // The order of the centres, clockwise from the top right, has to match the quarter turn
        // that q selects below. Swapping two would make the outline cross itself.
        const Vec2 centres[4] = {{x + w - r, y + r}, {x + w - r, y + h - r}, {x + r, y + h - r}, {x + r, y + r}};
        for (int q = 0; q < 4; ++q)
            for (int i = 0; i <= 4; ++i) {
                const double a = -PI / 2 + q * PI / 2 + (PI / 2) * i / 4;
                v.push_back({centres[q].x + std::cos(a) * r, centres[q].y + std::sin(a) * r});
            }
        poly(v, k);
    }
    void rect(double x, double y, double w, double h, Color k) const {
        poly({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, k);
    }
};

// Walks ten corners in steps of 36°, outer and inner radius by turns, starting straight up. Around
// (16, 16) with radii 13 and 6 the first is (16, 3) and the sixth is (16, 22).
std::vector<Vec2> star_grid(double cx, double cy, double outer, double inner) {
    std::vector<Vec2> v;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? outer : inner;
        const double a = -PI / 2 + i * PI / 5;
        v.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
    }
    return v;
}

const Color NAVY = Color::hex("2b2f58");
const Color ROSE = Color::hex("e8456f");

void draw_kind(const Pen& d, std::string_view kind, Color k) {
    if (kind == "star") {
        d.poly(star_grid(16, 16, 13, 6), k);
    } else if (kind == "heart") {
        d.disc(11, 12, 7, k);
        d.disc(21, 12, 7, k);
        // The triangle's upper corners lie on the edges of the two discs, so the outline runs on
        // without a step.
        d.poly({{4.55, 14.7}, {27.45, 14.7}, {16, 28}}, k);
    } else if (kind == "infinity") {
        d.ring(10, 16, 6, 4, k);
        d.ring(22, 16, 6, 4, k);
    } else if (kind == "people") {
        d.disc(12, 9, 5, k);
        d.poly({{7, 16}, {17, 16}, {19.5, 27}, {4.5, 27}}, k);
        d.disc(23, 13.5, 4, k);
        d.poly({{19.5, 19.5}, {26.5, 19.5}, {28.5, 28}, {17.5, 28}}, k);
    } else if (kind == "user") {
        d.disc(16, 10, 6, k);
        d.poly({{9.5, 18}, {22.5, 18}, {26, 29}, {6, 29}}, k);
    } else if (kind == "podium") {
        d.box(11, 12, 10, 16, k, 1.5);
        d.box(3, 17, 8, 11, k, 1.5);
        d.box(21, 21, 8, 7, k, 1.5);
        d.disc(16, 7.5, 3, k);
    } else if (kind == "adventure") {
        d.poly({{2, 28}, {10.5, 13}, {14, 18.5}, {20, 9}, {30, 28}}, k);
        d.line(20, 9.5, 20, 2.5, 1.6, k);
        d.poly({{20.6, 2.2}, {27, 4.6}, {20.6, 7}}, k);
    } else if (kind == "smile") {
        d.disc(16, 16, 13, k);
        d.disc(11.5, 13, 1.9, NAVY);
        d.disc(20.5, 13, 1.9, NAVY);
        // With y down, the turn from 32.4° to 147.6° passes through 90° at the bottom, which makes
        // the mouth curve upwards at its ends.
        d.arc(16, 16, 7, 0.18 * PI, 0.82 * PI, 2.3, NAVY, 16);
    } else if (kind == "shop") {
        d.box(5, 13, 22, 15, k);
        d.poly({{6.5, 5}, {25.5, 5}, {29, 13.5}, {3, 13.5}}, k);
        // Translucent black darkens whatever colour the icon has, so the door needs no colour of
        // its own.
        d.rect(13, 18, 6, 10, Color(0, 0, 0, 0.25f));
    } else if (kind == "pause") {
        d.box(8, 6, 6, 20, k);
        d.box(18, 6, 6, 20, k);
    } else if (kind == "play") {
        d.poly({{10, 6}, {26, 16}, {10, 26}}, k);
    } else if (kind == "back" || kind == "left") {
        d.stroke({{20, 7}, {11, 16}, {20, 25}}, 3.5, k);
    } else if (kind == "right") {
        d.stroke({{12, 7}, {21, 16}, {12, 25}}, 3.5, k);
    } else if (kind == "exit") {
        d.stroke({{17, 6}, {6, 6}, {6, 26}, {17, 26}}, 2.8, k);
        d.line(12, 16, 27, 16, 2.8, k);
        d.stroke({{22, 11}, {27, 16}, {22, 21}}, 2.8, k);
    } else if (kind == "jump") {
        d.stroke({{8, 14}, {16, 6}, {24, 14}}, 3.5, k);
        d.line(16, 6.5, 16, 27, 3.5, k);
    } else if (kind == "retry") {
        // 306° of a turn; the gap sits at the top, a little right of centre.
        const double a0 = deg_to_rad(-40), a1 = a0 + deg_to_rad(306);
        d.arc(16, 16, 10, a0, a1, 3, k, 40);
        const Vec2 end{16 + std::cos(a1) * 10, 16 + std::sin(a1) * 10};
        // t points along the turn and n away from the centre. The arc stops at 266°, almost
        // straight up, so the arrow points right into the gap: its tip lies 4.2 ahead of the end,
        // its base is 8.4 wide and 1 behind.
        const Vec2 t{-std::sin(a1), std::cos(a1)}, n{std::cos(a1), std::sin(a1)};
        const Vec2 tip = end + t * 4.2, b1 = end + n * 4.2 - t * 1.0, b2 = end - n * 4.2 - t * 1.0;
        d.poly({tip, b1, b2}, k);
    } else if (kind == "settings") {
        d.ring(16, 16, 9, 4, k);
        // Eight teeth, 45° apart, begin on the ring's own radius of 9, so no gap shows between
        // tooth and ring.
        for (int i = 0; i < 8; ++i) {
            const double a = i * PI / 4;
            d.line(16 + std::cos(a) * 9, 16 + std::sin(a) * 9, 16 + std::cos(a) * 13, 16 + std::sin(a) * 13, 5, k);
        }
        d.disc(16, 16, 3, k);
    } else if (kind == "map") {
        d.stroke({{4, 8}, {12, 5}, {20, 8}, {28, 5}, {28, 24}, {20, 27}, {12, 24}, {4, 27}}, 2.3, k, true);
        d.line(12, 5, 12, 24, 2, k);
        d.line(20, 8, 20, 27, 2, k);
    } else if (kind == "cat") {
        d.poly({{6.5, 15}, {7.5, 3.5}, {15, 9.5}}, k);
        d.poly({{25.5, 15}, {24.5, 3.5}, {17, 9.5}}, k);
        d.disc(16, 18, 10.5, k);
        const Color eye = Color::hex("283e4b");
        d.disc(12, 18, 1.9, eye);
        d.disc(20, 18, 1.9, eye);
    } else if (kind == "shirt") {
        d.stroke({{11, 5}, {5.5, 7.5}, {2.5, 13}, {7, 16}, {9, 14.5}, {9, 28}, {23, 28}, {23, 14.5}, {25, 16},
                  {29.5, 13}, {26.5, 7.5}, {21, 5}, {16, 8.5}},
                 2.5, k, true);
    } else if (kind == "trophy") {
        d.ring(8, 10, 3.6, 2, k);
        d.ring(24, 10, 3.6, 2, k);
        d.poly({{9, 5}, {23, 5}, {22.5, 12}, {19, 17}, {13, 17}, {9.5, 12}}, k);
        d.rect(14.5, 16.5, 3, 6, k);
        d.box(9.5, 22, 13, 5, k, 1.5);
    } else if (kind == "lock") {
        // PI to TAU is the upper half circle with y down. It ends at y 14, the body's top edge, so
        // the two parts meet.
        d.arc(16, 14, 7, PI, TAU, 3, k, 20);
        d.box(7, 14, 18, 14, k);
        d.disc(16, 20.5, 2.2, Color::hex("304958"));
    } else if (kind == "plus") {
        d.line(16, 6, 16, 26, 5, k);
        d.line(6, 16, 26, 16, 5, k);
    } else if (kind == "wheel") {
        static const char* wedges[6] = {"ff6fae", "ffc93c", "2fb8ff", "1fc99a", "8a6cff", "ff9a3c"};
        for (int i = 0; i < 6; ++i) {
            std::vector<Vec2> v{{16, 17}};
            for (int j = 0; j <= 8; ++j) {
                // Wedge i covers i × 60° to (i + 1) × 60° in eight steps, so neighbours share an
                // edge. The rim is drawn afterwards to cover their outer ends.
                const double a = (i + j / 8.0) * PI / 3;
                v.push_back({16 + std::cos(a) * 11, 17 + std::sin(a) * 11});
            }
            d.poly(v, Color::hex(wedges[i]));
        }
        d.ring(16, 17, 11, 2.4, k);
        d.disc(16, 17, 2.6, k);
        d.poly({{12.5, 3}, {19.5, 3}, {16, 9}}, ROSE);
    } else if (kind == "sound") {
        d.poly({{4, 12}, {10, 12}, {17, 6}, {17, 26}, {10, 20}, {4, 20}}, k);
        d.arc(17, 16, 5.5, -PI / 4, PI / 4, 2.4, k, 12);
        d.arc(17, 16, 10, -PI / 4, PI / 4, 2.4, k, 16);
    } else if (kind == "chest") {
        d.box(4, 14, 24, 14, Color::hex("8a4f24"));
        d.box(4, 7, 24, 8, Color::hex("b8692e"));
        const Color band = Color::hex("ffc93c");
        // The bands come after lid and body and run 21 units down, across both; the colour passed
        // in plays no part in this kind.
        d.rect(8, 7, 2.5, 21, band);
        d.rect(21.5, 7, 2.5, 21, band);
        d.box(13, 11.5, 6, 7, Color::hex("ffd45c"), 1.5);
        d.disc(16, 14.5, 1.3, Color::hex("5a3414"));
    } else if (kind == "crown") {
        d.poly({{5, 24}, {5, 9}, {10.5, 16}, {16, 6}, {21.5, 16}, {27, 9}, {27, 24}}, k);
        d.rect(5, 22, 22, 4, k.darkened(0.30f));
        d.disc(16, 17.5, 2.4, ROSE);
    } else if (kind == "flag") {
        d.line(8, 4, 8, 29, 2.6, k.darkened(0.35f));
        d.poly({{9.2, 4.5}, {26, 10.5}, {9.2, 16.5}}, k);
    } else if (kind == "gift") {
        const Color ribbon = Color::hex("ffc93c");
        // Drawn first, so that the lid, which starts at y 10, covers the lower edge of both loops.
        d.ring(12, 7, 3.3, 2.4, ribbon);
        d.ring(20, 7, 3.3, 2.4, ribbon);
        d.rect(5, 14, 22, 14, Color::hex("ff6fae"));
        d.rect(3.5, 10, 25, 5, Color::hex("ff8fc4"));
        d.rect(14, 10, 4, 18, ribbon);
    } else if (kind == "clock") {
        d.disc(16, 16, 13, k);
        d.disc(16, 16, 10, Color::hex("fff8ec"));
        const Color hand = k.darkened(0.30f);
        d.line(16, 16, 16, 8.5, 2.4, hand);
        d.line(16, 16, 22, 17.6, 2.4, hand);
    } else if (kind == "gate") {
        d.arc(16, 17, 11, PI, TAU, 4, k, 24);
        // The posts stand at 16 ± 11 and start at y 17, exactly where the arch ends.
        d.line(5, 17, 5, 28, 4, k);
        d.line(27, 17, 27, 28, 4, k);
    }
}

}  // namespace

UiIcon::UiIcon(std::string k, Color c, Vec2 size) : Control("UiIcon"), kind(std::move(k)), color(c) {
    set_mouse_filter(MouseFilter::Ignore);
    set_custom_minimum_size(size);
}

void UiIcon::set_kind(std::string k) {
    if (k == kind) return;
    kind = std::move(k);
    queue_redraw();
}

void UiIcon::set_color(Color c) {
    if (c == color) return;
    color = c;
    queue_redraw();
}

// texture_for relies on this test to keep other names out of the asset path, and _draw uses it to
// choose between picture and drawing.
bool UiIcon::is_currency(std::string_view k) { return k == "coin" || k == "diamond" || k == "token"; }

const std::vector<std::string_view>& UiIcon::vector_kinds() {
    static const std::vector<std::string_view> kinds = {
        "star", "heart", "infinity", "people", "user", "podium", "adventure", "smile",
        "shop", "pause", "play", "back", "left", "right", "exit", "jump",
        "retry", "settings", "map", "cat", "shirt", "trophy", "lock", "plus",
        "wheel", "sound", "chest", "crown", "flag", "gift", "clock", "gate"};
    return kinds;
}

TexturePtr UiIcon::texture_for(std::string_view k) {
    if (!is_currency(k)) return nullptr;
    // Loaded once for the program: three small pictures, rasterised large
    // enough to stay crisp at the biggest size a page shows them.
    static std::mutex lock;
    // std::less<> lets find compare a string_view directly, without building a string for each
    // lookup.
    static std::map<std::string, TexturePtr, std::less<>> cache;
    // Held through the load as well, so two callers asking at once cannot rasterise the same
    // picture twice.
    std::lock_guard guard(lock);
    if (auto it = cache.find(k); it != cache.end()) return it->second;
    TexturePtr tex;
    const auto path = io::packaged("assets/currency/" + std::string(k) + ".svg");
    Image img = io::load_svg(path, 192, 192);
    if (!img.empty()) tex = Texture::from_image(std::move(img));
    // A failed load is stored as null too: later calls return it at once rather than reading the
    // file at every draw, and _draw then paints nothing.
    cache.emplace(std::string(k), tex);
    return tex;
}

void UiIcon::_draw() {
    const Vec2 sz = size();
    const double side = std::min(sz.x, sz.y);
    if (side <= 0) return;
    const double s = side / 32.0;
    // A 64 × 80 control gives side 64, s 2 and o (0, 8), so the grid centre (16, 16) lands on (32,
    // 40), the middle of the control.
    const Vec2 o = (sz - Vec2{side, side}) * 0.5;
    if (is_currency(kind)) {
        if (TexturePtr t = texture_for(kind)) draw_texture_rect(t, Rect2{o, {side, side}});
        return;
    }
    draw_kind(Pen{*this, o, s}, kind, color);
}

}  // namespace pz

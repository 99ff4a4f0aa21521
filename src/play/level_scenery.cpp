/*
 * Decorates the tall platforms of a level with still props painted straight from its record.
 * `grounds` filters the platform list, and `draw_ground` chooses the pieces for each ground from
 * its position in that filtered list and from the level's world. Adding or removing one tall
 * platform therefore changes the decoration of those after it. The fainter look is decided once,
 * on entering the tree, so the record has to be set before that.
 */
#include "play/level_scenery.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/math.hpp"
#include "play/world_art_v126.hpp"

namespace pz {

// A record without an id reads as 0 and falls outside 1 to 6, so the key alone is not enough.
bool LevelScenery::faint_for(const Json& level) {
    if (!level.is_object() || !level.contains("design_cp13")) return false;
    const int64_t id = json_int(level, "id", 0);
    return id >= 1 && id <= 6;
}

// Keeps the order of the record, which `draw_ground` depends on through its index. Entries that
// are too short or hold a value that is not a finite number are skipped, so one bad entry does not
// stop the rest.
std::vector<Rect2> LevelScenery::grounds(const Json& level) {
    std::vector<Rect2> out;
    const Json& list = json_arr(level, "platforms");
    for (const Json& e : list) {
        if (!e.is_array() || e.size() < 4) continue;
        bool ok = true;
        // The type is checked before the value is read, and the loop ends at the first bad number.
        for (size_t i = 0; i < 4 && ok; ++i) ok = is_number(e[i]) && std::isfinite(as_num(e[i]));
        if (!ok) continue;
        const Rect2 r(as_num(e[0]), as_num(e[1]), as_num(e[2]), as_num(e[3]));
        if (r.size.y >= GROUND_HEIGHT) out.push_back(r);
    }
    return out;
}

void LevelScenery::_enter_tree() {
    if (faint_for(level)) {
        set_z_index(FAINT_Z);
        set_modulate(Color(1, 1, 1, FAINT));
    }
}

void LevelScenery::_draw() {
    drawn_ = 0;
    if (!level.is_object() || level.empty()) return;
    const int world = WorldArt::level_world(level);
    int g = 0;
    // `g` counts only the grounds drawn, not their places in the record's platform list, and ends
    // as the total.
    for (const Rect2& r : grounds(level)) draw_ground(r, g++, world);
    drawn_ = g;
}

// The pieces repeat every six grounds: 0 has roots and a signpost, 1 a gateway and a lamp, 2
// roots, 3 a signpost and a lamp, 4 a gateway and roots, 5 a lamp. The world prop stands on each
// of them. `world` indexes the colour table unchecked, so it must be in range.
void LevelScenery::draw_ground(const Rect2& r, int g, int world) {
    const double L = r.position.x, W = r.size.x, y = r.position.y, R = L + W;
    // The gateway's middle. A ground starting at 1000 and 800 wide puts it at 1520, with posts at
    // 1450 and 1590.
    const double x = L + 0.65 * W;
    const Color C = Color::hex(COLORS[world]);
    const Color P = C.lightened(0.2f);
    // 1. Gateway.
    if (g % 3 == 1) {
        for (double px : {x - 70, x + 70}) {
            draw_rect(Rect2(px - 15, y - 185, 30, 185), C);
            draw_rect(Rect2(px - 20, y - 190, 40, 15), P);
            draw_rect(Rect2(px - 21, y - 20, 42, 20), P);
            for (double h : {35.0, 72.0, 109.0, 146.0}) draw_rect(Rect2(px - 15, y - h - 1, 30, 2), C.darkened(0.22f));
        }
        if (world == 1 || world == 3) {
            draw_rect(Rect2(x - 90, y - 210, 180, 24), P);
            const Color slat = Color::hex("bd9b70");
            for (int k = 0; k < 8; ++k) {
                // The slats run from 77 px left of the middle to 77 px right, centred on the beam.
                const double sx = x - 90 + 13 + 22.0 * k;
                draw_line({sx - 4, y - 188}, {sx + 4, y - 208}, slat, 8);
            }
        } else {
            // The radius equals half the distance between the posts, so the arch ends on their
            // centre lines. With y growing downwards, PI to TAU is the upper half.
            draw_arc({x, y - 185}, 70, PI, TAU, 24, P, 24, true);
            if (world == 4)
                draw_colored_polygon({{x - 30, y - 205}, {x + 30, y - 205}, {x + 30, y - 100}, {x, y - 120}, {x - 30, y - 100}},
                                     Color::hex("966f97"));
        }
    }
    // 2. The world prop near the left end.
    switch (world) {
        case 0: {
            const double bx = L + 38;
            draw_colored_polygon({{bx - 8, y}, {bx + 8, y}, {bx + 15, y - 115}, {bx - 1, y - 115}}, C.darkened(0.15f));
            for (int k = 0; k < 4; ++k) {
                // The four crowns sit 17 px apart around the top of the leaning trunk, at heights
                // of 110 and 132 in turn, so that they overlap into one canopy.
                const Vec2 c{bx + 7 + (k - 1.5) * 17, y - (k % 2 == 0 ? 110.0 : 132.0)};
                draw_circle(c, 30, Color::hex("5ec27d"));
                draw_arc(c, 25, PI, TAU, 14, Color::hex("a6eab6"), 6, true);
            }
            break;
        }
        case 1: {
            const Vec2 c{L + 50, y - 77};
            for (int k = 0; k < 12; ++k) {
                const double a = TAU * k / 12;
                const Vec2 d{std::cos(a), std::sin(a)};
                // The teeth start 36 px from the centre, inside the disc of radius 40 painted
                // next, which hides their inner ends. The order of these calls matters.
                draw_line(c + d * 36, c + d * 51, Color::hex("ad8d69"), 13);
            }
            draw_circle(c, 40, Color::hex("6f6363"));
            draw_circle_outline(c, 28, Color::hex("c1a77c"), 8, true);
            draw_circle(c, 9, Color::hex("364c59"));
            break;
        }
        case 2:
        case 3: {
            const Color dark = Color::hex(world == 2 ? "8884b3" : "b16e67");
            const Color light = Color::hex(world == 2 ? "b0b9d1" : "de9b79");
            const double at[3] = {25, 47, 69}, tip[3] = {65, 95, 65}, lean[3] = {8, 4, 0};
            for (int k = 0; k < 3; ++k) {
                const double bx = L + at[k];
                const Vec2 top{bx - lean[k], y - tip[k]};
                draw_colored_polygon({{bx - 11, y}, {bx + 11, y}, top}, dark, true);
                // Painted over the right half of the dark spike to give it a lit side; drawn
                // first, it would be covered.
                draw_colored_polygon({{bx, y}, {bx + 11, y}, top}, light, true);
            }
            break;
        }
        default: {
            const double px = L + 45;
            draw_rect(Rect2(px - 3, y - 120, 6, 120), P);
            draw_colored_polygon({{px + 3, y - 120}, {px + 58, y - 106}, {px + 3, y - 92}}, Color::hex("b590ad"), true);
            break;
        }
    }
    // 3. Roots under the right end (they show below the platform's bottom).
    if (g % 2 == 0) {
        const double in[3] = {25, 44, 63}, len[3] = {75, 92, 109};
        // Counted from the right end, each root is 17 px longer than the one before and leans 12
        // px to the left.
        for (int k = 0; k < 3; ++k) draw_line({R - in[k], y + 18}, {R - in[k] - 12, y + 18 + len[k]}, C, 5, true);
    }
    // 4. Signpost.
    if (g % 3 == 0) {
        // The cap keeps the sign near the left end of wide grounds: a width of 300 puts it 72 px
        // in, while 500 would give 120 and is held at 100.
        const double sx = L + std::min(0.24 * W, 100.0);
        draw_rect(Rect2(sx - 2.5, y - 78, 5, 78), P);
        const Rect2 board(sx - 18, y - 80, 36, 26);
        draw_rect(board, Color::hex("6b4fa8"));
        draw_rect(board, P, false, 2);
        const Color dot = Color::hex(world <= 1 ? "e5bc82" : "b8d4e3");
        for (int k = -1; k <= 1; ++k) draw_circle(board.center() + Vec2{9.0 * k, 0}, 2.3, dot);
    }
    // 5. Hanging lamp.
    if (g % 2 == 1) {
        const Vec2 c{L + 0.82 * W, y - 125};
        // The cord stops 12 px above the lamp's centre, just where the outer ring begins.
        draw_line({c.x, y - 174}, {c.x, y - 137}, P, 2);
        draw_circle(c, 15, Color::hex("ffe1a1").with_alpha(0.1f));
        draw_circle(c, 7, Color::hex("f6d39c"));
        draw_circle_outline(c, 12, Color::hex("f6d39c").with_alpha(0.45f), 2, true);
    }
}

}  // namespace pz

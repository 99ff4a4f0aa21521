/*
 * Hangs one prop about every 420 px along the level and picks its kind from the level's world. The
 * layer only sets the scroll speed and creates a single drawer child, which keeps time and paints.
 * Place and phase come from the prop's index, so the row looks the same on each visit. The record
 * is handed to the drawer when the layer enters the tree; one assigned to the layer later does not
 * reach it.
 */
#include "play/level_parallax.hpp"

#include <cmath>

#include "engine/core/math.hpp"
#include "play/world_art_v126.hpp"

namespace pz {

// The two extra props carry the row past the right end: a width of 2000 gives 4 + 2 = 6 props, the
// last at x = 2265 before any sway.
int LevelParallax::prop_count(const Json& level) {
    return static_cast<int>(std::floor(WorldArt::level_width(level) / 420)) + 2;
}

void LevelParallax::_enter_tree() {
    // Along x the layer moves 82 px for 100 px of camera travel; along y it keeps pace with the
    // camera.
    set_motion_scale({0.82, 1.0});
    set_z_index(Z);
    // Entering the tree again keeps the first drawer instead of adding a second. The child list
    // owns it; `art` only points to it.
    if (!art) {
        auto d = std::make_unique<Drawer>();
        d->level = level;
        art = static_cast<Drawer*>(add_child(std::move(d)));
    }
}

void LevelParallax::Drawer::_process(double dt) {
    // A NaN or infinite step would stay in `t` for good and spoil every later sine, so such steps
    // are dropped.
    if (!animated || !std::isfinite(dt) || dt <= 0) return;
    t += dt;
    clock += dt;
    // `t` advances on every tick but repainting waits for about 0.05 s, which is every third tick
    // at 60 a second. The clock restarts from 0, so time beyond the interval is not carried over.
    if (clock >= 1.0 / FPS - WorldArt::CADENCE_SLACK) {
        clock = 0.0;
        queue_redraw();
    }
}

void LevelParallax::Drawer::_draw() {
    // Reset before the early return, so that an empty record reports 0 props and not the count of
    // an earlier redraw.
    drawn_ = 0;
    if (!level.is_object() || level.empty()) return;
    const int world = WorldArt::level_world(level);
    const int n = prop_count(level);
    auto f = [](double v) { return static_cast<float>(v); };
    for (int i = 0; i < n; ++i) {
        // The remainder shifts each prop by less than 120 px to break up the even spacing without
        // changing the order: the first four stand at 160, 677, 1074 and 1471.
        const double x = 160 + 420.0 * i + (97 * i % 120);
        const double sway = 4 * std::sin(1.2 * t + i);
        switch (world) {
            case 0: {
                const double p = 0.5 + 0.5 * std::sin(2 * t + i);
                const Vec2 c{x + sway, 200 + 30.0 * (i % 3)};
                const Color glow = Color::hex("ffd27a");
                draw_line({c.x, -200}, {c.x, c.y - 12}, Color(0.45f, 0.4f, 0.55f, 0.35f), 2);
                draw_circle(c, 26, glow.with_alpha(f(0.08 + 0.06 * p)));
                draw_rect(Rect2(c.x - 8, c.y - 11, 16, 22), glow.with_alpha(0.38f));
                const Color cap(0.35f, 0.3f, 0.5f, 0.32f);
                draw_rect(Rect2(c.x - 10, c.y - 14, 20, 5), cap);
                draw_rect(Rect2(c.x - 10, c.y + 10, 20, 5), cap);
                break;
            }
            case 1: {
                // Lengths cycle through 120, 170 and 220, which give 8, 12 and 15 links. The gear
                // hangs 24 px below the end of that length, so its teeth, reaching 26.4 px from
                // the centre, stay clear of the last link.
                const double len = 120 + 50 * (i % 3);
                const Color link(0.55f, 0.45f, 0.35f, 0.35f);
                const int rings = static_cast<int>(std::floor(len / 14));
                for (int k = 0; k < rings; ++k) draw_circle_outline({x, 7 + 14.0 * k}, 5, link, 2);
                // Even gears turn one way at 0.6 rad/s, odd ones the other way at 0.8.
                const double r = 22, turn = (i % 2 == 0 ? 0.6 : -0.8) * t;
                const Vec2 c{x, len + 24};
                const Color brass(0.85f, 0.65f, 0.3f, 0.35f);
                for (int k = 0; k < 8; ++k) {
                    const double a = turn + TAU * k / 8;
                    const Vec2 d{std::cos(a), std::sin(a)};
                    draw_line(c + d * (0.8 * r), c + d * (1.2 * r), brass, 7);
                }
                draw_circle(c, r, brass);
                draw_circle(c, 0.35 * r, Color(0.4f, 0.3f, 0.25f, 0.4f));
                break;
            }
            case 2: {
                const double p = 0.5 + 0.5 * std::sin(1.6 * t + i);
                // Neighbouring clusters alternate between base heights of 210 and 250; the spikes
                // rise from that base while only the glow pulses.
                const Vec2 base{x, 210 + 40.0 * (i % 2)};
                draw_circle(base - Vec2{0, 20}, 34, Color(0.7f, 0.45f, 1.0f, f(0.07 + 0.05 * p)));
                const Color spike(0.75f, 0.55f, 1.0f, 0.45f);
                const double offs[3] = {-13, 0, 13}, hs[3] = {30, 46, 30};
                for (int k = 0; k < 3; ++k)
                    draw_colored_polygon({{base.x + offs[k] - 7, base.y}, {base.x + offs[k], base.y - hs[k]},
                                          {base.x + offs[k] + 7, base.y}},
                                         spike, true);
                break;
            }
            case 3: {
                const double p = 0.5 + 0.5 * std::sin(3 * t + i);
                const double len = 100 + 40 * (i % 3);
                const Vec2 top{x + sway, 0};
                draw_line(top, top + Vec2{0, len}, Color(0.3f, 0.2f, 0.2f, 0.4f), 3);
                const Vec2 c = top + Vec2{0, len + 16};
                draw_circle(c, 22, Color(1, 0.45f, 0.1f, f(0.10 + 0.08 * p)));
                draw_rect(Rect2(c.x - 12, c.y - 10, 24, 20), Color(0.3f, 0.22f, 0.22f, 0.5f));
                draw_circle(c, 6, Color(1, 0.6f, 0.2f, 0.7f));
                break;
            }
            // Takes world 4 and any value without a case of its own.
            default: {
                const Vec2 rod{x + sway / 2, 120 + 24.0 * (i % 2)};
                draw_rect(Rect2(rod.x - 18, rod.y - 1.5, 36, 3), Color(0.5f, 0.35f, 0.5f, 0.5f));
                const double w = 3 * std::sin(2 * t + i);
                const Color cloth = i % 2 == 0 ? Color(0.85f, 0.35f, 0.55f, 0.45f) : Color(0.55f, 0.4f, 0.85f, 0.45f);
                // Only the lower points take `w`, so the cloth swings by up to 3 px while its
                // upper edge stays on the rod. The middle point sits 10 px higher than the corners
                // and cuts a notch.
                draw_colored_polygon({{rod.x - 14, rod.y + 2}, {rod.x + 14, rod.y + 2}, {rod.x + 14 + w, rod.y + 50},
                                      {rod.x + w, rod.y + 40}, {rod.x - 14 + w, rod.y + 50}},
                                     cloth, true);
                draw_circle({rod.x, rod.y + 18}, 5, Color(1, 0.85f, 0.35f, 0.6f));
                break;
            }
        }
        ++drawn_;
    }
}

}  // namespace pz

#include "play/backdrop.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/math.hpp"
#include "play/world_art_v126.hpp"
#include "shell/asset_depot.hpp"

namespace pz {

namespace {

double wrap(double a, double w) { return fposmod(a, w); }

std::vector<Vec2> ellipse_points(Vec2 c, double rx, double ry, double angle) {
    std::vector<Vec2> pts;
    const double ca = std::cos(angle), sa = std::sin(angle);
    for (int k = 0; k < 10; ++k) {
        const double a = TAU * k / 10;
        const double x = rx * std::cos(a), y = ry * std::sin(a);
        pts.push_back({c.x + x * ca - y * sa, c.y + x * sa + y * ca});
    }
    return pts;
}

}  // namespace

Backdrop::Backdrop() : CanvasItem("Backdrop") {
    set_z_index(Z);
    set_process(true);
}

int Backdrop::shown_world() const { return static_cast<int>(posmod(world_index, 5)); }

std::string Backdrop::picture_path(int world) { return strf("assets/scenery/world_%d.png", world); }

void Backdrop::_process(double dt) {
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    bool redraw = false;
    // 1. The picture of the world shown, once the loader has it.
    const int w = shown_world();
    if (picture_world_ != w && depot) {
        if (TexturePtr tex = depot->texture_ready(picture_path(w))) {
            picture_ = std::move(tex);
            picture_world_ = w;
            redraw = true;
        }
    }
    // 2.
    if (in_menu != last_in_menu_ || std::abs(camera_x - last_camera_x_) > 0.8) {
        last_in_menu_ = in_menu;
        last_camera_x_ = camera_x;
        redraw = true;
    }
    if (weather_level != last_weather_ || lobby_overlay != last_overlay_) {
        last_weather_ = weather_level;
        last_overlay_ = lobby_overlay;
        redraw = true;
    }
    // 3. The weather clock.
    if (weather_level > 0 && !reduced_motion && !static_menu) {
        clock_ += dt;
        if (clock_ >= (weather_level >= 2 ? 0.05 : 0.10) - WorldArt::CADENCE_SLACK) {
            time_ += clock_;
            clock_ = 0.0;
            redraw = true;
        }
    }
    if (redraw) queue_redraw();
}

void Backdrop::_draw() {
    ++redraws_;
    drawn_particles_ = 0;
    // 1.
    if (picture_) {
        const double drift = clampd(DRIFT_RATE * camera_x, 0.0, MAX_DRIFT);
        draw_texture_rect(picture_, Rect2(-30 - drift, -10, PICTURE_W, PICTURE_H),
                          in_menu ? Color::white() : Color::hex("f4f7ff"));
    }
    // 2. White wash.
    if (in_menu || !WorldArt::enabled) {
        const Color clear(1, 1, 1, 0), wash(1, 1, 1, 0.16f);
        draw_polygon({{0, 0}, {DESIGN_W, 0}, {DESIGN_W, DESIGN_H}, {0, DESIGN_H}}, {clear, clear, wash, wash});
    }
    // 3. The menus' warm light from the left.
    if (in_menu) {
        const Color warm(1.0f, 0.97f, 0.92f, 0.42f), none(1.0f, 0.97f, 0.92f, 0.0f);
        draw_polygon({{0, 0}, {DESIGN_W, 0}, {DESIGN_W, DESIGN_H}, {0, DESIGN_H}}, {warm, none, none, warm});
        if (lobby_overlay) return;
    }
    // 4-5.
    if (weather_level <= 0) return;
    const int step = weather_level >= 2 ? 1 : 2;
    if (in_menu) draw_motes(step);
    else draw_weather(shown_world(), step);
}

void Backdrop::draw_motes(int step) {
    const double tau = time_;
    for (int i = 0; i < 25; i += step) {
        const double x = wrap(173.7 * i - 0.07 * camera_x + 13 * std::sin(0.24 * tau + i), 1380) - 40;
        const double y = 100 + wrap(79.2 * i, 530) + 9 * std::sin(0.45 * tau + i);
        const float a = static_cast<float>(0.15 + 0.16 * (std::sin(1.3 * tau + i) + 1));
        if (i % 4 == 0) draw_circle({x, y}, 4, Color(0.94f, 0.87f, 0.61f, 0.08f * a));
        draw_circle({x, y}, 1.6, Color(0.97f, 0.89f, 0.66f, a));
        ++drawn_particles_;
    }
}

void Backdrop::draw_weather(int world, int step) {
    const double tau = time_, d = 0.07 * camera_x;
    auto f = [](double v) { return static_cast<float>(v); };
    switch (world) {
        case 0:
            for (int i = 0; i < 22; i += step) {
                const double x = wrap(173.7 * i - d + 30 * std::sin(0.5 * tau + i), 1380) - 40;
                const double y = 120 + wrap(79.2 * i, 500) + 18 * std::sin(0.8 * tau + 2 * i);
                const double b = clampd(std::sin(2.2 * tau + 1.7 * i), 0, 1);
                draw_circle({x, y}, 7, Color(0.75f, 1.0f, 0.45f, f(0.10 * b)));
                draw_circle({x, y}, 2.2, Color(0.9f, 1.0f, 0.55f, f(0.25 + 0.6 * b)));
                ++drawn_particles_;
            }
            for (int i = 0; i < 9; i += step) {
                const double fall = wrap((28 + 3 * i) * tau + 90 * i, 820) - 60;
                const double x = wrap(151 * i - 1.4 * d + 0.45 * fall, 1380) - 40;
                draw_colored_polygon(ellipse_points({x, fall}, 6, 6 * 0.45, 1.6 * tau + i),
                                     Color(0.45f, 0.78f, 0.45f, 0.55f), true);
                ++drawn_particles_;
            }
            break;
        case 1:
            for (int i = 0; i < 6; i += step) {
                const Vec2 c{wrap(260 * i - 0.6 * d, 1440) - 80, 140 + 170.0 * (i % 3)};
                const double r = 26 + 12 * (i % 3);
                const double turn = (i % 2 == 0 ? 0.4 : -0.5) * tau;
                const Color ghost(1.0f, 0.92f, 0.75f, 0.10f);
                for (int k = 0; k < 8; ++k) {
                    const double a = turn + TAU * k / 8;
                    const Vec2 dir{std::cos(a), std::sin(a)};
                    draw_line(c + dir * (0.8 * r), c + dir * (1.25 * r), ghost, 0.3 * r, true);
                }
                draw_circle_outline(c, r, ghost.with_alpha(0.12f), 0.35 * r, true);
                ++drawn_particles_;
            }
            for (int i = 0; i < 12; i += step) {
                const double rise = wrap(24 * tau + 61 * i, 600);
                const double x = wrap(113 * i - d, 1360) - 40 + 10 * std::sin(tau + i);
                draw_circle({x, 720 - rise}, 10 + 0.05 * rise, Color(1, 1, 1, f(0.16 * (1 - rise / 600))));
                ++drawn_particles_;
            }
            break;
        case 2:
            for (int i = 0; i < 16; i += step) {
                const double rise = wrap((30 + 6 * (i % 4)) * tau + 47 * i, 800);
                const double y = 760 - rise;
                const double x = wrap(89 * i - d, 1360) - 40 + 26 * std::sin(0.025 * rise + i);
                const Color c = i % 2 == 0 ? Color(0.72f, 0.5f, 1.0f) : Color(0.45f, 0.95f, 1.0f);
                for (int k = 0; k < 4; ++k)
                    draw_circle({x - 4 * std::sin(0.025 * (rise + 9 * k) + i), y + 9.0 * k}, 5.0 - k,
                                c.with_alpha(f(0.18 - 0.04 * k)));
                draw_circle({x, y}, 9, c.with_alpha(0.12f));
                draw_circle({x, y}, 4, c.with_alpha(0.75f));
                ++drawn_particles_;
            }
            break;
        case 3:
            for (int i = 0; i < 30; i += step) {
                const double rise = wrap((70 + 18 * (i % 5)) * tau + 37 * i, 780);
                const double x = wrap(67 * i - d + 14 * std::sin(1.5 * tau + i), 1360) - 40, y = 740 - rise;
                const double life = 1 - rise / 780;
                draw_circle({x, y}, 6, Color(1, 0.4f, 0.1f, f(0.12 * life)));
                draw_circle({x, y}, 2.2, Color(1, f(0.55 + 0.3 * life), 0.2f, f(0.9 * life)));
                ++drawn_particles_;
            }
            break;
        default:
            for (int i = 0; i < 24; i += step) {
                const double x = wrap(157 * i - d, 1380) - 40, y = 80 + wrap(83 * i, 540);
                const double w = std::max(0.0, std::sin(2.6 * tau + 1.9 * i));
                const Color c = i % 2 == 0 ? Color(1, 0.85f, 0.35f) : Color(1, 0.6f, 0.85f);
                const double h = 3 + 6 * w;
                if (w > 0) {
                    draw_line({x - h, y}, {x + h, y}, c.with_alpha(f(0.75 * w)), 2, true);
                    draw_line({x, y - h}, {x, y + h}, c.with_alpha(f(0.75 * w)), 2, true);
                }
                draw_circle({x, y}, 1.8, c.with_alpha(f(0.4 + 0.5 * w)));
                ++drawn_particles_;
            }
            break;
    }
}

}  // namespace pz

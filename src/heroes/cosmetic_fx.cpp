#include "heroes/cosmetic_fx.hpp"

#include <cmath>

namespace pz {

namespace {

constexpr double BURST_SECONDS = 1.4;

// The look of one particle by the item worn; its alpha comes from its place in the effect.
Fx::Particle styled(const std::string& item, int i, double clock, double alpha) {
    Fx::Particle p;
    if (item == "hearts") {
        p = {Fx::Shape::Heart, {}, 3.2, Color(0.98f, 0.49f, 0.64f)};
    } else if (item == "rainbow") {
        // Each particle its own hue, all drifting round the wheel over time.
        const double hue = 0.3 * clock + 0.16 * i;
        p = {Fx::Shape::Sparkle, {}, 3.1, Fx::rainbow(hue - std::floor(hue), 1.0)};
    } else if (item == "sparkles") {
        p = {Fx::Shape::Sparkle, {}, 3.4, Color(0.65f, 1.0f, 0.79f)};
    } else {
        p = {Fx::Shape::Star, {}, 3.4, Color(1.0f, 0.83f, 0.4f)};
    }
    p.color.a = float(alpha);
    return p;
}

}  // namespace

Fx::Fx() : CanvasItem("CosmeticFx") {}

void Fx::animate(double t, bool run, bool jump, double direction) {
    clock = std::isfinite(t) ? t : clock;
    running = run;
    jumping = jump;
    facing = direction < 0.0 ? -1.0 : 1.0;
    ++animations_;
    queue_redraw();
}

std::string Fx::item(std::string_view slot) const {
    auto it = outfit.find(slot);
    return it == outfit.end() || it->second.empty() ? "none" : it->second;
}

Color Fx::rainbow(double hue, double alpha) {
    constexpr double s = 0.55, v = 1.0;
    const double h = (hue - std::floor(hue)) * 6.0;
    const int sector = int(h) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r = v, g = t, b = p;  // sector 0
    switch (sector) {
    case 0: break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    return Color(float(r), float(g), float(b), float(alpha));
}

std::vector<Fx::Particle> Fx::particles() const {
    std::vector<Particle> out;
    const std::string trail = item("trail"), burst = item("jump_fx");
    if (running && trail != "none") {
        // A wavy line behind the hero, fading toward its end.
        for (int i = 0; i < 6; ++i) {
            Particle p = styled(trail, i, clock, 0.8 - 0.11 * i);
            p.position = {-facing * (15 + 8 * i), -5 + 4 * std::sin(7 * clock - i)};
            out.push_back(p);
        }
    }
    if (jumping && burst != "none") {
        // The upper half of a ring below the feet, widening, sinking and fading, then again.
        double phase = std::fmod(clock, BURST_SECONDS) / BURST_SECONDS;
        if (phase < 0) phase += 1.0;
        for (int i = 0; i < 7; ++i) {
            const double a = PI + i * PI / 6;
            Particle p = styled(burst, i, clock, 0.85 * (1 - phase));
            p.position = Vec2{std::cos(a), std::sin(a)} * (12 + 32 * phase) + Vec2{0, 12 + 18 * phase};
            out.push_back(p);
        }
    }
    return out;
}

void Fx::_draw() {
    for (const Particle& p : particles()) {
        const double r = p.radius;
        const Vec2 c = p.position;
        if (p.shape == Shape::Heart) {
            draw_circle(c + Vec2{-0.4 * r, -0.2 * r}, 0.55 * r, p.color);
            draw_circle(c + Vec2{0.4 * r, -0.2 * r}, 0.55 * r, p.color);
            draw_colored_polygon({c + Vec2{-0.88 * r, 0}, c + Vec2{0.88 * r, 0}, c + Vec2{0, r}}, p.color, true);
            continue;
        }
        // Points from straight up, alternately at the radius and well inside it.
        const int n = p.shape == Shape::Star ? 5 : 4;
        std::vector<Vec2> pts;
        pts.reserve(size_t(2 * n));
        for (int k = 0; k < 2 * n; ++k) {
            const double a = -PI / 2 + k * PI / n;
            const double rr = k % 2 == 0 ? r : 0.38 * r;
            pts.push_back(c + Vec2{std::cos(a), std::sin(a)} * rr);
        }
        draw_colored_polygon(std::move(pts), p.color, true);
    }
}

}  // namespace pz

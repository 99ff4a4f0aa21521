/*
 * Offers colour, card and shape helpers, and three controls that animate stars, a lit podium and a
 * falling drop out of plain polygons and lines. In each control _process advances t and queues
 * redraws, while _draw works the picture out anew. StarBurst and HeroStage look at motion on
 * entering the tree, so it has to be set before that; DizzyStars runs regardless and removes
 * itself at LIFE. StarBurst and HeroStage scale with their own size, whereas DizzyStars uses fixed
 * pixel distances around its origin.
 */
#include "screens/ui_v126_fx.hpp"

#include <algorithm>
#include <cmath>

#include "engine/canvas/canvas_item.hpp"
#include "engine/core/rng.hpp"

namespace pz::ui_v126_fx {

Color rarity_color(std::string_view tier) {
    static const std::array<std::pair<std::string_view, const char*>, 7> table = {{
        {"common", "9aa9c2"},
        {"rare", "4fb8ff"},
        {"special", "37cf9a"},
        {"epic", "a77bff"},
        {"legend", "ffbe3b"},
        {"mythic", "ff5fd2"},
        {"klasik", "ff9a5c"},
    }};
    for (const auto& [name, hex] : table)
        if (name == tier) return Color::hex(hex);
    // An unknown tier gets the same colour as "klasik", so the two must be changed together to
    // stay alike.
    return Color::hex("ff9a5c");
}

StyleBoxFlat card(Color bg, Color border, int radius, int border_w) {
    StyleBoxFlat s(bg);
    s.set_border_color(border);
    s.set_border_width_all(border_w);
    s.set_corner_radius_all(radius);
    s.set_content_margin(SIDE_LEFT, 16);
    s.set_content_margin(SIDE_RIGHT, 16);
    s.set_content_margin(SIDE_TOP, 12);
    s.set_content_margin(SIDE_BOTTOM, 12);
    s.set_shadow_color(Color(0.25f, 0.15f, 0.45f, 0.18f));
    s.set_shadow_size(12);
    s.set_shadow_offset({0, 6});
    s.set_anti_aliased(true);
    return s;
}

void ellipse(CanvasItem& canvas, Vec2 centre, Vec2 radii, Color colour, int n) {
    n = std::max(3, n);
    std::vector<Vec2> pts;
    pts.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double a = TAU * i / n;
        pts.push_back(centre + Vec2{std::cos(a) * radii.x, std::sin(a) * radii.y});
    }
    canvas.draw_colored_polygon(std::move(pts), colour, true);
}

std::vector<Vec2> star_points(Vec2 c, double outer, double inner) {
    std::vector<Vec2> pts;
    pts.reserve(10);
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? outer : inner;
        const double a = -PI / 2 + i * PI / 5;
        pts.push_back(c + Vec2{std::cos(a), std::sin(a)} * r);
    }
    return pts;
}

double smoothstep(double a, double b, double x) {
    // a and b must differ, as their difference divides. smoothstep(1.0, 1.4, 1.1) gives u 0.25 and
    // returns about 0.156.
    const double u = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return 3 * u * u - 2 * u * u * u;
}

namespace {

void star(CanvasItem& c, Vec2 at, double r, Color fill, Color outline, bool outlined = true) {
    auto pts = star_points(at, r, 0.48 * r);
    c.draw_colored_polygon(pts, fill, true);
    if (outlined) {
        // The fill is drawn from the open list first; repeating the first point afterwards closes
        // the outline.
        pts.push_back(pts.front());
        c.draw_polyline(std::move(pts), outline, std::max(3.0, 0.09 * r), true);
    }
}

}  // namespace

// ---- star burst ------------------------------------------------------------------------------

StarBurst::StarBurst() : Control("StarBurst") { set_mouse_filter(MouseFilter::Ignore); }

void StarBurst::_enter_tree() {
    Control::_enter_tree();
    if (!motion) {
        t = DURATION;
        set_process(false);
    } else {
        // t is not reset, so a finished burst stays finished when it enters the tree again.
        set_process(t < DURATION);
    }
    queue_redraw();
}

void StarBurst::_process(double dt) {
    t = std::min(DURATION, t + dt);
    queue_redraw();
    if (t >= DURATION) set_process(false);
}

// Starts at 0.88, overshoots (1.07 at k 0.5) and settles at 1 when k reaches 1, which gives the
// pop.
double StarBurst::pop_scale(double k) { return 0.88 + 0.12 * k + 0.13 * std::sin(PI * k); }

int StarBurst::slot_state(int i) const {
    if (i >= earned) return 0;
    // Stars start at 0.15, 0.36 and 0.57 and take 0.30 each, so neighbours overlap. _draw repeats
    // this formula and the 0.05 limit; change both together or the reported state no longer
    // matches the picture.
    const double k = std::clamp((now() - (0.15 + 0.21 * i)) / 0.30, 0.0, 1.0);
    return k < 0.05 ? 0 : 1;
}

void StarBurst::_draw() {
    const double w = size().x, h = size().y;
    if (w <= 0 || h <= 0) return;
    // Width or height limits the spacing, whichever is tighter. At 320 × 100 that is min(100,
    // 105), so the centres lie at 60, 160 and 260.
    const double gap = std::min(w / 3.2, 1.05 * h);
    const Color empty_fill = Color::hex("ddd6eb"), empty_line = Color::hex("a29ab9");
    const Color gold = Color::hex("ffd878"), gold_line = Color::hex("d89638");
    for (int i = 0; i < 3; ++i) {
        const bool middle = i == 1;
        const Vec2 c{w / 2 + (i - 1) * gap, (middle ? 0.55 : 0.62) * h};
        const double r = (middle ? 0.42 : 0.34) * h;
        const double k = std::clamp((now() - (0.15 + 0.21 * i)) / 0.30, 0.0, 1.0);
        // An earned star stays empty until its own pop has begun.
        if (i >= earned || k < 0.05) {
            star(*this, c, r, empty_fill, empty_line);
            continue;
        }
        const double s = pop_scale(k);
        if (k < 1 && glints > 0) {
            const Color ray(1.0f, 0.81f, 0.38f, static_cast<float>(0.45 * std::sin(PI * k)));
            for (int g = 0; g < glints; ++g) {
                const double a = -PI / 2 + TAU * g / glints;
                const Vec2 dir{std::cos(a), std::sin(a)};
                // Rays move from 0.91 r out to 1.14 r during the pop, while the sine above fades
                // them in and out.
                const double from = r * (0.91 + 0.23 * k);
                draw_line(c + dir * from, c + dir * (from + 0.2 * r), ray, 2.6, true);
            }
        }
        star(*this, c, r * s, gold, gold_line);
        star(*this, c + Vec2{-0.18 * r, -0.2 * r}, 0.19 * r * s, Color(1, 1, 1, 0.48f), Color(), false);
    }
}

// ---- hero stage ------------------------------------------------------------------------------

HeroStage::HeroStage() : Control("HeroStage") { set_mouse_filter(MouseFilter::Ignore); }

void HeroStage::_enter_tree() {
    Control::_enter_tree();
    // Entering the tree again would otherwise add 16 more sparkles. The fixed seed then gives the
    // same layout each time, as long as the order of the random calls below stays.
    sparkles_.clear();
    Rng rng(7);
    for (int i = 0; i < 16; ++i) {
        Sparkle s;
        s.place = rng.randf_range(0.12, 0.88);
        s.phase = rng.randf_range(0.0, 1.0);
        s.size = rng.randf_range(2.5, 5.0);
        s.speed = rng.randf_range(0.04, 0.1);
        sparkles_.push_back(s);
    }
    set_process(motion);
    queue_redraw();
}

void HeroStage::_process(double dt) {
    // The clock stands still while the stage is hidden, so it carries on where it stopped.
    if (!motion || !is_visible_in_tree()) return;
    t += dt;
    since_draw_ += dt;
    // Redraws are held to about 30 a second although t advances every frame. The small tolerance
    // lets two 1/60 s frames count as enough when rounding leaves their sum just short.
    if (since_draw_ >= 1.0 / 30.0 - 1e-9) {
        since_draw_ = 0;
        queue_redraw();
    }
}

void HeroStage::_draw() {
    const double w = size().x, h = size().y;
    if (w <= 0 || h <= 0) return;
    const Vec2 c{w / 2, 0.48 * h};
    const double R = std::min(w / 2, 0.62 * h);
    for (int i = 0; i < 9; ++i) {
        const double k = 1.0 - i / 9.0;
        ellipse(*this, c, Vec2{R, 0.92 * R} * k, Color(1, 1, 1, static_cast<float>(0.045 + 0.02 * i / 9.0)));
    }
    ellipse(*this, c, Vec2{R, 0.92 * R} * 0.55, tint.with_alpha(0.1f));
    const double eighth = TAU / 8;
    for (int i = 0; i < 8; ++i) {
        const double a = t * 0.08 + i * eighth;
        // Each beam fills 42% of its 45° sector, about 19°, which leaves gaps between them.
        const double half = 0.42 * eighth / 2;
        const Vec2 p1 = c + Vec2{std::cos(a - half), std::sin(a - half)} * (1.15 * R);
        const Vec2 p2 = c + Vec2{std::cos(a + half), std::sin(a + half)} * (1.15 * R);
        draw_colored_polygon({c, p1, p2}, Color(1, 1, 1, 0.06f), true);
    }
    for (const Sparkle& s : sparkles_) {
        double f = s.phase - t * s.speed;
        // Keeps f between 0 and 1: phase 0.2, speed 0.05 and t 10 give -0.3, which becomes 0.7. As
        // f falls the sparkle rises, and the sine in its alpha is 0 at both ends, hiding the jump
        // back to the bottom.
        f -= std::floor(f);
        const double y = (0.05 + 0.9 * f) * h;
        const double x = s.place * w + 6 * std::sin(t + 7 * s.phase);
        const double k = s.size * (0.6 + 0.4 * std::sin(3 * t + 15 * s.place));
        const float a = static_cast<float>(std::max(0.0, 0.85 * std::sin(PI * f)));
        if (a <= 0 || k <= 0) continue;
        draw_colored_polygon({{x, y - 2 * k}, {x + 0.55 * k, y}, {x, y + 2 * k}, {x - 0.55 * k, y}},
                             Color(1, 1, 1, a), true);
    }
    // The podium.
    const Vec2 p{w / 2, podium_y * h};
    const double rx = std::min(0.34 * w, 0.42 * h);
    const double ry = 0.24 * rx, depth = 0.17 * rx;
    ellipse(*this, p + Vec2{0, depth + ry * 0.6}, {rx * 1.08, ry * 0.9}, Color(0.1f, 0.06f, 0.2f, 0.22f));
    // Side band: the lower half of the top ellipse pulled down by the depth.
    std::vector<Vec2> band;
    for (int i = 0; i <= 24; ++i) {
        const double a = PI * i / 24;
        band.push_back(p + Vec2{std::cos(a) * rx, std::sin(a) * ry + depth});
    }
    // The way back runs in the opposite direction so that the outline closes without crossing
    // itself.
    for (int i = 24; i >= 0; --i) {
        const double a = PI * i / 24;
        band.push_back(p + Vec2{std::cos(a) * rx, std::sin(a) * ry});
    }
    draw_colored_polygon(band, tint.darkened(0.28f), true);
    std::vector<Vec2> stripe;
    for (int i = 0; i <= 24; ++i) {
        const double a = PI * i / 24;
        stripe.push_back(p + Vec2{std::cos(a) * rx, std::sin(a) * ry + depth * 0.62});
    }
    for (int i = 24; i >= 0; --i) {
        const double a = PI * i / 24;
        stripe.push_back(p + Vec2{std::cos(a) * rx, std::sin(a) * ry + depth * 0.38});
    }
    draw_colored_polygon(stripe, Color(1, 1, 1, 0.35f), true);
    ellipse(*this, p, {rx, ry}, tint.lightened(0.18f));
    ellipse(*this, p, {rx * 0.86, ry * 0.8}, tint.lightened(0.42f));
    ellipse(*this, p + Vec2{-0.28 * rx, -0.3 * ry}, {rx * 0.38, ry * 0.32}, Color(1, 1, 1, 0.45f));
    const double pulse = 0.5 + 0.5 * std::sin(2.2 * t);
    const Color dash(1, 1, 1, static_cast<float>(0.55 + 0.3 * pulse));
    // Every other slot of 28 is filled, which makes 14 dashes. The ellipse radii flatten them to
    // match the podium's top.
    for (int i = 0; i < 28; i += 2) {
        const double a0 = t * 0.6 + TAU * i / 28;
        std::vector<Vec2> arc;
        for (int j = 0; j <= 4; ++j) {
            const double a = a0 + 0.16 * j / 4;
            arc.push_back(p + Vec2{std::cos(a) * rx * 0.68, std::sin(a) * ry * 0.68});
        }
        draw_polyline(std::move(arc), dash, 3.0, true);
    }
}

// ---- dizzy stars -------------------------------------------------------------------------------

DizzyStars::DizzyStars() : Control("DizzyStars") {
    set_mouse_filter(MouseFilter::Ignore);
    set_process(true);
}

// Full until 1.0, then gone by 1.4; at 1.1 it is about 0.84.
double DizzyStars::opacity() const { return 1.0 - smoothstep(1.0, 1.4, t); }

void DizzyStars::_process(double dt) {
    t += dt;
    if (t >= LIFE) {
        set_process(false);
        queue_free();
        return;
    }
    queue_redraw();
}

void DizzyStars::_draw() {
    const float a = static_cast<float>(opacity());
    if (a <= 0) return;
    for (int i = 0; i < 3; ++i) {
        // Three stars 120° apart circle in a flat ellipse, about 0.9 s a turn.
        const double ang = 7 * t + TAU * i / 3;
        const Vec2 c{34 * std::cos(ang), 11 * std::sin(ang)};
        draw_colored_polygon(star_points(c, 9, 4.05), Color(1, 0.85f, 0.3f, a), true);
    }
    const Vec2 d{30, 16 + 10 * t};
    draw_colored_polygon({{d.x, d.y - 7.5}, {d.x + 5, d.y}, {d.x, d.y + 7.5}, {d.x - 5, d.y}},
                         Color(0.55f, 0.85f, 1.0f, a), true);
}

}  // namespace pz::ui_v126_fx

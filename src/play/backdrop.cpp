/*
 * Paints the scenery picture behind a level or menu, then its wash, light and weather. `_process`
 * compares the outside settings with those last drawn and queues a redraw only when something
 * differs or the weather clock is due. `_draw` first decides whether the grade or haze lying over
 * the scene can be folded, that is baked into a copy of the picture, which saves blending a
 * full-screen layer. Since that layer then no longer covers the particles, `graded` corrects their
 * colours one by one, so both paths have to use the same arithmetic.
 */
#include "play/backdrop.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/math.hpp"
#include "play/world_art_v126.hpp"
#include "shell/asset_depot.hpp"
#include "shell/screen_rect.hpp"

namespace pz {

namespace {

double wrap(double a, double w) { return fposmod(a, w); }

// x × y / 255 rounded, as 8-bit blending multiplies.
unsigned mul8(unsigned x, unsigned y) {
    // Rounds without a division: 128 × 128 gives t = 16512, and (16512 + 64) >> 8 = 64, where
    // 16384 / 255 is 64.25.
    const unsigned t = x * y + 128u;
    return (t + (t >> 8)) >> 8;
}
unsigned byte8(float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// The picture's tint in levels.
const Color LEVEL_TINT = Color::hex("f4f7ff");
// The white wash of the older look (and the menus), clear at the top.
const Color WASH_TOP(1, 1, 1, 0), WASH_BOTTOM(1, 1, 1, 0.16f);

// `c` as a vertex carries it: 8-bit channels premultiplied with rounding, 0..255.
struct Premultiplied {
    unsigned c[3], a;
};
// White at alpha 0.16 becomes 41 in the three channels and in alpha.
Premultiplied premultiplied(Color c) {
    const unsigned a = byte8(c.a);
    return {{mul8(byte8(c.r), a), mul8(byte8(c.g), a), mul8(byte8(c.b), a)}, a};
}

// Ten corners of an ellipse, turned by `angle` about its centre `c`.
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

void Backdrop::set_color_mult(Color c) {
    if (c == modulate()) return;
    set_modulate(c);
    queue_redraw();  // a tinted backdrop cannot hold the grade
}

void Backdrop::set_covered(std::vector<Rect2> rects) {
    // Setting an equal list again, as a caller may do every frame, costs no redraw.
    if (rects == covered_) return;
    covered_ = std::move(rects);
    queue_redraw();
}

// Cuts `area` into rectangles that avoid the holes. For an area of 100 × 100 with a 20 × 20 hole
// at (40, 40), the edges are 0, 40, 60 and 100. The result is a full-width piece above, one 40
// wide on either side of the hole, and a full-width piece below: four rectangles without overlap.
// An empty area gives an empty list, and holes without size are ignored.
std::vector<Rect2> Backdrop::uncovered(Rect2 area, const std::vector<Rect2>& holes) {
    std::vector<Rect2> out;
    if (area.size.x <= 0 || area.size.y <= 0) return out;
    // Bands between the holes' top and bottom edges; in each, the spans of
    // the area that no hole crosses. A span that goes on from the band above
    // grows that rectangle instead of starting one.
    std::vector<double> ys = {area.top(), area.bottom()};
    for (const Rect2& h : holes) {
        if (h.size.x <= 0 || h.size.y <= 0) continue;
        for (double y : {h.top(), h.bottom()})
            if (y > area.top() && y < area.bottom()) ys.push_back(y);
    }
    std::sort(ys.begin(), ys.end());
    // Holes that share an edge would otherwise leave bands of zero height.
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    struct Open {
        double x0, x1;
        size_t at;  // in `out`
    };
    std::vector<Open> open;  // rectangles that reach the current band's top
    for (size_t b = 0; b + 1 < ys.size(); ++b) {
        const double y0 = ys[b], y1 = ys[b + 1];
        std::vector<std::pair<double, double>> cut;
        for (const Rect2& h : holes) {
            // Hole edges inside the area are band edges too, so a hole covers a band from top to
            // bottom or does not enter it; no partial case is left to handle.
            if (h.size.x <= 0 || h.size.y <= 0 || h.top() > y0 || h.bottom() < y1) continue;
            const double x0 = std::max(h.left(), area.left()), x1 = std::min(h.right(), area.right());
            if (x1 > x0) cut.push_back({x0, x1});
        }
        std::sort(cut.begin(), cut.end());
        std::vector<Open> next;
        auto span = [&](double s0, double s1) {
            // Exact comparison is enough, because span ends are copied from hole and area edges
            // without further arithmetic.
            for (const Open& o : open)
                if (o.x0 == s0 && o.x1 == s1) {
                    out[o.at].size.y = y1 - out[o.at].top();
                    next.push_back(o);
                    return;
                }
            // An index is kept rather than a pointer, since the next line may move the contents of
            // `out`.
            next.push_back({s0, s1, out.size()});
            out.push_back(Rect2(s0, y0, s1 - s0, y1 - y0));
        };
        // Sweeps from left to right over the sorted cuts. The `max` handles holes inside others:
        // after a cut from 10 to 50, one from 20 to 30 leaves x at 50.
        double x = area.left();
        for (const auto& [c0, c1] : cut) {
            if (c0 > x) span(x, c0);
            x = std::max(x, c1);
        }
        if (x < area.right()) span(x, area.right());
        // A rectangle that was not continued in this band drops out, so an equal span further down
        // starts a new one instead of stretching across the gap.
        open = std::move(next);
    }
    return out;
}

// Bakes the tint and a world's grade into a copy of the picture. Null for an empty picture or one
// with a pixel that is not fully opaque, because the formula leaves no room for what lies behind
// it; `_draw` then falls back to the unfolded way.
TexturePtr Backdrop::graded_picture(const Texture& picture, int world) {
    const Image& src = picture.image();
    if (src.empty()) return nullptr;
    Image out = src;
    const unsigned tint[3] = {byte8(LEVEL_TINT.r), byte8(LEVEL_TINT.g), byte8(LEVEL_TINT.b)};
    for (int y = 0; y < out.height; ++y) {
        // Where the row's centre lands on the screen, as a fraction of its height.
        const double design_y = -10 + (y + 0.5) * PICTURE_H / out.height;
        const Color g = WorldArt::grade_at(world, design_y / DESIGN_H);
        // The grade's colour is added below without a multiplication by its alpha, so it has to
        // arrive premultiplied.
        const unsigned ga = byte8(g.a), gc[3] = {byte8(g.r), byte8(g.g), byte8(g.b)};
        uint8_t* row = out.rgba.data() + static_cast<size_t>(y) * out.width * 4;
        for (int x = 0; x < out.width; ++x) {
            uint8_t* p = row + x * 4;
            if (p[3] != 255) return nullptr;
            // A red of 200 with tint 244 becomes 191; under a grade of red 20 and alpha 51 that is
            // 153 + 20 = 173.
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::min(255u, gc[k] + mul8(mul8(p[k], tint[k]), 255 - ga)));
        }
    }
    // Keeps the source's filter and mipmap settings, so switching between picture and copy does
    // not change the sampling.
    return Texture::from_image(std::move(out), picture.filter(), picture.mipmaps());
}

// The counterpart of `graded_picture` for the older look: tint, then wash, then haze, in the order
// in which they would lie on the screen. The same pictures are refused with null.
TexturePtr Backdrop::hazed_picture(const Texture& picture, Color haze) {
    const Image& src = picture.image();
    if (src.empty()) return nullptr;
    Image out = src;
    const unsigned tint[3] = {byte8(LEVEL_TINT.r), byte8(LEVEL_TINT.g), byte8(LEVEL_TINT.b)};
    const Premultiplied h = premultiplied(haze), bottom = premultiplied(WASH_BOTTOM);
    for (int y = 0; y < out.height; ++y) {
        // The wash at the row's centre on the screen: its corners blended
        // down the screen's height, clear above and full below it.
        const double design_y = -10 + (y + 0.5) * PICTURE_H / out.height;
        const double f = std::clamp(design_y / DESIGN_H, 0.0, 1.0);
        // Full wash alpha is 41, so halfway down the screen it is 20.5, rounded to 21.
        const unsigned wa = static_cast<unsigned>(std::lround(bottom.a * f));
        unsigned wc[3];
        for (int k = 0; k < 3; ++k) wc[k] = static_cast<unsigned>(std::lround(bottom.c[k] * f));
        uint8_t* row = out.rgba.data() + static_cast<size_t>(y) * out.width * 4;
        for (int x = 0; x < out.width; ++x) {
            uint8_t* p = row + x * 4;
            if (p[3] != 255) return nullptr;
            // Each layer lands in 8 bits before the next is blended over it.
            for (int k = 0; k < 3; ++k) {
                const unsigned washed = std::min(255u, wc[k] + mul8(mul8(p[k], tint[k]), 255 - wa));
                p[k] = static_cast<uint8_t>(std::min(255u, h.c[k] + mul8(washed, 255 - h.a)));
            }
        }
    }
    return Texture::from_image(std::move(out), picture.filter(), picture.mipmaps());
}

// Folding needs a loaded picture outside the menus. It also needs white tints here and on the
// parents: a tint would multiply the baked grade as well, whereas an overlay drawn on top is not
// touched by it.
bool Backdrop::foldable() const {
    if (!picture_ || in_menu) return false;
    const Color white = Color::white();
    return modulate() == white && self_modulate() == white && inherited_modulate() == white;
}

// The world whose grade can be baked in, or -1 for none; a hidden grade must not show up in the
// picture.
int Backdrop::fold_world() const {
    if (!grade || !grade->is_visible_in_tree() || !foldable()) return -1;
    return std::clamp(grade->world, 0, 4);
}

// Writes `colour` only when it returns true.
bool Backdrop::fold_haze(Color& colour) const {
    // The wash is the older look's; with the world art there is none to take in.
    if (!haze || WorldArt::enabled || !haze->is_visible_in_tree() || !foldable()) return false;
    const Color white = Color::white();
    // The copy takes in nothing but the haze's own colour, so a tint on the haze node would be
    // lost.
    if (!(haze->modulate() == white) || !(haze->self_modulate() == white) || !(haze->inherited_modulate() == white))
        return false;
    colour = haze->color();
    return true;
}

// The colour a particle needs at height `y` to look as if the grade lay over it; without a fold it
// comes back unchanged. Alpha is kept, so the shape's coverage stays the same.
Color Backdrop::graded(Color c, double y) const {
    if (folded_world_ < 0 && !hazed_) return c;
    // Blended over the graded picture, c' = grade + (1 - grade alpha) c leaves
    // what the grade over the particle would give. Each channel is picked in
    // 8 bits so that, premultiplied as the renderer does, it lands nearest.
    // The haze is a grade of one colour.
    Color g;
    if (hazed_) {
        // The haze colour is brought into the premultiplied form that the formula below expects of
        // a grade.
        const Premultiplied h = premultiplied(haze_colour_);
        g = Color(h.c[0] / 255.0f, h.c[1] / 255.0f, h.c[2] / 255.0f, h.a / 255.0f);
    } else {
        g = WorldArt::grade_at(folded_world_, y / DESIGN_H);
    }
    const unsigned a = byte8(c.a);
    // An invisible colour needs no correction, and its zero alpha would be a divisor below.
    if (a == 0) return c;
    const float gp[3] = {g.r, g.g, g.b}, raw[3] = {c.r, c.g, c.b};
    float out[3];
    for (int k = 0; k < 3; ++k) {
        // With a = 128, a grade channel of 0.25, grade alpha 0.5 and a raw channel of 255, `want`
        // is 96 and the guess 191; mul8(191, 128) gives exactly 96 back.
        const double want = a * (gp[k] + (1 - g.a) * byte8(raw[k]) / 255.0);  // premultiplied, 0..255
        const int guess = static_cast<int>(std::lround(want * 255 / a));
        int best = std::clamp(guess, 0, 255);
        // Rounding in `mul8` can make a neighbour of the guess land closer, so two values to
        // either side are tried; a tie keeps the earlier choice.
        for (int v = std::max(0, guess - 2); v <= std::min(255, guess + 2); ++v)
            if (std::abs(mul8(unsigned(v), a) - want) < std::abs(mul8(unsigned(best), a) - want)) best = v;
        out[k] = best / 255.0f;
    }
    return Color(out[0], out[1], out[2], c.a);
}

double Backdrop::picture_x() const {
    const double x = -30 - clampd(DRIFT_RATE * camera_x, 0.0, MAX_DRIFT);
    // At the design size the picture then lies texel for pixel, which
    // software GL copies rather than filters; it moves a pixel at a time,
    // at 3.5 % of the camera's speed.
    if (!(pixel_scale > 0) || !std::isfinite(pixel_scale)) return x;
    return std::round(x * pixel_scale) / pixel_scale;
}

// Wraps in both directions: 7 shows world 2, and -1 shows world 4.
int Backdrop::shown_world() const { return static_cast<int>(posmod(world_index, 5)); }

std::string Backdrop::picture_path(int world) { return strf("assets/scenery/world_%d.png", world); }

void Backdrop::_process(double dt) {
    // A bad frame time counts as zero, so it cannot spoil the weather clock, while the checks
    // below still run.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    bool redraw = false;
    // 1. The picture of the world shown, once the loader has it.
    const int w = shown_world();
    // `picture_world_` changes only once the texture has arrived, so the old picture stays up and
    // the question is repeated every frame until then.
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
            // Time advances by what the clock collected, not by the nominal period, so the weather
            // moves equally fast at 10 and 20 redraws a second.
            time_ += clock_;
            clock_ = 0.0;
            redraw = true;
        }
    }
    if (redraw) queue_redraw();
}

// The fold is settled first, because the picture, the wash, the overlays and the particle colours
// depend on it. What follows is painted from back to front.
void Backdrop::_draw() {
    ++redraws_;
    drawn_particles_ = 0;
    folded_world_ = fold_world();
    // A grade takes precedence; the haze is considered only when there is no grade to fold.
    hazed_ = folded_world_ < 0 && fold_haze(haze_colour_);
    if (folded_world_ >= 0 || hazed_) {
        // The copy holds the grade of a world, or a haze of a colour.
        const int world = hazed_ ? -1 : folded_world_;
        const Color with = hazed_ ? haze_colour_ : Color::transparent();
        // Baking visits every pixel, so the copy is kept until the picture, world or haze colour
        // changes. The keys are stored even when baking returned null, so a picture that cannot be
        // baked is not tried again on each redraw.
        if (graded_from_ != picture_.get() || graded_world_ != world || !(graded_haze_ == with)) {
            graded_ = hazed_ ? hazed_picture(*picture_, with) : graded_picture(*picture_, world);
            graded_from_ = picture_.get();
            graded_world_ = world;
            graded_haze_ = with;
        }
    }
    // Without a copy the fold is called off before the overlays are told, and `graded` leaves the
    // colours alone.
    if (!graded_) {
        folded_world_ = -1;
        hazed_ = false;
    }
    if (grade) grade->set_folded(folded_world_ >= 0);
    if (haze) haze->set_folded(hazed_);
    // 1. Left out where the level covers it.
    if (picture_) {
        const Rect2 at(picture_x(), -10, PICTURE_W, PICTURE_H);
        const bool folded = folded_world_ >= 0 || hazed_;
        const TexturePtr& tex = folded ? graded_ : picture_;
        // The copy already contains the tint, so tinting it again would darken it twice; menus
        // show the picture untinted.
        const Color tint = folded || in_menu ? Color::white() : LEVEL_TINT;
        if (covered_.empty()) {
            draw_texture_rect(tex, at, tint);
        } else {
            const Vec2 texels = tex->size();
            for (const Rect2& r : uncovered(at, covered_)) {
                // Screen rectangles become texel rectangles by proportion: a piece that begins a
                // quarter of the way across the picture reads from a quarter of the texture's
                // width.
                const Vec2 from = (r.position - at.position) / at.size * texels;
                draw_texture_region(tex, r, Rect2(from, r.size / at.size * texels), tint);
            }
        }
    }
    // 2. White wash (in the hazed copy when folded).
    if (in_menu || (!WorldArt::enabled && !hazed_)) {
        draw_polygon({{0, 0}, {DESIGN_W, 0}, {DESIGN_W, DESIGN_H}, {0, DESIGN_H}},
                     {WASH_TOP, WASH_TOP, WASH_BOTTOM, WASH_BOTTOM});
    }
    // 3. The menus' warm light from the left.
    if (in_menu) {
        // Both colours share their RGB, so only the opacity fades towards the right edge.
        const Color warm(1.0f, 0.97f, 0.92f, 0.42f), none(1.0f, 0.97f, 0.92f, 0.0f);
        draw_polygon({{0, 0}, {DESIGN_W, 0}, {DESIGN_W, DESIGN_H}, {0, DESIGN_H}}, {warm, none, none, warm});
        if (lobby_overlay) return;
    }
    // 4-5.
    if (weather_level <= 0) return;
    // Light weather draws every second index: 13 of the 25 motes. The ones left out do not shift
    // the others, as places depend on the index.
    const int step = weather_level >= 2 ? 1 : 2;
    if (in_menu) draw_motes(step);
    else draw_weather(shown_world(), step);
}

// Motes have no stored state: index, time and camera give the place. x stays between -40 and 1340,
// so a mote enters from outside the left edge.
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

// Draws the particles of one world, 4 being the default case. As with the motes, everything
// follows from index, time and camera, and the multipliers of `i` spread the particles without a
// random generator.
void Backdrop::draw_weather(int world, int step) {
    // The weather shifts at 7 % of the camera's movement, twice the picture's rate, so it seems
    // nearer than the scenery.
    const double tau = time_, d = 0.07 * camera_x;
    auto f = [](double v) { return static_cast<float>(v); };
    // Under the folded grade each colour is graded at its particle's height.
    auto g = [this](Color c, double y) { return graded(c, y); };
    switch (world) {
        case 0:
            for (int i = 0; i < 22; i += step) {
                const double x = wrap(173.7 * i - d + 30 * std::sin(0.5 * tau + i), 1380) - 40;
                const double y = 120 + wrap(79.2 * i, 500) + 18 * std::sin(0.8 * tau + 2 * i);
                // The negative half of the sine is cut to 0: the halo goes out, while the core
                // stays at an opacity of 0.25.
                const double b = clampd(std::sin(2.2 * tau + 1.7 * i), 0, 1);
                draw_circle({x, y}, 7, g(Color(0.75f, 1.0f, 0.45f, f(0.10 * b)), y));
                draw_circle({x, y}, 2.2, g(Color(0.9f, 1.0f, 0.55f, f(0.25 + 0.6 * b)), y));
                ++drawn_particles_;
            }
            for (int i = 0; i < 9; i += step) {
                // Height runs from -60 to 760, and later indices fall faster, from 28 up to 52
                // units a second.
                const double fall = wrap((28 + 3 * i) * tau + 90 * i, 820) - 60;
                const double x = wrap(151 * i - 1.4 * d + 0.45 * fall, 1380) - 40;
                draw_colored_polygon(ellipse_points({x, fall}, 6, 6 * 0.45, 1.6 * tau + i),
                                     g(Color(0.45f, 0.78f, 0.45f, 0.55f), fall), true);
                ++drawn_particles_;
            }
            break;
        case 1:
            for (int i = 0; i < 6; i += step) {
                // Three rows at heights 140, 310 and 480 with radii 26, 38 and 50.
                const Vec2 c{wrap(260 * i - 0.6 * d, 1440) - 80, 140 + 170.0 * (i % 3)};
                const double r = 26 + 12 * (i % 3);
                // Neighbours turn in opposite directions; in light weather only even indices
                // remain, so they turn the same way.
                const double turn = (i % 2 == 0 ? 0.4 : -0.5) * tau;
                const Color ghost = g(Color(1.0f, 0.92f, 0.75f, 0.10f), c.y);
                for (int k = 0; k < 8; ++k) {
                    const double a = turn + TAU * k / 8;
                    const Vec2 dir{std::cos(a), std::sin(a)};
                    draw_line(c + dir * (0.8 * r), c + dir * (1.25 * r), ghost, 0.3 * r, true);
                }
                draw_circle_outline(c, r, ghost.with_alpha(0.12f), 0.35 * r, true);
                ++drawn_particles_;
            }
            for (int i = 0; i < 12; i += step) {
                // Over a rise of 600 the radius grows from 10 to 40 and the opacity falls from
                // 0.16 to 0, so the jump back to the bottom is not seen.
                const double rise = wrap(24 * tau + 61 * i, 600);
                const double x = wrap(113 * i - d, 1360) - 40 + 10 * std::sin(tau + i);
                draw_circle({x, 720 - rise}, 10 + 0.05 * rise, g(Color(1, 1, 1, f(0.16 * (1 - rise / 600))), 720 - rise));
                ++drawn_particles_;
            }
            break;
        case 2:
            for (int i = 0; i < 16; i += step) {
                const double rise = wrap((30 + 6 * (i % 4)) * tau + 47 * i, 800);
                const double y = 760 - rise;
                const double x = wrap(89 * i - d, 1360) - 40 + 26 * std::sin(0.025 * rise + i);
                const Color c = i % 2 == 0 ? Color(0.72f, 0.5f, 1.0f) : Color(0.45f, 0.95f, 1.0f);
                // The trail below the particle: radii 5, 4, 3 and 2 at steps of 9 units, each
                // fainter than the one before and graded at its own height.
                for (int k = 0; k < 4; ++k)
                    draw_circle({x - 4 * std::sin(0.025 * (rise + 9 * k) + i), y + 9.0 * k}, 5.0 - k,
                                g(c.with_alpha(f(0.18 - 0.04 * k)), y + 9.0 * k));
                draw_circle({x, y}, 9, g(c.with_alpha(0.12f), y));
                draw_circle({x, y}, 4, g(c.with_alpha(0.75f), y));
                ++drawn_particles_;
            }
            break;
        case 3:
            for (int i = 0; i < 30; i += step) {
                const double rise = wrap((70 + 18 * (i % 5)) * tau + 37 * i, 780);
                const double x = wrap(67 * i - d + 14 * std::sin(1.5 * tau + i), 1360) - 40, y = 740 - rise;
                // Falls from 1 at the bottom to 0 at the top, fading the spark before it wraps;
                // the green share drops from 0.85 to 0.55, turning it from yellow to orange.
                const double life = 1 - rise / 780;
                draw_circle({x, y}, 6, g(Color(1, 0.4f, 0.1f, f(0.12 * life)), y));
                draw_circle({x, y}, 2.2, g(Color(1, f(0.55 + 0.3 * life), 0.2f, f(0.9 * life)), y));
                ++drawn_particles_;
            }
            break;
        default:
            for (int i = 0; i < 24; i += step) {
                const double x = wrap(157 * i - d, 1380) - 40, y = 80 + wrap(83 * i, 540);
                // Zero for half of each cycle, when the cross is left out and only the centre dot
                // remains, at opacity 0.4. At the peak the arms reach 9 units.
                const double w = std::max(0.0, std::sin(2.6 * tau + 1.9 * i));
                const Color c = g(i % 2 == 0 ? Color(1, 0.85f, 0.35f) : Color(1, 0.6f, 0.85f), y);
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

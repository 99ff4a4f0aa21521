/*
 * Supplies the showroom's colours, button styles and generated textures, and draws its decoration.
 * Style boxes and textures are made on first use and kept in function statics, so repeated calls
 * reuse them. The control's setters store a value and request a redraw; `_draw` then places the
 * light, paws and podium as fractions of the current size.
 */
#include "heroes/mascot_showroom_ui.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/ui/button.hpp"
#include "engine/ui/texture_rect.hpp"

namespace pz {

namespace {

// Packs red into the highest byte and alpha into the lowest: (1, 0.5, 0, 1) becomes 0xff8000ff.
// Clamping comes first, since lightened colours beyond 1 would spill into the next channel.
uint32_t rgba8(Color c) {
    auto b = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return b(c.r) << 24 | b(c.g) << 16 | b(c.b) << 8 | b(c.a);
}

// Stops must rise strictly and start at 0, because each step divides by the gap to the previous
// one. With stops at 0.55 and 1.0, t = 0.775 gives k = 0.5.
Color gradient(double t, const std::array<std::pair<double, Color>, 3>& stops) {
    t = std::clamp(t, 0.0, 1.0);
    for (size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].first) {
            const double k = (t - stops[i - 1].first) / (stops[i].first - stops[i - 1].first);
            return stops[i - 1].second.lerp(stops[i].second, float(k));
        }
    return stops.back().second;
}

}  // namespace

// Ids 24 to 53 form five groups of six: 24 to 29 give index 0, and 53 gives 4.
Color Showroom::family_color(int id) {
    if (id >= 24 && id < 54) return FAMILY_COLORS[size_t((id - 24) / 6)];
    return Color::hex("b6abed");
}

// Uses the same grouping as `family_color`, so both tables must list the families in the same
// order.
std::string Showroom::tagline(int id) {
    if (id >= 24 && id < 54) return TAGLINES[size_t((id - 24) / 6)];
    return "Koleksi klasik";
}

StyleBoxFlat Showroom::box(Color fill, Color edge, double radius, double border, double margin, double foot) {
    using Key = std::tuple<uint32_t, uint32_t, double, double, double, double>;
    static std::map<Key, StyleBoxFlat> cache;
    // Colours are compared after rounding to 8 bits, so two that round alike share the box made
    // first. Every value that affects the box must be part of this key. Entries are never removed,
    // and the map has no lock, so calls belong on one thread.
    const Key key{rgba8(fill), rgba8(edge), radius, border, margin, foot};
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    StyleBoxFlat s(fill);
    s.set_border_color(edge);
    s.set_border_width_all(border);
    // Comes after the call for all sides, which would overwrite it. The bottom edge is never
    // thinner than the rest: border 2 with foot 5 gives 5, with foot 0 it gives 2.
    s.set_border_width(SIDE_BOTTOM, std::max(border, foot));
    s.set_corner_radius_all(radius);
    s.set_content_margin_all(margin);
    s.set_border_blend(border > 0);
    s.set_anti_aliased(true);
    return cache.emplace(key, s).first->second;
}

void Showroom::paint(Button* b, Color tint, bool primary, bool selected, double radius) {
    if (!b) return;
    // `primary` outranks `selected` for the fill, while a button that is both still gets the
    // lighter edge of a selected one.
    const Color fill = primary ? tint : selected ? VIOLET.lerp(tint, 0.26f) : INDIGO;
    const Color edge = (selected || !primary) ? tint.lightened(0.22f) : tint.darkened(0.27f);
    b->set_style(ButtonState::Normal, box(fill, edge, radius, 2, 11, 5));
    b->set_style(ButtonState::Hover, box(fill.lightened(0.09f), edge.lightened(0.13f), radius, 2, 11, 5));
    // The foot shrinks from 5 to 2, so the thick lower lip disappears and the button looks pushed
    // in.
    b->set_style(ButtonState::Pressed, box(fill.darkened(0.13f), edge, radius, 2, 11, 2));
    b->set_style(ButtonState::Focus, box(Color::transparent(), TEXT, radius, 2, 0));
    b->set_style(ButtonState::Disabled, box(NAVY, EDGE.darkened(0.23f), radius, 2, 11));
    const Color ink = primary ? NAVY : TEXT;
    for (ButtonState s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed, ButtonState::Focus})
        b->set_font_color(s, ink);
    b->set_font_color(ButtonState::Disabled, MUTED);
    b->set_outline_size(0);
}

const TexturePtr& Showroom::wash() {
    static const TexturePtr tex = [] {
        constexpr int W = 128, H = 64;
        const std::array<std::pair<double, Color>, 3> stops = {
            std::pair{0.0, Color::hex("091431")}, {0.55, Color::hex("172355")}, {1.0, Color::hex("341f5e")}};
        // Each pixel centre is projected onto this slanted line, and dividing by its squared
        // length makes t run from 0 at the top left to 1 at its end. The top right pixel gets
        // about 0.86; the bottom right one passes 1 and is clamped by `gradient`.
        const Vec2 to{0.88 * W, double(H)};
        const double len2 = to.dot(to);
        Image img = Image::blank(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) img.set_pixel(x, y, rgba8(gradient(Vec2{x + 0.5, y + 0.5}.dot(to) / len2, stops)));
        return Texture::from_image(std::move(img));
    }();
    return tex;
}

// Works out the distance to the nearest edge of five circles, one pad and four toes, negative
// inside. Coordinates run from -0.5 to 0.5 with y downwards, so the toes are at the top.
double Showroom::paw_alpha(int x, int y) {
    const Vec2 p{(x + 0.5) / 64 - 0.5, (y + 0.5) / 64 - 0.5};
    double e = (p - Vec2{0, 0.22}).length() - 0.26;
    for (Vec2 toe : {Vec2{-0.36, -0.05}, Vec2{-0.14, -0.29}, Vec2{0.14, -0.29}, Vec2{0.36, -0.05}})
        e = std::min(e, (p - toe).length() - 0.112);
    // Multiplying by 64 turns the distance into pixels and gives a soft edge one pixel wide: 0.5
    // on the outline, 1 half a pixel inside, 0 half a pixel outside.
    return std::clamp(0.5 - 64 * e, 0.0, 1.0);
}

// White with only alpha varying, so the colour passed when drawing becomes the paw's colour.
const TexturePtr& Showroom::paw_mask() {
    static const TexturePtr tex = [] {
        Image img = Image::blank(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) img.set_pixel(x, y, rgba8(Color::white().with_alpha(float(paw_alpha(x, y)))));
        return Texture::from_image(std::move(img));
    }();
    return tex;
}

const TexturePtr& Showroom::spotlight() {
    static const TexturePtr tex = [] {
        constexpr int S = 96;
        Image img = Image::blank(S, S);
        const Vec2 c{S / 2.0, S / 2.0};
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x) {
                const double t = std::clamp((Vec2{x + 0.5, y + 0.5} - c).length() / (S / 2.0), 0.0, 1.0);
                // Falls in a straight line from 0.24 in the middle through 0.12 at 24 pixels to 0
                // at 48. The corners lie beyond that and stay clear through the clamp.
                img.set_pixel(x, y, rgba8(Color::white().with_alpha(float(0.24 * (1 - t)))));
            }
        return Texture::from_image(std::move(img));
    }();
    return tex;
}

std::unique_ptr<TextureRect> Showroom::backdrop() {
    auto rect = std::make_unique<TextureRect>(wash());
    rect->set_name("ShowroomBackdrop");
    rect->set_mouse_filter(MouseFilter::Ignore);
    rect->set_stretch_mode(TextureRect::Stretch::Scale);
    // Keeps the small 128 x 64 texture from dictating the control's size; it is stretched over the
    // whole parent instead.
    rect->set_ignore_texture_size(true);
    rect->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    return rect;
}

Showroom::Showroom() : Control("Showroom") { set_mouse_filter(MouseFilter::Ignore); }

void Showroom::set_accent(Color c) {
    accent = c;
    queue_redraw();
}

void Showroom::set_large(bool on) {
    large = on;
    queue_redraw();
}

void Showroom::set_podium_y(double y) {
    podium_y = y;
    queue_redraw();
}

void Showroom::_draw() {
    const double w = size().x, h = size().y;
    if (w <= 0 || h <= 0) return;
    if (!large) draw_texture_rect(spotlight(), Rect2{{0, 0}, {w, h}}, Color::hex("8095ff"));
    // In an area of 400 x 300 this is 42 units, or 30 when `large`; the three paws scale it by
    // 1.0, 0.84 and 0.55.
    const double s = std::min(w, h) * (large ? 0.100 : 0.14);
    struct Paw {
        Vec2 at;
        double side, turn;
        float alpha;
    };
    for (const Paw& p : {Paw{{0.15, 0.30}, 1.0, -0.42, 0.22f}, Paw{{0.83, 0.43}, 0.84, 0.39, 0.22f},
                         Paw{{0.73, 0.73}, 0.55, 0.22, 0.08f}}) {
        const double side = s * p.side;
        // The origin moves to the paw's centre, so the square drawn around zero turns about its
        // own middle.
        draw_set_transform(Vec2{p.at.x * w, p.at.y * h}, p.turn);
        draw_texture_rect(paw_mask(), Rect2{{-side / 2, -side / 2}, {side, side}}, accent.with_alpha(p.alpha));
    }
    // Without this reset the podium would be drawn with the last paw's position and turn.
    draw_set_transform(Vec2{});
    // `podium_y` is a fraction of the height; zero or less means no podium.
    if (podium_y > 0) {
        const double r = std::min(0.36 * w, 0.34 * h);
        const Vec2 contact{0.5 * w, podium_y * h};
        auto disc = [&](Vec2 at, double radius, Color c) { draw_ellipse(at, {radius, 0.23 * radius}, c); };
        // The lower discs go first so that the top covers them. Their offsets of 10 and 4 are
        // fixed units and do not grow with the radius.
        disc(contact + Vec2{0, 10}, r, INDIGO.darkened(0.32f));
        disc(contact + Vec2{0, 4}, r, EDGE.darkened(0.18f));
        disc(contact, 0.99 * r, Color::hex("a0b8ff"));
        disc(contact, 0.90 * r, Color::hex("697fc9"));
    }
}

}  // namespace pz

/*
 * Draws a tiered medal and a shop picture out of circles, triangle fans and tinted textures. The
 * medal takes every position from its centre and radius, so it scales with the control, while the
 * shop picture uses fixed pixel offsets around the middle. The tier is clamped to 0 .. 3 wherever
 * it is read. The frame clock runs only for gold, and that is settled on entering the tree, so the
 * tier has to be set before then.
 */
#include "interface/reward_art.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "screens/ui_icon.hpp"

namespace pz {

namespace {



const char* const DISCS[] = {"b9b3cc", "cd8a4a", "c3cbe0", "ffc93c"};
const char* const RIBBONS[] = {"a8a2bd", "e8613c", "2fb8ff", "ff5c8a"};

// A fan of triangles from the first point: the shapes drawn here are all
// visible whole from it, concave notches included.
void fan(CanvasItem& item, const std::vector<Vec2>& pts, Color color) {
    // Five points give the triangles 0 1 2, 0 2 3 and 0 3 4. Writing the test as i + 1 < size
    // keeps an empty list from wrapping the unsigned count.
    std::vector<int> idx;
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
        idx.push_back(0);
        idx.push_back(static_cast<int>(i));
        idx.push_back(static_cast<int>(i + 1));
    }
    item.draw_triangles(pts, idx, {color});
}

}  // namespace

Color Medal::disc_color(int tier) { return Color::hex(DISCS[std::clamp(tier, 0, 3)]); }
Color Medal::ribbon_color(int tier) { return Color::hex(RIBBONS[std::clamp(tier, 0, 3)]); }

Medal::Medal(int tier_) : Control("Medal"), tier(tier_) {
    set_mouse_filter(MouseFilter::Ignore);
    set_process(false);
}

// A 100 by 100 control gives centre (50, 42) and radius 34. The tails reach 1.6 radii below the
// centre, to about y 96, which is why the disc sits above the middle.
Vec2 Medal::centre() const { return {size().x / 2, 0.42 * size().y}; }
double Medal::radius() const { return 0.34 * std::min(size().x, size().y); }

void Medal::_enter_tree() {
    Control::_enter_tree();
    // Only gold shimmers; the others are drawn once.
    set_process(std::clamp(tier, 0, 3) == 3);
}

void Medal::_process(double dt) {
    t += dt;
    queue_redraw();
}

void Medal::_draw() {
    const int k = std::clamp(tier, 0, 3);
    const Vec2 c = centre();
    const double r = radius();
    if (r <= 0) return;
    const Color disc = disc_color(k), ribbon = ribbon_color(k);
    // 2. Ribbon tails, the left one a shade darker.
    for (int s : {-1, 1}) {
        const double sx = s * r;
        fan(*this,
            {c + Vec2{0.2 * sx, 0.4 * r}, c + Vec2{0.85 * sx, 0.6 * r}, c + Vec2{0.65 * sx, 1.55 * r},
             c + Vec2{0.4 * sx, 1.3 * r}, c + Vec2{0.15 * sx, 1.6 * r}},
            s < 0 ? ribbon.darkened(0.1f) : ribbon);
    }
    // 3.
    if (k == 3) draw_circle(c, 1.35 * r, Color(1, 0.85f, 0.3f, static_cast<float>(0.16 + 0.08 * std::sin(3 * t))));
    // 4.
    draw_circle(c + Vec2{0, 4}, r, disc.darkened(0.3f));
    draw_circle(c, r, disc);
    draw_circle(c, 0.76 * r, disc.lightened(0.18f));
    // 5. The star, a fan from its centre.
    std::vector<Vec2> star = {c};
    // Eleven points, because the last repeats the first and closes the fan. Even steps are tips at
    // 0.55 r, odd ones notches at 0.24 r, and the start at minus a quarter turn points the first
    // tip up.
    for (int i = 0; i <= 10; ++i) {
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const double d = (i % 2 == 0 ? 0.55 : 0.24) * r;
        star.push_back(c + Vec2{std::cos(a) * d, std::sin(a) * d});
    }
    fan(*this, star, k == 0 ? Color::hex("9a94b0") : disc.darkened(0.22f));
    // 6.
    draw_arc(c + Vec2{-0.15 * r, -0.15 * r}, 0.62 * r, 1.1 * std::numbers::pi, 1.5 * std::numbers::pi, 10, Color(1, 1, 1, 0.55f), 3, true);
}

ShopArt::ShopArt(std::string kind_, Color glow_) : Control("ShopArt"), kind(std::move(kind_)), glow(glow_) {
    set_mouse_filter(MouseFilter::Ignore);
}

void ShopArt::_draw() {
    const TexturePtr pic = UiIcon::texture_for(kind);
    // Without a picture the glow is left out too.
    if (!pic) return;
    const Vec2 c = size() * 0.5;
    draw_circle(c, 48, glow.with_alpha(0.16f));
    draw_texture_rect(pic, Rect2{c - Vec2{62, 27}, Vec2{61, 61}}, Color::hex("aea0cb"));
    draw_texture_rect(pic, Rect2{c + Vec2{1, -34}, Vec2{61, 61}}, Color::hex("c8bedf"));
    // Drawn last and untinted, so it covers the inner parts of both copies.
    draw_texture_rect(pic, Rect2{c - Vec2{44, 47}, Vec2{88, 88}});
}

}  // namespace pz

#include "heroes/mascot_showroom_ui.hpp"

#include <algorithm>

#include "engine/ui/button.hpp"

namespace pz {

Color Showroom::family_color(int id) {
    if (id >= 24 && id <= 53) return FAMILY_COLORS[static_cast<size_t>((id - 24) / 6)];
    return Color::hex("b6abed");
}

std::string Showroom::tagline(int id) {
    static const std::array<const char*, 5> lines = {"Kucing ceria", "Kelinci manis", "Panda hangat",
                                                     "Rubah lincah", "Beruang gemas"};
    if (id >= 24 && id <= 53) return lines[static_cast<size_t>((id - 24) / 6)];
    return "Koleksi klasik";
}

StyleBoxFlat Showroom::box(Color fill, Color edge, double radius, double border, double margin, double foot) {
    StyleBoxFlat s(fill);
    s.set_border_color(edge);
    s.set_border_width_all(border);
    s.set_border_width(SIDE_BOTTOM, std::max(border, foot));
    s.set_corner_radius_all(radius);
    s.set_content_margin_all(margin);
    s.set_anti_aliased(true);
    return s;
}

void Showroom::paint(Button* b, Color tint, bool primary, bool selected, double radius) {
    if (!b) return;
    const Color fill = primary ? tint : selected ? VIOLET.lerp(tint, 0.26f) : INDIGO;
    const Color edge = primary ? tint.darkened(0.27f) : tint.lightened(0.22f);
    auto face = [&](Color f, double bottom) {
        StyleBoxFlat s = box(f, edge, radius, 2, 10, bottom);
        s.set_content_margin(SIDE_BOTTOM, 10 + bottom - 2);
        return s;
    };
    b->set_style(ButtonState::Normal, face(fill, 5));
    b->set_style(ButtonState::Hover, face(fill.lightened(0.1f), 5));
    b->set_style(ButtonState::Pressed, face(fill.darkened(0.12f), 2));
    StyleBoxFlat off = box(NAVY, NAVY.lightened(0.1f), radius, 2, 10, 2);
    b->set_style(ButtonState::Disabled, off);
    StyleBoxFlat focus = box(Color::transparent(), TEXT, radius, 2, 10);
    focus.set_draw_center(false);
    b->set_style(ButtonState::Focus, focus);
    const Color ink = primary ? Color::hex("2b2f58") : TEXT;
    for (ButtonState s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed, ButtonState::Focus})
        b->set_font_color(s, ink);
    b->set_font_color(ButtonState::Disabled, MUTED);
    b->set_outline_size(0);
}

}  // namespace pz

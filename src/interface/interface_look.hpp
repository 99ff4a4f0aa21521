#pragma once
// The interface layer's palette and its standard card face. The names are
// the layer's own and do not describe the colours: WHITE is the dark navy of
// every default text, PURE is the white of borders and button text.
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/core/color.hpp"
#include "engine/ui/style_box.hpp"

namespace pz::look {

inline const Color WHITE = Color::hex("2b2f58");   // default text; text on primary buttons
inline const Color LIME = Color::hex("ff5c8a");    // accent text, focus rings, dialog titles
inline const Color SUN = Color::hex("ffc93c");     // primary and selected buttons, highlights
inline const Color PURE = Color::hex("ffffff");    // text on ordinary buttons, card borders
inline const Color INK = Color::hex("fff8ec");     // default card fill
inline const Color SOFT = Color::hex("7a6f9b");    // secondary text
// Ordinary buttons take these in turn; primary ones are SUN.
inline const std::array<Color, 5> TINTS = {Color::hex("9a7cf5"), Color::hex("3fb6f0"), Color::hex("ff7a8f"),
                                           Color::hex("2cc49a"), Color::hex("ff9f45")};
// The menu veil behind framed pages.
inline const Color VEIL = Color(1.0f, 0.97f, 0.92f, 0.30f);
inline const Color VIOLET = Color::hex("8a6cff");  // unselected choice buttons
inline const Color ROW = Color(1, 1, 1, 0.72f);    // rows inside cards
inline const Color DISABLED_FILL = Color::hex("e3ddf0");
inline const Color DISABLED_TEXT = Color::hex("9b93b5");
// Currency accents.
inline const Color COIN = Color::hex("dda957");
inline const Color TOKEN = Color::hex("b598f0");
inline const Color DIAMOND = Color::hex("72d5ef");
inline const Color GOLD = Color::hex("ffd23c");
inline const Color SHADE = Color(0.42f, 0.3f, 0.62f, 0.55f);  // behind dialogs
inline const Color SPIN_SHADE = Color::hex("10112a").with_alpha(0.8f);  // behind the prize wheel
inline const Color INTRO_BACKDROP = Color::hex("080d17");
// The HUD's own marks.
inline const Color SLATE = Color::hex("56737d");
inline const Color HEART_ON = Color::hex("f18e9c");
inline const Color HEART_OFF = Color::hex("39535f");
inline const Color STAR_ON = Color::hex("ff5c8a");
inline const Color STAR_GLOW = Color::hex("ffe082");

// The border colour of a skin's rarity tier; none for a tier without one of
// its own (the classic skins, an unknown name).
inline std::optional<Color> tier_color(std::string_view tier) {
    static const std::array<std::pair<std::string_view, const char*>, 6> TIERS = {{
        {"common", "9aa3b5"},
        {"rare", "2fb8ff"},
        {"special", "1fc99a"},
        {"epic", "a66bff"},
        {"legend", "ffc93c"},
        {"mythic", "ff4fd8"},
    }};
    for (const auto& [name, hex] : TIERS)
        if (tier == name) return Color::hex(hex);
    return std::nullopt;
}

// The standard card face: fill, a 3 px border, corners `radius` + 6, margins
// 18 × 12 and a soft violet shadow below.
inline StyleBoxFlat card_style(Color fill = INK, Color border = PURE, double radius = 20) {
    StyleBoxFlat s(fill);
    s.set_border_width_all(3);
    s.set_border_color(border);
    s.set_corner_radius_all(radius + 6);
    s.set_content_margin(SIDE_LEFT, 18);
    s.set_content_margin(SIDE_RIGHT, 18);
    s.set_content_margin(SIDE_TOP, 12);
    s.set_content_margin(SIDE_BOTTOM, 12);
    s.set_shadow_color(Color(0.45f, 0.3f, 0.6f, 0.22f));
    s.set_shadow_size(10);
    s.set_shadow_offset({0, 6});
    s.set_anti_aliased(true);
    return s;
}

}  // namespace pz::look

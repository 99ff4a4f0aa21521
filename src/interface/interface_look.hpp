#pragma once
// The interface's palette and card face: dark navy cards with a light rim,
// warm raised buttons, cream text.
#include <array>

#include "engine/core/color.hpp"
#include "engine/ui/style_box.hpp"

namespace pz::look {

inline const Color NAVY_DEEP = Color::hex("141a3a");   // outlines, the darkest ink
inline const Color NAVY = Color::hex("2b2f58");        // text on primary buttons
inline const Color CARD = Color::hex("1d2550");        // card fill
inline const Color CARD_LIGHT = Color::hex("28326a");  // rows inside cards
inline const Color CARD_BORDER = Color::hex("4a5aa0");
inline const Color CREAM = Color::hex("fff4db");
inline const Color SOFT = Color::hex("b9c0e8");        // secondary text
inline const Color PINK = Color::hex("ff5c8a");        // titles, accents
inline const Color SUN = Color::hex("ffc93c");         // primary buttons, highlights
inline const Color GOLD = Color::hex("ffd23c");
inline const Color SLATE = Color::hex("56737d");
inline const Color HEART_ON = Color::hex("f18e9c");
inline const Color HEART_OFF = Color::hex("39535f");
inline const Color STAR_ON = Color::hex("ff5c8a");
inline const Color STAR_GLOW = Color::hex("ffe082");
inline const Color DISABLED_FILL = Color::hex("3a416b");
inline const Color DISABLED_TEXT = Color::hex("8a90b5");
inline const Color COIN = Color::hex("dda957");
inline const Color TOKEN = Color::hex("b598f0");
inline const Color DIAMOND = Color::hex("72d5ef");
inline const Color SHADE = Color(0.08f, 0.07f, 0.2f, 0.62f);   // behind dialogs
inline const Color VEIL = Color(0.05f, 0.06f, 0.16f, 0.42f);   // behind menu pages
inline const Color INTRO_BACKDROP = Color::hex("080d17");
// Ordinary buttons take these in turn; primary ones are SUN.
inline const std::array<Color, 5> TINTS = {Color::hex("9a7cf5"), Color::hex("3fb6f0"), Color::hex("ff7a8f"),
                                           Color::hex("2cc49a"), Color::hex("ff9f45")};

// The card face: fill, a 3 px rim, rounded corners and a soft shadow below.
inline StyleBoxFlat card_style(Color fill, Color border, double radius = 20) {
    StyleBoxFlat s(fill);
    s.set_border_width_all(3);
    s.set_border_color(border);
    s.set_corner_radius_all(radius + 6);
    s.set_content_margin(SIDE_LEFT, 18);
    s.set_content_margin(SIDE_RIGHT, 18);
    s.set_content_margin(SIDE_TOP, 12);
    s.set_content_margin(SIDE_BOTTOM, 12);
    s.set_shadow_color(Color(0.02f, 0.02f, 0.08f, 0.35f));
    s.set_shadow_size(10);
    s.set_shadow_offset({0, 6});
    s.set_anti_aliased(true);
    return s;
}

}  // namespace pz::look

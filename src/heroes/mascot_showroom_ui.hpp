#pragma once
// Showroom: the collection's style kit — its colours, the hero families'
// colours and taglines, and the panel and button faces built from them.
#include <array>
#include <string>

#include "engine/core/color.hpp"
#include "engine/ui/style_box.hpp"

namespace pz {

class Button;

class Showroom {
public:
    static inline const Color NAVY = Color::hex("10193b");
    static inline const Color INDIGO = Color::hex("202a61");
    static inline const Color VIOLET = Color::hex("35296a");
    static inline const Color EDGE = Color::hex("526fc6");
    static inline const Color TEXT = Color::hex("faf5ff");
    static inline const Color MUTED = Color::hex("cccef4");
    static inline const Color GOLD = Color::hex("ffd05d");
    static inline const Color MINT = Color::hex("9bf1c7");
    static inline const Color PINK = Color::hex("ffb0c7");
    static constexpr std::array<int, 5> BASE_IDS = {24, 30, 36, 42, 48};
    static inline const std::array<Color, 5> FAMILY_COLORS = {Color::hex("ffad57"), Color::hex("fa8fc1"),
                                                              Color::hex("79ccff"), Color::hex("ff9c5f"),
                                                              Color::hex("bc9aff")};

    // The family's colour for ids 24 to 53, else b6abed.
    static Color family_color(int id);
    static std::string tagline(int id);
    // A rounded panel face; the bottom border is max(border, foot).
    static StyleBoxFlat box(Color fill, Color edge, double radius, double border, double margin, double foot = 0);
    // The showroom look of a button.
    static void paint(Button* button, Color tint = EDGE, bool primary = false, bool selected = false,
                      double radius = 18);
};

}  // namespace pz

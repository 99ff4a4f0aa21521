#pragma once
// Showroom: the style kit of the hero showroom and the lobby — one palette,
// each hero family's colour and tagline, cached box styles, a one-call button
// painter and the page backdrop (all class-level) — and, as an instance, the
// decorative layer behind a hero preview: a spotlight, three paw prints in
// the family's colour and, on request, a podium under the hero's feet.
#include <array>
#include <memory>
#include <string>

#include "engine/canvas/texture.hpp"
#include "engine/core/color.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/style_box.hpp"

namespace pz {

class Button;
class TextureRect;

class Showroom : public Control {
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
    static inline const std::array<const char*, 5> TAGLINES = {"Kucing ceria", "Kelinci manis", "Panda hangat",
                                                               "Rubah lincah", "Beruang gemas"};

    // The family's colour for ids 24 to 53, else b6abed.
    static Color family_color(int id);
    // The family's tagline for ids 24 to 53, else "Koleksi klasik".
    static std::string tagline(int id);
    // A flat rounded box: every border `border` wide but the bottom, which is
    // max(border, foot). Equal arguments hand out the same cached style; a
    // style is copy-on-write, so no caller can change the cached one.
    static StyleBoxFlat box(Color fill, Color edge, double radius, double border, double margin, double foot = 0);
    // The showroom look of a button in its five states and its text colours.
    static void paint(Button* button, Color tint = EDGE, bool primary = false, bool selected = false,
                      double radius = 18);
    // A new full-size picture layer of the shared navy-to-violet wash; it takes no pointer input.
    static std::unique_ptr<TextureRect> backdrop();

    // Shared pictures, made on first use.
    static const TexturePtr& wash();
    static const TexturePtr& paw_mask();
    static const TexturePtr& spotlight();
    // The paw mask's alpha at pixel (x, y) of its 64 × 64.
    static double paw_alpha(int x, int y);

    // ---- the decorative layer ------------------------------------------------
    Showroom();
    Color accent = Color::hex("90b5ff");  // the paw prints' colour
    bool large = false;                   // in the lobby: no spotlight, smaller paws
    double podium_y = -1.0;               // the podium top's height as a share of the layer's; <= 0 none
    void set_accent(Color c);
    void set_large(bool on);
    void set_podium_y(double y);

    void _draw() override;
    void _size_changed() override { queue_redraw(); }
};

}  // namespace pz

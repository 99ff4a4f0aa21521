#pragma once
// The small picture of a spin prize: one to three coins, a wardrobe item from
// the prize atlas, the crown of a costume not drawn yet, or the hero sample of
// a skin not drawn yet. Shared by the wheel's segments and the receipt card.
#include <string>
#include <string_view>

#include "engine/canvas/texture.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class SpinPrizeArt : public Control {
public:
    static constexpr int CELL = 112, COLUMNS = 6;
    static constexpr const char* ATLAS_PATH = "assets/spin/wardrobe_atlas.png";
    static constexpr const char* CROWN_PATH = "assets/spin/tiny_crown.svg";

    SpinPrizeArt();

    std::string kind;  // "coins", "costume", "skin_sample" or "" for nothing
    int64_t amount = 0;
    std::string item_id;

    void show_art(const std::string& prize_kind, int64_t coins = 0, const std::string& wardrobe_id = "");

    // The atlas cell of an ItemKey (-1 when no row has it), and of the hero sample.
    static int cell_of(std::string_view item_key);
    static int sample_cell();
    static Rect2 cell_rect(int cell);
    // What a draw shows now: the atlas cell (-1 for none) and the coin layers (0 to 3).
    int shown_cell() const;
    int coin_layers() const;
    // The square the picture fills, in local coordinates.
    Rect2 art_square() const;
    int draws = 0;  // how often it has drawn itself

    static TexturePtr atlas();
    static TexturePtr crown();

    void _draw() override;
};

}  // namespace pz

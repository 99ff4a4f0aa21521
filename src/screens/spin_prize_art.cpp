/*
 * Paints one prize picture in the largest centred square of the control: layered coins, a crown or
 * one cell of an atlas image. show_art stores the choice and queues a redraw, and _draw reads it
 * back. Cell numbers follow the order of the priced catalogue rows, so the atlas image must keep
 * that same order.
 */
#include "screens/spin_prize_art.hpp"

#include <algorithm>
#include <map>
#include <mutex>

#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "screens/catalog.hpp"
#include "screens/ui_icon.hpp"

namespace pz {

namespace {

const Color BACK_COIN = Color::hex("e9bc77");
const Color MIDDLE_COIN = Color::hex("f4d495");

// ItemKey -> atlas cell, numbered in catalogue order without the "none" rows.
const std::map<std::string, int, std::less<>>& cell_index() {
    static const std::map<std::string, int, std::less<>> index = [] {
        std::map<std::string, int, std::less<>> m;
        int n = 0;
        for (const auto& [slot, item] : Catalog::priced_items()) m.emplace(Catalog::item_key(slot, item->id), n++);
        return m;
    }();
    return index;
}

TexturePtr load_once(std::once_flag& flag, TexturePtr& slot, const char* path, bool svg) {
    // The load runs once per flag. An image that comes back empty leaves slot null for good, so
    // callers test the result before drawing.
    std::call_once(flag, [&] {
        Image img = svg ? io::load_svg(io::packaged(path), 192, 192) : io::load_image(io::packaged(path));
        if (!img.empty()) slot = Texture::from_image(std::move(img));
    });
    return slot;
}

}  // namespace

SpinPrizeArt::SpinPrizeArt() : Control("SpinPrizeArt") { set_mouse_filter(MouseFilter::Ignore); }

TexturePtr SpinPrizeArt::atlas() {
    static std::once_flag flag;
    static TexturePtr tex;
    return load_once(flag, tex, ATLAS_PATH, false);
}

TexturePtr SpinPrizeArt::crown() {
    static std::once_flag flag;
    static TexturePtr tex;
    return load_once(flag, tex, CROWN_PATH, true);
}

void SpinPrizeArt::show_art(const std::string& prize_kind, int64_t coins, const std::string& wardrobe_id) {
    kind = prize_kind;
    amount = coins;
    item_id = wardrobe_id;
    queue_redraw();
}

int SpinPrizeArt::cell_of(std::string_view item_key) {
    const auto& index = cell_index();
    auto it = index.find(item_key);
    return it == index.end() ? -1 : it->second;
}

// The sample comes right after the items: with 30 of them, numbered 0 to 29, it is cell 30.
int SpinPrizeArt::sample_cell() { return static_cast<int>(cell_index().size()); }

Rect2 SpinPrizeArt::cell_rect(int cell) {
    // Cells fill row by row: cell 8 is column 2 of row 1, at (224, 112).
    return {double(CELL * (cell % COLUMNS)), double(CELL * (cell / COLUMNS)), double(CELL), double(CELL)};
}

int SpinPrizeArt::shown_cell() const {
    if (kind == "skin_sample") return sample_cell();
    if (kind == "costume" && !item_id.empty()) return cell_of(item_id);
    return -1;
}

int SpinPrizeArt::coin_layers() const {
    if (kind != "coins") return 0;
    // 49 coins give one layer, 50 give two and 100 give three; _draw repeats these limits.
    return amount >= 100 ? 3 : amount >= 50 ? 2 : 1;
}

Rect2 SpinPrizeArt::art_square() const {
    // A 200 by 120 control gives a square of 120 at (40, 0).
    const Vec2 sz = size();
    const double w = std::max(0.0, std::min(sz.x, sz.y));
    return {(sz - Vec2{w, w}) * 0.5, {w, w}};
}

void SpinPrizeArt::_draw() {
    ++draws;
    const Rect2 sq = art_square();
    const double w = sq.size.x;
    if (w <= 0) return;
    auto part = [&](double x, double y, double side) { return Rect2{sq.position + Vec2{x * w, y * w}, {side * w, side * w}}; };
    if (kind == "coins") {
        TexturePtr coin = UiIcon::texture_for("coin");
        if (!coin) return;
        if (amount < 50) {
            draw_texture_rect(coin, sq);
            return;
        }
        // Back to front: the tinted coins go first so that the plain one covers them.
        draw_texture_rect(coin, part(0.28, 0.01, 0.73), BACK_COIN);
        if (amount >= 100) draw_texture_rect(coin, part(0.06, 0.03, 0.72), MIDDLE_COIN);
        draw_texture_rect(coin, part(0.02, 0.19, 0.83));
        return;
    }
    if (kind == "costume" && item_id.empty()) {
        if (TexturePtr c = crown()) draw_texture_rect(c, sq);
        return;
    }
    const int cell = shown_cell();
    // An unknown costume key ends here and paints nothing.
    if (cell < 0) return;
    if (TexturePtr a = atlas()) draw_texture_region(a, sq, cell_rect(cell));
}

}  // namespace pz

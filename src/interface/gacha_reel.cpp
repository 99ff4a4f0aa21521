// The map reel's spin and drawing.
#include "interface/gacha_reel.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/io/paths.hpp"
#include "interface/interface_look.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

constexpr double SIDE_INSET = 8, TOP_INSET = 10;
const Color POINTER = Color::hex("ff3d9a");
constexpr double POINTER_W = 32, POINTER_D = 22;

}  // namespace

GachaReel::GachaReel() : Control("GachaReel"), font_(Font::load(io::packaged("assets/fonts/lilitaone.ttf"))) {
    set_mouse_filter(MouseFilter::Ignore);
    set_clip_contents(true);
    set_process(true);
}

// Cubic ease-out: fast at first, slowing to a stop. With 10 names and target 4 the full way is 34
// cards, 8840 px; at half time 87.5% of it, 7735 px, is done. The clamp holds the strip still
// after DUR.
double GachaReel::offset(double at) const {
    const double k = std::clamp(at / DUR, 0.0, 1.0);
    const double e = 1 - (1 - k) * (1 - k) * (1 - k);
    const double n = static_cast<double>(names.size());
    return (PASSES * n + target) * CARD * e;
}

int GachaReel::index_of(int slot) const {
    const int n = static_cast<int>(names.size());
    if (n <= 0) return 0;
    // The second modulo handles slots left of the start: with 10 names slot -3 gives -3, then 7.
    return ((slot % n) + n) % n;
}

std::optional<int> GachaReel::centre_slot() const {
    const double w = size().x;
    const double off = offset(t);
    // Slot i's card spans [w/2 + 260 i - off - 122, ... + 244]: the one over w/2, if any.
    const double i = std::round(off / CARD);
    const double left = w / 2 + CARD * i - off - CARD / 2 + SIDE_INSET;
    // Cards are 244 px wide in 260 px slots, which leaves 16 px gaps. At off = 130 the nearest
    // slot is 1, its card starts 8 px right of the centre line, and the result is none.
    if (w / 2 < left || w / 2 > left + CARD - 2 * SIDE_INSET) return std::nullopt;
    return static_cast<int>(i);
}

void GachaReel::_process(double dt) {
    t += dt;
    queue_redraw();
    if (!landed_ && t >= DUR) {
        // Set before the signal goes out, so a handler that asks has_landed() gets true, and later
        // frames cannot raise it again.
        landed_ = true;
        landed.emit();
    }
}

void GachaReel::_draw() {
    const double w = size().x, h = size().y;
    const int n = static_cast<int>(names.size());
    if (n == 0 || w <= 0 || h <= 0) return;
    const double off = offset(t);
    const double mid = w / 2;
    const std::optional<int> lit = centre_slot();
    // The strip rests on slot 3n + target, at most 4n - 1, so three more cards follow even the
    // last target; the three negative slots fill the left side at the start.
    for (int i = -3; i <= 4 * n + 2; ++i) {
        const double x = mid + CARD * i - off - CARD / 2;
        if (x + CARD < 0 || x > w) continue;
        const int idx = index_of(i);
        // Six consecutive levels share one world colour: indices 0 to 5 take world 0 and 6 to 11
        // the next. The modulo keeps longer lists inside the palette.
        const int world = (idx / 6) % Game::WORLD_COUNT;
        const Color accent = Color::hex(Game::PALETTE[static_cast<size_t>(world)]);
        const bool centre = lit && *lit == i;
        const Rect2 card{{x + SIDE_INSET, TOP_INSET}, {CARD - 2 * SIDE_INSET, h - 2 * TOP_INSET}};
        draw_rect(card, accent.with_alpha(centre ? 0.95f : 0.6f));
        const double border = centre ? 5 : 2;
        // The outline straddles nothing: drawn inside the card's edge.
        draw_rect({card.position + Vec2{border / 2, border / 2}, card.size - Vec2{border, border}}, look::PURE, false,
                  border);
        const std::string number = strf("LEVEL %02d", idx + 1);
        const std::string& name = names[static_cast<size_t>(idx)];
        const double cy = h / 2;
        draw_string(font_, {card.center().x - font_.string_width(number, 18) / 2, cy - 8}, number, 18, look::PURE);
        draw_string(font_, {card.center().x - font_.string_width(name, 20) / 2, cy + 22}, name, 20, look::WHITE);
    }
    // Drawn after the cards so that both pointers lie on top of them.
    draw_colored_polygon({{mid - POINTER_W / 2, 0}, {mid + POINTER_W / 2, 0}, {mid, POINTER_D}}, POINTER, true);
    draw_colored_polygon({{mid - POINTER_W / 2, h}, {mid + POINTER_W / 2, h}, {mid, h - POINTER_D}}, POINTER, true);
}

}  // namespace pz

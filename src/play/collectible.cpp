#include "play/collectible.hpp"

#include <cmath>

namespace pz {

void Collectible::setup(const std::string& pickup_kind, int pickup_index, Game* owner, const Json& meta, Vec2 at) {
    kind = pickup_kind == "star" ? "star" : "coin";
    index = pickup_index;
    game = owner;
    info = meta.is_object() ? meta : Json::object();
    origin = at;
    set_position(at);
}

Vec2 Collectible::centre() const { return position() + Vec2{0, 4 * std::sin(3 * t)}; }

void Collectible::_draw() {
    const Vec2 c{0, 4 * std::sin(3 * t)};
    const Color colour = Color::hex(is_star() ? "ffe6a5" : "f6cd79");
    draw_circle(c, is_star() ? 23 : 18, colour.with_alpha(0.09f));
    if (is_star()) {
        std::vector<Vec2> pts;
        for (int i = 0; i < 10; ++i) {
            const double a = -PI / 2 + i * PI / 5;
            const double r = (i % 2 == 0) ? 17 : 7.5;
            pts.push_back(c + Vec2{std::cos(a) * r, std::sin(a) * r});
        }
        draw_colored_polygon(pts, colour);
    } else {
        draw_circle(c, 10, Color::hex("a77535"));
        draw_circle(c + Vec2{0, -1}, 8.5, colour);
    }
}

}  // namespace pz

#include "play/token_pickup.hpp"

namespace pz {

void TokenPickup::setup(Game* owner, int piece_index, Vec2 at) {
    game = owner;
    index = piece_index;
    // Neighbouring pieces bob out of step.
    t = 1.3 * piece_index;
    origin = at;
    set_position(at);
}

void TokenPickup::_draw() {
    draw_circle({0, 0}, 24, Color(1.0f, 0.82f, 0.3f, 0.18f));
    draw_circle({0, 2}, 16, Color::hex("a8753f"));
    draw_circle({0, 0}, 16, Color::hex("ffd45c"));
    draw_circle({0, 0}, 12, Color::hex("ffe596"));
}

}  // namespace pz

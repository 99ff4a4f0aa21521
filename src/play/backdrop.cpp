#include "play/backdrop.hpp"

#include <algorithm>

namespace pz {

namespace {
// Top and bottom sky colours of each world.
const char* const SKY[5][2] = {
    {"1d2a4f", "4d6a8f"},  // moonlit ruins
    {"3a2c1e", "8a6a3a"},  // clockwork
    {"1e1530", "4a3a6a"},  // catacombs
    {"3a1410", "a0472a"},  // lava
    {"2a1a3a", "c06a8a"},  // troll kingdom
};
}  // namespace

void Backdrop::set_world(int w) {
    w = std::clamp(w, 0, 4);
    if (w != world_) { world_ = w; queue_redraw(); }
}

void Backdrop::set_color_mult(Color c) {
    if (!(c == mult_)) { mult_ = c; queue_redraw(); }
}

void Backdrop::set_size(Vec2 s) {
    if (!(s == size_)) { size_ = s; queue_redraw(); }
}

void Backdrop::_draw() {
    Color top = Color::hex(SKY[world_][0]) * mult_;
    Color bottom = Color::hex(SKY[world_][1]) * mult_;
    top.a = bottom.a = 1;
    draw_polygon({{0, 0}, {size_.x, 0}, {size_.x, size_.y}, {0, size_.y}}, {top, top, bottom, bottom});
}

}  // namespace pz

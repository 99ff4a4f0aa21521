#include "heroes/avatar_frame.hpp"

#include <algorithm>
#include <cmath>

namespace pz {

namespace {
const char* BORDER_COLORS[9] = {"b07a48", "55e6ff", "ffc93c", "ff7a3c", "ff5fd2",
                                "7cff6b", "fff1a8", "ffd05d", "8ddfc2"};
}

AvatarFrame::AvatarFrame() : Control("AvatarFrame") {
    set_mouse_filter(MouseFilter::Ignore);
    set_process(true);
}

void AvatarFrame::_process(double dt) {
    if (!animate) return;
    t_ += dt;
    queue_redraw();
}

void AvatarFrame::_draw() {
    const Vec2 sz = size();
    const double r = std::min(sz.x, sz.y) / 2;
    if (r <= 0) return;
    const Vec2 c = sz * 0.5;
    const Color edge = Color::hex(BORDER_COLORS[std::clamp(border, 0, 8)]);
    draw_circle(c, r, edge, true);
    draw_circle(c, r * 0.86, Color::hex("fff8ec"), true);
    if (texture && texture->width() > 0) {
        // The portrait's upper square, clipped to the circle by a disc of texture coordinates.
        const double inner = r * 0.86;
        std::vector<Vec2> pts, uvs;
        const double w = texture->width(), h = texture->height();
        const double side = std::min(w, h);
        for (int i = 0; i < 48; ++i) {
            const double a = TAU * i / 48;
            const Vec2 d{std::cos(a), std::sin(a)};
            pts.push_back(c + d * inner);
            uvs.push_back(Vec2{(0.5 + 0.5 * d.x) * side / w, (0.5 + 0.5 * d.y) * side / h});
        }
        draw_polygon(std::move(pts), {Color::white()}, std::move(uvs), texture, true);
    }
    if (animate) {
        const double a = t_ * 1.4;
        draw_arc(c, r * 0.93, a, a + 1.2, 16, Color(1, 1, 1, 0.55f), r * 0.08, true);
    }
}

}  // namespace pz

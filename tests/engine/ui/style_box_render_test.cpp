// A style box leaves out the part of its shadow that its own opaque face
// hides, and looks exactly as the shadow drawn whole under the face: upright,
// turned or scaled, and again after a fade, which brings the whole shadow back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/canvas/render_fixture.hpp"
#include "engine/ui/style_box.hpp"

namespace pz::test {
namespace {

struct BoxCase {
    const char* what;
    Rect2 rect;
    double radius, shadow_size;
    Vec2 shadow_offset;
    double border, border_bottom;
    bool anti_aliased;
};

// The reference draws the shadow alone and then the face alone, as the box
// drew them before. Radii and shadow sizes are picked so that the face has as
// many points per corner with a shadow as without one (the count grows with
// radius plus shadow), which keeps the face's own outline the same.
// clang-format off
const BoxCase CASES[] = {
    {"button",             {40.25, 30.5, 96, 96},   26, 4, {0, 3},   3, 9, true},
    {"plate",              {180.5, 60.25, 110, 43}, 16, 2, {0, 2},   2, 3, true},
    {"hard edged, aside",  {330.4, 40.6, 120, 70},  12, 1, {4, -3},  0, 0, false},
    {"square, no softness",{480.7, 30.3, 90, 60},   0,  0, {5, 5},   0, 0, true},
    {"shadow far aside",   {40.6, 200.2, 100, 60},  8,  2, {40, -10}, 2, 2, true},
    {"tall pill",          {200.3, 190.7, 56, 150}, 28, 2, {0, 6},   1, 1, true},
};
// clang-format on

StyleBoxFlat box_of(const BoxCase& c) {
    StyleBoxFlat s(Color(0.25f, 0.55f, 0.95f, 1));
    s.set_corner_radius_all(c.radius);
    s.set_border_width_all(c.border);
    s.set_border_width(SIDE_BOTTOM, c.border_bottom);
    s.set_border_color(Color(0.95f, 0.85f, 0.3f, 1));
    s.set_shadow_color(Color(0.3f, 0.1f, 0.4f, 0.45f));
    s.set_shadow_size(c.shadow_size);
    s.set_shadow_offset(c.shadow_offset);
    s.set_anti_aliased(c.anti_aliased);
    return s;
}

StyleBoxFlat shadow_only(const BoxCase& c) {
    StyleBoxFlat s = box_of(c);
    s.set_draw_center(false);
    s.set_border_color(Color::transparent());
    return s;
}

StyleBoxFlat face_only(const BoxCase& c) {
    StyleBoxFlat s = box_of(c);
    s.set_shadow_color(Color::transparent());
    return s;
}

// Pixels covered by an item's triangles (overlaps counted twice).
double area_of(const CanvasItem& item) {
    double sum = 0;
    for (const DrawCommand& cmd : item.draw_list().commands())
        if (const auto* t = std::get_if<draw::Triangles>(&cmd))
            for (size_t i = 0; i + 2 < t->indices.size(); i += 3) {
                const Vec2 a = t->points[size_t(t->indices[i])], b = t->points[size_t(t->indices[i + 1])],
                           c = t->points[size_t(t->indices[i + 2])];
                sum += std::abs((b - a).cross(c - a)) * 0.5;
            }
    return sum;
}

const Vec2 PIVOT{320, 360};
Rect2 at_pivot(Rect2 r) { return {r.position - PIVOT, r.size}; }

// The largest channel gap between two shots, and where it is.
struct Gap {
    int worst = 0, x = -1, y = -1;
};
Gap worst_gap(const Image& a, const Image& b) {
    Gap g;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Rgba p = px(a, x, y), q = px(b, x, y);
            const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            if (d > g.worst) g = {d, x, y};
        }
    return g;
}

TEST_F(RenderTest, AStyleBoxLeavesOutOnlyTheShadowItsFaceHides) {
    // Stripes to blend over, then a holder (turned, scaled, faded per step)
    // with the boxes drawn either way; each step shoots one way, then the other.
    paint([](CanvasItem& c) {
        for (int x = 0; x < 1280; x += 6) c.draw_rect({double(x), 0, 3, 720}, Color(0.3f, 0.6f, 0.2f, 1));
        for (int y = 0; y < 720; y += 10) c.draw_rect({0, double(y), 1280, 2}, Color(0.9f, 0.9f, 0.9f, 0.5f));
    });
    auto* holder = add<CanvasItem>();
    holder->set_position(PIVOT);
    Painter* before = paint(
        [](CanvasItem& i) {
            for (const BoxCase& c : CASES) {
                shadow_only(c).draw(i, at_pivot(c.rect));
                face_only(c).draw(i, at_pivot(c.rect));
            }
        },
        holder);
    Painter* whole = paint(
        [](CanvasItem& i) {
            for (const BoxCase& c : CASES) box_of(c).draw(i, at_pivot(c.rect));
        },
        holder);

    struct Step {
        const char* what;
        double rotation, scale, alpha;
        bool cut;     // whether the hidden shadow is left out
        bool redraw;  // the reference drawn again for this step (else shown as drawn, as a pressed button is)
    };
    // The boxes are never asked to draw again: a fade alone must bring their
    // whole shadow back. A redraw at another scale would give the face without
    // a shadow other corners than with one, so the scaled step keeps the lists
    // of the step before.
    const Step steps[] = {
        {"upright", 0, 1, 1, true, true},
        {"faded", 0, 1, 0.6, false, true},
        {"full again", 0, 1, 1, true, true},
        {"turned", 0.3, 1, 1, true, true},
        {"turned and pressed", 0.3, 0.96, 1, true, false},
        {"turned and faded", 0.3, 1, 0.35, false, true},
    };
    double full_area = 0, faded_area = 0;
    for (const Step& s : steps) {
        holder->set_rotation(s.rotation);
        holder->set_scale({s.scale, s.scale});
        holder->set_modulate(Color(1, 1, 1, float(s.alpha)));
        if (s.redraw) before->queue_redraw();
        before->set_visible(true);
        whole->set_visible(false);
        const std::string name = "style_box_shadow_" + std::to_string(&s - steps);
        const Image want = shot(name + "_before");
        before->set_visible(false);
        whole->set_visible(true);
        const Image got = shot(name);
        const Gap gap = worst_gap(want, got);
        EXPECT_EQ(gap.worst, 0) << s.what << ", " << gap.worst << " at (" << gap.x << ", " << gap.y << ")";
        (s.cut ? full_area : faded_area) = area_of(*whole);
        // The boxes did draw: the button's face in the middle of it.
        if (s.rotation == 0) EXPECT_GT(px(got, 88, 78).b, 150) << s.what;
    }
    // The cut is real: shadow under a third or more of the faces is no longer drawn.
    double faces = 0;
    for (const BoxCase& c : CASES) faces += c.rect.size.x * c.rect.size.y;
    EXPECT_LT(full_area, faded_area - faces / 3);
}

}  // namespace
}  // namespace pz::test

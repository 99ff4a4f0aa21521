/*
 * Acts out one lesson as a looping picture of a cat, selected by `mechanic`. `_process` advances
 * the clock and requests redraws at a limited rate; `_draw` turns the clock into a phase from 0 to
 * 1 and derives everything from the two. It first works out a default walk with a hop, then lets
 * the lesson's branch add props and replace the cat's position, and paints the cat after the props
 * so that it stands in front. The helpers keep no state of their own, and `mechanic` is read
 * afresh on each redraw.
 */
#include "play/tutorial_diagram.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/canvas/font.hpp"

namespace pz {

namespace {
constexpr double ARROW_HEAD = 11.0;
constexpr double ARROW_TURN = 0.65;  // radians either side of the way back
constexpr Color REVERSE_ZONE = Color::rgba8(0x73, 0x6a, 0x98, 0x70);
constexpr Color GRAVITY_ZONE = Color::rgba8(0x8f, 0xcb, 0xb7, 0x3d);
}  // namespace

TutorialDiagram::TutorialDiagram() : Control("TutorialDiagram") {
    set_mouse_filter(MouseFilter::Ignore);
    // Only the height is demanded; the width is left to the layout, which is why `_draw` places
    // the scene relative to the centre.
    set_custom_minimum_size({0, MIN_HEIGHT});
    set_h_size_flags(SIZE_EXPAND_FILL);
    set_process(true);
}

double TutorialDiagram::phase() const {
    // One loop lasts about 3.03 s: a clock of 4 gives 1.32, so phase 0.32. fmod keeps the sign of
    // its input, so a negative clock needs the added 1: -1 s gives -0.33, then 0.67.
    const double p = std::fmod(LOOP_RATE * clock, 1.0);
    return p < 0 ? p + 1.0 : p;
}

void TutorialDiagram::_process(double dt) {
    clock += dt;
    render_clock_ += dt;
    // At most one redraw is requested per frame. After a long frame of 0.1 s, fmod discards the
    // whole steps that were missed, so no backlog builds up.
    if (render_clock_ >= REDRAW_STEP) {
        // The remainder is kept, so the pace holds at any frame rate.
        render_clock_ = std::fmod(render_clock_, REDRAW_STEP);
        queue_redraw();
    }
}

void TutorialDiagram::arrow(Vec2 from, Vec2 to, Color colour) {
    draw_line(from, to, colour, 3.0, true);
    // The direction from the tip back to the tail; the two barbs open on either side of it, which
    // makes the head fit an arrow of any angle.
    const double back = std::atan2(from.y - to.y, from.x - to.x);
    for (double turn : {ARROW_TURN, -ARROW_TURN}) {
        const double a = back + turn;
        draw_line(to, to + Vec2{std::cos(a), std::sin(a)} * ARROW_HEAD, colour, 3.0, true);
    }
}

void TutorialDiagram::note(Vec2 at, const char* text, Color colour) {
    draw_string(Font::default_font(), at, text, TEXT_SIZE, colour);
}

void TutorialDiagram::rings(double cat_x, double y, double c, int count, bool keys) {
    for (int i = 0; i < count; ++i) {
        const Vec2 at{c - 25 + 46.0 * i, y - 61};
        // A ring turns mint once the cat has passed its centre and gold again when the loop
        // restarts. The cat covers 250 px per loop from c - 125, so the rings at c - 25, c + 21
        // and c + 67 change at phases 0.4, 0.58 and 0.77.
        const Color colour = cat_x > at.x ? MINT : GOLD;
        draw_circle_outline(at, 10, colour, 3.0);
        if (keys) {
            // A key's stem from the ring's edge, its tooth 11 px along.
            draw_line({at.x + 10, at.y}, {at.x + 25, at.y}, colour, 3.0);
            draw_line({at.x + 21, at.y}, {at.x + 21, at.y + 5}, colour, 3.0);
        }
    }
}

void TutorialDiagram::plate(double y, double c, double& cat_y) {
    const double p = phase();
    // The plate sinks 4 px by phase 0.8. `cat_y` gets the same offset, replacing the hop, so the
    // cat goes down with the plate.
    const double press = std::min(5.0 * p, 4.0);
    cat_y = y - 22 + press;
    draw_rect({{c - 42, y - 7}, {84, 10}}, INK);
    draw_rect({{c - 37, y - 12 + press}, {74, 7}}, MINT);
    // The bar is full at phase 1 / 1.3, about 0.77, the moment the label below changes.
    const double fill = std::min(1.3 * p, 1.0);
    draw_rect({{c + 68, y - 52}, {126, 11}}, INK);
    if (fill > 0) draw_rect({{c + 70, y - 50}, {122 * fill, 7}}, MINT);
    note({c + 68, y - 67}, p > 0.77 ? "AKTIF!" : "TAHAN POSISI", MINT);
}

void TutorialDiagram::cat(Vec2 at) {
    draw_set_transform(at, 0.0, {CAT_SCALE, CAT_SCALE});
    draw_circle({0, 0}, 18, BODY);
    draw_circle({0, -18}, 20, HEAD);
    for (double s : {-1.0, 1.0})
        draw_colored_polygon({{6 * s, -32}, {17 * s, -44}, {20 * s, -26}}, HEAD, true);
    for (double s : {-1.0, 1.0}) draw_circle({7 * s, -20}, 2.4, INK);
    // Restores the identity transform; otherwise the caption drawn afterwards would be shifted and
    // scaled like the cat.
    draw_set_transform(Transform2D());
}

void TutorialDiagram::_draw() {
    ++redraws_;
    const double w = width();
    const double y = height() - 17;  // the ground line
    const double c = w / 2;
    const double p = phase();
    // The base motion: a walk across with one hop from phase 0.15 to 0.85.
    double x = c - WALK + 2 * WALK * p;
    // The clamp holds the sine at 0 outside the hop, so the cat walks on the ground at both ends.
    // At phase 0.5 it is at x = c and at the full 49 px.
    const double jump = HOP * std::sin(std::numbers::pi * std::clamp((p - 0.15) / 0.7, 0.0, 1.0));
    double cat_y = y - 18 - jump;

    draw_rect({{12, y}, {std::max(0.0, w - 24), 5}}, GROUND);

    const std::string& m = mechanic;
    if (m == "controls") {
        arrow({c - 180, y - 20}, {c - 140, y - 20}, MINT);
        arrow({c + 160, y - 15}, {c + 160, y - 62}, MINT);
    } else if (m == "objective_0" || m == "objective_2" || m == "objective_4") {
        rings(x, y, c, m == "objective_2" ? 3 : 2, m == "objective_4");
    } else if (m == "objective_1" || m == "objective_3") {
        x = c;
        plate(y, c, cat_y);
    } else if (m == "reveal_platform") {
        x = c - 110;
        cat_y = y - 18;
        // Fades in over the first half of the loop while the cat stands still.
        draw_rect({{c - 30, y - 12}, {90, 12}}, MINT.with_alpha(static_cast<float>(std::min(2 * p, 1.0))));
        note({c + 75, y - 43}, "BERHENTI SEBENTAR", MINT);
    } else if (m == "timed_door") {
        x = c - 110;
        cat_y = y - 18;
        const bool open = p < 0.5;
        draw_rect({{c + 30, y - 95}, {27, 95}}, open ? DANGER.with_alpha(0.14f) : DANGER);
        note({c + 78, y - 55}, open ? "LEWAT" : "TUNGGU", open ? MINT : GOLD);
    } else if (m == "reverse_control") {
        draw_rect({{c - 55, 38}, {110, std::max(0.0, y - 38)}}, REVERSE_ZONE);
        arrow({c + 80, 60}, {c + 140, 60}, GOLD);
        arrow({c - 85, 60}, {c - 145, 60}, MINT);
    } else if (m == "gravity_zone") {
        draw_rect({{c - 80, 22}, {160, std::max(0.0, y - 22)}}, GRAVITY_ZONE);
        // Uses the clock, not the phase, so the float does not jump when the walk restarts. It
        // peaks at 55 px and repeats every 3.14 s, slightly out of step with the walk.
        cat_y = y - 18 - 55 * std::abs(std::sin(clock));
    } else if (m == "teleport_trap") {
        for (double s : {-1.0, 1.0}) draw_circle_outline({c + 92 * s, y - 31}, 29, MINT, 5.0);
        // No movement between the rings: the cat stands in the left one for half the loop, then
        // appears in the right one.
        x = p < 0.5 ? c - 92 : c + 92;
        cat_y = y - 18;
    } else if (m == "boss") {
        // Swings 23 px either side of c + 50, again on the clock to stay smooth across the loop's
        // restart.
        const Vec2 b{c + 50 + 23 * std::sin(2 * clock), y - 20};
        draw_circle(b, 24, DANGER);
        draw_circle(b + Vec2{-6, -4}, 3, INK);
        draw_circle(b + Vec2{6, -4}, 3, INK);
        note(b + Vec2{38, 0}, "1 / 3", GOLD);
    }
    // Any other key: the ground, the base motion and the caption only.

    cat({x, cat_y});
    note({14, 20}, "CONTOH GERAKAN", CAPTION);
}

}  // namespace pz

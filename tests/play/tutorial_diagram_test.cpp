// The lesson diagram over its draw list: headless, 700 x 150, the clock set
// and one drawing made at each time given.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/canvas/draw_list.hpp"
#include "play/tutorial_diagram.hpp"

namespace pz {
namespace {

using D = TutorialDiagram;
// C is the middle, 350, and Y is 133, the level that the expected heights are measured from.
constexpr double W = 700, H = 150, C = W / 2, Y = H - 17;

// Holds its own copy of the draw list, so it can be read after the diagram is gone. The pointers
// from circles() and rects() point into that copy and are good only while this object lives;
// body(), texts() and shows() give plain values that may outlast it.
struct Drawn {
    DrawList list;
    // Every circle with the transform in force when it was drawn applied to its centre.
    std::vector<std::pair<Vec2, const draw::Circle*>> circles() const {
        std::vector<std::pair<Vec2, const draw::Circle*>> out;
        Transform2D t;
        for (size_t i = 0; i < list.size(); ++i) {
            // A new transform replaces the one before it and does not add to it. Under a move by
            // (225, 115), a circle centred on (0, 0) is reported at (225, 115).
            if (auto* s = list.get<draw::SetTransform>(i)) t = s->transform;
            if (auto* c = list.get<draw::Circle>(i)) out.push_back({t.xform(c->center), c});
        }
        return out;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (auto* t : list.all<draw::Text>()) out.push_back(t->text);
        return out;
    }
    bool shows(const std::string& text) const {
        for (auto& t : texts())
            if (t == text) return true;
        return false;
    }
    // Takes the first circle in exactly the body colour as the cat's place. Without one it gives
    // (-1, -1), which is far from the positions expected in these tests, so a missing cat fails
    // them.
    Vec2 body() const {
        for (auto& [at, c] : circles())
            if (c->color == D::BODY) return at;
        return {-1, -1};
    }
    // The filled rectangles of a colour (alpha ignored).
    std::vector<const draw::Rect*> rects(Color colour) const {
        std::vector<const draw::Rect*> out;
        for (auto* r : list.all<draw::Rect>())
            if (r->color.with_alpha(1) == colour.with_alpha(1)) out.push_back(r);
        return out;
    }
};

// Makes a fresh diagram for each call, so nothing carries over from an earlier time. No scene tree
// drives it, so the redraw is queued and the list updated by hand.
Drawn draw_at(const std::string& mechanic, double clock) {
    D d;
    d.set_size({W, H});
    d.mechanic = mechanic;
    d.clock = clock;
    d.queue_redraw();
    d.update_draw_list();
    return Drawn{d.draw_list()};
}

// Phase is the share of the loop that has passed: 0.5 is halfway, and 1.02 is 0.02 into the second
// loop.
double clock_at_phase(double phase) { return phase / D::LOOP_RATE; }

TEST(TutorialDiagram, IsAFullWidthControlThatIgnoresThePointer) {
    D d;
    EXPECT_EQ(d.mouse_filter(), MouseFilter::Ignore);
    EXPECT_GE(d.custom_minimum_size().y, 150);
    EXPECT_EQ(d.h_size_flags(), SIZE_EXPAND_FILL);
}

TEST(TutorialDiagram, TheCatWalksAndHopsInAThreeSecondLoop) {
    const Vec2 start = draw_at("controls", 0).body();
    EXPECT_NEAR(start.x, C - 125, 1e-6);
    EXPECT_NEAR(start.y, Y - 18, 1e-6);
    // The walk covers 250 px from C - 125, so halfway it is at C. Y grows downwards, so the 49 px
    // hop takes the body from 115 up to 66.
    const Vec2 peak = draw_at("controls", clock_at_phase(0.5)).body();
    EXPECT_NEAR(peak.x, C, 1e-6);
    EXPECT_NEAR(start.y - peak.y, 49, 1e-6);
    // The same place one loop later, and on the ground before the hop.
    EXPECT_NEAR(draw_at("controls", 1 / D::LOOP_RATE).body().x, C - 125, 1e-6);
    EXPECT_NEAR(draw_at("controls", clock_at_phase(0.1)).body().y, Y - 18, 1e-6);
}

TEST(TutorialDiagram, ThePlateFillsItsBarAndReadsActiveFromPhase077) {
    struct Case {
        double clock;
        const char* note;
        double bar;
    };
    // The first two clocks lie just before and just after the change, and the third is in the next
    // loop, where the note must have gone back. These are plain seconds, so a new LOOP_RATE would
    // move them to other phases. A bar of -1 means that its width is not checked.
    const Case cases[] = {{2.30, "TAHAN POSISI", -1}, {2.34, "AKTIF!", 122}, {3.04, "TAHAN POSISI", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        for (const char* key : {"objective_1", "objective_3"}) {
            const Drawn d = draw_at(key, c.clock);
            EXPECT_TRUE(d.shows(c.note));
            EXPECT_NEAR(d.body().x, C, 1e-6);
            if (c.bar > 0) {
                bool full = false;
                // Other mint rectangles may be drawn too, so one with the full width of 122 is
                // enough.
                for (auto* r : d.rects(D::MINT)) full |= std::abs(r->rect.size.x - c.bar) < 1e-6;
                EXPECT_TRUE(full) << key;
            }
        }
    }
}

TEST(TutorialDiagram, RingsTurnMintAsTheCatPassesAndGoldAgainNextLoop) {
    const double ring_x[] = {C - 25, C + 21, C + 67};
    // Rings are told apart from other circles by being unfilled with radius 10. Their colours come
    // in drawing order, which must run from left to right to match ring_x.
    auto ring_colours = [](const Drawn& d) {
        std::vector<Color> out;
        for (auto* c : d.list.all<draw::Circle>())
            if (!c->filled && c->radius == 10) out.push_back(c->color);
        return out;
    };
    // The rings are at x = 325, 371 and 417. These phases put the cat at 237.5, 337.5, 362.5,
    // 412.5 and 462.5, so it has passed none, one, one, two and three of them, and never stands
    // exactly on one.
    for (double phase : {0.05, 0.45, 0.55, 0.75, 0.95}) {
        const double cat_x = C - 125 + 250 * phase;
        const Drawn d = draw_at("objective_2", clock_at_phase(phase));
        auto colours = ring_colours(d);
        ASSERT_EQ(colours.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(colours[i], cat_x > ring_x[i] ? D::MINT : D::GOLD) << "phase " << phase << " ring " << i;
    }
    for (Color c : ring_colours(draw_at("objective_2", clock_at_phase(1.02)))) EXPECT_EQ(c, D::GOLD);
    EXPECT_EQ(ring_colours(draw_at("objective_0", 0)).size(), 2u);
}

TEST(TutorialDiagram, RedrawsAtMostThirtyTimesASecond) {
    // At 144 frames a second a redraw is due every 4.8 frames. Waiting from zero after each one
    // would round that up to 5 and give only 28 redraws, so the time left over has to be carried
    // on to stay within one of 30.
    for (int rate : {60, 120, 144}) {
        SCOPED_TRACE(rate);
        D d;
        d.set_size({W, H});
        d.mechanic = "controls";
        d.update_draw_list();  // the first drawing, made when it is shown
        const int first = d.redraws();
        for (int i = 0; i < rate; ++i) {
            d._process(1.0 / rate);
            d.update_draw_list();
        }
        EXPECT_NEAR(d.redraws() - first, 30, 1);
        // Only the drawing is held back; the clock must still take in the time of every frame.
        EXPECT_NEAR(d.clock, 1.0, 1e-9);
    }
}

TEST(TutorialDiagram, ScenesAndTheirWords) {
    struct Case {
        const char* key;
        double phase;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"reveal_platform", 0.3, {"BERHENTI SEBENTAR"}},
        {"timed_door", 0.2, {"LEWAT"}},
        {"timed_door", 0.7, {"TUNGGU"}},
        {"boss", 0.3, {"1 / 3"}},
        {"no_such_lesson", 0.3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.phase));
        const Drawn d = draw_at(c.key, clock_at_phase(c.phase));
        std::vector<std::string> want = c.words;
        // The lists are compared in order, so the caption must be drawn after the words of the
        // scene.
        want.push_back("CONTOH GERAKAN");
        EXPECT_EQ(d.texts(), want);
        for (auto* t : d.list.all<draw::Text>()) EXPECT_EQ(t->size, 14);
    }
    // The door is faint in the first half of the loop and solid in the second.
    EXPECT_NEAR(draw_at("timed_door", clock_at_phase(0.2)).rects(D::DANGER).at(0)->color.a, 0.14, 1e-6);
    EXPECT_EQ(draw_at("timed_door", clock_at_phase(0.7)).rects(D::DANGER).at(0)->color.a, 1.0f);
    // Standing scenes keep the cat on the ground at the left.
    for (const char* key : {"reveal_platform", "timed_door"}) {
        // Halfway through the loop a walking cat would be at C and 49 px up, so this phase shows
        // clearly that the cat stands still.
        const Vec2 b = draw_at(key, clock_at_phase(0.5)).body();
        EXPECT_NEAR(b.x, C - 110, 1e-6) << key;
        EXPECT_NEAR(b.y, Y - 18, 1e-6) << key;
    }
    // The portal scene: left ring first, right ring second.
    EXPECT_NEAR(draw_at("teleport_trap", clock_at_phase(0.25)).body().x, C - 92, 1e-6);
    EXPECT_NEAR(draw_at("teleport_trap", clock_at_phase(0.75)).body().x, C + 92, 1e-6);
    // An unknown key draws the ground, the walking cat and the caption only.
    const Drawn plain = draw_at("no_such_lesson", 0);
    EXPECT_EQ(plain.rects(Color::rgba8(0x6e, 0x93, 0x9a)).size(), 1u);
    // No lines means no arrows, since arrows are made of line strokes.
    EXPECT_EQ(plain.list.count<draw::Line>(), 0);
    EXPECT_NEAR(plain.body().x, C - 125, 1e-6);
}

TEST(TutorialDiagram, ArrowsHaveOpenHeads) {
    // "controls": two arrows of three strokes each; the heads are 11 px, 0.65 rad off the way back.
    const Drawn d = draw_at("controls", 0);
    auto lines = d.list.all<draw::Line>();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0]->from, Vec2(C - 180, Y - 20));
    EXPECT_EQ(lines[0]->to, Vec2(C - 140, Y - 20));
    for (int i : {1, 2}) {
        EXPECT_EQ(lines[i]->from, Vec2(C - 140, Y - 20));
        const Vec2 v = lines[i]->to - lines[i]->from;
        EXPECT_NEAR(v.length(), 11, 1e-9);
        // The shaft points right, so the way back is at pi, and each head stroke lies 0.65 rad to
        // one side of it. That puts the ends about 8.8 px behind the tip and 6.7 px above or below
        // it; the absolute value lets the two come in either order.
        EXPECT_NEAR(std::abs(std::atan2(v.y, v.x)), M_PI - 0.65, 1e-9);
    }
    for (auto* l : lines) EXPECT_EQ(l->width, 3);
}

}  // namespace
}  // namespace pz

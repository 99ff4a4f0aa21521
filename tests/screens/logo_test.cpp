// The title logo: its fitted font size, pop-in and float, and what each
// layout draws.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "engine/canvas/draw_list.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "screens/logo.hpp"

namespace pz {
namespace {

// Draws the title logo in its different layouts and checks size, timing and passes. A Rig sets
// layout, animation and box before the first frame, so the animation starts from time 0. frames()
// moves the time but does not rebuild the draw list, so tests that read commands update it first.
// Timing is otherwise read straight from title_look() and picture_float().
struct Rig {
    FakeClock clock;
    SceneTree tree{clock};
    Logo* logo = nullptr;
    explicit Rig(const std::string& layout, bool animated, Vec2 box = {620, 200}) {
        logo = tree.root()->add<Logo>();
        logo->set_layout(layout);
        logo->set_animated(animated);
        logo->set_size(box);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance(1.0 / 60);
            tree.step(1.0 / 60);
        }
    }
    std::vector<draw::Text> texts() {
        logo->update_draw_list();
        std::vector<draw::Text> out;
        for (const auto& c : logo->draw_list().commands())
            if (auto* t = std::get_if<draw::Text>(&c)) out.push_back(*t);
        return out;
    }
};

TEST(Logo, FontSizeFitsTheBoxWithinItsBounds) {
    // The size stays within 18 to 140, which the tiny and the huge boxes reach. At the same width
    // of 620, cutting the height from 200 to 80 brings the size from 100 down to 50, so there the
    // height is the limit.
    struct Case { const char* layout; Vec2 box; double size; };
    for (Case c : {Case{"horizontal", {60, 20}, 18}, Case{"horizontal", {2000, 400}, 140},
                   Case{"horizontal", {620, 200}, 100}, Case{"horizontal", {620, 80}, 50},
                   Case{"vertical", {620, 240}, 80}, Case{"vertical", {10, 10}, 18}}) {
        Rig rig(c.layout, false, c.box);
        EXPECT_EQ(rig.logo->title_look(c.box).size, c.size) << c.layout << " " << c.box.x << "x" << c.box.y;
    }
}

TEST(Logo, StillLogoIsWholeFromTheFirstDrawing) {
    Rig rig("horizontal", false);
    Logo::TitleLook t = rig.logo->title_look({620, 200});
    EXPECT_EQ(t.opacity, 1);
    EXPECT_EQ(t.float_y, 0);
    rig.frames(40);
    // A still logo's time does not advance, so it neither floats nor fades however many frames
    // pass.
    EXPECT_EQ(rig.logo->time(), 0);
    EXPECT_EQ(rig.logo->picture_float(400), 0);
    // A stroked pass may carry its colour in the outline alone, so the larger of the two alphas
    // has to be full.
    for (const draw::Text& d : rig.texts()) EXPECT_EQ(std::max(d.color.a, d.outline_color.a), 1.0f);
}

TEST(Logo, PopInFadesInAndFloatsGently) {
    Rig rig("horizontal", true);
    EXPECT_EQ(rig.logo->title_look({620, 200}).opacity, 0);
    rig.frames(6);  // 0.1 s
    // The opacity rises at 2.5 times the progress through a 0.6 s pop-in: about 0.42 at 0.1 s and
    // whole from 0.24 s on.
    EXPECT_NEAR(rig.logo->title_look({620, 200}).opacity, 2.5 * (0.1 / 0.6), 1e-6);
    rig.frames(9);  // 0.25 s: whole
    EXPECT_EQ(rig.logo->title_look({620, 200}).opacity, 1);
    double most = 0, most_small = 0;
    // Four seconds of frames give the float time to come close to its peak.
    for (int i = 0; i < 240; ++i) {
        rig.frames(1);
        EXPECT_LE(std::abs(rig.logo->title_look({620, 200}).float_y), 3.0 + 1e-9);
        most = std::max(most, std::abs(rig.logo->picture_float(600)));
        most_small = std::max(most_small, std::abs(rig.logo->picture_float(300)));
    }
    // The float is 0.8 % of the picture's size with a ceiling of 3. For 600 that would be 4.8, so
    // 3 applies; for 300 it is 2.4.
    EXPECT_NEAR(most, 3.0, 0.05);
    EXPECT_LE(most_small, 0.008 * 300 + 1e-9);
}

TEST(Logo, TitleLayoutsDrawShadowRimAndFillPerLine) {
    struct Case { const char* layout; std::vector<std::string> lines; std::vector<const char*> fills; };
    for (const Case& c : {Case{"horizontal", {"PIPOLO ZAN"}, {"fff6e0"}},
                          Case{"vertical", {"PIPOLO", "ZAN"}, {"fff6e0", "ff8fb1"}}}) {
        SCOPED_TRACE(c.layout);
        Rig rig(c.layout, false);
        auto texts = rig.texts();
        ASSERT_EQ(texts.size(), 3 * c.lines.size());
        for (size_t l = 0; l < c.lines.size(); ++l) {
            // A line is drawn as shadow, rim and fill, in that order, so the fill lies on top of
            // both strokes. Line l therefore starts at index 3 × l.
            const draw::Text &shadow = texts[3 * l], &rim = texts[3 * l + 1], &fill = texts[3 * l + 2];
            EXPECT_EQ(fill.text, c.lines[l]);
            EXPECT_EQ(shadow.outline, 14);
            EXPECT_EQ(rim.outline, 12);
            EXPECT_EQ(fill.outline, 0);
            EXPECT_EQ(fill.color, Color::hex(c.fills[l]));
            // The stroked passes line up with the fill once their pens move by the reach.
            EXPECT_DOUBLE_EQ(shadow.position.x + 7, fill.position.x);
            // The reach is half the outline: 14 / 2 = 7 for the shadow and 12 / 2 = 6 for the rim.
            // The shadow also sits 6 lower than the fill.
            EXPECT_DOUBLE_EQ(rim.position.x + 6, fill.position.x);
            EXPECT_DOUBLE_EQ(shadow.position.y, fill.position.y + 6);
        }
    }
}

TEST(Logo, PictureLayoutsFitTheBoxAndSwellOnce) {
    for (const char* layout : {"icon", "mascot"}) {
        SCOPED_TRACE(layout);
        auto picture_rect = [](Rig& rig) {
            rig.logo->update_draw_list();
            for (const auto& c : rig.logo->draw_list().commands())
                if (auto* t = std::get_if<draw::TextureRect>(&c)) return t->rect;
            // The lambda returns a value, so a fatal ASSERT can't be used in it. This records the
            // failure and the empty rectangle lets the test carry on.
            ADD_FAILURE() << "no picture drawn";
            return Rect2{};
        };
        Rig still(layout, false, {400, 200});
        still.frames(1);
        // The square picture takes the box height of 200 and is centred across: (400 - 200) / 2 =
        // 100.
        EXPECT_EQ(picture_rect(still), (Rect2{100, 0, 200, 200}));
        Rig moving(layout, true, {400, 200});
        moving.frames(18);  // 0.3 s: the swell's peak, 3.5 %
        Rect2 r = picture_rect(moving);
        // 200 × 1.035 = 207. The centre stays at 200, so the picture swells evenly to both sides.
        EXPECT_NEAR(r.size.x, 207, 0.05);
        EXPECT_NEAR(r.center().x, 200, 1e-6);
    }
}

// Animation is on and frames have run, so the empty list comes from the layout name and not from a
// fade that has yet to start.
TEST(Logo, UnknownLayoutDrawsNothing) {
    Rig rig("diagonal", true);
    rig.frames(2);
    rig.logo->update_draw_list();
    EXPECT_TRUE(rig.logo->draw_list().commands().empty());
}

}  // namespace
}  // namespace pz

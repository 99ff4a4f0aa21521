// The level teaser: how much of a level it shows, where points land, and
// which marks its record gives (bad entries skipped).
#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "engine/canvas/draw_list.hpp"
#include "screens/level_teaser.hpp"

namespace pz {
namespace {

// Checks how LevelTeaser turns a level's JSON record into drawing commands. Tests set `level` to a
// shared, constant record, then either ask for the pure numbers from cutoff() and mapping() or
// draw through draw_of(). That helper sorts the commands by kind, and the tests tell the marks
// apart by colour, radius and position. Positions are expected through the same mapping the teaser
// uses, so box and scale have to match between the two.
std::shared_ptr<const Json> record(Json j) { return std::make_shared<const Json>(std::move(j)); }

struct Drawn {
    std::vector<draw::Rect> rects;
    std::vector<draw::Circle> circles;
    std::vector<draw::Polygon> polygons;
    std::vector<draw::Text> texts;
};

// Sets the size and forces a redraw, so the commands belong to this box and not to an earlier
// drawing. They are copied out in drawing order within their kind and stay valid when the teaser
// is drawn again.
Drawn draw_of(LevelTeaser& t, Vec2 box = {640, 360}) {
    t.set_size(box);
    t.queue_redraw();
    t.update_draw_list();
    Drawn d;
    for (const auto& c : t.draw_list().commands()) {
        if (auto* r = std::get_if<draw::Rect>(&c)) d.rects.push_back(*r);
        if (auto* r = std::get_if<draw::Circle>(&c)) d.circles.push_back(*r);
        if (auto* r = std::get_if<draw::Polygon>(&c)) d.polygons.push_back(*r);
        if (auto* r = std::get_if<draw::Text>(&c)) d.texts.push_back(*r);
    }
    return d;
}

TEST(LevelTeaser, ShowsTheOpeningStretchOfALevel) {
    struct Case { double width, cut; };
    // The rows agree with a limit of 1250 or 43 % of the width, whichever is larger, and never
    // more than the width: 10000 gives 4300, 2000 gives 1250 and 900 is shown whole. Tiny widths
    // and NaN end at 1, which keeps the scale's divisor above zero.
    for (Case c : {Case{900, 900}, Case{2000, 1250}, Case{10000, 4300}, Case{0.2, 1}, Case{NAN, 1}}) {
        EXPECT_DOUBLE_EQ(LevelTeaser::cutoff(c.width), c.cut) << c.width;
    }
}

TEST(LevelTeaser, HeightOrWidthLimitsTheScale) {
    LevelTeaser t;
    t.level = record({{"width", 900}});
    // Tall box: the width limits, the spare height is split above and below.
    LevelTeaser::Mapping m = t.mapping({954, 1000});
    // The margins take 54 across and 38 down. That leaves 900 for 900 units, a scale of 1, against
    // 962 / 720 = 1.34 for the height, and the smaller scale is used.
    EXPECT_DOUBLE_EQ(m.s, 1.0);
    EXPECT_DOUBLE_EQ(m.origin.x, 24);
    EXPECT_DOUBLE_EQ(m.origin.y, 8 + (962 - 720) / 2.0);
    // Wide box: the height limits, the map starts 24 in from the left.
    m = t.mapping({3000, 398});
    // Here the height gives (398 - 38) / 720 = 0.5, far below the 2946 / 900 that the width would
    // allow.
    EXPECT_DOUBLE_EQ(m.s, 0.5);
    EXPECT_EQ(m.origin, Vec2(24, 8));
}

TEST(LevelTeaser, CutsPlatformsAndMarksAtTheCutoff) {
    LevelTeaser t;
    // 1250 units shown of a 2000-long level.
    t.level = record({{"width", 2000}, {"world", 9}, {"spawn", {100, 500}},
                      {"platforms", {{1000, 600, 600, 40}, {1250, 500, 100, 40}, {1260, 500, 100, 40}, {1, 2},
                                     {"a", 2, 3, 4}}},
                      {"coins", {{1249, 300}, {1250, 300}, {5}}},
                      {"stars", {{1250, 200}}},
                      {"traps", {{{"x", 1250}, {"y", 10}}, {{"y", 10}}, {{"x", 100}, {"y", 600}}}}});
    // World 9 is past the last world and is read as 4.
    EXPECT_EQ(t.world(), 4);
    // 1304 - 54 = 1250 and 758 - 38 = 720, so units and pixels are equal and sizes can be compared
    // directly.
    const Vec2 box{1304, 758};  // s = 1
    const LevelTeaser::Mapping m = t.mapping(box);
    ASSERT_DOUBLE_EQ(m.s, 1.0);
    const Drawn d = draw_of(t, box);
    const Color sand = LevelTeaser::SAND;
    std::vector<Rect2> blocks;
    for (const auto& r : d.rects)
        if (r.color == sand) blocks.push_back(r.rect);
    // The platform at 1260 starts past the cutoff, and the last two entries are too short or not
    // numeric, so two blocks remain. One starting exactly at 1250 is still drawn.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_DOUBLE_EQ(blocks[0].size.x, 250);  // cut at 1250
    EXPECT_EQ(blocks[1].position, m.at(1250, 500));
    EXPECT_DOUBLE_EQ(blocks[1].size.x, 2);  // the sliver at the cutoff
    // Ground colour of world 4 on the top strip.
    bool strip = false;
    for (const auto& r : d.rects) strip |= r.color == Color::hex("ff86b6") && r.rect.position == blocks[0].position;
    EXPECT_TRUE(strip);
    int coins = 0;
    // Unlike platforms, marks exactly at the cutoff are dropped: the coin at 1249 stays and the
    // one at 1250 goes.
    for (const auto& c : d.circles)
        if (c.color == LevelTeaser::LIGHT && c.radius == 3.8) {
            ++coins;
            EXPECT_EQ(c.center, m.at(1249, 300));
        }
    EXPECT_EQ(coins, 1);
    int diamonds = 0, traps = 0;
    for (const auto& p : d.polygons) {
        diamonds += p.colors[0] == Color::hex("fff0af");
        traps += p.colors[0] == Color::hex("ff947e");
    }
    EXPECT_EQ(diamonds, 0);
    // The trap at x 100 is left; one sits at the cutoff and one has no x.
    EXPECT_EQ(traps, 1);
    ASSERT_EQ(d.texts.size(), 1u);
    EXPECT_EQ(d.texts[0].text, "???");
    EXPECT_EQ(d.texts[0].position, Vec2(box.x - 112, 0.45 * box.y + 12));
    // The veil over the right 21 %.
    bool veil = false;
    for (const auto& r : d.rects) veil |= r.color == LevelTeaser::VEIL && std::abs(r.rect.position.x - 0.79 * box.x) < 1e-9;
    EXPECT_TRUE(veil);
}

TEST(LevelTeaser, EmptyRecordOrTinyBoxDrawsNothing) {
    LevelTeaser t;
    t.level = record(Json::object());
    EXPECT_TRUE(t.draw_list().commands().empty() || draw_of(t).rects.empty());
    LevelTeaser small;
    small.level = record({{"width", 900}});
    // A width of 4 is less than the 54 of side margins, so no room is left to draw in. A width of
    // 100 leaves 46, enough for a very small map.
    EXPECT_TRUE(draw_of(small, {4, 100}).rects.empty());
    EXPECT_FALSE(draw_of(small, {100, 100}).rects.empty());
}

}  // namespace
}  // namespace pz

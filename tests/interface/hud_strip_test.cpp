// The HUD's route strip and objective pill: what the strip draws for a level
// record, good or malformed, and how its head follows the hero.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/draw_list.hpp"
#include "engine/ui/label.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "interface/mini_map.hpp"
#include "interface/page_rig.hpp"
#include "play/level_objective.hpp"
#include "play/player.hpp"

namespace pz {
namespace {

using Rig = testing::PageRig;

// One tally for the strip and its parts together. head_x starts as NaN, so a test can tell a head
// that was not drawn from one drawn at x 0.
struct Drawn {
    int flags = 0, dots = 0, stars = 0, crowns = 0, gates = 0;
    double head_x = NAN;
};

// The strip's list and its parts' (fill, marks, head), drawn afresh.
std::vector<const DrawList*> lists_of(MiniMap& strip) {
    strip.queue_redraw();
    strip.update_draw_list();
    // The pointers are borrowed from the strip and its children, so they hold only until the strip
    // is rebuilt or freed.
    std::vector<const DrawList*> out{&strip.draw_list()};
    for (const auto& child : strip.children())
        if (auto* part = dynamic_cast<CanvasItem*>(child.get())) {
            part->update_draw_list();
            out.push_back(&part->draw_list());
        }
    return out;
}

// What the strip drew, counted by the shapes of each kind of mark.
Drawn drawn(MiniMap& strip) {
    // Marks are told apart by their exact sizes, point counts and colours. Changing one of these
    // in the strip's drawing makes the matching count drop to 0 here, so both must change
    // together.
    Drawn d;
    for (const DrawList* list : lists_of(strip))
        for (size_t i = 0; i < list->size(); ++i) {
            if (auto* r = list->get<draw::Rect>(i); r && r->rect.size.x == 2 && r->rect.size.y == 24) ++d.flags;
            if (auto* c = list->get<draw::Circle>(i)) {
                if (c->radius == 2.6 && c->color == look::GOLD) ++d.dots;
                // Only the x is kept, and a later circle of this radius would overwrite an earlier
                // one.
                if (c->radius == 10.5) d.head_x = c->center.x;
            }
            if (auto* p = list->get<draw::Polygon>(i)) {
                if (p->points.size() == 10) ++d.stars;
                if (p->points.size() == 7 && p->colors.front() == look::SUN) ++d.crowns;
            }
            if (list->get<draw::Arc>(i)) ++d.gates;
        }
    return d;
}

// Uses EXPECT because a function returning a value cannot use ASSERT. Callers that go on to use
// the pointer check it themselves, and they fetch it again after a rebuild.
MiniMap* strip_of(Rig& rig) {
    auto* s = dynamic_cast<MiniMap*>(rig.ui().ref("progress"));
    EXPECT_NE(s, nullptr);
    return s;
}

TEST(RouteStrip, DrawsTheRecordsMarksAndSkipsMalformedOnes) {
    struct Case {
        const char* name;
        const char* record;
        int flags, dots, stars, crowns, gates;
    };
    // Each row ends with the expected flags, dots, stars, crowns and gates. In "malformed points"
    // both checkpoints are unusable, only [1,2] survives of the tokens and only [300,1] of the
    // stars, which leaves 0, 1, 1. A crown takes the gate's place only when boss is the boolean
    // true.
    const Case cases[] = {
        {"one checkpoint", R"({"finish":[4000,500],"checkpoint":[2000,500],"tokens":[[100,1],[900,2]],
                             "stars":[[300,1],[1200,1],[3000,1]]})", 1, 2, 3, 0, 1},
        {"two checkpoints, boss", R"({"finish":[4000,500],"checkpoint":[1000,5],"checkpoint2":[3000,5],"boss":true})",
         2, 0, 0, 1, 0},
        {"boss not a boolean", R"({"finish":[4000,500],"boss":"yes"})", 0, 0, 0, 0, 1},
        {"malformed points", R"({"finish":[4000,500],"checkpoint":["a",5],"checkpoint2":[5],
                               "tokens":[[1,2],[null,2],7],"stars":[[5],[300,1]]})", 0, 1, 1, 0, 1},
        {"no finish", R"({"checkpoint":[10,5],"stars":[[300,1]]})", 1, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // The record goes in before the HUD is built. All the texts are valid JSON; what is
        // malformed is the type or length of the values inside.
        rig.g().current = std::make_shared<Json>(Json::parse(c.record, nullptr, false));
        rig.hud(0);
        rig.run(1);
        MiniMap* strip = strip_of(rig);
        ASSERT_NE(strip, nullptr);
        EXPECT_DOUBLE_EQ(strip->size().y, MiniMap::HEIGHT);
        const Drawn d = drawn(*strip);
        EXPECT_EQ(d.flags, c.flags);
        EXPECT_EQ(d.dots, c.dots);
        EXPECT_EQ(d.stars, c.stars);
        EXPECT_EQ(d.crowns, c.crowns);
        EXPECT_EQ(d.gates, c.gates);
        // The head is drawn for every record, even the one without a finish to measure against.
        EXPECT_FALSE(std::isnan(d.head_x));
    }
    // Without a record in play it draws nothing at all.
    Rig rig;
    rig.g().current.reset();
    rig.hud(0);
    rig.run(1);
    for (const DrawList* list : lists_of(*strip_of(rig))) EXPECT_TRUE(list->empty());
}

TEST(RouteStrip, MappingAndCoatsAreClamped) {
    MiniMap strip(nullptr);
    // A width of 1000 gives a track from x 14 to x 964, 950 long. Half way to the finish is
    // therefore 14 + 475 = 489, and 9000 of 4000 stops at the right end.
    strip.set_size({1000, 40});
    EXPECT_DOUBLE_EQ(strip.map_x(0, 4000), 14);
    EXPECT_DOUBLE_EQ(strip.map_x(2000, 4000), 14 + 950 * 0.5);
    EXPECT_DOUBLE_EQ(strip.map_x(9000, 4000), 964);
    EXPECT_DOUBLE_EQ(strip.map_x(500, 0), 964);    // a finish at 0 divides by 1
    // Dividing -50 by -10 would give 5 and clamp to the right end. The answer 14 shows that a
    // negative finish is not used as the divisor.
    EXPECT_DOUBLE_EQ(strip.map_x(-50, -10), 14);
    EXPECT_DOUBLE_EQ(strip.baseline(), 0.58 * 40);
    EXPECT_EQ(MiniMap::coat(-3), Color::hex("ffb45c"));
    EXPECT_EQ(MiniMap::coat(19), Color::hex("f08a3c"));
    EXPECT_EQ(MiniMap::coat(40), Color::hex("a9adbb"));  // hero skins take the last coat
    // A NaN target never makes the shown progress NaN.
    strip.ratio = NAN;
    strip.step(0.1);
    EXPECT_EQ(strip.shown(), 0.0);
}

TEST(RouteStrip, AfterARebuildTheHeadStartsAtTheLeftAndEasesToTheHero) {
    Rig rig;
    rig.start_first_level();
    Game& g = rig.g();
    Vec2 finish;
    ASSERT_TRUE(Game::record_point(*g.current, "finish", finish));
    // Half way to the finish, so the target ratio is about 0.5 and leaves the head a clear
    // distance to ease over.
    g.player->set_position({finish.x * 0.5, g.player->position().y});
    rig.ui().rebuild();
    MiniMap* strip = strip_of(rig);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->shown(), 0.0);
    // One frame of a microsecond lays the strip out but gives the easing almost no time, so the
    // head is still at the left end, 14.
    rig.run(1, 1e-6);
    EXPECT_NEAR(drawn(*strip).head_x, 14, 0.01);
    rig.run(2);
    const double early = strip->shown();
    EXPECT_GT(early, 0.0);
    EXPECT_LT(early, strip->ratio);
    rig.run_seconds(1.5);
    EXPECT_NEAR(strip->shown(), strip->ratio, 0.001);
    EXPECT_NEAR(strip->ratio, g.player->position().x / finish.x, 0.02);
}

TEST(RouteStrip, AMovingHeroRedrawsOnlyTheFillAndTheHeadAndATakenStarTheMarks) {
    Rig rig;
    rig.start_first_level();
    rig.run(1);  // laid out
    MiniMap* strip = strip_of(rig);
    ASSERT_NE(strip, nullptr);
    auto part = [strip](const char* name) { return dynamic_cast<CanvasItem*>(strip->find_child(name, false)); };
    ASSERT_TRUE(part("Fill") && part("Marks") && part("Hero"));
    // Drawing everything also clears the pending redraws, so what queued() reports next comes from
    // the step that follows.
    auto draw_all = [&] { lists_of(*strip); };
    auto queued = [&] {
        return std::string(strip->is_redraw_queued() ? "strip " : "") + (part("Fill")->is_redraw_queued() ? "fill " : "") +
               (part("Marks")->is_redraw_queued() ? "marks " : "") + (part("Hero")->is_redraw_queued() ? "hero" : "");
    };
    draw_all();
    // Picks a target at least 0.4 away from the shown value, so that the step is sure to move the
    // head.
    strip->ratio = strip->shown() > 0.5 ? 0.1 : 0.9;
    strip->step(1.0 / 60);
    EXPECT_EQ(queued(), "fill hero");
    // Standing still, nothing draws again; a star taken redraws the marks (and the head over them).
    draw_all();
    strip->ratio = strip->shown();
    strip->step(1.0 / 60);
    EXPECT_EQ(queued(), "");
    // The strip is not told about the star; its next step has to notice the change in the game's
    // own list.
    rig.g().collected_stars[0] = true;
    strip->step(1.0 / 60);
    EXPECT_EQ(queued(), "marks hero");
}

TEST(RouteStrip, TheObjectivePillOnlyWithAnObjectiveAndItFollowsItsStatus) {
    Rig rig;
    rig.g().objective = nullptr;
    rig.hud(0);
    EXPECT_EQ(rig.ui().ref("objective"), nullptr);
    EXPECT_EQ(rig.ui().find_child("ObjectivePill", true), nullptr);

    auto obj = std::make_unique<LevelObjective>();
    obj->configure(Json::parse(R"({"label":"Rune","points":[[100,500],[300,500]]})"), &rig.g(), 0);
    // The game gets a plain pointer while the test keeps ownership, so obj must outlive every
    // frame that reads the objective.
    rig.g().objective = obj.get();
    rig.hud(0);
    rig.run(1);
    EXPECT_EQ(rig.text_of("objective"), obj->status());
    // One of the two points is done, so the text must come to hold "1/2" after a frame, without a
    // rebuild.
    obj->activated[0] = true;
    rig.run(1);
    EXPECT_EQ(rig.text_of("objective"), obj->status());
    EXPECT_NE(rig.text_of("objective").find("1/2"), std::string::npos);
    // obj is destroyed before rig, as it was declared later. Clearing the pointer and rebuilding
    // first leaves neither the game nor the pill with an objective that is gone.
    rig.g().objective = nullptr;
    rig.ui().rebuild();
}

}  // namespace
}  // namespace pz

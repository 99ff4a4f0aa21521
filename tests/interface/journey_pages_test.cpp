// The journey pages with the hub: the world map and level list of the
// current generation, the older map and levels pages, and the level preview.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "interface/avatar_pin.hpp"
#include "page_rig.hpp"
#include "screens/journey_ui.hpp"
#include "screens/route_map.hpp"
#include "screens/touch_scroll.hpp"
#include "shell/main.hpp"

namespace pz {
namespace {

using testing::PageRig;

// A test writes progress through data() first and then opens a page with map() or levels(), which
// take their content from that record. Both return the screen that is current at that moment, so
// after another page change a test asks again for the new one.
struct JourneyRig : PageRig {
    explicit JourneyRig(std::vector<std::string> args = {"--test-host"}) : PageRig(std::move(args)) {}
    ProgressRecord& data() { return g().store.data; }
    // Levels numbered from..to completed with one star each.
    void complete(int from, int to) {
        // Keys are plain decimal text, "7" for level 7, unlike the padded node names such as
        // "Level07". With to below from, as in complete(1, 0), nothing is written. The unlocked
        // count is untouched, so tests set it separately.
        for (int n = from; n <= to; ++n) data().stars[std::to_string(n)] = 1;
    }
    JourneyUi* journey() { return dynamic_cast<JourneyUi*>(ui().journey.get()); }
    // The null check is an EXPECT because gtest's fatal assertions need a function that returns
    // void, and this one returns a reference.
    JourneyUi& map() {
        g().show_worlds();
        run(1);
        EXPECT_NE(journey(), nullptr);
        return *journey();
    }
    // The world counts from 0 and is handed over unclamped, which lets a test ask for world 9 or
    // -3. It is set before show_levels(), which takes no argument.
    JourneyUi& levels(int world) {
        g().selected_world = world;
        g().show_levels();
        run(3);
        EXPECT_NE(journey(), nullptr);
        return *journey();
    }
    Button* named(const std::string& name) { return dynamic_cast<Button*>(ui().find_child(name, true)); }
    std::string label_in(Node* n, const char* name) {
        auto* l = n ? dynamic_cast<Label*>(n->find_child(name, true)) : nullptr;
        return l ? l->text() : "<none>";
    }
};

TEST(WorldMap, FreshProgressFocusesTheFirstWorld) {
    JourneyRig rig;
    JourneyUi& j = rig.map();
    EXPECT_EQ(j.focus_world(), 0);
    EXPECT_EQ(rig.label_in(&j, "Chapter"), "DUNIA 01");
    EXPECT_EQ(j.status_label()->text(), "Dunia saat ini");
    EXPECT_EQ(j.action_button()->text(), "Lanjut ke Level 01");
    EXPECT_FALSE(j.action_button()->is_disabled());
    // The totals are those of one world: 6 levels with up to 3 stars each make 18.
    EXPECT_EQ(j.stats_line()->text(), "0 / 18 bintang   \xE2\x80\xA2   0 / 6 level selesai");
    EXPECT_EQ(rig.label_in(j.stops()[0], "State"), "Dunia saat ini");
    for (int w = 1; w < 5; ++w) {
        EXPECT_EQ(rig.label_in(j.stops()[static_cast<size_t>(w)], "State"), "Terkunci");
        // The level named is the last one of the world before: w = 1 gives Level 06, w = 4 gives
        // Level 24.
        EXPECT_EQ(j.stops()[static_cast<size_t>(w)]->tooltip_text(),
                  strf("Selesaikan Level %02d untuk membuka dunia ini.", 6 * w));
    }
    // A locked world can be focused; its action is refused.
    rig.named("World3")->activate();
    EXPECT_EQ(j.focus_world(), 2);
    EXPECT_EQ(j.description()->text(), "Selesaikan Level 12 untuk membuka dunia ini.");
    EXPECT_EQ(j.action_button()->text(), "Terkunci");
    EXPECT_TRUE(j.action_button()->is_disabled());
    // Activating the disabled button must leave the page as it is.
    j.action_button()->activate();
    EXPECT_EQ(rig.g().page, "worlds");
    // The layer keeps the focused world for the next visit.
    rig.g().show_menu();
    // Fresh progress alone would focus world 0, so a 2 here can come only from the remembered
    // focus.
    EXPECT_EQ(rig.map().focus_world(), 2);
}

TEST(WorldMap, TheMountFocusesTheWorldLastSeen) {
    JourneyRig rig;
    // Level 19 has index 18, and 18 / 6 = 3 is the focus expected on the next line.
    rig.data().unlocked = 19;
    EXPECT_EQ(rig.map().focus_world(), 3);  // the newest unlocked level's world on a first visit
    rig.levels(2);
    EXPECT_EQ(rig.map().focus_world(), 2);  // the world whose list was open
    rig.named("World5")->activate();
    rig.g().show_menu();
    EXPECT_EQ(rig.map().focus_world(), 4);
    // A level list for a world outside the five shows the nearest one.
    EXPECT_EQ(rig.levels(9).focus_world(), 4);
    EXPECT_EQ(rig.levels(-3).focus_world(), 0);
}

TEST(WorldMap, TheCurrentWorldMovesOnWithTheUnlockedCount) {
    struct Case { int unlocked, completed_to; int focus; const char* action; const char* world0_state; };
    // Focus follows the unlocked count, while the state of world 0 follows the completed levels;
    // the first three rows hold unlocked at 7 and vary only the completions. The last two rows
    // differ in level 30 alone: while it is open the action continues there, and once it is done
    // nothing is left to continue, so the action offers a choice of level.
    const Case cases[] = {
        {7, 0, 1, "Lanjut ke Level 07", "0 / 6 selesai"},
        {7, 3, 1, "Lanjut ke Level 07", "3 / 6 selesai"},
        {7, 6, 1, "Lanjut ke Level 07", "Selesai \xC2\xB7 6/6"},
        {30, 29, 4, "Lanjut ke Level 30", "Selesai \xC2\xB7 6/6"},
        {30, 30, 4, "Pilih Level", "Selesai \xC2\xB7 6/6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.unlocked << "/" << c.completed_to);
        JourneyRig rig;
        rig.data().unlocked = c.unlocked;
        rig.complete(1, c.completed_to);
        JourneyUi& j = rig.map();
        EXPECT_EQ(j.focus_world(), c.focus);
        EXPECT_EQ(j.action_button()->text(), c.action);
        EXPECT_EQ(rig.label_in(j.stops()[0], "State"), c.world0_state);
        if (c.completed_to == 30) EXPECT_EQ(j.status_label()->text(), "Selesai");
    }
}

TEST(WorldMap, WhatCountsAsCompleted) {
    JourneyRig rig;
    rig.data().unlocked = 4;
    // The record counts levels from 1 and level_state() from 0, so this entry is read back as
    // level_state(0). The presence of a stars entry is enough, whatever its value.
    rig.data().stars["1"] = 0;                 // an entry of 0 stars
    rig.data().level_stats["2"].clears = 1;    // cleared without stars
    // This gives level 3 a stats entry whose clears stay at their default, so an entry in
    // level_stats does not by itself complete a level.
    rig.data().level_stats["3"].deaths = 9;    // only played
    JourneyUi& j = rig.map();
    EXPECT_EQ(j.level_state(0), "completed");
    EXPECT_EQ(j.level_state(1), "completed");
    EXPECT_EQ(j.level_state(2), "available");
    EXPECT_EQ(j.level_state(3), "current");
    EXPECT_EQ(j.level_state(4), "locked");
    EXPECT_EQ(j.world_progress(0).completed, 2);
}

TEST(WorldMap, StillTransitionsEndAtOnceAndGraphicsChangesEndThem) {
    JourneyRig rig;
    rig.data().unlocked = 13;
    rig.complete(1, 12);
    // This overwrites the single stars that complete() gave levels 1 to 6: 6 * 2 = 12 for world 0,
    // while levels 7 to 12 keep 6 * 1 = 6. The differing sums let the meter show which world it is
    // on.
    for (int n = 1; n <= 6; ++n) rig.data().stars[std::to_string(n)] = 2;  // world 0: 12 stars, world 1: 6
    JourneyUi& j = rig.map();
    rig.run(30);
    rig.named("World1")->activate();
    // Whether a transition runs at all depends on the effects and tier in force here. Without them
    // this block is skipped, and the checks after it must hold either way.
    if (j.effects() > 0 && j.tier() > 0) {
        EXPECT_TRUE(j.transition_running());
        EXPECT_LT(j.poster()->alpha(), 1.0);
        rig.g().effects_level = 0;
        // configure() takes in the changed effects level and ends the running transition. No frame
        // runs between this call and the checks, so the poster and the meter must already be at
        // their final values.
        j.configure();
        EXPECT_FALSE(j.transition_running());
    }
    EXPECT_EQ(j.poster()->alpha(), 1.0);
    EXPECT_EQ(j.meter()->value, 12);
    rig.data().settings.motion = false;
    j.configure();
    // With motion off the selection has to land inside activate() itself, since again no frame
    // runs before the checks.
    rig.named("World2")->activate();
    EXPECT_FALSE(j.transition_running());
    EXPECT_EQ(j.meter()->value, 6);
    EXPECT_EQ(j.stops()[1]->style(ButtonState::Normal).border_color(), journey::GOLD);
}

TEST(WorldMap, StopsAreRestyledOnlyWhenTheirFocusFlips) {
    JourneyRig rig;
    rig.data().unlocked = 30;
    JourneyUi& j = rig.map();
    ASSERT_EQ(j.focus_world(), 4);
    Button* bystander = j.stops()[1];
    // Red is a marker: a restyle of this stop would paint over it. World index 1 is neither the
    // old focus, 4, nor the new one, 2, so the marker has to survive the selection.
    bystander->edit_style(ButtonState::Normal).set_bg_color(Color::hex("ff0000"));
    rig.named("World3")->activate();  // flips worlds 5 and 3 only
    rig.run(30);                      // the selection transition ends
    EXPECT_FALSE(j.transition_running());
    EXPECT_EQ(bystander->style(ButtonState::Normal).bg_color(), Color::hex("ff0000"));
    EXPECT_EQ(j.stops()[2]->style(ButtonState::Normal).bg_color(), journey::palette(2).deep);
    EXPECT_EQ(j.stops()[2]->style(ButtonState::Normal).border_color(), journey::GOLD);
    // The current world's stop, no longer focused.
    EXPECT_EQ(j.stops()[4]->style(ButtonState::Normal).bg_color(), Color::hex("283662"));
    EXPECT_EQ(j.stops()[4]->style(ButtonState::Normal).border_color(), journey::palette(4).theme.darkened(0.25f));
    // Only the bystander's fill was changed, so its border still serves as the sample for an open
    // world that is neither focused nor current.
    EXPECT_EQ(j.stops()[0]->style(ButtonState::Normal).border_color(), bystander->style(ButtonState::Normal).border_color());
}

TEST(LevelList, CardsAndTheSummaryButton) {
    struct Case {
        int unlocked, completed_to, world;
        const char* action;
        bool disabled;
        int current_card;  // -1: none
    };
    // The second row looks back at a finished world: the current level, 13, lies elsewhere, so the
    // button offers the world's last level, 06, and no card is marked as next. The third row does
    // the same with everything finished, and the fourth shows a world that is still locked.
    const Case cases[] = {
        {1, 0, 0, "Lanjut ke Level 01", false, 0},
        {13, 12, 0, "Buka Level 06", false, -1},
        {30, 30, 4, "Buka Level 30", false, -1},
        {1, 0, 3, "Terkunci", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.unlocked << " world " << c.world);
        JourneyRig rig;
        rig.data().unlocked = c.unlocked;
        rig.complete(1, c.completed_to);
        JourneyUi& j = rig.levels(c.world);
        EXPECT_EQ(j.action_button()->text(), c.action);
        EXPECT_EQ(j.action_button()->is_disabled(), c.disabled);
        ASSERT_EQ(j.cards().size(), 6u);
        for (int k = 0; k < 6; ++k) {
            Button* card = j.cards()[static_cast<size_t>(k)];
            EXPECT_EQ(card->name(), strf("Level%02d", 6 * c.world + k + 1));
            const std::string hint = rig.label_in(card, "Hint");
            // Comparing two booleans checks both directions: the hint must be on the expected card
            // and on none of the other five. With current_card at -1 it may appear nowhere.
            EXPECT_EQ(hint == "Level berikutnya", k == c.current_card) << k;
            EXPECT_EQ(card->is_disabled(), hint == "Terkunci");
        }
        if (c.disabled) EXPECT_EQ(j.description()->text(), JourneyProgress::unlock_note(c.world));
    }
}

TEST(LevelList, OnlyUnlockedLevelsOfTheWorldOpen) {
    JourneyRig rig;
    rig.data().unlocked = 3;
    JourneyUi& j = rig.levels(0);
    // Indexes count from 0, so three unlocked levels are 0 to 2 and 3 is the first one refused. A
    // refused call leaves the page unchanged.
    j.open_level(3);  // locked
    j.open_level(7);  // another world
    j.open_level(-1);
    EXPECT_EQ(rig.g().page, "levels");
    rig.named("Level02")->activate();
    EXPECT_EQ(rig.g().page, "level_preview");
    EXPECT_EQ(rig.g().preview_level_index, 1);
}

TEST(LevelList, CardHeightFollowsTheSafeHeight) {
    // The card does not shrink in step with the screen: the first 80 units of lost height take 19
    // off it, the next 140 only 11.
    EXPECT_EQ(JourneyUi::card_height(720), 154);
    EXPECT_EQ(JourneyUi::card_height(640), 135);
    EXPECT_EQ(JourneyUi::card_height(500), 124);
}

TEST(LevelList, ScrollOffsetsAreRememberedPerWorld) {
    JourneyRig rig;
    rig.data().unlocked = 30;
    // The last value is taken off the bottom, leaving 720 - 330 = 390 units of height. The list
    // must be able to scroll by more than 20, or the offset set below could not be reached.
    rig.ui().safe_override = {0, 0, 0, 330};  // a short screen: the list scrolls
    JourneyUi* j = &rig.levels(2);
    TouchScroll* list = j->level_scroll();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->max_scroll_vertical(), 20);
    list->scroll_to(20);
    rig.run(1);
    // The offset is held by the interface under the world's index, not by the screen, which is why
    // it outlives the page changes that follow.
    EXPECT_EQ(rig.ui()._journey_scroll[2], 20);
    // Index 13 is level 14, which lies in world 2 (indexes 12 to 17), so returning to the list
    // shows the same world.
    rig.g().show_level_preview(13);
    rig.g().show_levels();
    rig.run(3);
    // The screen is fetched again because the trip through the preview built a new one.
    j = rig.journey();
    EXPECT_EQ(j->level_scroll()->scroll_vertical(), 20);
    // Another world opens at its own place; a resize rebuild keeps both.
    j = &rig.levels(1);
    EXPECT_EQ(j->level_scroll()->scroll_vertical(), 0);
    rig.ui().safe_override = {0, 0, 0, 320};
    j = &rig.levels(2);
    EXPECT_EQ(j->level_scroll()->scroll_vertical(), 20);
}

TEST(LevelList, NoActionOnceTheScreenLeftTheTree) {
    JourneyRig rig;
    JourneyUi& j = rig.levels(0);
    Button* card = j.cards()[0];
    bool ran = false;
    j.activate([&] { ran = true; });
    EXPECT_TRUE(ran);
    // remove_child() hands over ownership, so kept holds the screen alive outside the tree. The
    // second call therefore reaches a living object and tests the tree check alone.
    auto kept = rig.ui().journey->parent()->remove_child(rig.ui().journey.get());
    ran = false;
    static_cast<JourneyUi*>(kept.get())->activate([&] { ran = true; });
    EXPECT_FALSE(ran);
    (void)card;
}

// ---- older pages --------------------------------------------------------------------------------------------

TEST(OlderWorldMap, OpenWorldsAndTheirStars) {
    for (int unlocked : {1, 7}) {
        JourneyRig rig({"--test-host", "--legacy-ui"});
        rig.data().unlocked = unlocked;
        // Levels 6 and 13 sit just outside world 1, which spans 7 to 12. The world's sum is 2 + 3
        // = 5; adding level 6 would make it 8, and adding level 13 would make it 6.
        rig.data().stars["6"] = 3;
        rig.data().stars["7"] = 2;
        rig.data().stars["12"] = 3;
        rig.data().stars["13"] = 1;
        rig.g().show_worlds();
        for (int w = 0; w < 5; ++w) {
            Button* play = rig.named(strf("Play%d", w));
            ASSERT_NE(play, nullptr);
            // A world opens once its first level is unlocked: 7 > 6 opens world 1, but 7 > 12
            // fails for world 2. With 1 unlocked, world 0 alone is open.
            const bool open = unlocked > 6 * w;
            EXPECT_EQ(play->is_disabled(), !open) << w;
            EXPECT_EQ(play->text(), open ? "MAIN" : "") << w;
        }
        EXPECT_EQ(rig.ui().journey.get(), nullptr);  // the older page, not the journey screen
        Node* w1 = rig.ui().find_child("World1", true);
        ASSERT_NE(w1, nullptr);
        EXPECT_TRUE(rig.shows("5 / 18"));  // levels 7 and 12 only
    }
}

TEST(OlderLevels, StopsZigZagOverTheMap) {
    // Across, the stops take five steps of 160 from 100 to 900, leaving 100 at each side. Down,
    // they swing by 100 between a lower and an upper row, and both rows climb 8 units with each
    // pair.
    const std::vector<Vec2> want = {{100, 240}, {260, 140}, {420, 232}, {580, 132}, {740, 224}, {900, 124}};
    EXPECT_EQ(RouteMap::zigzag({1000, 400}), want);
}

TEST(OlderLevels, StopsBridgesAndPinFollowTheUnlockedCount) {
    // open_to is the last level that can be played in the shown world and gold the level painted
    // as current, with -1 for none. map_unlocked counts the stops already passed: 9 unlocked gives
    // 8 - 6 = 2 in world 1, and in world 0 the 8 is capped at 6.
    struct Case { int unlocked, world; int open_to; int gold; int map_unlocked; };
    for (Case c : {Case{1, 0, 1, 1, 0}, Case{9, 0, 6, -1, 6}, Case{9, 1, 9, 9, 2}}) {
        SCOPED_TRACE(::testing::Message() << c.unlocked << " world " << c.world);
        JourneyRig rig({"--test-host", "--legacy-ui"});
        rig.data().unlocked = c.unlocked;
        rig.data().settings.motion = false;
        rig.g().selected_world = c.world;
        rig.g().show_levels();
        rig.run(2);
        auto* map = dynamic_cast<RouteMap*>(rig.ui().find_child("RouteMap", true));
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->unlocked, c.map_unlocked);
        for (int n = 6 * c.world + 1; n <= 6 * c.world + 6; ++n) {
            Button* b = rig.named(strf("Level%02d", n));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->is_disabled(), n > c.open_to) << n;
            if (n <= c.open_to)
                EXPECT_EQ(b->style(ButtonState::Normal).bg_color(), n == c.gold ? look::SUN : Color::hex("e9e4f2")) << n;
        }
        ASSERT_EQ(map->points.size(), 6u);
        Control* pin = map->pin.get();
        ASSERT_NE(pin, nullptr);
        // A finished world counts 6 passed stops but has points 0 to 5 only, so the pin stays at
        // the last one.
        const Vec2 stop = map->points[static_cast<size_t>(std::min(c.map_unlocked, 5))];
        EXPECT_EQ(pin->position(), stop + Vec2(34, -128));
        Button* play = rig.named("Play");
        play->activate();
        EXPECT_EQ(rig.g().page, "level_preview");
        // Play opens the current level, held within the shown world. With 9 unlocked, index 8 is
        // clamped to 5 in world 0, which is level 6, and stays 8 in world 1.
        EXPECT_EQ(rig.g().preview_level_index, std::clamp(c.unlocked - 1, 6 * c.world, 6 * c.world + 5));
    }
}

// ---- level preview --------------------------------------------------------------------------------------------

TEST(LevelPreview, StarsRecordAndCompactLayout) {
    for (bool legacy : {false, true}) {
        JourneyRig rig(legacy ? std::vector<std::string>{"--test-host", "--legacy-ui"}
                              : std::vector<std::string>{"--test-host"});
        rig.data().unlocked = 8;
        // Zero stars still count as a completion, so the record line is expected; 65.4 seconds
        // reads as 01:05.
        rig.data().stars["7"] = 0;
        rig.data().best_times["7"] = 65.4;
        rig.g().show_level_preview(6);
        EXPECT_TRUE(rig.shows("Level 7"));
        EXPECT_TRUE(rig.shows("Rekor  01:05"));
        EXPECT_NE(rig.ui().find_child("Teaser", true), nullptr);
        EXPECT_FALSE(rig.shows(JourneyProgress::display_name(Game::WORLDS[1])));  // no world-name line
        rig.g().show_level_preview(7);  // played, never completed
        EXPECT_EQ(rig.ui().find_child("Record", true), nullptr);
        rig.ui().safe_override = {0, 0, 0, 1};  // safe height 719 < 790
        // The page is built again under the smaller height before its sizes are read, and the
        // label is looked up afterwards so that it belongs to the new page.
        rig.ui().rebuild();
        auto* name = dynamic_cast<Label*>(rig.ui().find_child("LevelName", true));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->font_size(), 40);
        EXPECT_EQ(rig.named("Play")->custom_minimum_size().y, 84);
    }
}

}  // namespace
}  // namespace pz

// The layer's own machinery: the router table, the safe frame, the settings
// page cache, the kit's colours and grid, the rolling coin counter, the
// portrait queue, the preview profile, the start-up hosts, the journey
// screen's memory and the celebration pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/io/image.hpp"
#include "heroes/avatar_frame.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "heroes/zuzu_tap_reactions.hpp"
#include "interface/celebration.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "interface/page_rig.hpp"
#include "screens/catalog.hpp"
#include "screens/journey_ui.hpp"
#include "screens/qvr_intro.hpp"
#include "screens/touch_scroll.hpp"
#include "screens/ui_v126_fx.hpp"
#include "shell/render_cache.hpp"

namespace pz {
namespace {

using Rig = testing::PageRig;

std::string hex(Color c) { return c.to_hex(false); }

// A journey screen that only remembers what the layer told it.
struct FakeJourney : JourneyScreen {
    int configured = 0;
    // Counting the calls lets a test see that re-applied graphics settings reach the mounted
    // screen.
    void configure() override { ++configured; }
};

// A portrait cache whose renders end when the test says so.
struct FakeCache : RenderCache {
    std::map<int, TexturePtr> held;
    // Renders wait here in the order they were asked for, each with its callback, until finish()
    // takes the oldest.
    std::deque<std::pair<int, std::function<void(TexturePtr)>>> running;
    TexturePtr texture(int id) const override {
        auto it = held.find(id);
        return it == held.end() ? nullptr : it->second;
    }
    void render(int id, std::function<void(TexturePtr)> done) override {
        // Kept apart from running: requested grows with every call and is not shortened by
        // finish(), so its size is the total number of renders started.
        requested.push_back(id);
        running.emplace_back(id, std::move(done));
    }
    // Ends the oldest running render, with a picture or none.
    void finish(bool ok) {
        // The entry is moved out and popped before its callback runs, because that callback may
        // ask for another render and append to the same queue. The queue must not be empty here.
        auto [id, done] = std::move(running.front());
        running.pop_front();
        TexturePtr t;
        if (ok) {
            t = Texture::from_image(Image::blank(4, 4, 0xffffffffu));
            // Stored before the callback and the signal, so that a listener that looks the id up
            // in the cache already finds the picture.
            held[id] = t;
        }
        // The callback may be empty, as for a render started without one. A failed render still
        // calls it, with a null texture, but sends no rendered signal.
        if (done) done(t);
        if (ok) rendered.emit(id);
    }
};

struct CacheRig : Rig {
    FakeCache* cache = nullptr;
    CacheRig() {
        // Swapping the cache any earlier would let the lobby's request land in the fake and upset
        // the counts of the tests.
        run(1);  // the lobby's own portrait request ends first
        cache = g().add<FakeCache>();
        g().render_cache = cache;
    }
};

// Looks at direct children only, so a widget of the same name deeper in a page does not count.
bool has_child(Interface& ui, const char* name) { return ui.find_child(name, false) != nullptr; }

// ---- router ---------------------------------------------------------------------------------------------------

TEST(Router, EveryPageBuildsItsBuilderWithOrWithoutTheVeil) {
    struct Case {
        const char* page;
        bool veil_now, veil_legacy;
        bool journey_now;  // the current generation mounts the journey screen
    };
    // The columns are the page, its veil in the current and in the legacy interface, and whether
    // the current one mounts the journey screen. Only worlds and levels differ between the two:
    // the journey screen replaces their veiled page.
    const Case cases[] = {
        {"menu", false, false, false},         {"worlds", false, true, true},
        {"levels", false, true, true},         {"level_preview", true, true, false},
        {"store", true, true, false},          {"wardrobe", true, true, false},
        {"coin_shop", true, true, false},      {"shop", true, true, false},
        {"settings", true, true, false},       {"statistics", true, true, false},
        {"profile", true, true, false},        {"leaderboard", true, true, false},
        {"coop", true, true, false},           {"online", true, true, false},
        {"complete", false, false, false},     {"no_such_page", true, true, false},
        {"loading", true, true, false},        {"splash", false, false, false},
    };
    for (bool legacy : {false, true}) {
        Rig rig(legacy ? std::vector<std::string>{"--test-host", "--legacy-ui"}
                       : std::vector<std::string>{"--test-host"});
        Interface& ui = rig.ui();
        EXPECT_EQ(ui.ui_v126, !legacy);
        // Replaces the real screen before any journey page is opened, so mounting can be checked
        // without building its map.
        ui.journey_factory = [] { return std::make_unique<FakeJourney>(); };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.page) + (legacy ? " legacy" : ""));
            rig.g().page = c.page;
            ui.rebuild();
            // The legacy interface builds its own worlds and levels pages and must not mount the
            // journey screen at all.
            const bool mounted = !legacy && c.journey_now;
            EXPECT_EQ(ui.journey.alive(), mounted);
            EXPECT_EQ(has_child(ui, "Veil"), legacy ? c.veil_legacy : c.veil_now);
            if (mounted) {
                EXPECT_FALSE(has_child(ui, "Safe"));
                EXPECT_EQ(ui.find_child("Journey", false), ui.journey.get());
            }
            // An unknown page gives a veil and an empty stack. Many tests below use this name on
            // purpose, to get a blank page they can fill themselves.
            if (std::string(c.page) == "no_such_page") {
                ASSERT_NE(ui.stack, nullptr);
                EXPECT_EQ(ui.stack->child_count(), 0);
            }
            // The veil covers the page, so it has to let presses pass through to what lies below.
            if (auto* veil = dynamic_cast<Panel*>(ui.find_child("Veil", false)))
                EXPECT_EQ(veil->mouse_filter(), MouseFilter::Ignore);
        }
        rig.g().page = "intro";
        ui.rebuild();
        EXPECT_FALSE(has_child(ui, "Veil"));
        Node* intro = ui.find_child("QVRIntro", false);
        ASSERT_NE(intro, nullptr);
        // Over the page's empty safe frame; the title screen hides its frame.
        ASSERT_TRUE(ui.safe.alive());
        // A later sibling is drawn over an earlier one, so the lower index puts the frame behind
        // the intro.
        EXPECT_LT(ui.safe->index(), intro->index());
        EXPECT_EQ(ui.stack->child_count(), 0);
        rig.g().page = "splash";
        ui.rebuild();
        ASSERT_TRUE(ui.safe.alive());
        EXPECT_FALSE(ui.safe->is_visible());
        rig.g().page = "game";
        ui.rebuild();
        EXPECT_FALSE(has_child(ui, "Veil"));
    }
}

TEST(Router, TheSafeFrameKeepsContentWithinItsWidth) {
    struct Case {
        int window_w, window_h;
        std::array<double, 4> inset;
        double margin, content;
    };
    // Content is the safe width less 48 on both sides, with a limit of 1560. 1200 - 96 = 1104
    // fits; 2000 - 96 = 1904 does not, so it becomes 1560 and the margin grows to (2000 - 1560) /
    // 2 = 220.
    const Case cases[] = {
        {1280, 720, {40, 0, 40, 0}, 48, 1104},   // safe width 1200
        {2000, 720, {0, 0, 0, 0}, 220, 1560},    // safe width 2000
        {2400, 1080, {0, 0, 0, 0}, 48, 1504},    // 1600 wide
        {1280, 720, {-50, NAN, 1e12, INFINITY}, 48, 0},  // nonsense insets: no negative sizes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window_w);
        Rig rig;
        rig.host.view.set_window_size(c.window_w, c.window_h);
        // The insets must be in place before the rebuild, which works out content_width from them.
        // The widgets' own rectangles are right only after the frame run further down.
        rig.ui().safe_override = c.inset;
        rig.g().page = "shop";
        rig.ui().rebuild();
        const Rect2 safe = rig.ui().safe_rect();
        EXPECT_GE(safe.size.x, 0);
        EXPECT_GE(safe.size.y, 0);
        EXPECT_NEAR(rig.ui().content_width, c.content, 1e-6);
        rig.run(1);
        auto* frame = rig.ui().safe.get();
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(rig.ui().stack, nullptr);
        const Rect2 stack = rig.ui().stack->screen_rect();
        EXPECT_GE(stack.size.x, 0);
        // The nonsense insets leave no width, so a margin would mean nothing there; only the sizes
        // not being negative is checked.
        if (c.content > 0) {
            EXPECT_NEAR(stack.left() - safe.left(), c.margin, 1e-6);
            EXPECT_NEAR(stack.size.x, c.content, 1e-6);
        }
    }
}

TEST(Router, TheSettingsPageComesBackUnchangedOnlyWhileNothingChanged) {
    Rig rig;
    Interface& ui = rig.ui();
    // The page arrives over a few frames; only a finished one is kept.
    auto open_settings = [&] {
        rig.g().show_settings();
        rig.run(6);
    };
    open_settings();
    ASSERT_EQ(ui.built_page, "settings");
    // Kept to compare addresses later: getting the same pointer back proves that the page was
    // restored and not built again with equal content.
    VBoxContainer* first = ui.stack;
    if (ui.scrollers.empty()) {  // a list of its own, so that there is an offset to keep
        GridContainer* grid = ui.scroll_grid();
        for (int i = 0; i < 30; ++i) ui.label("row", grid)->set_custom_minimum_size({0, 120});
        rig.run(1);
    }
    ASSERT_FALSE(ui.scrollers.empty());
    TouchScroll* list = ui.scrollers.front().get();
    list->scroll_to(40);
    // Read back from the list instead of assuming 40, since what counts is the offset the list
    // really took.
    const double kept = list->scroll_vertical();
    ASSERT_GT(kept, 0);

    // Settings → lobby → settings: the very same widgets, scrolled as left, shown at once.
    rig.g().show_menu();
    rig.run(1);
    EXPECT_FALSE(ui.settings_cache.empty());
    open_settings();
    EXPECT_EQ(ui.stack, first);
    EXPECT_DOUBLE_EQ(ui.scrollers.front()->scroll_vertical(), kept);
    // A page from the cache must skip the fade that a newly built page goes through, so its alpha
    // is full with no wait.
    EXPECT_DOUBLE_EQ(ui.safe->alpha(), 1.0);
    for (Control* c : ui.stack->child_controls()) EXPECT_DOUBLE_EQ(c->alpha(), 1.0);

    // Anything in its key changed: built anew.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"coins", [&] { rig.g().store.data.coins += 5; }},
        {"setting", [&] { rig.g().store.data.settings.motion = !rig.g().store.data.settings.motion; }},
        {"size", [&] { rig.host.view.set_window_size(1600, 720); rig.run(1); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        VBoxContainer* before = ui.stack;
        rig.g().show_menu();
        rig.run(1);
        // Made while the settings page lies in the cache, so the next opening has to find out by
        // itself that the stored page is out of date.
        change();
        open_settings();
        EXPECT_NE(ui.stack, before);
        EXPECT_EQ(ui.built_page, "settings");
    }

    // Leaving a fresh build in its first frames, while it still builds, stashes nothing.
    for (int frames : {0, 1}) {
        SCOPED_TRACE(frames);
        rig.g().show_menu();
        rig.run(1);
        // Without this change the page could come from the cache, and there would be no half-built
        // page to leave.
        rig.g().store.data.coins += 1;
        rig.g().show_settings();
        rig.run(frames);
        // At 0 or 1 frames the page is still arriving; open_settings() gives it 6 to finish. The
        // outdated page has also been dropped from the cache by now.
        ASSERT_TRUE(ui.settings_building);
        ASSERT_TRUE(ui.settings_cache.empty());
        rig.g().show_menu();
        EXPECT_TRUE(ui.settings_cache.empty());
        // The flag must be cleared on leaving too, or the next page would be taken for a settings
        // page that is still being built.
        EXPECT_FALSE(ui.settings_building);
    }
}

TEST(Router, ResizesInOneFrameRebuildOnceAndAPageChangeFadesIn) {
    Rig rig;
    Interface& ui = rig.ui();
    rig.g().show_store();
    // A new page starts transparent and fades in child after child.
    ASSERT_NE(ui.stack, nullptr);
    // Read before any frame has run, since the fade starts with the first one.
    EXPECT_DOUBLE_EQ(ui.safe->alpha(), 0.0);
    rig.run_seconds(0.6);
    EXPECT_DOUBLE_EQ(ui.safe->alpha(), 1.0);
    for (Control* c : ui.stack->child_controls()) EXPECT_DOUBLE_EQ(c->alpha(), 1.0);
    // The same page rebuilt shows at once.
    ui.rebuild();
    EXPECT_DOUBLE_EQ(ui.safe->alpha(), 1.0);
    // With motion off, a new page shows at once too.
    rig.g().store.data.settings.motion = false;
    rig.g().show_shop();
    EXPECT_DOUBLE_EQ(ui.safe->alpha(), 1.0);

    const int before = ui.rebuild_count();
    // Three resizes without a frame between them only mark a rebuild as due. The last size is the
    // one to build for, and the count may go up by one only.
    rig.host.view.set_window_size(1600, 720);
    rig.host.view.set_window_size(2400, 1080);
    rig.host.view.set_window_size(1280, 720);
    EXPECT_TRUE(ui.rebuilding);
    rig.run(2);
    EXPECT_EQ(ui.rebuild_count(), before + 1);
    EXPECT_FALSE(ui.invalidating);
}

// ---- kit -----------------------------------------------------------------------------------------------------------

TEST(Kit, OrdinaryButtonsRotateTheirTintsAndPrimaryOnesSkipTheTurn) {
    Rig rig;
    Interface& ui = rig.ui();
    rig.g().page = "no_such_page";
    auto build = [&] {
        ui.rebuild();
        std::vector<std::string> fills;
        for (int i = 0; i < 7; ++i) {
            // The fifth button is the primary one and gets its own ffc93c. The sixth then takes
            // the fifth ordinary tint, ff9f45, and the seventh wraps round to the first, so the
            // primary button used up no turn.
            Button* b = ui.button("b", ui.stack, {}, i == 4);
            fills.push_back(hex(b->style(ButtonState::Normal).bg_color()));
        }
        return fills;
    };
    const std::vector<std::string> want = {"9a7cf5", "3fb6f0", "ff7a8f", "2cc49a", "ffc93c", "ff9f45", "9a7cf5"};
    EXPECT_EQ(build(), want);
    EXPECT_EQ(build(), want);  // every rebuild starts again
}

TEST(Kit, AButtonPlaysUiBeforeItsAction) {
    Rig rig;
    rig.g().page = "no_such_page";
    rig.ui().rebuild();
    bool sounded_first = false;
    // The action itself looks whether the sound has been played, because a check after activate()
    // could not tell which came first.
    Button* b = rig.ui().button("X", rig.ui().stack, [&] { sounded_first = rig.played("ui"); });
    b->activate();
    EXPECT_TRUE(sounded_first);
}

TEST(Kit, PressesSqueezeByPageAndNeverInsideAList) {
    struct Case {
        const char* page;
        const char* dialog;
        bool motion, in_list;
        double down;
    };
    // The menu squeezes less, to 0.981, but a dialog open over it brings back the usual 0.96.
    // Inside a list, or with motion off, the scale stays at 1.
    const Case cases[] = {{"menu", "", true, false, 0.981},    {"menu", "currency", true, false, 0.96},
                          {"shop", "", true, false, 0.96},     {"shop", "", true, true, 1.0},
                          {"shop", "", false, false, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.dialog + (c.in_list ? " list" : "") + (c.motion ? "" : " still"));
        Rig rig;
        Interface& ui = rig.ui();
        rig.g().store.data.settings.motion = c.motion;
        rig.g().page = c.page;
        ui.rebuild();
        // Only the name of the dialog is set and no dialog is opened, as that name is enough to
        // choose the squeeze. It is set before the button is made.
        ui.modal_kind = c.dialog;
        // Both branches are cast to Node* because a conditional expression needs one common type
        // for the grid and the stack.
        Node* parent = c.in_list ? static_cast<Node*>(ui.scroll_grid()) : static_cast<Node*>(ui.stack);
        Button* b = ui.button("x", parent, {});
        b->button_down.emit();
        // Long enough for the squeeze to settle, so the final scale is compared and not a value on
        // the way.
        rig.run_seconds(0.3);
        EXPECT_NEAR(b->scale().x, c.down, 1e-6);
        b->button_up.emit();
        rig.run_seconds(0.3);
        EXPECT_NEAR(b->scale().x, 1.0, 1e-6);
    }
}

TEST(Kit, DisabledButtonsLoseTheirOutlineOnceThePageIsFilled) {
    Rig rig;
    Interface& ui = rig.ui();
    rig.g().page = "no_such_page";
    ui.rebuild();
    Button* off = ui.button("MATI", ui.stack, {});
    // Disabled after it was made but before the next frame. The outline is therefore still 7 here
    // and is removed by a pass once the page has been filled.
    off->set_disabled(true);
    Button* on = ui.button("NYALA", ui.stack, {});
    EXPECT_EQ(off->outline_size(), 7);
    rig.run(1);
    EXPECT_EQ(off->outline_size(), 0);
    EXPECT_EQ(on->outline_size(), 7);
    // One disabled later keeps its outline.
    on->set_disabled(true);
    rig.run(2);
    EXPECT_EQ(on->outline_size(), 7);
}

TEST(Kit, ScrollGridColumnsFollowTheContentWidth) {
    struct Case {
        double content, min_width;
        int columns;
    };
    // The second column appears between 675 and 676. Four is the limit even at 3000 with a minimum
    // of 100, and one column remains when the width is too small, as with 300, or when two would
    // not fit: 2 x 900 is more than 1560.
    const Case cases[] = {{675, 260, 1},  {676, 260, 2},  {700, 260, 2},  {1184, 260, 3}, {1560, 260, 4},
                          {1560, 230, 4}, {1560, 310, 4}, {1560, 900, 1}, {300, 260, 1},  {3000, 100, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(Interface::grid_columns(c.content, c.min_width), c.columns) << c.content << " " << c.min_width;
    // Lists with these two minimum widths must get the same number of columns at the usual page
    // widths, so that their cards line up alike.
    for (double w : {675.0, 900.0, 1184.0, 1560.0})
        EXPECT_EQ(Interface::grid_columns(w, 230), Interface::grid_columns(w, 310)) << w;

    Rig rig;
    rig.g().page = "no_such_page";
    rig.ui().rebuild();
    GridContainer* grid = rig.ui().scroll_grid(230);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columns(), 3);  // 1280 wide: content 1184
    EXPECT_EQ(rig.ui().scrollers.size(), 1u);
}

TEST(Kit, RarityFramesAndTheirOwnColours) {
    struct Case {
        int64_t price;
        const char* tier;
        const char* colour;
    };
    // A known tier name beats the price: 999 with "common" is 9aa3b5, though 999 alone is ffc93c.
    // Without a tier the price decides. Zero and negative prices share one colour, and the step
    // between 149 and 150 is checked on both sides.
    const Case cases[] = {{999, "", "ffc93c"},      {0, "", "1fc99a"},       {-4, "", "1fc99a"},
                          {149, "", "2fb8ff"},      {150, "", "8a6cff"},     {250, "klasik", "ffc93c"},
                          {0, "mythic", "ff4fd8"},  {999, "common", "9aa3b5"}, {5, "legend", "ffc93c"},
                          {5, "epic", "a66bff"}};
    for (const Case& c : cases)
        EXPECT_EQ(hex(Interface::rarity_frame_color(c.price, c.tier)), c.colour) << c.price << c.tier;
    EXPECT_EQ(hex(ui_v126_fx::rarity_color("")), "ff9a5c");

    Rig rig;
    rig.g().page = "no_such_page";
    rig.ui().rebuild();
    VBoxContainer* inside = rig.ui().panel(rig.ui().stack);
    // The call gets the box inside the panel but restyles the panel around it, which is why the
    // test reads the style from the parent.
    rig.ui()._rarity(inside, 0, "legend");
    auto* card = dynamic_cast<PanelContainer*>(inside->parent());
    ASSERT_NE(card, nullptr);
    const StyleBoxFlat& face = card->panel_style();
    EXPECT_EQ(hex(face.bg_color()), "fff8ec");
    EXPECT_EQ(hex(face.border_color()), "ffc93c");
    EXPECT_EQ(face.border_width(SIDE_TOP), 6);
    EXPECT_EQ(face.shadow_size(), 16);
    // An id without a skin gives an empty name instead of failing.
    EXPECT_EQ(rig.ui()._skin_name(99999), "");
}

// ---- the per-frame loop ----------------------------------------------------------------------------------------------

TEST(Loop, TheCoinCounterRollsToItsGoalWithoutOvershoot) {
    Rig rig;
    Interface& ui = rig.ui();
    // The first page shows the balance at once.
    rig.g().show_shop();
    // Looked up again at every use, because each page change builds a new label and would leave a
    // stored pointer dangling.
    auto digits = [&] { return dynamic_cast<Label*>(ui.ref("coin_roll")); };
    ASSERT_NE(digits(), nullptr);
    const int64_t start = rig.g().store.data.coins;
    EXPECT_EQ(digits()->text(), std::to_string(start));
    rig.run(1);
    EXPECT_DOUBLE_EQ(ui.shown_coins, static_cast<double>(start));

    // +120 after a level: the next page starts at the old figure.
    rig.g().store.data.coins = start + 120;
    rig.g().show_store();
    EXPECT_EQ(digits()->text(), std::to_string(start));
    const double dt = 1.0 / 60.0;
    double arrived = -1;
    // 180 frames are 3 seconds, well past the expected arrival, so an overshoot after reaching the
    // goal would be caught as well.
    for (int frame = 1; frame <= 180; ++frame) {
        rig.run(1, dt);
        ASSERT_LE(ui.shown_coins, static_cast<double>(start + 120)) << frame;
        // Notes the first frame at the goal only. The comparison is exact because the roll must
        // land on the figure itself and not just come close.
        if (arrived < 0 && ui.shown_coins == static_cast<double>(start + 120)) arrived = frame * dt;
    }
    // One frame of tolerance is needed, since arrival can only be seen at a frame's end: 1.16 s is
    // 69.6 frames, so it shows at frame 70, or 1.167 s.
    EXPECT_NEAR(arrived, 1.16, dt + 1e-9);
    EXPECT_EQ(digits()->text(), std::to_string(start + 120));
    EXPECT_EQ(digits()->scale(), Vec2(1, 1));

    // Motion off: the figure lands at once.
    rig.g().store.data.settings.motion = false;
    rig.g().store.data.coins += 50;
    rig.run(1);
    EXPECT_EQ(digits()->text(), std::to_string(start + 170));

    // The HUD's plate shows the stored figure and never rolls.
    ui.shown_coins = 3;
    rig.hud(0);
    EXPECT_EQ(ui.ref("coin_roll"), nullptr);
    EXPECT_EQ(rig.text_of("coins"), std::to_string(start + 170));
}

// A page with a live preview over a scroll list of 40 rows, laid out.
class ListUnderPreview : public ::testing::Test {
protected:
    void SetUp() override {
        rig.g().page = "no_such_page";
        ui.rebuild();
        // The last argument asks for a live preview; the cast fails if a plain portrait comes back
        // instead.
        p = dynamic_cast<CosmeticPreview*>(ui.preview(ui.stack, 0, true));
        ASSERT_NE(p, nullptr);
        GridContainer* grid = ui.scroll_grid();
        // 40 rows of 120 are 4800 high, far more than the window, so the list has room to glide.
        for (int i = 0; i < 40; ++i) ui.label("row", grid)->set_custom_minimum_size({0, 120});
        rig.run(2);
        list = ui.scrollers.front().get();
    }
    Rig rig;
    // Must stay below rig, because members are initialised in the order of their declaration and
    // this reference comes from rig. The page owns p and list; they are only borrowed here.
    Interface& ui = rig.ui();
    CosmeticPreview* p = nullptr;
    TouchScroll* list = nullptr;
};

TEST_F(ListUnderPreview, AFlingPausesThePreviewsUntilItsGlideEnds) {
    list->momentum = 2800;
    rig.run(1);
    EXPECT_TRUE(p->scrolling);
    // Ends by the list's own stop speed and not after a fixed number of frames, so a change to the
    // friction does not break the test.
    while (std::abs(list->momentum) > TouchScroll::STOP_SPEED) {
        rig.run(1);
        // Checked again after the frame, because the glide may have ended during it, and then
        // either state of the preview is right.
        if (std::abs(list->momentum) > TouchScroll::STOP_SPEED) EXPECT_TRUE(p->scrolling);
    }
    rig.run(1);
    EXPECT_FALSE(p->scrolling);
}

TEST_F(ListUnderPreview, ADialogStillsTheListsAndPreviewsBelowUntilItCloses) {
    list->momentum = 2800;
    // The kind is set before the dialog opens; the two texts are only its title and body.
    ui.modal_kind = "skin";
    ui._modal("Uji", "");
    EXPECT_EQ(list->momentum, 0.0);
    EXPECT_FALSE(list->input_enabled);
    // The count is taken after the dialog has opened, so a render made on the way there does not
    // matter.
    const int before = p->renders;
    rig.run_seconds(0.5);
    EXPECT_EQ(p->renders, before) << "a covered preview renders nothing";
    ui._dismiss_modal();
    EXPECT_TRUE(list->input_enabled);
    EXPECT_FALSE(p->covered);
    EXPECT_TRUE(p->_restore_pose) << "a fresh frame is due";
    // A few frames, so that the preview's own cadence has time to come due.
    rig.run(4);
    EXPECT_GT(p->renders, before);
}

// ---- previews and portraits --------------------------------------------------------------------------------------

TEST(Previews, TheQueueRunsTwoRendersAndForgetsWidgetsThatAreGone) {
    CacheRig rig;
    Interface& ui = rig.ui();
    rig.g().page = "no_such_page";
    ui.rebuild();
    const int skins = std::min<int>(30, static_cast<int>(rig.g().skins.size()));
    ASSERT_GE(skins, 5);
    for (int id = 0; id < skins; ++id) ui.preview(ui.stack, rig.g().skins[static_cast<size_t>(id)].id);
    // Two renders start straight from the preview calls; the other requests wait in the queue
    // without calling the cache.
    EXPECT_EQ(rig.cache->running.size(), 2u);
    EXPECT_EQ(ui._portrait_jobs, 2);
    rig.run(3);
    EXPECT_EQ(rig.cache->running.size(), 2u);  // nothing more while both run
    // Ending a render frees its slot at once, but the next request starts with a later frame. That
    // is why the jobs read 1 here and two renders are running again only after run(1).
    rig.cache->finish(true);
    EXPECT_EQ(ui._portrait_jobs, 1);
    rig.run(1);
    EXPECT_EQ(rig.cache->running.size(), 2u);  // one more after each finish
    EXPECT_EQ(rig.cache->requested.size(), 3u);
    // A failed render gives its slot back too.
    rig.cache->finish(false);
    rig.run(1);
    EXPECT_EQ(rig.cache->requested.size(), 4u);

    // Leaving the page drops every request that had not started.
    rig.g().page = "shop";
    ui.rebuild();
    rig.run(2);
    while (!rig.cache->running.empty()) rig.cache->finish(false);
    rig.run(3);
    EXPECT_EQ(ui._portrait_jobs, 0);
    // Still 4, as before the page change: the two open slots were given back and no waiting
    // request of the old page used them.
    EXPECT_EQ(rig.cache->requested.size(), 4u);
}

TEST(Previews, BadSkinIdsRenderNothingAndEveryExitGivesTheSlotBack) {
    CacheRig rig;
    Interface& ui = rig.ui();
    rig.g().page = "no_such_page";
    ui.rebuild();
    // One id below and one above the valid range. Neither may reach the cache or take a slot, as
    // no render would come back to release it.
    for (int bad : {-1, 99999}) ui.preview(ui.stack, bad);
    EXPECT_TRUE(rig.cache->requested.empty());
    EXPECT_EQ(ui._portrait_jobs, 0);

    // A render whose picture's widget was freed meanwhile still ends its job.
    Control* pic = ui.preview(ui.stack, rig.g().skins[0].id);
    ASSERT_EQ(rig.cache->running.size(), 1u);
    // The widget is really gone after the next frame, while its render is still running. The
    // callback then has no picture to fill but must still count the job down.
    pic->queue_free();
    rig.run(1);
    rig.cache->finish(true);
    EXPECT_EQ(ui._portrait_jobs, 0);
}

TEST(Previews, AnAvatarFrameFillsFromABackgroundRenderOfItsSkin) {
    CacheRig rig;
    Interface& ui = rig.ui();
    rig.g().page = "no_such_page";
    ui.rebuild();
    const int id = rig.g().skins[1].id;
    // The background renderer is busy with this skin (it calls the cache directly).
    rig.cache->render(id, {});
    auto* frame = ui.stack->add<AvatarFrame>();
    ui._bind_portrait(frame, id);
    EXPECT_EQ(frame->texture, nullptr);
    rig.cache->finish(true);  // the background render ends first
    // The finished render had no callback, so the picture can have reached the frame only through
    // the cache's rendered signal.
    EXPECT_NE(frame->texture, nullptr);
    while (!rig.cache->running.empty()) rig.cache->finish(true);
    rig.run(1);
    EXPECT_EQ(ui._portrait_jobs, 0);

    // With motion off the border stands still.
    rig.g().store.data.settings.motion = false;
    auto* still = ui.stack->add<AvatarFrame>();
    ui._bind_portrait(still, id);
    EXPECT_FALSE(still->animate);
    // The cache holds this skin's picture by now, so the second frame gets it while binding,
    // without waiting for a render.
    EXPECT_NE(still->texture, nullptr);
}

TEST(Previews, TheProfileFollowsTheQualityAndTheFrameCap) {
    Rig rig;
    Interface& ui = rig.ui();
    // Set before the preview is made, to check the profile it starts with. The later changes check
    // that a preview already on the page follows along.
    rig.g().set_graphics_option("graphics_quality", "low");
    rig.g().page = "no_such_page";
    ui.rebuild();
    const int equipped = rig.g().store.data.skin;
    auto* p = dynamic_cast<CosmeticPreview*>(ui.preview(ui.stack, equipped, true));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->resolution, 160);
    EXPECT_EQ(p->fps, 20);
    EXPECT_FALSE(p->render_msaa);
    EXPECT_EQ(p->outfit, rig.g().store.data.outfit);
    EXPECT_EQ(p->mode, "idle");
    rig.g().set_graphics_option("graphics_fps", "60");
    rig.g().set_graphics_option("graphics_quality", "high");
    EXPECT_EQ(p->resolution, 320);
    // The quality sets the upper limit here: 45, although the cap allows 60. With the cap at 30
    // the cap wins, so the lower of the two counts.
    EXPECT_EQ(p->fps, 45);
    EXPECT_TRUE(p->render_msaa);
    rig.g().set_graphics_option("graphics_fps", "30");
    EXPECT_EQ(p->fps, 30);

    // Another skin than the equipped one wears the default outfit.
    int other = -1;
    for (const auto& s : rig.g().skins)
        if (s.id != equipped) other = s.id;
    ASSERT_GE(other, 0);
    // Changes the stored outfit so that it differs from the default; otherwise the test could not
    // tell which of them the other skin wears.
    rig.g().store.data.outfit["hat"] = "crown";
    auto* q = dynamic_cast<CosmeticPreview*>(ui.preview(ui.stack, other, true));
    EXPECT_EQ(q->outfit, ProgressStore::OUTFIT());
}

TEST(Previews, ATapPlaysOneReactionAndTheCadenceKeepsRealTime) {
    Rig rig;
    Interface& ui = rig.ui();
    rig.g().set_graphics_option("graphics_quality", "high");
    rig.g().set_graphics_option("graphics_fps", "60");
    rig.g().page = "no_such_page";
    ui.rebuild();
    auto* p = dynamic_cast<CosmeticPreview*>(ui.preview(ui.stack, 43, true));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->fps, 45);
    // Gets the first renders out of the way before counting starts.
    rig.run(3);
    // 45 renders in a second of 60 Hz frames, not one on every frame.
    const int before = p->renders;
    rig.run(60);
    // 45 does not divide 60 evenly, so the count may be off by one depending on where in the
    // cadence the second begins.
    EXPECT_NEAR(p->renders - before, 45, 1);

    ASSERT_TRUE(p->play_tap_reaction());
    ASSERT_NE(p->reactions(), nullptr);
    EXPECT_EQ(p->reactions()->index, 0);
    // Ten frames are about 0.17 s, well inside the reaction. With the 60 that follow it has had
    // about 1.17 s, and it must be over by then.
    rig.run(10);
    EXPECT_FALSE(p->play_tap_reaction()) << "a tap during a reaction is dropped";
    rig.run(60);
    EXPECT_FALSE(p->reactions()->active);
    // The dropped tap must not move the cycle on: only the one reaction that played counts, so the
    // next is 1 and not 2.
    EXPECT_EQ(p->reactions()->next_index, 1);
    // Another hero's skin starts its own cycle.
    p->set_cosmetic(49, {});
    ASSERT_TRUE(p->play_tap_reaction());
    EXPECT_EQ(p->reactions()->index, 0);
    // A classic skin reacts too, through its face rig.
    p->set_cosmetic(3, {});
    EXPECT_TRUE(p->play_tap_reaction());
}

// ---- the hub's outfit purchase ---------------------------------------------------------------------------------

TEST(Hub, BuyingAnOutfitSoundsRebuildsAndCelebratesOnlyANewItem) {
    // Any priced item will do, so the first is taken from the catalogue and the test does not
    // depend on a certain name or price.
    const auto priced = Catalog::priced_items();
    ASSERT_FALSE(priced.empty());
    const std::string slot(priced.front().first), item(priced.front().second->id);
    const int price = priced.front().second->price;
    ASSERT_GT(price, 0);
    struct Case {
        const char* what;
        bool owned;
        int64_t coins;
        Purchase result;
        const char* sound;  // "" for none
        bool dialog;
    };
    // An owned item succeeds even with 0 coins, because wearing it again costs nothing. One coin
    // less than the price is the closest case that must fail.
    const Case cases[] = {
        {"new and affordable", false, 1000, Purchase::ok, "buy", true},
        {"owned: worn again", true, 0, Purchase::ok, "equip", false},
        {"short of coins", false, price - 1, Purchase::insufficient, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        Game& g = rig.g();
        g.store.data.coins = c.coins;
        if (c.owned) g.store.data.owned_items.push_back(Catalog::item_key(slot, item));
        g.show_wardrobe();
        rig.run(2);
        // Drops the sounds played while the page opened, so that only those of the purchase are
        // left.
        g.audio->played.clear();
        const int before = rig.ui().rebuild_count();
        EXPECT_EQ(g.buy_outfit(slot, item, price), c.result);
        const bool ok = c.result == Purchase::ok;
        EXPECT_EQ(rig.played("buy"), std::string(c.sound) == "buy");
        EXPECT_EQ(rig.played("equip"), std::string(c.sound) == "equip");
        // A successful purchase rebuilds exactly once, so the page shows the new state without
        // doing the work twice. A refused one leaves the page as it is.
        EXPECT_EQ(rig.ui().rebuild_count(), before + (ok ? 1 : 0));
        EXPECT_EQ(rig.ui().modal_kind, c.dialog ? "unlock" : "");
        EXPECT_EQ(g.store.data.outfit[slot] == item, ok);
        // The dialog appears for a newly bought item only, so its flag also says whether the price
        // was charged.
        EXPECT_EQ(g.store.data.coins, c.coins - (c.dialog ? price : 0));
    }
}

// ---- start-up hosts and the journey mount ------------------------------------------------------------------------

TEST(StartUpHosts, TheIntroTakesItsFiveValues) {
    struct Case {
        bool seen, sound, mute;
        double master, sfx;
        bool skippable, sound_on;
        double gain;
    };
    // The intro can be skipped once it has been seen. Sound needs the setting on and mute off. The
    // gain is master times effects, 0.85 x 0.85 = 0.7225, and is worked out the same way when the
    // sound is off.
    const Case cases[] = {
        {false, true, false, 0.85, 0.85, false, true, 0.7225},
        {true, true, true, 0.85, 0.85, true, false, 0.7225},
        {true, false, false, 0.5, 1.0, true, false, 0.5},
    };
    for (const Case& c : cases) {
        Rig rig;
        ProgressRecord& d = rig.g().store.data;
        d.intro_seen = c.seen;
        d.settings.sound = c.sound;
        d.settings.mute = c.mute;
        d.settings.master_volume = c.master;
        d.settings.sfx_volume = c.sfx;
        // The settings are written before the rebuild because the intro gets its values when the
        // page is built.
        rig.g().page = "intro";
        rig.ui().rebuild();
        QvrIntro* q = rig.ui().intro();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->name(), "QVRIntro");
        EXPECT_EQ(q->skippable, c.skippable);
        EXPECT_EQ(q->sound_on, c.sound_on);
        EXPECT_NEAR(q->cue_gain, c.gain, 1e-9);
        EXPECT_EQ(q->quality, rig.g().quality_tier());
        EXPECT_EQ(q->motion_on, d.settings.motion);
    }
}

TEST(StartUpHosts, TheHandoffVeilFadesAndFreesItself) {
    for (bool motion : {true, false}) {
        Rig rig;
        rig.g().store.data.settings.motion = motion;
        rig.g().page = "splash";
        rig.ui().rebuild();
        EXPECT_NE(rig.ui().find_child("LocalLoading", false), nullptr);
        rig.ui().reveal_startup_loading();
        auto* veil = dynamic_cast<Control*>(rig.ui().find_child("StudioHandoff", false));
        ASSERT_NE(veil, nullptr);
        // The veil lies over the loading page, so it must not swallow presses while it fades.
        EXPECT_EQ(veil->mouse_filter(), MouseFilter::Ignore);
        const double life = motion ? 0.30 : 0.18;
        // Looks 0.05 s before the end of its life and again 0.05 s after it, which pins the time
        // down while leaving room for whole frames. Without motion the life is shorter but not
        // zero.
        rig.run_seconds(life - 0.05);
        EXPECT_NE(rig.ui().find_child("StudioHandoff", false), nullptr) << motion;
        rig.run_seconds(0.1);
        EXPECT_EQ(rig.ui().find_child("StudioHandoff", false), nullptr) << motion;
    }
}

TEST(StartUpHosts, TheJourneyScreenRemembersTheFocusedWorld) {
    Rig rig;
    Interface& ui = rig.ui();
    ui.journey_factory = [] { return std::make_unique<FakeJourney>(); };
    // Fetched anew at every use, since each page change replaces the screen.
    auto journey = [&] { return dynamic_cast<FakeJourney*>(ui.journey.get()); };
    // First visit: the world of the newest unlocked level.
    rig.g().store.data.unlocked = 14;  // level 14 lies in world 2 (six levels a world)
    rig.g().show_worlds();
    ASSERT_NE(journey(), nullptr);
    // Both the list of levels and the worlds count from 0, so level 14 is entry 13.
    EXPECT_EQ(journey()->focused, rig.g().levels[13].world);
    EXPECT_FALSE(journey()->levels_page);
    // The screen gets a pointer to the layer's own scroll memory and not a copy, so whatever it
    // writes there is kept when the screen goes.
    EXPECT_EQ(journey()->scroll_memory, &ui._journey_scroll);
    // The level list of world 2, then back: the map focuses world 2.
    rig.g().selected_world = 1;
    rig.g().show_levels();
    EXPECT_TRUE(journey()->levels_page);
    EXPECT_EQ(journey()->focused, 1);
    rig.g().show_worlds();
    EXPECT_EQ(journey()->focused, 1);
    // World 4 focused on the map, away to the lobby and back.
    journey()->world_focused.emit(3);
    rig.g().show_menu();
    EXPECT_EQ(ui.journey.get(), nullptr);
    rig.g().show_worlds();
    EXPECT_EQ(journey()->focused, 3);
    // The graphics re-applied reach the mounted screen.
    const int before = journey()->configured;
    ui.apply_preview_graphics();
    EXPECT_EQ(journey()->configured, before + 1);
    // Its scroll memory outlives it.
    ui._journey_scroll[2] = 310;
    rig.g().show_menu();
    rig.g().show_worlds();
    EXPECT_DOUBLE_EQ((*journey()->scroll_memory)[2], 310);
}

// ---- celebration ----------------------------------------------------------------------------------------------------

TEST(Celebration, ConfettiAndPawsKeepTheirTimes) {
    Confetti c;
    // The pieces are random, so their ranges are checked and not their values. All start at or
    // above the top edge, y0 from -0.6 to 0, and fall into view.
    for (const auto& b : c.bits()) {
        EXPECT_GE(b.x0, 0);
        EXPECT_LT(b.x0, 1);
        EXPECT_LE(b.y0, 0);
        EXPECT_GE(b.y0, -0.6);
        EXPECT_GE(b.s, 0.18);
        EXPECT_LE(b.s, 0.43);
        EXPECT_GE(b.w, 4);
        EXPECT_LE(b.w, 10);
    }
    // The fade takes the last second of the 4.5: full until 3.5, then (4.5 - 4.0) / 1 = 0.5 at
    // 4.0.
    c.t = 3.5;
    EXPECT_DOUBLE_EQ(c.fade(), 1.0);
    c.t = 4.0;
    EXPECT_DOUBLE_EQ(c.fade(), 0.5);

    // Paw i peaks when 2.4 t − 0.35 i = 0.5: each 0.146 s after its left neighbour.
    auto peak = [](int i) {
        double best = 0, at = 0;
        for (double t = 0; t < 1.25; t += 1e-4)
            if (PawSpinner::hop(t, i) > best) best = PawSpinner::hop(t, i), at = t;
        return at;
    };
    EXPECT_NEAR(peak(2) - peak(1), 0.146, 1e-3);
    EXPECT_NEAR(peak(3) - peak(2), 0.146, 1e-3);
    EXPECT_DOUBLE_EQ(PawSpinner::hop(0.9, 0), 0.0);  // resting between hops

    ui_v126_fx::StarBurst burst;
    burst.earned = 3;
    // The times lie just before and just after each star appears, at 0.375 s and 0.585 s, so the
    // next star follows 0.21 s later.
    const std::pair<double, int> slot1[] = {{0.374, 0}, {0.376, 1}};
    const std::pair<double, int> slot2[] = {{0.584, 0}, {0.586, 1}};
    for (auto [t, want] : slot1) {
        burst.t = t;
        EXPECT_EQ(burst.slot_state(1), want) << t;
    }
    for (auto [t, want] : slot2) {
        burst.t = t;
        EXPECT_EQ(burst.slot_state(2), want) << t;
    }
    // With one star earned, the later slot stays empty however much time has passed.
    burst.earned = 1;
    burst.t = 2;
    EXPECT_EQ(burst.slot_state(2), 0);
}

TEST(Celebration, TheToastSitsBelowTheSafeTopAndARebuildEndsIt) {
    Rig rig;
    Interface& ui = rig.ui();
    // The second value is the top inset, so the toast has to move down by 30 from its usual 110.
    ui.safe_override = {0, 30, 0, 0};
    rig.g().show_shop();
    ui._celebrate("Hore!", "Hadiah diterima");
    EXPECT_NE(ui.find_child("Confetti", false), nullptr);
    // The toast is placed after it has been laid out, so its position can be read only some frames
    // later.
    rig.run(2);
    auto* toast = dynamic_cast<Control*>(ui.find_child("Toast", false));
    ASSERT_NE(toast, nullptr);
    EXPECT_NEAR(toast->position().y, 30 + 110, 1e-6);
    // 640 is the middle of the 1280 wide window. The toast is centred by its own width, which
    // depends on the text.
    EXPECT_NEAR(toast->position().x + toast->size().x / 2, 640, 1);
    rig.run_seconds(2.7);
    EXPECT_EQ(ui.find_child("Toast", false), nullptr);
    // The confetti lives 4.5 s from its creation, then frees itself.
    ASSERT_NE(ui.find_child("Confetti", false), nullptr);
    auto* confetti = dynamic_cast<Confetti*>(ui.find_child("Confetti", false));
    // Runs up to 4.45 s on the confetti's own clock, whatever the frames so far added up to. It
    // must still be there then and be gone 0.1 s later.
    rig.run_seconds(4.45 - confetti->t);
    EXPECT_NE(ui.find_child("Confetti", false), nullptr);
    rig.run_seconds(0.1);
    EXPECT_EQ(ui.find_child("Confetti", false), nullptr);

    // A rebuild right after the claim frees both before the toast is placed;
    // nothing touches them afterwards (the sanitizer tree watches).
    ui._celebrate("Hore!", "Lagi");
    ui.rebuild();
    EXPECT_EQ(ui.find_child("Toast", false), nullptr);
    EXPECT_EQ(ui.find_child("Confetti", false), nullptr);
    // Runs past the time at which the toast would have ended, so that any step still waiting for
    // the freed pieces would come due here.
    rig.run_seconds(3.0);
}

}  // namespace
}  // namespace pz

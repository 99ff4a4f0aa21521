// The interface layer's own rules: the HUD and its pads, the dialogs and
// which of them take the back request, the loading screens, the death word,
// the lobby's play button, the safe area and rebuilds on a resize.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/canvas/camera_2d.hpp"
#include "engine/core/log.hpp"
#include "engine/ui/button.hpp"
#include "play/player.hpp"
#include "engine/ui/label.hpp"
#include "screens/ui_icon.hpp"
#include "engine/ui/texture_rect.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "screens/journey_ui.hpp"
#include "screens/startup_screen.hpp"
#include "play/tutorials.hpp"
#include "screens/qvr_intro.hpp"
#include "shell/asset_depot.hpp"
#include "interface/page_rig.hpp"

namespace pz {
namespace {

using testing::GameRig;

using Rig = testing::PageRig;

// ---- HUD -----------------------------------------------------------------------------------------------

TEST(Hud, TitleNamesTheKindOfLevel) {
    // The index picks the kind and the number: below 1000 is a campaign level, from 1000 a stage
    // and from 2000 a co-op stage, each shown as its offset plus one. So 29 gives "Level 30" and
    // 1003 gives "Stage 4". The race flag wins over the index, which is why 3 and 1003 share one
    // title.
    struct Case {
        int index;
        bool race;
        const char* title;
    };
    const Case cases[] = {{0, false, "Level 1"},     {29, false, "Level 30"}, {1003, false, "Stage 4"},
                          {1000, false, "Stage 1"},  {2000, false, "Co-op 1"}, {2004, false, "Co-op 5"},
                          {3, true, "BALAP ONLINE"}, {1003, true, "BALAP ONLINE"}};
    // One rig serves all rows, so each call must replace the former title and point the hub at the
    // labels of the page just built.
    Rig rig;
    for (const Case& c : cases) {
        rig.hud(c.index, c.race);
        EXPECT_EQ(rig.text_of("title"), c.title) << c.index;
        // The clock and hint labels are the hub's to write.
        EXPECT_EQ(rig.g().hud_stats, rig.ui().ref("clock"));
        EXPECT_EQ(rig.g().hint_text, rig.ui().ref("hint"));
    }
    // The hub keeps plain pointers to labels that belong to the page. Clearing the page has to
    // null them, or the hub would go on writing to labels that are gone.
    rig.ui().clear();
    EXPECT_EQ(rig.g().hud_stats, nullptr);
    EXPECT_EQ(rig.g().hint_text, nullptr);
}

TEST(Hud, HeartsStarsAndWalletFollowTheLevel) {
    Rig rig;
    rig.hud(0);
    Game& g = rig.g();
    g.lives = 2;
    g.stars = 1;
    // The wallet text adds the number of entries and not the sum of their keys: four coins give
    // "+4". The stored balance is read from the save, so the check holds whatever it starts at.
    g.replay_coins = {{3, true}, {4, true}, {9, true}, {10, true}};
    // The fields are written without telling the interface, so this frame is what lets the HUD
    // pick them up. With 2 lives the icons 0 and 1 are lit and 2 is not; with 1 star only icon 0
    // is lit.
    rig.run(1);
    auto color = [&](const char* ref) { return dynamic_cast<UiIcon*>(rig.ui().ref(ref))->color; };
    EXPECT_EQ(color("heart0"), look::HEART_ON);
    EXPECT_EQ(color("heart1"), look::HEART_ON);
    EXPECT_EQ(color("heart2"), look::HEART_OFF);
    EXPECT_EQ(color("star0"), look::STAR_ON);
    EXPECT_EQ(color("star1"), look::SLATE);
    EXPECT_EQ(rig.text_of("coins"), std::to_string(g.store.data.coins) + " +4");
    // Co-op and race lives (99) light all three.
    g.lives = 99;
    rig.run(1);
    EXPECT_EQ(color("heart2"), look::HEART_ON);
}

TEST(Hud, TheCollectedStarPulsesAndThenStaysLit) {
    Rig rig;
    rig.hud(0);
    Game& g = rig.g();
    // The pulse takes a zero-based star number, so with two stars held number 1 is the one gained
    // last. It stays lit after the pulse because the count already includes it.
    g.stars = 2;
    rig.ui().pulse_gameplay_star(1);
    rig.run(6);
    auto* star = dynamic_cast<UiIcon*>(rig.ui().ref("star1"));
    EXPECT_EQ(star->color, look::STAR_GLOW);
    EXPECT_GT(star->scale().x, 1.0);
    rig.run_seconds(0.4);
    EXPECT_EQ(star->color, look::STAR_ON);
    // The comparison is exact on purpose: the pulse has to put the scale back to 1.0 itself, not
    // leave it close to that.
    EXPECT_EQ(star->scale().x, 1.0);
    // With motion off it changes colour but never grows.
    g.store.data.settings.motion = false;
    rig.ui().pulse_gameplay_star(1);
    rig.run(6);
    EXPECT_EQ(star->color, look::STAR_GLOW);
    EXPECT_EQ(star->scale().x, 1.0);
}

TEST(Hud, TheHintBannerShowsOnlyWhileItHasText) {
    Rig rig;
    rig.hud(0);
    Control* banner = rig.ui().ref("hint_panel");
    auto* hint = dynamic_cast<Label*>(rig.g().hint_text);
    ASSERT_TRUE(banner && hint);
    rig.run(1);
    EXPECT_FALSE(banner->is_visible());
    // The text goes straight onto the label the hub holds, with no call to the interface. The
    // banner must notice by itself on the next frame, both when text appears and when it is
    // emptied.
    hint->set_text("Pintu terkunci.");
    rig.run(1);
    EXPECT_TRUE(banner->is_visible());
    hint->set_text("");
    rig.run(1);
    EXPECT_FALSE(banner->is_visible());
}

TEST(Hud, PadsAreSizedByTheSettingAndKeptFromTheEdges) {
    struct Case {
        double button_size, margin;
        double move, jump;
    };
    // The base sizes are 140 for a move pad and 164 for jump, times the setting. The factor has a
    // floor of 0.8: a setting of 0.5 gives 112 and 131.2, while 1.35 gives 189 and 221.4. The last
    // row changes only the margin, which must shift the pads and leave their size alone.
    const Case cases[] = {{1.0, 24, 140, 164}, {0.5, 24, 112, 131.2}, {1.35, 24, 189, 221.4}, {1.0, 64, 140, 164}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button_size);
        // A new rig for each row, with the settings written before the HUD is built, so that no
        // row sees pads laid out for another one.
        Rig rig;
        rig.g().store.data.settings.button_size = c.button_size;
        rig.g().store.data.settings.control_margin = c.margin;
        rig.hud(0);
        const auto& pads = rig.ui().control_rects;
        ASSERT_EQ(pads.size(), 3u);
        EXPECT_EQ(pads[0].first, "left");
        EXPECT_EQ(pads[1].first, "right");
        EXPECT_EQ(pads[2].first, "jump");
        Rect2 left = *rig.ui().control_rect("left"), right = *rig.ui().control_rect("right"),
              jump = *rig.ui().control_rect("jump");
        EXPECT_NEAR(left.size.x, c.move, 1e-6);
        EXPECT_NEAR(left.size.y, c.move, 1e-6);
        EXPECT_NEAR(right.size.x, c.move, 1e-6);
        EXPECT_NEAR(jump.size.x, c.jump, 1e-6);
        // Distances are measured from the edges of the default view. The side gap is 48 plus the
        // margin and the bottom gap 32 plus the margin, so at margin 24 the left pad starts at 72
        // and the pads end at 664.
        const Rect2 screen{{0, 0}, {1280, 720}};
        // Layout places on whole units.
        EXPECT_NEAR(left.left(), 48 + c.margin, 0.5);
        EXPECT_NEAR(screen.right() - jump.right(), 48 + c.margin, 0.5);
        EXPECT_NEAR(screen.bottom() - left.bottom(), 32 + c.margin, 0.5);
        EXPECT_NEAR(screen.bottom() - jump.bottom(), 32 + c.margin, 0.5);
        EXPECT_LT(left.right(), right.left());
        // The hub tests points against them; the pads take no pointer themselves.
        EXPECT_EQ(rig.ui().pad_at(jump.center()), "jump");
        EXPECT_EQ(rig.ui().pad_at(left.center()), "left");
        // A point off the pads gives an empty action name, which callers can compare like any
        // other name.
        EXPECT_EQ(rig.ui().pad_at({640, 300}), "");
        for (const auto& [action, pad] : pads) EXPECT_EQ(pad->mouse_filter(), MouseFilter::Ignore) << action;
    }
}

TEST(Hud, PadsExistOnlyOnTheLevelPage) {
    Rig rig;
    rig.hud(0);
    ASSERT_FALSE(rig.ui().control_rects.empty());
    // Leaving the level has to empty the pad list. A stale entry would let a touch on the menu
    // still count as a move or a jump.
    rig.g().show_menu();
    EXPECT_TRUE(rig.ui().control_rects.empty());
    EXPECT_FALSE(rig.ui().control_rect("jump").has_value());
    // At size 1.0 and margin 24 the jump pad covers x from 1044 to 1208 and y from 500 to 664, so
    // this point would hit it if the pad were still listed.
    EXPECT_EQ(rig.ui().pad_at({1100, 600}), "");
}

TEST(Hud, ButtonsPauseAndRetry) {
    Rig rig;
    // A real start is needed here and not just the HUD page, because pausing and retrying act on a
    // running level.
    rig.g().start_level(0);
    ASSERT_TRUE(rig.g().playing);
    dynamic_cast<Button*>(rig.ui().ref("pause"))->activate();
    EXPECT_TRUE(rig.g().paused);
    EXPECT_EQ(rig.ui().modal_kind, "pause");
    rig.press("LANJUT");
    EXPECT_FALSE(rig.g().paused);
    EXPECT_EQ(rig.ui().modal_kind, "");
    // A time other than zero is planted first, so that the zero read after the retry proves a
    // restart.
    rig.g().elapsed = 12;
    dynamic_cast<Button*>(rig.ui().ref("retry"))->activate();
    EXPECT_TRUE(rig.g().playing);
    EXPECT_EQ(rig.g().elapsed, 0.0);
}

// ---- dialogs -----------------------------------------------------------------------------------------------

TEST(Dialogs, CloseDialogAnswersOnlyForTheDialogsThatTakeIt) {
    // The flag is what close_dialog returns. Taking the request does not always mean closing: the
    // tutorial uses it up and stays open. False means the dialog leaves the request alone and
    // nothing changes.
    struct Case {
        const char* kind;
        bool taken;
        const char* left_open;  // the dialog open afterwards
    };
    const Case cases[] = {{"quit", true, ""},    {"tutorial", true, "tutorial"}, {"pause", false, "pause"},
                          {"lives", false, "lives"}, {"victory", false, "victory"}, {"", false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Rig rig;
        Game& g = rig.g();
        // Held as a string so that the comparisons below look at the text and not at the addresses
        // of literals.
        const std::string kind = c.kind;
        if (kind == "quit") {
            g.request_quit();
        } else if (kind == "tutorial") {
            g.tutorials->current_id = "controls";
            rig.ui().open_tutorial("controls", {"Cara main", "Tekan lompat."});
        } else if (kind == "pause" || kind == "lives") {
            // The pause and out-of-lives dialogs are not opened by a call: they follow from the
            // game's flags when the page is rebuilt. Both rows set paused, and exhausted alone
            // makes the difference.
            g.start_level(0);
            if (kind == "lives") g.exhausted = true;
            g.paused = true;
            rig.ui().rebuild();
        } else if (kind == "victory") {
            g.page = "complete";
            rig.ui().rebuild();
        }
        // Checks that the setup really opened the dialog named by the row, including none at all
        // for the empty one. Without it a row that expects false could pass with nothing open.
        ASSERT_EQ(rig.ui().modal_kind, kind);
        EXPECT_EQ(rig.ui().close_dialog(), c.taken);
        EXPECT_EQ(rig.ui().modal_kind, c.left_open);
    }
}

TEST(Dialogs, AfterLeaveIsPressedNeitherCancelNorBackResumesPlay) {
    Rig rig;
    rig.start_first_level();
    Game& g = rig.g();
    // Asking to quit during a level also pauses it. That pause is what the rest of the test
    // guards, since cancelling would normally lift it.
    g.request_quit();
    ASSERT_EQ(rig.ui().modal_kind, "quit");
    ASSERT_TRUE(g.paused);
    Button* cancel = rig.button("BATAL");
    Button* leave = rig.button("KELUAR");
    ASSERT_TRUE(cancel && leave);
    leave->activate();
    EXPECT_TRUE(cancel->is_disabled());
    EXPECT_TRUE(leave->is_disabled());
    // The back request is used up but changes nothing: the quit goes on.
    EXPECT_TRUE(rig.ui().close_dialog());
    EXPECT_EQ(rig.ui().modal_kind, "quit");
    EXPECT_TRUE(g.paused);
    // Pressed directly although it is disabled: a late press on cancel must not set the level
    // running again while the game is leaving.
    cancel->activate();
    EXPECT_TRUE(g.paused);
}

TEST(Dialogs, TheClosableKindsCloseAndRebuildOrJustClose) {
    struct Case {
        const char* kind;
        bool rebuilds;
    };
    const Case cases[] = {{"quests", true},   {"gift", true},      {"activities", true}, {"modes", true},
                          {"currency", true}, {"spin_odds", true}, {"spin", true},       {"skin", false},
                          {"category", false}};
    Rig rig;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        rig.g().show_menu();
        // The kind is set by hand and every row gets the same plain card, so only the kind can
        // make close_dialog behave differently.
        rig.ui().modal_kind = c.kind;
        rig.ui()._modal("Uji", "");
        // Counted after the menu and the dialog are up, so that any rise comes from closing alone.
        const int builds = rig.ui().rebuild_count();
        EXPECT_TRUE(rig.ui().close_dialog());
        EXPECT_EQ(rig.ui().modal_kind, "");
        EXPECT_EQ(rig.ui().find_child("ModalCard", true), nullptr);
        // A rebuild makes a new page; a plain dismissal keeps it.
        EXPECT_EQ(rig.ui().rebuild_count() > builds, c.rebuilds);
    }
}

TEST(Dialogs, OutOfLivesWinsOverPauseAndOffersTheRightRestart) {
    {
        SCOPED_TRACE("story");
        Rig rig;
        rig.g().start_level(0);
        // Both flags are set, as they are when the last life goes, so either dialog could claim
        // the page. The out-of-lives one must win, or the player could simply resume with no lives
        // left.
        rig.g().exhausted = true;
        rig.g().paused = true;
        rig.ui().rebuild();
        EXPECT_EQ(rig.ui().modal_kind, "lives");
        EXPECT_NE(rig.button("ULANGI"), nullptr);
        EXPECT_NE(rig.button("KE LOBI"), nullptr);
        // No advert service is ready: nothing is offered.
        EXPECT_EQ(rig.button("IKLAN  +1 NYAWA"), nullptr);
        rig.press("ULANGI");
        EXPECT_FALSE(rig.g().exhausted);
        EXPECT_TRUE(rig.g().playing);
        EXPECT_EQ(rig.ui().modal_kind, "");
    }
    {
        SCOPED_TRACE("endless");
        Rig rig;
        // The record is higher than the stage reached: index 1004 is stage 5 and the record is 7.
        // Two different numbers show that the text does not mix them up.
        rig.g().store.data.endless_best = 7;
        rig.hud(1004);
        rig.g().exhausted = true;
        rig.g().paused = true;
        rig.ui().rebuild();
        EXPECT_TRUE(rig.shows("Kamu bertahan sampai stage 5!  Rekor: 7"));
        EXPECT_NE(rig.button("MULAI LAGI DARI STAGE 1"), nullptr);
        // A lost endless run goes back to the first stage, so the plain retry of the story levels
        // must not appear beside that choice.
        EXPECT_EQ(rig.button("ULANGI"), nullptr);
    }
}

TEST(Dialogs, TheReviveButtonFollowsTheAdvertState) {
    Rig rig;
    Game& g = rig.g();
    g.start_level(0);
    g.exhausted = true;
    g.paused = true;
    rig.ui().rebuild();
    // Found by node name and not by its text: the button is in the tree even when no advert can be
    // offered, while a search by text finds nothing in that same state.
    auto* ad = dynamic_cast<Button*>(rig.ui().find_child("ReviveButton", true));
    ASSERT_NE(ad, nullptr);
    struct Case {
        // A pending id of -1 means that no request is open; any real id, such as 4, shows the
        // loading text. The busy flag also disables the button but leaves its text as it was.
        int pending;
        bool busy;
        int used_today;
        const char* note;
        const char* text;
        bool disabled;
        const char* shown_note;
    };
    // Each row differs from the idle first one in a single respect. Eight adverts used today reach
    // the limit and bring up a note of their own; two do not, so there the note passed in is shown
    // and the button stays usable.
    const Case cases[] = {
        {-1, false, 0, "", "IKLAN  +1 NYAWA", false, ""},
        {4, false, 0, "", "MEMUAT IKLAN...", true, ""},
        {-1, true, 0, "", "IKLAN  +1 NYAWA", true, ""},
        {-1, false, 8, "", "IKLAN  +1 NYAWA", true, "Iklan habis untuk hari ini"},
        {-1, false, 2, "Iklan belum selesai. Nyawa belum ditambahkan.", "IKLAN  +1 NYAWA", false,
         "Iklan belum selesai. Nyawa belum ditambahkan."},
    };
    for (const Case& c : cases) {
        g.pending_revive_id = c.pending;
        g.reward_busy = c.busy;
        // The count belongs to a day, so the day is set along with it to make the count stand for
        // today.
        g.store.data.ad_day = g.store.today();
        g.store.data.ad_count = c.used_today;
        // The refresh changes the existing button and does not rebuild the dialog, which is why
        // the pointer taken before the loop stays good for all rows.
        rig.ui().refresh_ad_state(c.note);
        EXPECT_EQ(ad->text(), c.text);
        EXPECT_EQ(ad->is_disabled(), c.disabled) << c.text;
        auto* note = dynamic_cast<Label*>(rig.ui().find_child("ReviveNote", true));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), c.shown_note) << c.text;
    }
    // Away from the dialog it does nothing.
    g.show_menu();
    rig.ui().refresh_ad_state("x");
    EXPECT_EQ(rig.ui().modal_kind, "");
}

TEST(Dialogs, PauseButtonsActOnTheLevel) {
    Rig rig;
    Game& g = rig.g();
    g.start_level(0);
    g.pause_game();
    rig.press("KE LOBI");
    EXPECT_EQ(g.page, "menu");
    EXPECT_FALSE(g.playing);
    g.start_level(0);
    g.pause_game();
    g.elapsed = 5;
    rig.press("ULANGI");
    EXPECT_FALSE(g.paused);
    EXPECT_EQ(g.elapsed, 0.0);
}

TEST(Dialogs, VictoryOffersTheNextStepOfEachMode) {
    // The missing entry is a button that belongs to another mode, or to a step this clear does not
    // lead to. It catches a card that simply offers everything.
    struct Case {
        int index;
        const char* title;  // "" when the title is a cheer
        std::vector<const char*> buttons;
        const char* missing;
    };
    // Level 30 leads to the world map in place of a next level. A stage names the one that
    // follows: index 1002 is stage 3, so its button says stage 4.
    const Case cases[] = {
        {3, "", {"LANJUT  \xE2\x96\xB6", "ULANGI", "PETA"}, "PETA DUNIA"},
        {29, "RAJA TROLL TUMBANG!", {"PETA DUNIA", "ULANGI", "PETA"}, "LANJUT  \xE2\x96\xB6"},
        {1002, "STAGE 3 LEWAT!", {"LANJUT STAGE 4", "KE LOBI"}, "ULANGI"},
        {2000, "CO-OP 1 BERES!", {"STAGE BERIKUTNYA", "KELUAR ROOM"}, "LANJUT STAGE 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Rig rig;
        // The result page is built from the index and the page name alone, so no level has to be
        // played first.
        rig.g().level_index = c.index;
        rig.g().page = "complete";
        rig.ui().rebuild();
        EXPECT_EQ(rig.ui().modal_kind, "victory");
        if (*c.title) {
            EXPECT_TRUE(rig.shows(c.title));
        }
        for (const char* b : c.buttons) EXPECT_NE(rig.button(b), nullptr) << b;
        EXPECT_EQ(rig.button(c.missing), nullptr);
    }
    // "PETA" opens the level list of the level's world.
    Rig rig;
    rig.g().store.data.unlocked = 10;
    rig.g().level_index = 8;
    rig.g().page = "complete";
    rig.ui().rebuild();
    rig.press("PETA");
    EXPECT_EQ(rig.g().page, "levels");
    // Worlds hold six levels and are counted from zero here: index 8 is level 9, and 8 / 6 gives
    // world 1, the second one.
    EXPECT_EQ(rig.g().selected_world, 1);
}

TEST(Victory, TheCardReadsTheClearAndTheWorld) {
    struct Case {
        int stars;
        bool hidden_line;
        const char* hidden;
    };
    // The number in the line is what remains of three stars: one star leaves 2 and two stars leave
    // 1. With all three the line must be absent, not empty.
    const Case cases[] = {{1, true, "Masih ada 2 bintang tersembunyi di level ini!"},
                          {2, true, "Masih ada 1 bintang tersembunyi di level ini!"},
                          {3, false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stars);
        Rig rig;
        Game& g = rig.g();
        g.store.data.settings.motion = false;
        // World 2 (levels 7 to 12): stars kept from earlier clears, one
        // level of world 1 that must not count, and a junk value clamped.
        g.store.data.stars = {{"6", 3}, {"7", 3}, {"8", 2}, {"12", 9}};
        // The store counts levels from one and the game from zero, so level 9 here and index 8
        // below are the same level.
        ASSERT_TRUE(g.store.complete(9, c.stars, 75.4));
        g.level_index = 8;
        g.stars = c.stars;
        g.elapsed = 75.4;
        g.last_reward = 37;
        g.last_tokens = 4;
        g.page = "complete";
        rig.ui().rebuild();
        EXPECT_EQ(rig.ui().modal_kind, "victory");
        ASSERT_NE(rig.ui().find_child("VictoryCard", true), nullptr);
        // A first clear: this run's time is the record.
        EXPECT_TRUE(rig.shows("Rekor  01:15"));
        // The total is level 7 with 3, level 8 with 2, level 12 with its stored 9 held to 3, and
        // this clear. One star therefore shows 9 of 18, the most that six levels of three stars
        // can give. The entry for level 6 belongs to the world before.
        EXPECT_TRUE(rig.shows(strf("Clockwork Madness  \xE2\x80\xA2  \xE2\x98\x85 %d / 18", 3 + 2 + 3 + c.stars)));
        EXPECT_TRUE(rig.shows("+37"));  // motion off: the final amounts at once
        EXPECT_TRUE(rig.shows("+4"));
        if (c.hidden_line) EXPECT_TRUE(rig.shows(c.hidden));
        EXPECT_EQ(rig.ui().find_child("VictoryHidden", true) != nullptr, c.hidden_line);
        auto* burst = dynamic_cast<ui_v126_fx::StarBurst*>(rig.ui().find_child("VictoryStars", true));
        ASSERT_NE(burst, nullptr);
        EXPECT_EQ(burst->earned, c.stars);
        EXPECT_FALSE(burst->motion);
        // With motion off each slot must be in its final state without a frame having run: 1 for
        // an earned star and 0 for the others.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(burst->slot_state(i), i < c.stars ? 1 : 0) << "star " << i;
    }
}

TEST(Victory, AmountsCountUpAndLeavingEarlyIsClean) {
    Rig rig;
    Game& g = rig.g();
    // Set explicitly, because without motion the final amounts appear at once and there would be
    // no count to look into.
    g.store.data.settings.motion = true;
    g.level_index = 2;
    g.stars = 3;
    g.last_reward = 120;
    g.last_tokens = 6;
    g.page = "complete";
    rig.ui().rebuild();
    EXPECT_TRUE(rig.shows("+0"));
    EXPECT_FALSE(rig.shows("+120"));
    rig.run_seconds(0.75);  // inside the count
    EXPECT_FALSE(rig.shows("+120"));
    rig.run_seconds(0.5);
    EXPECT_TRUE(rig.shows("+120"));
    EXPECT_TRUE(rig.shows("+6"));
    // Retrying before the count ends frees the labels with their animation.
    rig.ui().rebuild();
    // The count is known to be unfinished at 0.75 s, so pressing retry at 0.6 s falls inside it.
    rig.run_seconds(0.6);
    rig.press("ULANGI");
    // Runs on well past the time at which the count would have ended. An animation that outlived
    // its labels would write to freed nodes during this stretch.
    rig.run_seconds(1.0);
    EXPECT_EQ(g.page, "game");
    EXPECT_EQ(g.level_index, 2);
}

TEST(Victory, RebuildsFrameTheHeroFromTheZoomAtTheClear) {
    Rig rig;
    Game& g = rig.g();
    // Without motion the camera takes its final zoom at once, so it can be read straight after the
    // clear with no frames in between.
    g.store.data.settings.motion = false;
    rig.start_first_level();
    rig.run(5);
    // Taken before the clear, since completing the level already changes the zoom and the old
    // value could not be read afterwards.
    const double at_clear = g.world_camera->zoom().x;
    g.complete_level();
    ASSERT_EQ(g.page, "complete");
    EXPECT_NEAR(g.world_camera->zoom().x, at_clear * 1.18, 1e-9);
    // Each rebuild must start from the zoom stored at the clear. If it multiplied the current
    // zoom, two rebuilds after the clear would give 1.18 three times over, about 1.64 in place of
    // 1.18.
    rig.ui().rebuild();
    rig.ui().rebuild();
    EXPECT_NEAR(g.world_camera->zoom().x, at_clear * 1.18, 1e-9);
    // The hero stands in the middle of the free area left of the card.
    const Rect2 s = rig.ui().safe_rect();
    // The card takes 36% of the safe width, held between 400 and 540. At a width of 1280 that is
    // 460.8, and with the gap of 24 the free area is 795.2 wide, so the hero belongs 397.6 from
    // its left edge.
    const double w = std::clamp(0.36 * s.size.x, 400.0, 540.0);
    const Vec2 view = rig.ui().viewport()->visible_size();
    const double z = g.world_camera->zoom().x;
    // World to screen: the camera's position lands in the middle of the view, and the distance
    // from it is scaled by the zoom.
    const double hero_x = view.x / 2 + (g.player->position().x - g.world_camera->position().x) * z;
    EXPECT_NEAR(hero_x, s.left() + (s.size.x - w - 24) / 2, 0.5);
}

TEST(Victory, TheOlderGenerationChangesOnlyCampaignClears) {
    struct Case {
        int index;
        const char* shown;
    };
    // The campaign row expects its two stars written as text, with the third mark different from
    // the first two. The stage and co-op rows expect the same kind of title as in the newer
    // generation.
    const Case cases[] = {{4, "\xE2\x98\x85\xE2\x98\x85\xE2\x98\x86"}, {1002, "STAGE 3 LEWAT!"}, {2001, "CO-OP 2 BERES!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Rig rig({"--test-host", "--legacy-ui"});
        rig.g().level_index = c.index;
        rig.g().stars = 2;
        rig.g().page = "complete";
        rig.ui().rebuild();
        EXPECT_TRUE(rig.shows(c.shown));
        EXPECT_EQ(rig.ui().find_child("VictoryCard", true), nullptr);
    }
    // Special clears rain confetti even with motion off.
    Rig rig;
    rig.g().store.data.settings.motion = false;
    // Index 1004 is a stage, one of the special clears, and this rig is started without the
    // argument for the older generation.
    rig.g().level_index = 1004;
    rig.g().page = "complete";
    rig.ui().rebuild();
    EXPECT_NE(rig.ui().find_child("Confetti", true), nullptr);
}

TEST(Dialogs, TheNewCostumeDialogShowsTheEquippedSkinsPortrait) {
    Rig rig;
    // The skin is set before the dialog opens, since the portrait is chosen while it is being
    // built.
    rig.g().store.data.skin = 3;
    rig.ui().unlock_effect();
    EXPECT_EQ(rig.ui().modal_kind, "unlock");
    EXPECT_TRUE(rig.shows("KOSTUM BARU!"));
    auto* pic = dynamic_cast<TextureRect*>(rig.ui().find_child("UnlockPortrait", true));
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->custom_minimum_size().y, 150);
    // Until the portrait arrives the frame waits for its render, with no star or name in its place.
    EXPECT_TRUE(pic->texture() || rig.ui().find_child("PawSpinner", true) != nullptr);
    rig.press("ASIIIK!");
    rig.run(1);
    EXPECT_EQ(rig.ui().modal_kind, "");
}

TEST(Dialogs, TheTutorialShowsItsLessonAndSizesItsText) {
    Rig rig;
    const std::string longer(170, 'a');
    // Letters of two bytes each: 159 and 160 of them, whatever their bytes.
    auto letters = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "\xc3\xa9";
        return s;
    };
    struct Case {
        std::vector<std::string> lesson;
        bool diagram;
        bool shows_diagram;
        double size;
    };
    // Text of 160 letters or more drops from size 26 to 22. The count goes by letters: 159
    // two-byte letters are 318 bytes and must still get 26. A lesson with only a title shows the
    // diagram even when none was asked for, and its size is not checked because it has no text.
    const Case cases[] = {{{"Cara main", "Tekan lompat."}, true, true, 26},
                          {{"Sebelum mulai", longer}, false, false, 22},
                          {{"Cara main"}, false, true, 26},
                          {{"Cara main", letters(159)}, false, false, 26},
                          {{"Cara main", letters(160)}, false, false, 22}};
    for (const Case& c : cases) {
        rig.ui().open_tutorial("controls", c.lesson, c.diagram);
        EXPECT_EQ(rig.ui().modal_kind, "tutorial");
        EXPECT_TRUE(rig.shows(c.lesson[0]));
        EXPECT_EQ(rig.ui().find_child("TutorialDiagram", true) != nullptr, c.shows_diagram) << c.lesson[0];
        if (c.lesson.size() > 1) {
            auto* text = dynamic_cast<Label*>(rig.ui().find_child("LessonText", true));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->font_size(), c.size);
        }
        EXPECT_NE(rig.button("SIAP, AYO MAIN!"), nullptr);
        rig.run(1);  // the dismissed dialog goes after the frame
    }
}

// ---- start-up pages --------------------------------------------------------------------------------------

TEST(StartUp, TheIntroIsSkippableOnlyOnceSeenAndReportsItsEnd) {
    for (bool seen : {false, true}) {
        SCOPED_TRACE(seen);
        // Started without arguments, this rig opens on the intro, which the page rig used by the
        // other tests is not made for.
        GameRig rig({});
        Game& g = *rig.game;
        ASSERT_EQ(g.page, "intro");
        // The flag has to be set before the intro is shown again, because the new intro takes its
        // skippable state from it.
        g.store.data.intro_seen = seen;
        g.show_intro();
        QvrIntro* intro = g.ui->intro();
        ASSERT_NE(intro, nullptr);
        EXPECT_EQ(intro->skippable, seen);
        bool ended = false;
        g.intro_finished.connect([&] { ended = true; });
        rig.run_seconds(1.0);
        // The tap reports whether it was accepted. One that comes before the intro has ever been
        // seen is refused and must not shorten it.
        EXPECT_EQ(intro->tap(), seen);
        // A skip ends it 0.24 s later, through its closing fade.
        rig.run_seconds(0.2);
        EXPECT_FALSE(ended);
        rig.run_seconds(0.1);
        EXPECT_EQ(ended, seen);
        // Brings the total to 3.3 s, by which time an intro that nobody skipped must have ended by
        // itself.
        rig.run_seconds(2.0);
        EXPECT_TRUE(ended);
    }
}

TEST(StartUp, TheTitleScreenLiftsTheIntrosVeilAndShowsItsFigures) {
    Rig rig;
    Game& g = rig.g();
    // The page name is planted so that the title screen believes it follows the intro, the one
    // case in which it lays the veil.
    g.page = "intro";
    g.show_splash();
    ASSERT_EQ(g.page, "splash");
    EXPECT_NE(g.ui->find_child("StudioHandoff", false), nullptr);
    EXPECT_TRUE(rig.shows(StartupScreen::TIPS[0]));
    EXPECT_EQ(rig.text_of("loading_note"), "Menyiapkan game\xE2\x80\xA6");
    rig.run_seconds(0.35);
    EXPECT_EQ(g.ui->find_child("StudioHandoff", false), nullptr);
    // Still, it goes quicker.
    g.store.data.settings.motion = false;
    g.page = "intro";
    g.show_splash();
    rig.run_seconds(0.2);
    EXPECT_EQ(g.ui->find_child("StudioHandoff", false), nullptr);
    // Not after anything but the intro.
    g.show_splash();
    EXPECT_EQ(g.ui->find_child("StudioHandoff", false), nullptr);

    EXPECT_EQ(StartupScreen::percent_text(0.5), "50%");
    // The percentage is cut off and not rounded, so 100% appears only when the work is really
    // done. Values below zero are held at 0%.
    EXPECT_EQ(StartupScreen::percent_text(0.999), "99%");
    EXPECT_EQ(StartupScreen::percent_text(1.0), "100%");
    EXPECT_EQ(StartupScreen::percent_text(-3), "0%");
    EXPECT_EQ(StartupScreen::tip_for(true, 6), std::string(StartupScreen::TIPS[2]));
}

TEST(StartUp, TheLevelLoadingPageShowsTheLevelAndGoesBack) {
    Rig rig;
    Game& g = rig.g();
    g.store.data.unlocked = 3;
    // The world picture never arrives while this page is up.
    g.assets->set_process_mode(ProcessMode::Disabled);
    // With the picture held back the request cannot go straight into the level, so the loading
    // page stays up for the checks. Index 2 is level 3, which the unlocked count above just
    // allows.
    g.request_start_level(2);
    ASSERT_EQ(g.page, "loading");
    rig.run(1);
    EXPECT_TRUE(rig.shows("Level 3\nLorong Lumut"));
    EXPECT_TRUE(rig.shows("Moonlit Ruins"));
    EXPECT_TRUE(rig.shows(StartupScreen::tip_for(true, 2)));
    auto* pct = dynamic_cast<Label*>(rig.ui().ref("loading_percent"));
    ASSERT_NE(pct, nullptr);
    // Progress is planted and the label refreshed by hand, with no frame in between, so that the
    // hub cannot overwrite the values before they are read.
    g.loading_progress = 0.5;
    g.loading_indeterminate = false;
    rig.ui().update_loading();
    EXPECT_EQ(pct->text(), "50%");
    g.loading_indeterminate = true;
    rig.ui().update_loading();
    EXPECT_EQ(pct->text(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    // The dots walk while the work cannot be measured.
    std::set<std::string> dots;
    for (int i = 0; i < 60; ++i) {
        rig.run(1);
        dots.insert(pct->text());
    }
    // The set must match exactly: one, two and three marks all turn up, and neither an empty text
    // nor a percentage slips in between.
    EXPECT_EQ(dots, (std::set<std::string>{"\xE2\x80\xA2", "\xE2\x80\xA2\xE2\x80\xA2",
                                          "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"}));
    g.loading_indeterminate = false;
    rig.run(1);  // the hub's wait writes the picture's progress every frame
    // Compared through the same formatting function and not with a fixed text, because the
    // progress is whatever the hub's wait has just written.
    EXPECT_EQ(pct->text(), StartupScreen::percent_text(g.loading_progress));
    g.loading_note = "Membuka level\xE2\x80\xA6";
    rig.ui().update_loading();
    EXPECT_EQ(rig.text_of("loading_note"), g.loading_note);

    rig.press("\xE2\x80\xB9  KEMBALI");
    EXPECT_EQ(g.page, "levels");
    g.assets->set_process_mode(ProcessMode::Inherit);
    // The picture may arrive again from here on. The extra second gives a late arrival the chance
    // to start the level that the player has already left.
    rig.run_seconds(1.0);
    EXPECT_FALSE(g.playing) << "an abandoned load started its level";
    EXPECT_EQ(g.page, "levels");
}

// ---- the lobby ------------------------------------------------------------------------------------------------

TEST(Lobby, SettingsTogglesAreSavedAndApplied) {
    Rig rig;
    Game& g = rig.g();
    g.show_settings();
    rig.run(6);  // the switches come with the page's last frame
    auto switch_of = [&](const char* key) {
        Node* row = rig.ui().find_child(std::string("Toggle_") + key, true);
        // A missing row gives null and not a crash in the lookup, so the caller can assert on it.
        return row ? dynamic_cast<Button*>(row->find_child("Switch", true)) : nullptr;
    };
    auto* sound = switch_of("sound");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->text(), "AKTIF");
    sound->activate();
    EXPECT_FALSE(g.store.data.settings.sound);
    EXPECT_TRUE(g.store.save_pending());
    // The same button is read again after the press, so the toggle must change its text in place
    // and not rebuild the page under it.
    EXPECT_EQ(sound->text(), "MATI");
    switch_of("motion")->activate();
    EXPECT_FALSE(g.store.data.settings.motion);
    // Turning motion off has to reach the running game at once through the effects level, not only
    // the saved settings.
    EXPECT_EQ(g.effects_level, 0);
    EXPECT_EQ(g.page, "settings");
}

// ---- the death word ---------------------------------------------------------------------------------------------

TEST(GameOver, TheWordShowsBrieflyAndTakesNoInput) {
    for (bool motion : {true, false}) {
        SCOPED_TRACE(motion);
        Rig rig;
        rig.g().store.data.settings.motion = motion;
        rig.hud(0);
        rig.ui().game_over("Jatuh ke jurang");
        // The word is one of four, so the test accepts any of them and then only asks that the
        // same one stays up.
        const std::string word = rig.ui().exclamation();
        EXPECT_TRUE(word == "UPS!" || word == "HAMPIR!" || word == "SEMANGAT!" || word == "AYO LAGI!") << word;
        EXPECT_EQ(rig.ui().modal_kind, "");
        rig.run_seconds(0.45);
        EXPECT_EQ(rig.ui().exclamation(), word);
        // In all 0.65 s after the death: the word is still there at 0.45 s and must be gone now,
        // with motion on or off.
        rig.run_seconds(0.2);
        EXPECT_EQ(rig.ui().exclamation(), "");
    }
    // A rebuild takes it away at once.
    Rig rig;
    rig.hud(0);
    rig.ui().game_over("x");
    rig.ui().rebuild();
    EXPECT_EQ(rig.ui().exclamation(), "");
}

// ---- safe area and resizes -----------------------------------------------------------------------------------------

TEST(Layout, PagesKeepOutOfTheSafeAreaInsets) {
    Rig rig;
    // The insets run left, top, right, bottom, and all four differ so that a mix-up shows. They
    // are set before the page is built, since layout reads them then.
    rig.ui().safe_override = std::array<double, 4>{100, 20, 60, 30};
    rig.g().show_store();
    auto* back = dynamic_cast<Button*>(rig.ui().find_child("Back", true));
    ASSERT_NE(back, nullptr);
    EXPECT_GE(back->screen_rect().left(), 100 + 48 - 1e-6);
    EXPECT_GE(back->screen_rect().top(), 20 + 36 - 1e-6);
    // The journey screen lays itself out: a gutter of 32 and 23 from the top of the safe area.
    rig.g().show_worlds();
    rig.run(1);
    back = dynamic_cast<Button*>(rig.ui().journey->find_child("Back", true));
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->screen_rect().left(), 100 + 32, 1e-6);
    EXPECT_NEAR(back->screen_rect().top(), 20 + 23, 1e-6);
    rig.g().page = "game";
    rig.ui().rebuild();
    // The right inset of 60 and the bottom one of 30 add to the usual pad gaps: the jump pad ends
    // at 1280 - 132 = 1148 across and 720 - 86 = 634 down.
    Rect2 jump = *rig.ui().control_rect("jump");
    EXPECT_NEAR(1280 - jump.right(), 60 + 48 + 24, 1e-6);
    EXPECT_NEAR(720 - jump.bottom(), 30 + 32 + 24, 1e-6);
}

TEST(Layout, SizeChangesInOneFrameRebuildOnceAndNeverDuringTheIntro) {
    Rig rig;
    // Lets any work left from the start finish, so that the count taken next is a steady base.
    rig.run(1);
    const int before = rig.ui().rebuild_count();
    // Each change only marks the page as out of date; the rebuild waits for the next frame. Three
    // sizes in a row therefore cost one rebuild, made for the last of them.
    rig.host.view.set_window_size(1600, 720);
    rig.host.view.set_window_size(2400, 1080);
    rig.host.view.set_window_size(1920, 1080);
    EXPECT_EQ(rig.ui().rebuild_count(), before);
    rig.run(1);
    EXPECT_EQ(rig.ui().rebuild_count(), before + 1);

    GameRig intro({});
    ASSERT_EQ(intro.game->page, "intro");
    const int at_intro = intro.game->ui->rebuild_count();
    // A rebuild here would throw away the running intro, so the count must stay the same and the
    // intro must still be there after the frame.
    intro.host.view.set_window_size(1920, 1080);
    intro.run(1);
    EXPECT_EQ(intro.game->ui->rebuild_count(), at_intro);
    EXPECT_NE(intro.game->ui->intro(), nullptr);
}

}  // namespace
}  // namespace pz

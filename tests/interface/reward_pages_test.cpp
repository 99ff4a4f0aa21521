// The pages and dialogs around the economy, headless on a fake clock and a
// fresh data folder: settings, the daily gift and quests, achievements and
// the star chest, the token exchange, profile, leaderboard and the shop.
// Every claim is checked to pay once, also when pressed twice before the
// page is rebuilt.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/range.hpp"
#include "heroes/avatar_frame.hpp"
#include "interface/emote_icon.hpp"
#include "interface/page_rig.hpp"
#include "interface/reward_art.hpp"
#include "shell/rewarded_ads.hpp"
#include "shell/scripted_ad_plugin.hpp"

namespace pz {
namespace {

using testing::PageRig;

// Drives the economy pages without a window: a test edits the live record, opens a page, presses
// its buttons by node name and reads back texts, styles, toasts and balances. `Pages` holds the
// rig, the fake clock and that record; `saved` loads the file through a second store, so memory
// and disk can be checked apart. Pages and dialogs show the record as it was when they were built,
// so a test that edits the record opens them again before reading. Claims rebuild what is shown,
// so buttons are mostly looked up afresh, and a pointer is kept on purpose just to press a stale
// one. `named` accepts a null root, which lets lookups nest.
template <class T = Control>
T* named(Node* root, std::string_view name) {
    return root ? dynamic_cast<T*>(root->find_child(name, true)) : nullptr;
}

// Every button under `root` whose node name is `name`, in tree order.
void buttons_named(Node* root, std::string_view name, std::vector<Button*>& out) {
    // Appends to `out` without clearing it, so a caller that reuses its vector must clear it
    // first. `root` itself is not tested, and a match is listed before its own descendants.
    for (const auto& c : root->children()) {
        if (auto* b = dynamic_cast<Button*>(c.get()); b && b->name() == name) out.push_back(b);
        buttons_named(c.get(), name, out);
    }
}

std::string text_in(Node* root, std::string_view name) {
    if (auto* l = named<Label>(root, name)) return l->text();
    if (auto* b = named<Button>(root, name)) return b->text();
    return "<none>";
}

// Turns motion off before any page opens; a test that wants it on sets it back itself. `d` is the
// live record, so an edit takes effect in the game at once but reaches the shown page at the next
// `open`.
struct Pages : PageRig {
    Pages() { g().store.data.settings.motion = false; }
    void open(const std::string& page) {
        g().page = page;
        ui().rebuild();
        run(2);
    }
    ProgressRecord& d() { return g().store.data; }
    // Looks at direct children of the interface alone, which is where toasts are added.
    int toasts() const {
        int n = 0;
        for (const auto& c : game->ui->children())
            if (c->name() == "Toast") ++n;
        return n;
    }
    std::string toast_text() {
        auto* t = named(&ui(), "Toast");
        if (!t) return "<none>";
        std::vector<std::string> out;
        for (Control* c : dynamic_cast<Control*>(t->child(0))->child_controls())
            if (auto* l = dynamic_cast<Label*>(c)) out.push_back(l->text());
        return out.size() == 2 ? out[0] + "|" + out[1] : "<none>";
    }
    // The saved file's record, as the next start would read it.
    ProgressRecord saved() {
        // Waits for saves that are under way, as the second store would otherwise read the file
        // from before them.
        g().store.wait_for_saves();
        ProgressStore other(g().store.save_path, clock, io::packaged("data/skins.json"));
        other.load_progress();
        return other.data;
    }
    // Fills levels from the first with up to three stars: 14 gives 3, 3, 3, 3, 2. Thirty levels
    // hold 90 at most, and anything above that is dropped.
    void set_stars(int n) {
        d().stars.clear();
        for (int level = 1; level <= 30 && n > 0; ++level) {
            d().stars[std::to_string(level)] = std::min(3, n);
            n -= 3;
        }
    }
};

// ---- settings --------------------------------------------------------------------------------------------------

TEST(SettingsPage, BuildsInStagesAndShowsTheDefaults) {
    Pages p;
    // Motion goes back on because the switches checked below are all expected to read AKTIF except
    // mute. The page is opened by hand, since `open` would run two frames and hide the first
    // stage.
    p.d().settings.motion = true;
    p.g().page = "settings";
    p.ui().rebuild();
    EXPECT_TRUE(p.ui().settings_building);
    EXPECT_EQ(named(&p.ui(), "Slider_master_volume"), nullptr) << "the sliders come in later frames";
    EXPECT_NE(named(&p.ui(), "GraphicsStatus"), nullptr) << "the graphics section comes at once";
    p.run(1);
    EXPECT_NE(named(&p.ui(), "Slider_music_volume"), nullptr);
    EXPECT_EQ(named(&p.ui(), "Slider_sfx_volume"), nullptr) << "two sliders a frame";
    // Seven sliders at two a frame need four frames. With the one above this makes five, enough
    // for the switches as well.
    p.run(4);
    EXPECT_FALSE(p.ui().settings_building);
    const std::pair<const char*, const char*> shown[] = {
        {"master_volume", "85%"}, {"music_volume", "65%"}, {"sfx_volume", "85%"},   {"voice_volume", "90%"},
        {"sensitivity", "100%"},  {"button_size", "100%"}, {"control_margin", "24 px"}};
    for (const auto& [key, text] : shown)
        EXPECT_EQ(text_in(named(&p.ui(), std::string("Slider_") + key), "Value"), text) << key;
    // Walks the interface's own table, so a switch added there is checked here too and must start
    // as AKTIF.
    for (const Interface::ToggleRow& t : Interface::SETTINGS_TOGGLES)
        EXPECT_EQ(text_in(named(&p.ui(), std::string("Toggle_") + t.key), "Switch"),
                  std::string_view(t.key) == "mute" ? "MATI" : "AKTIF")
            << t.key;
    auto& chips = p.ui()._graphics_chips;
    EXPECT_TRUE(chips["graphics_quality"]["auto"]->is_pressed());
    EXPECT_TRUE(chips["graphics_fps"]["auto"]->is_pressed());
    EXPECT_FALSE(chips["graphics_quality"]["low"]->is_pressed());
    EXPECT_EQ(p.ui()._graphics_status->text(), "Aktif  \xC2\xB7  Sedang  \xC2\xB7  batas 60 FPS");
}

TEST(SettingsPage, ShownValuesAreRounded) {
    // Rows are picked by position: sensitivity is the fifth slider and control_margin the seventh.
    // A change in the table's order moves these indexes.
    const Interface::SliderRow& sens = Interface::SETTINGS_SLIDERS[4];
    const Interface::SliderRow& margin = Interface::SETTINGS_SLIDERS[6];
    const std::tuple<const Interface::SliderRow*, double, const char*> cases[] = {
        {&sens, 0.9, "90%"}, {&sens, 1.15, "115%"}, {&sens, 0.7 + 9 * 0.05, "115%"},
        {&sens, 0.7, "70%"}, {&margin, 63.6, "64 px"}, {&margin, 8, "8 px"}};
    for (const auto& [row, v, text] : cases) EXPECT_EQ(Interface::slider_text(*row, v), text) << v;
}

TEST(SettingsPage, LeavingWithinTheFirstFrameStopsTheBuild) {
    Pages p;
    p.g().show_settings();
    // No frame runs between the two calls, so the page is left while its later stages are still
    // waiting.
    p.g().show_menu();
    p.run(6);
    EXPECT_TRUE(p.ui().settings_cache.empty()) << "a page left while building is not kept";
    EXPECT_EQ(named(&p.ui(), "Slider_master_volume"), nullptr);
    EXPECT_FALSE(p.ui().settings_building);
    p.g().show_settings();
    // Six frames are enough for a whole build, and the last section, with the motion switch, shows
    // that it was not resumed halfway.
    p.run(6);
    EXPECT_NE(named(&p.ui(), "Toggle_motion"), nullptr) << "the next visit builds the page anew";
}

TEST(SettingsPage, SlidersAndSwitchesStoreAndQueueASave) {
    Pages p;
    p.open("settings");
    p.run(5);
    auto* row = named(&p.ui(), "Slider_master_volume");
    auto* slider = named<HSlider>(row, "Slider");
    ASSERT_NE(slider, nullptr);
    // Drops any save that is already queued, so the pending one found below can come from the
    // slider alone.
    p.g().store.cancel_pending_save();
    slider->set_value(0.4);
    EXPECT_DOUBLE_EQ(p.d().settings.master_volume, 0.4);
    EXPECT_EQ(text_in(row, "Value"), "40%");
    EXPECT_TRUE(p.g().store.save_pending());
    // The save is delayed and runs on the fake clock; 1.3 seconds are enough for it to be written
    // before the file is read.
    p.run_seconds(1.3);
    EXPECT_NEAR(p.saved().settings.master_volume, 0.4, 1e-9);

    Button* mute = named<Button>(named(&p.ui(), "Toggle_mute"), "Switch");
    mute->activate();
    EXPECT_TRUE(p.d().settings.mute);
    EXPECT_EQ(mute->text(), "AKTIF");
    mute->activate();
    EXPECT_FALSE(p.d().settings.mute);
    EXPECT_EQ(mute->text(), "MATI");
    // Motion off leaves every chip as it was.
    auto& chips = p.ui()._graphics_chips;
    Button* motion = named<Button>(named(&p.ui(), "Toggle_motion"), "Switch");
    // The switch reads MATI here because `Pages` turned motion off.
    EXPECT_EQ(motion->text(), "MATI");
    motion->activate();
    EXPECT_TRUE(p.d().settings.motion);
    EXPECT_EQ(motion->text(), "AKTIF");
    EXPECT_TRUE(chips["graphics_quality"]["auto"]->is_pressed());
}

TEST(SettingsPage, GraphicsChipsFollowTheSettingsInForce) {
    Pages p;
    p.open("settings");
    p.run(5);
    auto& chips = p.ui()._graphics_chips;
    // Reads the label on each call, since the line changes as chips are pressed.
    auto status = [&] { return p.ui()._graphics_status->text(); };
    // A chip already down queues nothing.
    p.g().store.cancel_pending_save();
    chips["graphics_quality"]["auto"]->activate();
    EXPECT_FALSE(p.g().store.save_pending());

    // The details are set away from their default first, so the reset made by the new quality can
    // be seen.
    chips["graphics_effects"]["off"]->activate();
    EXPECT_TRUE(chips["graphics_effects"]["off"]->is_pressed());
    chips["graphics_quality"]["high"]->activate();
    EXPECT_TRUE(chips["graphics_effects"]["rich"]->is_pressed()) << "a new quality resets the details";
    EXPECT_FALSE(chips["graphics_effects"]["off"]->is_pressed());
    EXPECT_NE(status().find("Tinggi"), std::string::npos) << status();
    EXPECT_TRUE(p.g().store.save_pending());

    chips["graphics_fps"]["30"]->activate();
    EXPECT_NE(status().find("batas 30 FPS"), std::string::npos) << status();
    // Both choices go back to automatic, because the step down checked next is that of an
    // automatic quality.
    chips["graphics_quality"]["auto"]->activate();
    chips["graphics_fps"]["auto"]->activate();
    // The governor steps an automatic quality down while the page is shown.
    for (int i = 0; i < 400; ++i) p.g()._observe_graphics_frame(0.05);
    EXPECT_TRUE(chips["graphics_quality"]["auto"]->is_pressed());
    EXPECT_NE(status().find("Rendah"), std::string::npos) << status();
}

// ---- daily gift ----------------------------------------------------------------------------------------------

TEST(DailyGift, SevenDaysOnceEachThenASkipRestartsTheCycle) {
    Pages p;
    p.open("menu");
    // A new record does not start with an empty wallet, so the amounts are checked against these
    // starting balances.
    const int64_t coins0 = p.d().coins, tokens0 = p.d().tokens, diamonds0 = p.d().diamonds;
    p.ui().open_daily_gift();
    EXPECT_EQ(p.ui().modal_kind, "gift");
    Button* claim = named<Button>(&p.ui(), "ClaimGift");
    ASSERT_NE(claim, nullptr);
    EXPECT_EQ(claim->text(), "KLAIM");
    // The pointer is pressed twice with no frame in between. The first press pays and closes the
    // dialog; the second must find the day already claimed.
    claim->activate();
    claim->activate();  // the same press again before the dialog is gone
    EXPECT_EQ(p.d().coins, coins0 + 60);
    EXPECT_EQ(p.d().diamonds, diamonds0 + 5);
    EXPECT_EQ(p.toast_text(), "HADIAH DITERIMA!|+60 COIN");
    EXPECT_TRUE(p.played("win"));
    EXPECT_EQ(p.ui().modal_kind, "");
    p.ui().open_daily_gift();
    claim = named<Button>(&p.ui(), "ClaimGift");
    EXPECT_EQ(claim->text(), "BESOK LAGI");
    EXPECT_TRUE(claim->is_disabled());
    EXPECT_NE(named(named(&p.ui(), "Day1"), "Tick"), nullptr);
    EXPECT_EQ(p.saved().coins, coins0 + 60) << "saved at once";

    // Days 2 to 7, a day apart.
    for (int day = 2; day <= 7; ++day) {
        // One day in seconds. Each claim falls exactly a day after the last, which keeps the
        // streak going.
        p.clock.advance(86400);
        p.ui().open_daily_gift();
        named<Button>(&p.ui(), "ClaimGift")->activate();
    }
    EXPECT_EQ(p.toast_text(), "HADIAH DITERIMA!|+200 COIN  +30 TOKEN");
    // Over the seven days the coins come to 510, the tokens to 75 and the diamonds to 60, six days
    // at 5 and the last at 30.
    EXPECT_EQ(p.d().coins, coins0 + 60 + 100 + 150 + 200);
    EXPECT_EQ(p.d().tokens, tokens0 + 10 + 15 + 20 + 30);
    EXPECT_EQ(p.d().diamonds, diamonds0 + 6 * 5 + 30);
    EXPECT_EQ(p.d().login_streak, 7);
    // Opened again on the day of the last claim, the dialog still shows the finished week. The
    // cycle turns over with the next day, not with the claim.
    p.ui().open_daily_gift();
    for (int i = 1; i <= 7; ++i) EXPECT_NE(named(named(&p.ui(), strf("Day%d", i)), "Tick"), nullptr) << i;

    // After day 7 the next day is day 1 with nothing marked.
    p.clock.advance(86400);
    p.ui().open_daily_gift();
    // Day 1 carries the colour of the day that can be claimed.
    EXPECT_EQ(named<PanelContainer>(&p.ui(), "Day1")->panel_style().bg_color(), Color::hex("fff3c4"));
    EXPECT_EQ(named(named(&p.ui(), "Day2"), "Tick"), nullptr);
}

TEST(DailyGift, ASkippedDayRestartsTheStreak) {
    Pages p;
    p.open("menu");
    for (int day = 1; day <= 3; ++day) {
        // The first claim is made on the starting day, so the clock moves twice for three claims.
        if (day > 1) p.clock.advance(86400);
        p.ui().open_daily_gift();
        named<Button>(&p.ui(), "ClaimGift")->activate();
    }
    EXPECT_EQ(p.d().best_login_streak, 3);
    // Two days on, one whole day has passed without a claim. The index falls back to 0 and the
    // streak to 1, while the best streak keeps its 3.
    p.clock.advance(2 * 86400);
    EXPECT_EQ(p.g().store.gift_index(), 0);
    p.ui().open_daily_gift();
    EXPECT_EQ(named(named(&p.ui(), "Day1"), "Tick"), nullptr);
    named<Button>(&p.ui(), "ClaimGift")->activate();
    EXPECT_EQ(p.d().login_streak, 1);
    EXPECT_EQ(p.d().best_login_streak, 3);
}

TEST(DailyGift, OpeningOverAnotherDialogLeavesOneShade) {
    Pages p;
    p.open("menu");
    p.ui().open_quests();
    p.ui().open_daily_gift();
    int shades = 0;
    // Adds 1 for each child named "Shade". The second dialog must replace the first one's shade,
    // or two would lie over the page and one close would not clear it.
    for (const auto& c : p.ui().children()) shades += c->name() == "Shade";
    EXPECT_EQ(shades, 1);
    EXPECT_TRUE(p.ui().close_dialog());
    EXPECT_EQ(p.ui().modal_kind, "");
}

// ---- daily quests --------------------------------------------------------------------------------------------

TEST(DailyQuests, EachClaimedOnceADayAndCountedAgainAfterMidnight) {
    Pages p;
    p.open("menu");
    p.ui().open_quests();
    std::vector<Button*> b;
    buttons_named(&p.ui(), "QuestButton", b);
    // The buttons come in the order clear, coin, stomp, and the indexes below depend on it.
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0]->text(), "0 / 2");
    EXPECT_EQ(b[1]->text(), "0 / 20");
    EXPECT_TRUE(b[2]->is_disabled());

    const int64_t tokens0 = p.d().tokens, diamonds0 = p.d().diamonds, xp0 = p.d().xp;
    // 25 is past the goal of 20, so overshooting must still allow the claim. The open dialog keeps
    // its old text, hence the second open_quests.
    p.g().quest("coin", 25);
    p.ui().open_quests();
    // The helper appends, and the pointers still in the vector belong to the dialog that was just
    // replaced.
    b.clear();
    buttons_named(&p.ui(), "QuestButton", b);
    EXPECT_EQ(b[1]->text(), "KLAIM");
    Button* coin = b[1];
    coin->activate();
    coin->activate();  // the stale button again: the store pays once
    EXPECT_EQ(p.d().tokens, tokens0 + 10);
    EXPECT_EQ(p.toast_text(), "MISI SELESAI!|+10 TOKEN");
    EXPECT_EQ(p.ui().modal_kind, "quests") << "the dialog is shown again with the claim";
    b.clear();
    buttons_named(&p.ui(), "QuestButton", b);
    EXPECT_EQ(b[1]->text(), "SUDAH \xE2\x9C\x93");
    EXPECT_TRUE(b[1]->is_disabled());

    p.g().quest("clear", 2);
    p.g().quest("stomp", 3);
    // Calls the claim directly, without a button. The three quests then add up to 35 tokens, 10 of
    // them from the coin quest above.
    for (const char* id : {"clear", "stomp"}) p.ui()._claim_quest(id);
    EXPECT_EQ(p.d().tokens, tokens0 + 35);
    EXPECT_EQ(p.d().diamonds, diamonds0 + 9);
    EXPECT_EQ(p.d().xp, xp0 + 45);
    EXPECT_EQ(p.d().quests_done, 3);
    // With all three claimed nothing is left to collect, though their counts still meet the goals.
    EXPECT_FALSE(p.g().store.quest_ready());
    EXPECT_EQ(p.saved().quests_done, 3);

    // Just after midnight the claimed quest counts from 0 again.
    p.clock.set_unix_time(1767225600.0 + 86400 + 60);
    p.ui().open_quests();
    b.clear();
    buttons_named(&p.ui(), "QuestButton", b);
    EXPECT_EQ(b[1]->text(), "0 / 20");
    // With the count back at 0 the goal is not met, so the store pays 0 even though yesterday's
    // claim no longer stands in the way.
    EXPECT_EQ(p.g().store.claim_quest("coin"), 0);
}

// ---- statistics and achievements ------------------------------------------------------------------------------

TEST(Statistics, AFreshRecordAndTheTiles) {
    Pages p;
    // 3725 seconds are 62 minutes and 5 seconds: the tile shows "62:05", while the achievement
    // counts 62 whole minutes.
    p.d().playtime = 3725;
    p.open("statistics");
    const auto all = p.ui()._achievements();
    ASSERT_EQ(all.size(), 19u);
    // The play time set above reaches "Pemain Setia"; the starter wallet and
    // skins are worth 1150, past the first "Calon Sultan" goal.
    for (const auto& s : all) EXPECT_EQ(s.reached, s.id == "loyal" || s.id == "rich" ? 1 : 0) << s.id << " " << s.value;
    auto* collector = named(&p.ui(), "Ach_collector");
    EXPECT_EQ(text_in(collector, "BarText"), "Miliki hewan  4 / 5");
    EXPECT_EQ(named<Medal>(collector, "Medal")->tier, 0);
    EXPECT_NE(named(collector, "Pips"), nullptr);
    // Reads the seventh achievement by position, so a new row before it would shift this check.
    EXPECT_EQ(all[6].value, 62) << "62 whole minutes";
    const auto texts = p.ui().shown_texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "62:05"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1/30"), texts.end());
    EXPECT_EQ(named<GridContainer>(&p.ui(), "Grid")->columns(), 2) << "content above 1000 px";
}

TEST(Statistics, ThreeTiersPaidOneAPressAndNeverTwice) {
    Pages p;
    // Gives 700 different keys, 50 in each of 14 levels. That is past the last goal of 600, so all
    // three tiers can be claimed from the start.
    for (int i = 0; i < 700; ++i) p.d().picked.insert(strf("%d:%d", 1 + i / 50, i % 50));
    p.open("statistics");
    const int64_t coins0 = p.d().coins, diamonds0 = p.d().diamonds, xp0 = p.d().xp;
    const int64_t pays[] = {40, 100, 250};
    const char* titles[] = {"MEDALI PERUNGGU!", "MEDALI PERAK!", "MEDALI EMAS!"};
    for (int tier = 0; tier < 3; ++tier) {
        // The card is rebuilt after a claim, so its button is looked up again for each tier.
        Button* claim = named<Button>(named(&p.ui(), "Ach_coins"), "Claim");
        ASSERT_NE(claim, nullptr) << tier;
        EXPECT_EQ(claim->text(), strf("        +%lld", static_cast<long long>(pays[tier])));
        claim->activate();
        // The next tier is already within reach, so this press would pay it if the old button
        // claimed whatever is due. The toast must still name the tier of this pass.
        claim->activate();  // a second press before the page came back
        EXPECT_EQ(p.toast_text(), strf("%s|+%lld COIN", titles[tier], static_cast<long long>(pays[tier])));
    }
    // 40 + 100 + 250 = 390.
    EXPECT_EQ(p.d().coins, coins0 + 390);
    EXPECT_EQ(p.d().diamonds, diamonds0 + 15);
    EXPECT_EQ(p.d().xp, xp0 + 90);
    EXPECT_EQ(p.d().ach_claimed["coins"], 3);
    EXPECT_EQ(p.saved().ach_claimed["coins"], 3);
    auto* card = named(&p.ui(), "Ach_coins");
    EXPECT_EQ(named<Medal>(card, "Medal")->tier, 3);
    // The count stops at the last goal: 700 coins were picked, but the bar reads 600 / 600.
    EXPECT_EQ(text_in(card, "BarText"), "Ambil koin di level  600 / 600");
    EXPECT_EQ(named<ProgressBar>(card, "Bar")->fill_style().bg_color(), Color::hex("1fc99a"));
    // Tiers out of range or taken are refused by the store.
    EXPECT_FALSE(p.g().store.claim_achievement("coins", 1, 100));
    EXPECT_FALSE(p.g().store.claim_achievement("coins", 3, 100));
}

TEST(Statistics, TheSixthLevelMakesTheExplorerClaimable) {
    Pages p;
    // Six levels are exactly the first goal. After the claim the bar aims at 18, and 6 is short of
    // that, so the claim button is gone.
    p.d().completed = 6;
    p.open("statistics");
    named<Button>(named(&p.ui(), "Ach_explorer"), "Claim")->activate();
    auto* card = named(&p.ui(), "Ach_explorer");
    EXPECT_EQ(named<Medal>(card, "Medal")->tier, 1);
    EXPECT_EQ(text_in(card, "BarText"), "Tamatkan level  6 / 18");
    EXPECT_EQ(named<ProgressBar>(card, "Bar")->fill_style().bg_color(), Color::hex("c3cbe0"));
    EXPECT_EQ(named(card, "Claim"), nullptr);
}

// ---- star chest -------------------------------------------------------------------------------------------------

TEST(StarChest, OpensInOrderOncePerMilestone) {
    Pages p;
    // One star short of the first chest at 15, so the card shows its progress with the button
    // disabled.
    p.set_stars(14);
    p.open("statistics");
    auto* card = named(&p.ui(), "ChestCard");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(named<Button>(card, "OpenChest")->is_disabled());
    EXPECT_DOUBLE_EQ(named<ProgressBar>(card, "ChestBar")->value(), 14);

    // 90 stars reach all six chests at once, a chest for every 15, so the order is set by the
    // claims and not by the stars.
    p.set_stars(90);
    p.open("statistics");
    const int64_t tokens0 = p.d().tokens, coins0 = p.d().coins;
    for (int i = 0; i < 6; ++i) {
        Button* open = named<Button>(named(&p.ui(), "ChestCard"), "OpenChest");
        ASSERT_NE(open, nullptr) << i;
        open->activate();
        // The next chest is within reach too, so a stale press that opened it would use up the
        // chests before the sixth pass.
        open->activate();
        // The third chest adds a pair of wings to its usual prize.
        const std::string prize = "+50 TOKEN, +150 COIN" + std::string(i == 2 ? " + Phoenix Flame Wings!" : "");
        EXPECT_EQ(p.toast_text(), "PETI TERBUKA!|" + prize) << i;
    }
    EXPECT_EQ(named(&p.ui(), "ChestCard"), nullptr) << "every chest is open";
    EXPECT_EQ(p.d().tokens, tokens0 + 300);
    EXPECT_EQ(p.d().coins, coins0 + 900);
    EXPECT_EQ(p.saved().chests.size(), 6u);
}

// ---- token exchange --------------------------------------------------------------------------------------------

TEST(TokenExchange, PacksWithoutAdverts) {
    Pages p;
    // Enough for the 250-coin pack, with 10 left over, and too little for the next one.
    p.d().coins = 260;
    p.open("coin_shop");
    EXPECT_EQ(named(&p.ui(), "AdCoins"), nullptr);
    std::vector<Button*> packs;
    for (int t : {50, 120, 300}) packs.push_back(named<Button>(&p.ui(), strf("Pack%d", t)));
    EXPECT_FALSE(packs[0]->is_disabled());
    EXPECT_TRUE(packs[1]->is_disabled());
    EXPECT_EQ(packs[0]->text(), "        250");
    const int64_t tokens0 = p.d().tokens;
    packs[0]->activate();
    // The 10 coins left cannot pay for another pack, so the balance must stay where it is and not
    // go below zero.
    packs[0]->activate();
    EXPECT_EQ(p.d().coins, 10);
    EXPECT_EQ(p.d().tokens, tokens0 + 50);
    EXPECT_EQ(p.toast_text(), "TOP UP BERHASIL!|+50 TOKEN");
    // The page was rebuilt with the new balance, so the packs are looked up again and not read
    // through `packs`.
    for (int t : {50, 120, 300}) EXPECT_TRUE(named<Button>(&p.ui(), strf("Pack%d", t))->is_disabled()) << t;
    int cards = 0;
    std::function<void(Node*)> count = [&](Node* n) {
        for (const auto& c : n->children()) {
            // Matches names that begin with "ShopCard", whatever follows, and adds 1 for each.
            cards += c->name().rfind("ShopCard", 0) == 0;
            count(c.get());
        }
    };
    count(&p.ui());
    EXPECT_EQ(cards, 3);
    // Columns: clamp((width - 24) div 300, 2, 5).
    EXPECT_EQ(named<GridContainer>(&p.ui(), "Grid")->columns(), 3);
}

TEST(TokenExchange, AFailedSaveSaysSoAndTriesAgain) {
    Pages p;
    p.d().coins = 300;
    p.open("coin_shop");
    // From here on writes to disk report failure, while the record in memory works as before.
    p.g().store.set_writer([](const std::filesystem::path&, std::string_view) { return false; });
    named<Button>(&p.ui(), "Pack50")->activate();
    EXPECT_EQ(p.toasts(), 0) << "no celebration";
    EXPECT_EQ(p.text_of("message"), "Gagal menyimpan. Coba lagi sebentar.");
    EXPECT_TRUE(p.g().store.save_pending());
    // 300 - 250 = 50.
    EXPECT_EQ(p.d().coins, 50) << "the purchase stays in memory and the header shows it";
}

TEST(TokenExchange, AdvertCardsWithTheScriptedPlugIn) {
    Pages p;
    auto* plugin = p.g().add<testing::ScriptedAdPlugin>();
    // The adverts are set up before the page opens, since the advert cards are made when it is
    // built.
    ASSERT_TRUE(p.g().ads->configure(plugin));
    // The count belongs to a day, so today's date goes with it. Five used of eight leaves the 3
    // shown on the buttons.
    p.d().ad_day = p.g().store.today();
    p.d().ad_count = 5;
    p.open("coin_shop");
    Button* coins = named<Button>(&p.ui(), "AdCoins");
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->text(), "IKLAN  3");
    EXPECT_EQ(named<Button>(&p.ui(), "AdTokens")->text(), "IKLAN  3");
    const int64_t c0 = p.d().coins;
    coins->activate();
    plugin->watch_to_the_end();
    EXPECT_EQ(p.d().coins, c0 + 100);
    EXPECT_EQ(p.toast_text(), "HADIAH IKLAN!|+100 COIN");
    plugin->watch_to_the_end();  // the same advert reported again pays nothing
    EXPECT_EQ(p.d().coins, c0 + 100);
    // Both cards draw on one daily count, so a coin advert also lowers the number on the token
    // card.
    EXPECT_EQ(named<Button>(&p.ui(), "AdTokens")->text(), "IKLAN  2");
    p.d().ad_count = 8;
    p.open("coin_shop");
    EXPECT_EQ(named<Button>(&p.ui(), "AdCoins")->text(), "HABIS");
    EXPECT_TRUE(named<Button>(&p.ui(), "AdTokens")->is_disabled());
}

// Every claim and purchase whose save fails keeps what it paid in memory,
// says so and queues another save; nothing is celebrated.
TEST(FailedSaves, AreNotReportedAsSuccess) {
    // One way of claiming or buying: how to get there, the press, and the state it must leave.
    // `paid` tests an exact state, so calling it again after a second press also shows that
    // nothing was paid twice.
    struct Case {
        const char* what;
        std::function<void(Pages&)> setup;  // opens the page or dialog
        std::function<void(Pages&)> press;
        std::function<bool(Pages&)> paid;
    };
    // Most presses call the interface's own claim method, so the second press does not depend on a
    // button that a rebuild may have replaced. The amounts fit one payment: 15 stars open a single
    // chest, and 300 coins buy one pack of 250.
    const Case cases[] = {
        {"gift", [](Pages& p) { p.open("menu"); p.ui().open_daily_gift(); },
         [](Pages& p) { p.ui()._claim_gift(); }, [](Pages& p) { return p.d().gift_streak == 1; }},
        {"quest", [](Pages& p) { p.open("menu"); p.g().quest("coin", 20); p.ui().open_quests(); },
         [](Pages& p) { p.ui()._claim_quest("coin"); }, [](Pages& p) { return p.d().quests_done == 1; }},
        {"achievement", [](Pages& p) { p.d().completed = 6; p.open("statistics"); },
         [](Pages& p) { p.ui()._claim_achievement("explorer", 0, 50); },
         [](Pages& p) { return p.d().ach_claimed["explorer"] == 1; }},
        {"chest", [](Pages& p) { p.set_stars(15); p.open("statistics"); },
         [](Pages& p) { p.ui()._claim_chest(); }, [](Pages& p) { return p.d().chests.size() == 1; }},
        {"pack", [](Pages& p) { p.d().coins = 300; p.open("coin_shop"); },
         [](Pages& p) { p.ui()._buy_tokens(50, 250); }, [](Pages& p) { return p.d().coins == 50; }},
        {"border", [](Pages& p) { p.open("profile"); },
         [](Pages& p) { named<Button>(named(&p.ui(), "Border0"), "UseBorder")->activate(); },
         [](Pages& p) { return p.d().border == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pages p;
        c.setup(p);
        // The failing writer comes after the setup, so just the press meets it. Clearing the
        // queued save and the played sounds next ties what is found below to that press.
        p.g().store.set_writer([](const std::filesystem::path&, std::string_view) { return false; });
        p.g().store.cancel_pending_save();
        p.g().audio->played.clear();
        c.press(p);
        EXPECT_TRUE(c.paid(p));
        EXPECT_EQ(p.toasts(), 0);
        EXPECT_FALSE(p.played("win"));
        EXPECT_TRUE(p.g().store.save_pending());
        EXPECT_TRUE(p.shows("Gagal menyimpan. Coba lagi sebentar."));
        // The same claim again pays nothing more.
        c.press(p);
        EXPECT_EQ(p.toasts(), 0);
        EXPECT_TRUE(c.paid(p));
    }
}

// ---- profile -------------------------------------------------------------------------------------------------------

TEST(Profile, LevelLineAndRecord) {
    struct Case {
        int64_t xp;
        int completed;
        double last;  // the 30th level's time; the others take 124 s
        const char* level;
        const char* time;
    };
    // In the first row thirty times are stored but 29 levels are completed, so no total may be
    // shown. In the second, 29 × 124 + 129 = 3725 seconds, which is 62:05. Level 4 starts at 1080
    // XP, as 480 + 600.
    const Case cases[] = {{0, 29, 124, "LEVEL 1  \xE2\x80\xA2  0 XP  \xE2\x80\xA2  120 XP lagi", "belum tamat"},
                          {480, 30, 129, "LEVEL 3  \xE2\x80\xA2  480 XP  \xE2\x80\xA2  600 XP lagi", "62:05"}};
    for (const Case& c : cases) {
        Pages p;
        p.d().xp = c.xp;
        p.d().completed = c.completed;
        for (int l = 1; l <= 30; ++l) p.d().best_times[std::to_string(l)] = l == 30 ? c.last : 124;
        p.open("profile");
        EXPECT_EQ(text_in(&p.ui(), "LevelLine"), c.level);
        EXPECT_TRUE(p.shows(c.time)) << c.time;
        EXPECT_TRUE(p.shows(strf("%d / 30", c.completed)));
    }
}

TEST(Profile, NamesAreCleanedTrimmedAndAtLeastTwo) {
    // The limit is 14 characters, not bytes: the accented letters take two bytes each and are cut
    // between letters. "abcdefghijklm  x" is cut to thirteen letters and a space, then trimmed
    // again. A name with fewer than two characters left becomes empty. The split literal keeps the
    // "b" out of the hex escape.
    const std::pair<const char*, const char*> cases[] = {
        {"  ab  ", "ab"}, {"a", ""}, {"   a   ", ""}, {"abcdefghijklmnopq", "abcdefghijklmn"},
        {"a\x01" "b", "ab"}, {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                               "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"abcdefghijklm  x", "abcdefghijklm"}};
    for (const auto& [typed, stored] : cases) EXPECT_EQ(Interface::profile_name_from(typed), stored) << typed;

    Pages p;
    p.open("profile");
    auto* field = named<LineEdit>(&p.ui(), "NameField");
    ASSERT_NE(field, nullptr);
    const std::string generated = field->text();
    // With no stored name the field offers "Pemain" followed by four more characters, ten in all.
    EXPECT_EQ(generated.rfind("Pemain", 0), 0u);
    EXPECT_EQ(generated.size(), 10u);
    field->set_text("  ab  ");
    p.press("SIMPAN NAMA");
    EXPECT_EQ(p.d().profile_name, "ab");
    EXPECT_EQ(p.saved().profile_name, "ab");
    EXPECT_TRUE(p.played("buy"));
    // The field is looked up again, since saving a name may have rebuilt the page and left `field`
    // behind.
    named<LineEdit>(&p.ui(), "NameField")->set_text("a");
    p.press("SIMPAN NAMA");
    EXPECT_EQ(p.d().profile_name, "ab");
    EXPECT_EQ(named<LineEdit>(&p.ui(), "NameField")->text(), "ab") << "a refused name gives way to the stored one";
}

TEST(Profile, BorderButtons) {
    Pages p;
    p.open("profile");
    // Finds the button anew on each call, so the checks after a press or an `open` read the
    // current page.
    auto use = [&](int i) { return named<Button>(named(&p.ui(), strf("Border%d", i)), "UseBorder"); };
    EXPECT_EQ(use(0)->text(), "DIPAKAI");
    EXPECT_EQ(use(2)->text(), "30 bintang");
    EXPECT_TRUE(use(2)->is_disabled());
    EXPECT_EQ(use(2)->font_size(), 14);
    // Border 0 is already worn; pressing it again still sounds "equip" and leaves it on.
    use(0)->activate();
    EXPECT_TRUE(p.played("equip"));
    EXPECT_EQ(p.d().border, 0);
    // Thirty stars are exactly what border 2 asks for.
    p.set_stars(30);
    p.open("profile");
    EXPECT_EQ(use(2)->text(), "PAKAI");
    use(2)->activate();
    EXPECT_EQ(p.saved().border, 2);
    EXPECT_EQ(use(2)->text(), "DIPAKAI");
    // The condition fails again: still worn, shown with its condition and disabled.
    p.set_stars(0);
    p.open("profile");
    EXPECT_EQ(use(2)->text(), "30 bintang");
    EXPECT_TRUE(use(2)->is_disabled());
    // The picture follows the stored choice, not the condition, so the worn border stays on.
    EXPECT_EQ(named<AvatarFrame>(&p.ui(), "Avatar")->border, 2);
}

// ---- leaderboard ------------------------------------------------------------------------------------------------

TEST(Leaderboard, TabsOrdersAndMarks) {
    Pages p;
    p.open("leaderboard");
    std::vector<std::string> names;
    for (int i = 1; i <= 6; ++i) {
        // The player's own row is named "MyRow" whatever its place. On a new record it comes
        // sixth, after the five CPU rows.
        Node* r = named(&p.ui(), i == 6 ? "MyRow" : strf("Row%d", i));
        ASSERT_NE(r, nullptr) << i;
        names.push_back(text_in(r, "Name"));
        EXPECT_EQ(text_in(r, "Place"), strf("#%d", i));
    }
    EXPECT_EQ(names[0], "CPU \xE2\x80\xA2 Zuzu Brutal");
    EXPECT_EQ(names[4], "CPU \xE2\x80\xA2 Ruv Santai");
    EXPECT_EQ(names[5], p.g().store.profile_name() + "  (KAMU)");
    auto* mine = named<PanelContainer>(&p.ui(), "MyRow");
    EXPECT_EQ(mine->panel_style().border_width(SIDE_LEFT), 4);
    EXPECT_EQ(mine->panel_style().bg_color(), Color::hex("fff3c4"));
    EXPECT_EQ(mine->panel_style().border_color(), Color::hex("eadff7"));
    EXPECT_EQ(named<Label>(mine, "Place")->font_color(), look::SOFT);
    EXPECT_EQ(named<PanelContainer>(&p.ui(), "Row1")->panel_style().border_color(), Color::hex("ffc93c"));

    p.press("TERCEPAT TAMAT");
    EXPECT_EQ(p.ui().board_tab, "speed");
    // Shorter times come first on this tab. The player has not finished, so the row shows levels
    // done where the others show a time.
    EXPECT_EQ(text_in(named(&p.ui(), "Row1"), "Value"), "28:00");
    EXPECT_EQ(text_in(named(&p.ui(), "Row2"), "Value"), "28:54");
    EXPECT_EQ(text_in(named(&p.ui(), "MyRow"), "Value"), "0 / 30 level");
    p.press("PALING SULTAN");
    EXPECT_EQ(text_in(named(&p.ui(), "Row1"), "Name"), "CPU \xE2\x80\xA2 Sultan Viva");
    EXPECT_EQ(text_in(named(&p.ui(), "Row1"), "Value"), "5200");
}

TEST(Leaderboard, AFriendFromAPeerIsShownAsItCame) {
    Pages p;
    PlayerInfo f;
    // The values lie outside what the game itself would store. The 90 stars, the most that 30
    // levels can give, put the friend in the first row.
    f.name = std::string(200, 'k');
    f.border = 99;
    f.skin = -5;
    f.stars = 90;
    p.d().friends[f.name] = f;
    p.open("leaderboard");
    auto* row = named(&p.ui(), "Row1");
    EXPECT_EQ(text_in(row, "Name"), f.name + "  \xE2\x80\xA2 TEMAN");
    auto* frame = named<AvatarFrame>(row, "RowAvatar");
    EXPECT_EQ(frame->border, 99);
    // The name and the border pass through unchanged, but a skin of -5 becomes 0. The fallback of
    // -1 keeps a missing value from looking like that 0.
    EXPECT_EQ(frame->get_meta<int>("skin", -1), 0);
}

// ---- shop -----------------------------------------------------------------------------------------------------------

TEST(Shop, PricesStandTheSameInBothTables) {
    // A generic lambda, so it takes either table whatever its container. A failed assertion inside
    // it leaves the lambda alone, and the checks after it still run.
    auto check = [](const auto& rows) {
        for (const EmoteRow& e : rows) {
            const EmotePrice* p = ProgressStore::emote_price(e.id);
            ASSERT_NE(p, nullptr) << e.id;
            EXPECT_EQ(p->tokens, e.tokens) << e.id;
            EXPECT_EQ(p->diamonds, e.diamonds) << e.id;
        }
    };
    check(Emotes::EMOTES);
    check(Emotes::SOUNDS);
    // Together with the lookups above, equal sizes mean that no price is left without a row, as
    // long as the ids differ.
    EXPECT_EQ(Emotes::EMOTES.size() + Emotes::SOUNDS.size(), ProgressStore::EMOTE_PRICES.size());
}

TEST(Shop, BuyingEmotesAndSounds) {
    Pages p;
    p.open("shop");
    // Looks the card up by id on each call, because a purchase rebuilds the page.
    auto btn = [&](const char* id) { return named<Button>(named(&p.ui(), std::string("Emote_") + id), "EmoteButton"); };
    EXPECT_EQ(btn("gg")->text(), "DIMILIKI");
    EXPECT_EQ(btn("crown")->text(), "        40");
    auto* icon = named<EmoteIcon>(named(&p.ui(), "Emote_crown"), "EmoteIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->id(), "crown");
    EXPECT_EQ(btn("crown")->style(ButtonState::Normal).bg_color(), Color::hex("1aa7e8"));
    EXPECT_EQ(btn("cool")->style(ButtonState::Normal).bg_color(), Color::hex("8a6cff"));
    // One token short of the price of 60; the exact price is tried next and must leave 0.
    p.d().tokens = 59;
    p.open("shop");
    EXPECT_TRUE(btn("cool")->is_disabled());
    p.d().tokens = 60;
    p.open("shop");
    ASSERT_FALSE(btn("cool")->is_disabled());
    btn("cool")->activate();
    EXPECT_EQ(p.d().tokens, 0);
    EXPECT_EQ(btn("cool")->text(), "DIMILIKI");
    EXPECT_EQ(p.text_of("tokens"), "0");
    EXPECT_TRUE(p.played("buy"));
    // A refusal sounds "ui" once more.
    p.g().audio->played.clear();
    p.ui()._tint = 0;
    p.d().tokens = 0;
    // Takes the emote back out of the record, so that it is for sale again with no tokens to pay
    // for it.
    p.g().store.data.emotes_owned.erase(std::remove(p.d().emotes_owned.begin(), p.d().emotes_owned.end(), "cool"),
                                        p.d().emotes_owned.end());
    p.open("shop");
    p.g().audio->played.clear();
    Button* cool = btn("cool");
    // The button is disabled at this balance and would ignore the press. Forcing it on lets the
    // press get through, so that the purchase itself has to refuse.
    cool->set_disabled(false);
    cool->activate();
    int ui = 0;
    for (const auto& x : p.g().audio->played) ui += x.name == "ui";
    // One "ui" comes from the press and one from the refusal.
    EXPECT_EQ(ui, 2);
    // A free row missing from an old record costs nothing.
    p.d().emotes_owned.erase(std::remove(p.d().emotes_owned.begin(), p.d().emotes_owned.end(), "hi"),
                             p.d().emotes_owned.end());
    p.open("shop");
    EXPECT_EQ(btn("hi")->text(), "        0");
    // The tokens are still 0 here, so a price of 0 has to pass the check on the balance.
    btn("hi")->activate();
    EXPECT_EQ(btn("hi")->text(), "DIMILIKI");

    p.press("SOUNDBOARD");
    EXPECT_EQ(p.ui().shop_tab, "sound");
    EXPECT_EQ(btn("honk")->text(), "COBA");
    p.press("DIAMOND");
    EXPECT_TRUE(p.shows("Check-in harian"));
    // The hint about using emotes and sounds must not appear on the diamond tab.
    EXPECT_FALSE(p.shows("Emote & suara yang dimiliki bisa dipakai saat main: tekan tombol senyum di atas layar. Di "
                         "Main Bareng, temanmu ikut lihat & dengar!"));
}

}  // namespace
}  // namespace pz

// The collection showroom and the skin preview dialog, headless: the showing
// order, the filter, what the main button and the note say for each state and
// wallet, card presses that swap the stage without a rebuild, the dialog's
// price row, shortage shortcuts and its wrapping steps, over the packaged skin
// list and over a fixture list with a gap, entries out of order and no currency.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "heroes/mascot_showroom_ui.hpp"
#include "interface/interface.hpp"
#include "interface/page_rig.hpp"
#include "screens/touch_scroll.hpp"
#include "screens/ui_v126_fx.hpp"

namespace pz {
namespace {

using Rig = testing::PageRig;

// The result has six digits and no alpha, like the expected "9bf1c7", so a colour comparison
// through it says nothing about opacity; the shade test checks that separately.
std::string hex(Color c) { return c.to_hex(false); }

// The helpers look nodes up by name on each call instead of keeping them, because a rebuild may
// replace the nodes. A name that is missing, or that belongs to a node of another type, comes back
// as null from the dynamic_cast.
struct Showroom_ : Rig {
    // Motion starts switched off. A test that follows the timed greeting has to switch it on again
    // before it opens the page.
    Showroom_() { g().store.data.settings.motion = false; }
    void open() { g().show_store(); }
    // A card exists only while its skin is in the shown group, so this gives null for a skin that
    // the filter hides. The tests that use the result directly rely on the id being in the list
    // they opened.
    Button* card(int id) { return dynamic_cast<Button*>(ui().find_child("Card" + std::to_string(id), true)); }
    Button* main() { return ui().showroom_refs.main.get(); }
    Button* named(const std::string& n) { return dynamic_cast<Button*>(ui().find_child(n, true)); }
    Label* label(const std::string& n) { return dynamic_cast<Label*>(ui().find_child(n, true)); }
    std::string note() { return ui().showroom_refs.note ? ui().showroom_refs.note->text() : "<none>"; }
    CosmeticPreview* stage() { return ui().showroom_refs.stage.get(); }
    // Card ids in the grid, in order.
    std::vector<int> grid_ids() {
        std::vector<int> out;
        auto* grid = dynamic_cast<GridContainer*>(ui().find_child("CardGrid", true));
        // A missing grid gives the same empty list as a group without skins, so tests that need
        // cards check for a non-empty result first.
        if (!grid) return out;
        // Only direct children count, and the prefix test skips children with other names. What
        // follows "Card" must be a number, since std::stoi throws otherwise: "Card24" gives 24.
        for (const auto& c : grid->children())
            if (c->name().rfind("Card", 0) == 0) out.push_back(std::stoi(c->name().substr(4)));
        return out;
    }
    std::string card_state(int id) {
        Button* c = card(id);
        // The search starts at the card, because each card has a child of this same name and a
        // search from the page could find another card's label.
        auto* l = c ? dynamic_cast<Label*>(c->find_child("CardState", true)) : nullptr;
        return l ? l->text() : "<none>";
    }
    // The skin preview's named parts.
    std::string preview_text(const std::string& n) {
        Node* x = ui().find_child(n, true);
        if (auto* l = dynamic_cast<Label*>(x)) return l->text();
        if (auto* b = dynamic_cast<Button*>(x)) return b->text();
        return "<none>";
    }
};

// A fixture list: two skins of one name, a gap (no 3), entries out of id
// order, one without currency, one without rarity, one of an unknown rarity.
std::vector<SkinEntry> fixture_skins() {
    // The order of the add calls matters: the preview's steps follow the list's positions, and the
    // grid sorts the same entries by its own rule. Moving a line changes the expected neighbours
    // in the step test.
    std::vector<SkinEntry> s;
    auto add = [&](int id, std::string name, int64_t price, std::string currency, std::string rarity) {
        SkinEntry e;
        e.id = id;
        e.name = std::move(name);
        e.price = price;
        e.currency = std::move(currency);
        e.rarity = std::move(rarity);
        // The hero depends on the id alone, so 48 gets "Zuzu" as well despite its name, while 0, 1
        // and 2 get an empty hero.
        e.hero = id >= 24 ? "Zuzu" : "";
        s.push_back(e);
    };
    add(0, "Oren", 0, "coin", "");
    add(2, "Kembar", 150, "coin", "");
    add(1, "Kembar", 150, "coin", "");
    add(24, "Zuzu Jagoan", 0, "coin", "common");
    add(26, "Zuzu Pilot", 50, "token", "special");
    add(27, "Zuzu Petualang", 60, "diamond", "glitter");
    add(48, "Viva Madu", 400, "coin", "common");
    add(25, "zuzu santai", 300, "", "rare");  // no currency: coins
    return s;
}

// ---- the showing order and the filter ----------------------------------------------------------------

TEST(Showroom, FirstVisitShowsTheEquippedSkinUnderAllWithTheFeaturedFirst) {
    Showroom_ rig;
    // Several expectations below name skin 24 directly, so the test stops here if a new save no
    // longer starts with that skin equipped.
    ASSERT_EQ(rig.g().store.data.skin, 24);
    rig.open();
    EXPECT_EQ(rig.ui().showroom_species, "");
    EXPECT_EQ(rig.ui().showroom_id, 24);
    const auto ids = rig.grid_ids();
    ASSERT_EQ(ids.size(), rig.g().skins.size());
    // These five ids are each the first of their species among the hero skins, and they come ahead
    // of the name order. The name check therefore starts with the pair at positions 5 and 6 and
    // leaves the last featured card out.
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 5), (std::vector<int>{24, 30, 36, 42, 48}));
    // The rest by name, ignoring case.
    for (size_t i = 6; i < ids.size(); ++i) {
        std::string a = rig.g().skin_entry(ids[i - 1])->name, b = rig.g().skin_entry(ids[i])->name;
        std::transform(a.begin(), a.end(), a.begin(), ::tolower);
        std::transform(b.begin(), b.end(), b.begin(), ::tolower);
        // Equal names are allowed here; how ties are settled is checked with the fixture list,
        // which has two skins of one name.
        EXPECT_LE(a, b) << ids[i - 1] << " before " << ids[i];
    }
    ASSERT_NE(rig.main(), nullptr);
    EXPECT_EQ(rig.main()->text(), "DIPAKAI");
    EXPECT_TRUE(rig.main()->is_disabled());
    EXPECT_TRUE(rig.card(24)->get_meta<bool>("selected"));
    EXPECT_FALSE(rig.card(30)->get_meta<bool>("selected"));
    EXPECT_EQ(rig.card_state(24), "DIPAKAI");
    // With 24 equipped, 1 owned and 30 not owned, the three lines cover each caption a card can
    // show in these tests.
    EXPECT_EQ(rig.card_state(1), "MILIKMU");
    EXPECT_EQ(rig.card_state(30), "TERKUNCI");
    EXPECT_TRUE(rig.shows("RUANG GANTI"));
}

TEST(Showroom, GroupsFollowTheModelBuildersSpecies) {
    struct Case {
        int id;
        const char* group;
    } cases[] = {{0, "cat"}, {16, "cat"}, {17, "bunny"}, {18, "panda"}, {19, "fox"}, {20, "other"}, {23, "other"},
                 {24, "cat"}, {30, "bunny"}, {36, "panda"}, {42, "fox"}, {48, "bear"}, {53, "bear"}};
    // The rows mix low ids with the hero ids from 24 up, and one group can hold both: 17 and 30
    // are bunnies, 19 and 42 are foxes. Bears appear here only among the hero ids.
    for (const Case& c : cases) EXPECT_EQ(Interface::showroom_group(c.id), c.group) << c.id;
    const char* captions[] = {"SEMUA", "KUCING", "KELINCI", "PANDA", "RUBAH", "BERUANG", "LAINNYA"};
    // The order of the tabs is part of the check, since the tints below are picked by index, and
    // other tests press the tabs by these captions.
    for (size_t i = 0; i < 7; ++i) EXPECT_STREQ(Interface::SHOWROOM_TABS[i].caption, captions[i]);
    // The "SEMUA" tab takes index 0, so a family's tint sits one place further on than its colour:
    // tab 5, the bears, uses family colour 4. The last tab has no family and uses the edge colour.
    EXPECT_EQ(hex(Interface::SHOWROOM_TABS[5].tint), hex(Showroom::FAMILY_COLORS[4]));
    EXPECT_EQ(hex(Interface::SHOWROOM_TABS[6].tint), hex(Showroom::EDGE));
}

TEST(Showroom, AFilterKeepsOnlyItsGroupAndMovesTheSelectionIntoIt) {
    Showroom_ rig;
    rig.open();
    const int before = rig.ui().rebuild_count();
    rig.press("BERUANG");
    // A filter change costs exactly one rebuild, unlike a card press, which costs none.
    EXPECT_EQ(rig.ui().rebuild_count(), before + 1);
    EXPECT_EQ(rig.ui().showroom_species, "bear");
    // The equipped skin 24 is a cat and falls outside the new group, so the selection moves to 48,
    // which is also the first card of the filtered grid.
    EXPECT_EQ(rig.ui().showroom_id, 48);
    const auto ids = rig.grid_ids();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), 48);
    for (int id : ids) EXPECT_EQ(Interface::showroom_group(id), "bear") << id;
    // The same filter again changes nothing.
    const int now = rig.ui().rebuild_count();
    rig.press("BERUANG");
    EXPECT_EQ(rig.ui().rebuild_count(), now);
    // The choice outlives the page.
    rig.g().show_menu();
    rig.open();
    EXPECT_EQ(rig.ui().showroom_id, 48);
    EXPECT_EQ(rig.ui().showroom_species, "bear");
}

// The expected grid order, worked out: 24 and 48 are the featured ids this list holds, then
// "kembar" (1 before 2), "oren" (0), "zuzu petualang" (27), "zuzu pilot" (26) and "zuzu santai"
// (25). Without case folding the lower-case name of 25 would still come last, but the two rules
// meet in one list here.
TEST(Showroom, FixtureListSameNamesGapsAndNoCurrency) {
    Showroom_ rig;
    // The list is swapped before the page opens, because the cards are built from it at that
    // moment.
    rig.g().skins = fixture_skins();
    rig.g().store.data.coins = 320;
    rig.open();
    // Featured in list order, then by name ignoring case, equal names by id.
    EXPECT_EQ(rig.grid_ids(), (std::vector<int>{24, 48, 1, 2, 0, 27, 26, 25}));
    // A skin without currency is priced and paid in coins.
    rig.card(25)->activate();
    EXPECT_EQ(rig.main()->text(), "BELI  300 COIN");
    EXPECT_FALSE(rig.main()->is_disabled());
    // One press pays and equips: 320 coins less 300 leave 20, and skin 25 is worn at once. The
    // dialog that follows a purchase is dismissed before the next card is pressed.
    rig.main()->activate();
    EXPECT_EQ(rig.g().store.data.coins, 20);
    EXPECT_EQ(rig.g().store.data.skin, 25);
    // Entries without rarity read "KLASIK"; an unknown rarity takes the fallback colour.
    rig.ui()._dismiss_modal();
    rig.card(1)->activate();
    EXPECT_EQ(rig.label("Meta")->text(), "Koleksi klasik  \xE2\x80\xA2  KLASIK");
    EXPECT_EQ(hex(ui_v126_fx::rarity_color("glitter")), hex(ui_v126_fx::rarity_color("klasik")));
}

TEST(Showroom, MissingSelectionsAndEmptyGroups) {
    {
        SCOPED_TRACE("a remembered id the list no longer holds");
        Showroom_ rig;
        rig.g().skins = fixture_skins();
        rig.ui().showroom_id = 3;  // the gap
        rig.open();
        // In this list 24 is both the equipped skin and the first card, so either rule leads here;
        // the next block takes the equipped skin away.
        EXPECT_EQ(rig.ui().showroom_id, 24);
    }
    {
        SCOPED_TRACE("a saved skin without an entry");
        Showroom_ rig;
        rig.g().skins = fixture_skins();
        rig.g().store.data.skin = 3;
        rig.open();
        // The saved skin 3 has no entry, so the choice cannot come from it and lands on 24, the
        // first card in the showing order.
        EXPECT_EQ(rig.ui().showroom_id, 24);
    }
    {
        SCOPED_TRACE("a group with no skin");
        Showroom_ rig;
        rig.g().skins = fixture_skins();
        rig.open();
        // The fixture holds only cats and one bear, so this filter leaves nothing to show.
        rig.press("LAINNYA");
        EXPECT_TRUE(rig.grid_ids().empty());
        EXPECT_NE(rig.named("Tab_SEMUA"), nullptr);
        // The page keeps its controls even without a skin to show. The tab row must stay so that
        // the player can leave the group, and the two buttons that act on a skin are present but
        // disabled.
        ASSERT_NE(rig.main(), nullptr);
        EXPECT_TRUE(rig.main()->is_disabled());
        EXPECT_TRUE(rig.named("ShowroomDetail")->is_disabled());
        // Back to all: the last real choice comes back.
        rig.press("SEMUA");
        EXPECT_FALSE(rig.grid_ids().empty());
        EXPECT_EQ(rig.ui().showroom_id, 24);
    }
}

// ---- the main button and the note -----------------------------------------------------------------------

TEST(Showroom, MainButtonAndNoteForEachStateAndWallet) {
    // The prices come from the packaged list: skin 20 costs 500 coins, 26 costs 120 tokens, 27
    // costs 60 diamonds and 29 costs 250. The shortage is price less wallet, so 500 - 320 gives
    // 180 and 120 - 119 gives 1, and a wallet that equals the price is enough. Skin 26 has another
    // price in the fixture list.
    struct Case {
        const char* what;
        int id;
        int64_t coins, tokens, diamonds;
        const char* text;
        bool disabled;
        const char* note;
        const char* tint;
    } cases[] = {
        {"equipped", 24, 100, 100, 20, "DIPAKAI", true, "", "9bf1c7"},
        {"owned", 1, 100, 100, 20, "PAKAI", false, "", "9bf1c7"},
        {"coin short", 20, 320, 0, 0, "BELI  500 COIN", true, "Coin kurang 180", "ffd05d"},
        {"coin exact", 20, 500, 0, 0, "BELI  500 COIN", false, "", "ffd05d"},
        {"token short", 26, 0, 119, 0, "BELI  120 TOKEN", true, "Token kurang 1", "ffd05d"},
        {"diamond short", 29, 0, 0, 20, "BELI  250 DIAMOND", true, "Diamond kurang 230", "ffd05d"},
        {"diamond enough", 27, 0, 0, 60, "BELI  60 DIAMOND", false, "", "ffd05d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh rig for each row keeps the wallet, the selection and the owned skins of one case
        // out of the next.
        Showroom_ rig;
        auto& d = rig.g().store.data;
        d.coins = c.coins;
        d.tokens = c.tokens;
        d.diamonds = c.diamonds;
        rig.open();
        // In the first row this presses the card that is already selected, which must leave the
        // button as the page built it.
        rig.card(c.id)->activate();
        EXPECT_EQ(rig.main()->text(), c.text);
        EXPECT_EQ(rig.main()->is_disabled(), c.disabled);
        EXPECT_EQ(rig.note(), c.note);
        // The tint tells owned from unowned and not enabled from disabled: both "coin short" and
        // "coin exact" have the buying colour. It is read from the Normal style even where the
        // button is disabled.
        EXPECT_EQ(hex(rig.main()->style(ButtonState::Normal).bg_color()), c.tint);
    }
}

TEST(Showroom, ATokenSkinBoughtWithSixtyTokensLeavesTenAndOpensTheNewCostumeDialog) {
    Showroom_ rig;
    rig.g().skins = fixture_skins();
    rig.g().store.data.tokens = 60;
    rig.open();
    rig.card(26)->activate();
    EXPECT_EQ(rig.main()->text(), "BELI  50 TOKEN");
    ASSERT_FALSE(rig.main()->is_disabled());
    rig.main()->activate();
    EXPECT_EQ(rig.g().store.data.tokens, 10);
    EXPECT_EQ(rig.g().store.data.skin, 26);
    EXPECT_EQ(rig.ui().modal_kind, "unlock");
    EXPECT_TRUE(rig.played("buy"));
    // The page under the dialog is already up to date, both on the card and on the main button,
    // before the dialog is closed.
    EXPECT_EQ(rig.card_state(26), "DIPAKAI");
    EXPECT_EQ(rig.main()->text(), "DIPAKAI");
    // "ASIIIK!" rebuilds the page on the same choice.
    rig.press("ASIIIK!");
    EXPECT_EQ(rig.ui().modal_kind, "");
    EXPECT_EQ(rig.ui().showroom_id, 26);
}

TEST(Showroom, AnOwnedSkinEquipsWithoutChargeOrDialog) {
    Showroom_ rig;
    const int64_t coins = rig.g().store.data.coins;
    rig.open();
    // Skin 17 belongs to a new save without a purchase, so its card leads to the equip path.
    rig.card(17)->activate();
    EXPECT_EQ(rig.main()->text(), "PAKAI");
    rig.main()->activate();
    EXPECT_EQ(rig.g().store.data.skin, 17);
    EXPECT_EQ(rig.g().store.data.coins, coins);
    EXPECT_EQ(rig.ui().modal_kind, "");
    EXPECT_TRUE(rig.played("equip"));
    // The sound separates the two paths: a purchase plays "buy", and putting on an owned skin
    // plays only "equip" of the two.
    EXPECT_FALSE(rig.played("buy"));
}

// ---- card presses ---------------------------------------------------------------------------------------

TEST(Showroom, ACardPressSwapsTheStageAndTwoCardsWithoutARebuild) {
    Showroom_ rig;
    // This has to be set before the page opens; the greeting followed below needs motion.
    rig.g().store.data.settings.motion = true;
    rig.g().store.data.outfit["hat"] = "crown";
    rig.open();
    rig.run(2);
    // The pointer is kept through the whole test on purpose. It stays valid only because no card
    // press rebuilds the page, which the comparison after the first press confirms.
    CosmeticPreview* stage = rig.stage();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->outfit.at("hat"), "crown") << "the equipped skin wears the saved outfit";
    const int builds = rig.ui().rebuild_count();
    rig.card(48)->activate();
    EXPECT_EQ(rig.ui().rebuild_count(), builds);
    EXPECT_EQ(rig.stage(), stage) << "the same stage, not a new page";
    EXPECT_EQ(stage->skin_id, 48);
    EXPECT_EQ(stage->outfit.at("hat"), "none") << "another skin wears the default outfit";
    EXPECT_EQ(stage->mode, "hello");
    EXPECT_FALSE(rig.card(24)->get_meta<bool>("selected"));
    EXPECT_TRUE(rig.card(48)->get_meta<bool>("selected"));
    EXPECT_EQ(rig.label("SkinName")->text(), "Viva Madu");
    EXPECT_EQ(rig.label("Meta")->text(), "Beruang gemas  \xE2\x80\xA2  COMMON");
    // The greeting lasts more than 1.0 and at most 1.6 seconds after the press, so it is probed on
    // both sides of its end.
    rig.run_seconds(1.0);
    EXPECT_EQ(stage->mode, "hello");
    rig.run_seconds(0.6);
    EXPECT_EQ(stage->mode, "idle");
    // The selected card again: no greeting, no change.
    rig.card(48)->activate();
    EXPECT_EQ(stage->mode, "idle");
    EXPECT_EQ(stage->skin_id, 48);
    // A quick second press drops the first greeting's return.
    rig.card(30)->activate();
    rig.run_seconds(1.0);
    rig.card(36)->activate();
    // The first greeting began 1.7 seconds ago and would be over by now, but the second is only
    // 0.7 seconds old. An old timer left running would already have put the stage in "idle" here.
    rig.run_seconds(0.7);
    EXPECT_EQ(stage->mode, "hello");
    rig.run_seconds(1.0);
    EXPECT_EQ(stage->mode, "idle");
}

TEST(Showroom, TheStageReactsOnceToAQuickTapAndTurnsByADrag) {
    Showroom_ rig;
    rig.open();
    rig.run(2);
    rig.card(30)->activate();
    rig.run_seconds(2.0);  // its greeting over
    CosmeticPreview* stage = rig.stage();
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(stage->drag_rotate);
    // Through the tree's routing, at the hero's middle.
    const Vec2 mid = stage->to_viewport(stage->size() * 0.5);
    // Events go in at the tree with viewport coordinates, so a control lying over the stage would
    // take them and fail the test.
    auto send = [&](InputEventKind k, Vec2 at) {
        InputEvent e = InputEvent::pointer_event(k, 0, at);
        rig.tree->deliver_input(e);
    };
    send(InputEventKind::PointerPress, mid);
    // No time passes and the pointer does not move between press and release, which makes this a
    // tap and not a drag.
    send(InputEventKind::PointerRelease, mid);
    ASSERT_NE(stage->reactions(), nullptr);
    EXPECT_TRUE(stage->reactions()->active);
    EXPECT_EQ(stage->reactions()->index, 0) << "Dudi's sweet_blink";
    rig.run_seconds(1.0);
    // The tap's reaction has to be over before the drag, or the last check could not tell an old
    // reaction from a new one.
    EXPECT_FALSE(stage->reactions()->active);
    const double yaw = stage->yaw;
    // The offset is added in the stage's own space and then converted, so the page's scale does
    // not change the result: 30 units at 0.012 each turn the stage by 0.36.
    const Vec2 right = stage->to_viewport(stage->size() * 0.5 + Vec2{30, 0});
    send(InputEventKind::PointerPress, mid);
    send(InputEventKind::PointerMove, right);
    send(InputEventKind::PointerRelease, right);
    EXPECT_NEAR(stage->yaw - yaw, 0.012 * 30, 1e-6);
    EXPECT_FALSE(stage->reactions()->active) << "a drag is no tap";
}

// A card press updates the page in place while a rebuild creates it anew, so the same facts are
// written by two routes. Any text set by only one of them shows up as a difference between the two
// snapshots.
TEST(Showroom, ASelectionThenARebuildShowsWhatAFreshBuildShows) {
    Showroom_ rig;
    rig.g().store.data.coins = 320;
    rig.open();
    rig.card(20)->activate();
    const auto pressed = rig.ui().shown_texts();
    rig.ui().rebuild();
    EXPECT_EQ(rig.ui().shown_texts(), pressed);
    EXPECT_EQ(rig.note(), "Coin kurang 180");
}

TEST(Showroom, GridColumnsFollowTheRightWidth) {
    struct Case {
        double inset;
        int columns;
    } cases[] = {{0, 3}, {700, 2}, {1000, 2}};
    for (const Case& c : cases) {
        Showroom_ rig;
        rig.ui().safe_override = {c.inset, 0, 0, 0};
        rig.open();
        auto* grid = dynamic_cast<GridContainer*>(rig.ui().find_child("CardGrid", true));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->columns(), c.columns) << c.inset;
    }
    // The count stays between 2 and 6 whatever the width: 100 is too narrow for two cards and
    // still gives 2, and 5000 stops at 6. In between, 30 + 4 * 174 = 726 is wide enough for four
    // columns.
    EXPECT_EQ(Interface::showroom_columns(100), 2);
    EXPECT_EQ(Interface::showroom_columns(30 + 4 * 174), 4);
    EXPECT_EQ(Interface::showroom_columns(5000), 6);
}

// ---- the skin preview dialog ------------------------------------------------------------------------------

TEST(SkinPreview, StateRowsAndShortcutsByCurrency) {
    // Here the button says only "BELI", because the price has a row of its own that exists just
    // for skins not yet owned. An empty shortcut means neither shortcut may show; a shortage of
    // coins has none.
    struct Case {
        const char* what;
        int id;
        int64_t coins, tokens, diamonds;
        const char* action;
        bool disabled;
        bool price_row;
        const char* shortage;
        const char* shortcut;
    } cases[] = {
        {"equipped", 24, 100, 100, 20, "DIPAKAI", true, false, "<none>", ""},
        {"owned", 17, 100, 100, 20, "PAKAI", false, false, "<none>", ""},
        {"token exactly", 26, 0, 120, 0, "BELI", false, true, "<none>", ""},
        {"token short", 26, 0, 100, 0, "BELI", true, true, "Token kurang 20", "TOP UP TOKEN"},
        {"diamond short", 29, 0, 0, 20, "BELI", true, true, "Diamond kurang 230", "CARA DAPAT DIAMOND"},
        {"coin short", 20, 320, 0, 0, "BELI", true, true, "Coin kurang 180", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Showroom_ rig;
        auto& d = rig.g().store.data;
        d.coins = c.coins;
        d.tokens = c.tokens;
        d.diamonds = c.diamonds;
        rig.open();
        // The dialog opens by id without a card press, so it does not depend on the page's
        // selection.
        rig.ui().open_skin_preview(c.id);
        EXPECT_EQ(rig.ui().modal_kind, "skin");
        Button* action = rig.named("PreviewAction");
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), c.action);
        EXPECT_EQ(action->is_disabled(), c.disabled);
        EXPECT_EQ(rig.ui().find_child("PriceRow", true) != nullptr, c.price_row);
        EXPECT_EQ(rig.preview_text("PreviewShort"), c.shortage);
        // Both captions are tested in each row, so the wrong shortcut fails as well as a missing
        // one: "token short" needs "TOP UP TOKEN" and must not show the diamond one.
        for (const char* s : {"TOP UP TOKEN", "CARA DAPAT DIAMOND"})
            EXPECT_EQ(rig.shows(s), std::string(c.shortcut) == s) << s;
    }
}

TEST(SkinPreview, ShortcutsLeaveForThePagesThatEarnTheCurrency) {
    {
        Showroom_ rig;
        rig.g().store.data.diamonds = 0;
        rig.open();
        // Skin 29 costs 250 diamonds and the wallet is empty, and it is this shortage that brings
        // up the shortcut pressed below.
        rig.ui().open_skin_preview(29);
        rig.ui().shop_tab = "sound";  // an earlier visit left the shop on another tab
        rig.press("CARA DAPAT DIAMOND");
        EXPECT_EQ(rig.g().page, "shop");
        EXPECT_EQ(rig.ui().shop_tab, "diamond");
        EXPECT_EQ(rig.ui().modal_kind, "");
        // The page built is the diamond tab: its sources, its tab down, no emote cards.
        rig.run(2);
        for (const char* s : {"Check-in harian", "Misi harian", "Prestasi"}) EXPECT_TRUE(rig.shows(s)) << s;
        EXPECT_EQ(rig.ui().find_child("EmoteButton", true), nullptr);
        Button* tab = rig.button("DIAMOND");
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(hex(tab->style(ButtonState::Normal).bg_color()), "ffc93c") << "the shown tab is the primary one";
    }
    {
        Showroom_ rig;
        rig.g().store.data.tokens = 0;
        rig.open();
        rig.ui().open_skin_preview(26);
        rig.press("TOP UP TOKEN");
        EXPECT_EQ(rig.g().page, "coin_shop");
        EXPECT_EQ(rig.ui().modal_kind, "");
    }
}

// Steps go by position in the skin list, neither by id nor by the grid's order. The fixture's
// positions are 0, 2, 1, 24, 26, 27, 48, 25, so next from 0 is 2, next from 2 is 1, and going back
// from 0 wraps to 25.
TEST(SkinPreview, StepsWrapThroughTheListByOrder) {
    struct Case {
        const char* what;
        bool fixture;
        int from;
        const char* button;
        int to;
    } cases[] = {
        {"packaged: first back to last", false, 0, "PreviewPrev", 53},
        {"packaged: last on to first", false, 53, "PreviewNext", 0},
        {"packaged: classic to hero", false, 23, "PreviewNext", 24},
        {"fixture: first back to last", true, 0, "PreviewPrev", 25},
        {"fixture: list order across the gap", true, 0, "PreviewNext", 2},
        {"fixture: out of order", true, 2, "PreviewNext", 1},
        {"fixture: last on to first", true, 25, "PreviewNext", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Showroom_ rig;
        if (c.fixture) rig.g().skins = fixture_skins();
        rig.open();
        rig.press("KUCING");  // the filter does not limit the steps
        rig.ui().open_skin_preview(c.from);
        Button* b = rig.named(c.button);
        ASSERT_NE(b, nullptr);
        b->activate();
        EXPECT_EQ(rig.ui().modal_kind, "skin");
        const SkinEntry* e = rig.g().skin_entry(c.to);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(rig.preview_text("PreviewName"), e->name);
        // One shade at a time.
        int shades = 0;
        // A step opens the dialog for another skin while one is already up; if the old one were
        // not removed first, its shade would be counted here too.
        for (const auto& n : rig.ui().children())
            if (n->name() == "Shade") ++shades;
        EXPECT_EQ(shades, 1);
    }
}

TEST(SkinPreview, TheStageWearsTheSavedOutfitOnlyOnTheEquippedSkin) {
    Showroom_ rig;
    rig.g().store.data.outfit["wings"] = "angel";
    rig.open();
    // The stage is looked up again on each use, because opening the preview for another skin may
    // replace the node.
    auto stage_of = [&] { return dynamic_cast<CosmeticPreview*>(rig.ui().find_child("PreviewStage", true)); };
    rig.ui().open_skin_preview(24);
    ASSERT_NE(stage_of(), nullptr);
    EXPECT_EQ(stage_of()->outfit.at("wings"), "angel");
    EXPECT_DOUBLE_EQ(stage_of()->top_overflow, 0.38);
    EXPECT_TRUE(stage_of()->drag_rotate);
    EXPECT_EQ(stage_of()->pose_buttons.size(), 5u);
    rig.ui().open_skin_preview(30);
    EXPECT_EQ(stage_of()->outfit.at("wings"), "none");
    // "KEMBALI" only dismisses: the page is not rebuilt.
    const int builds = rig.ui().rebuild_count();
    rig.press("KEMBALI");
    EXPECT_EQ(rig.ui().modal_kind, "");
    EXPECT_EQ(rig.ui().rebuild_count(), builds);
    // The back request does the same.
    rig.ui().open_skin_preview(30);
    // The return value says that the back request was taken by the dialog.
    EXPECT_TRUE(rig.ui().close_dialog());
    EXPECT_EQ(rig.ui().rebuild_count(), builds);
}

TEST(SkinPreview, TheShowroomVariantOfTheFrame) {
    Showroom_ rig;
    rig.open();
    rig.ui().open_skin_preview(30);
    // The search covers direct children only, since the shade hangs directly under the interface.
    auto* shade = dynamic_cast<Panel*>(rig.ui().find_child("Shade", false));
    ASSERT_NE(shade, nullptr);
    const Color want = Showroom::NAVY.darkened(0.52f);
    EXPECT_EQ(hex(shade->panel_style().bg_color().with_alpha(1)), hex(want));
    // Opacity needs its own check, as the hex comparison above leaves it out.
    EXPECT_NEAR(shade->panel_style().bg_color().a, 0.83, 0.01);
    // Only the lowest tier hides the grid, and the dismissal shows it again.
    Control* grid = rig.ui().showroom_refs.grid.get();
    ASSERT_NE(grid, nullptr);
    EXPECT_DOUBLE_EQ(grid->alpha(), 1.0);
    rig.ui()._dismiss_modal();
    rig.g().set_graphics_option("graphics_quality", "low");
    rig.open();
    // The hiding is checked only where the "low" setting really gives tier 0. The grid is fetched
    // again inside, because the page was opened anew after the setting changed.
    if (rig.g().quality_tier() == 0) {
        grid = rig.ui().showroom_refs.grid.get();
        rig.ui().open_skin_preview(30);
        EXPECT_DOUBLE_EQ(grid->alpha(), 0.0);
        rig.press("KEMBALI");
        EXPECT_DOUBLE_EQ(grid->alpha(), 1.0);
    }
}

TEST(SkinPreview, PoseButtonsInBothLooks) {
    Showroom_ rig;
    rig.open();
    rig.ui().open_skin_preview(24);
    auto* stage = dynamic_cast<CosmeticPreview*>(rig.ui().find_child("PreviewStage", true));
    ASSERT_NE(stage, nullptr);
    for (const char* t : {"DIAM", "LARI", "LOMPAT", "SAPA", "GAYA", "PUTAR"}) EXPECT_TRUE(rig.shows(t)) << t;
    EXPECT_EQ(stage->mode, "idle");
    rig.press("LOMPAT");
    EXPECT_EQ(stage->mode, "jump");
    Button* turn = rig.named("PoseTurn");
    ASSERT_NE(turn, nullptr);
    // The turn button is a switch apart from the pose: each press flips the stage's rotation, and
    // the button's pressed look must follow it both ways.
    EXPECT_FALSE(stage->rotation_enabled);
    turn->activate();
    EXPECT_TRUE(stage->rotation_enabled);
    EXPECT_TRUE(turn->is_pressed());
    turn->activate();
    EXPECT_FALSE(stage->rotation_enabled);
    EXPECT_FALSE(turn->is_pressed());
}

}  // namespace
}  // namespace pz

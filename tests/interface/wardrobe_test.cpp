// The dressing room and the older collection page, headless: trying items on
// the stage, what the action button and the note say, buying and wearing
// through the store (a failing save included), the slot chooser, the pose
// buttons, and the older page's order, frames and buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/json.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "interface/interface.hpp"
#include "interface/page_rig.hpp"
#include "screens/catalog.hpp"
#include "screens/touch_scroll.hpp"
#include "shell/progress_record.hpp"

namespace pz {
namespace {

// Six lower-case digits without alpha or a leading sign, the form of the colour strings in the
// tests below.
std::string hex(Color c) { return c.to_hex(false); }

// A rig for the dressing room with motion off. Tests set coins or the outfit in the record, call
// open, then pick a slot and try an item in that order. The stage's turning is separate from the
// motion setting: some cases below expect it on.
struct Room : testing::PageRig {
    Room() { g().store.data.settings.motion = false; }
    void open() { g().show_wardrobe(); }
    // Searches the whole tree below the interface and gives null both when the name is missing and
    // when the node is not a Button.
    Button* named(const std::string& n) { return dynamic_cast<Button*>(ui().find_child(n, true)); }
    std::string buy_text() { return ui().trial_buy ? ui().trial_buy->text() : "<none>"; }
    // False for an enabled button and for a missing one alike, so a check for false needs buy_text
    // beside it to show that the button exists.
    bool buy_disabled() { return ui().trial_buy && ui().trial_buy->is_disabled(); }
    std::string note() { return ui().trial_note ? ui().trial_note->text() : "<none>"; }
    CosmeticPreview* stage() { return ui().wardrobe_preview.get(); }
    // Opens a slot through the chooser, as a player would.
    void slot(const std::string& key) {
        // The chooser has to be open before its Slot_ buttons can be found. A failed ASSERT here
        // ends only this helper, and the calling test runs on.
        ui()._choose_category();
        Button* b = named("Slot_" + key);
        ASSERT_NE(b, nullptr) << key;
        b->activate();
    }
    // Item ids are unique only within a slot: "none" is in each of them and "stars" in both trail
    // and jump_fx. Call slot first, or the id may hit an item of another slot. The two asserts
    // tell an unlisted id from a button that no longer exists.
    void try_item(const std::string& id) {
        auto it = ui().wardrobe_buttons.find(id);
        ASSERT_NE(it, ui().wardrobe_buttons.end()) << id;
        ASSERT_NE(it->second.get(), nullptr) << id;
        it->second->activate();
    }
    std::string item_button(const std::string& id) {
        auto it = ui().wardrobe_buttons.find(id);
        return it != ui().wardrobe_buttons.end() && it->second ? it->second->text() : "<none>";
    }
    // Which pose button reads as chosen (the kit's sun face).
    std::string chosen_pose() {
        CosmeticPreview* s = stage();
        if (!s) return "<none>";
        // Texts of all matching buttons are joined, so two buttons chosen at once would give
        // "LARILOMPAT" and fail the comparison, while none chosen gives an empty string.
        std::string out;
        for (const auto& b : s->pose_buttons)
            if (b && hex(b->style(ButtonState::Normal).bg_color()) == "ffc93c") out += b->text();
        return out;
    }
};

// ---- the catalogue ------------------------------------------------------------------------------------

TEST(Catalogue, RowsPricesAndOwnership) {
    // Indexed by slot in catalogue order, so a slot added to the catalogue needs its count here
    // too. The counts sum to 43, of which 8 are the "none" rows, leaving 35 items with a price.
    const size_t rows[] = {8, 7, 5, 5, 5, 4, 5, 4};
    int total = 0;
    for (size_t i = 0; i < Catalog::ITEMS().size(); ++i) {
        EXPECT_EQ(Catalog::ITEMS()[i].items.size(), rows[i]) << Catalog::ITEMS()[i].key;
        EXPECT_EQ(Catalog::ITEMS()[i].items.front().id, "none");
        for (const auto& it : Catalog::ITEMS()[i].items) total += it.price;
    }
    EXPECT_EQ(total, 2555);
    ProgressRecord r;
    // "none" counts as owned in each slot before any key has been added to the record.
    for (const auto& s : Catalog::ITEMS()) EXPECT_TRUE(Catalog::owns(r.owned_items, s.key, "none"));
    EXPECT_FALSE(Catalog::wardrobe_complete(r));
    r.owned_items = {"trail:stars", "wings:old_cloak"};
    EXPECT_TRUE(Catalog::owns(r.owned_items, "trail", "stars"));
    // Ownership goes by slot and id together; owning the trail "stars" does not give the jump
    // effect of the same id.
    EXPECT_FALSE(Catalog::owns(r.owned_items, "jump_fx", "stars"));
    // Two keys are present, one of them a real item, so 34 of the 35 priced items are added and
    // the list ends at 36.
    for (const auto& [slot, item] : Catalog::priced_items())
        if (!Catalog::owns(r.owned_items, slot, item->id)) r.owned_items.push_back(Catalog::item_key(slot, item->id));
    EXPECT_EQ(r.owned_items.size(), 36u) << "the unknown key stays";
    EXPECT_TRUE(Catalog::wardrobe_complete(r));
    // This leaves 35 keys, as many as there are priced items, yet the wardrobe must read as
    // incomplete. Comparing counts alone would get this wrong.
    r.owned_items.erase(std::find(r.owned_items.begin(), r.owned_items.end(), "trail:stars"));
    EXPECT_FALSE(Catalog::wardrobe_complete(r)) << "the unknown key does not stand in for a row";
}

// ---- the dressing room ---------------------------------------------------------------------------------

TEST(DressingRoom, FirstVisitTriesTheWornHatRow) {
    Room rig;
    rig.open();
    EXPECT_EQ(rig.ui().wardrobe_slot, "hat");
    EXPECT_TRUE(rig.shows("KATEGORI: TOPI  >"));
    // The worn choice, here "none", is what the stage tries on arrival, so its row reads as tried
    // and the action button as worn, with nothing to press.
    EXPECT_EQ(rig.item_button("none"), "DICOBA");
    EXPECT_EQ(rig.item_button("crown"), "COBA");
    EXPECT_EQ(rig.ui().trial_name->text(), "Tanpa topi");
    EXPECT_EQ(rig.buy_text(), "DIPAKAI");
    EXPECT_TRUE(rig.buy_disabled());
    EXPECT_EQ(rig.note(), "");
    ASSERT_NE(rig.stage(), nullptr);
    EXPECT_EQ(rig.stage()->skin_id, rig.g().store.data.skin);
    EXPECT_DOUBLE_EQ(rig.stage()->custom_minimum_size().y, 210);
    EXPECT_EQ(rig.stage()->pose_buttons.size(), 5u);
}

TEST(DressingRoom, TryingShowsPriceShortfallPoseAndTurning) {
    struct Case {
        const char* slot;
        const char* item;
        int64_t coins;
        const char* text;
        bool disabled;
        const char* note;
        const char* mode;
        bool turning;
    } cases[] = {
        {"wings", "phoenix", 100, "BELI  150 COIN", true, "Coin kurang 50", "idle", true},
        {"wings", "phoenix", 150, "BELI  150 COIN", false, "", "idle", true},
        {"backpack", "rocket", 500, "BELI  90 COIN", false, "", "idle", true},
        {"trail", "hearts", 500, "BELI  70 COIN", false, "", "run", false},
        {"jump_fx", "stars", 0, "BELI  60 COIN", true, "Coin kurang 60", "jump", false},
        {"hat", "crown", 80, "BELI  80 COIN", false, "", "idle", false},
        {"glasses", "none", 0, "DIPAKAI", true, "", "idle", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slot) + ":" + c.item);
        // A new room for each row, so that no coins, tried item or pose carry over from the row
        // before.
        Room rig;
        rig.g().store.data.coins = c.coins;
        rig.open();
        rig.slot(c.slot);
        rig.try_item(c.item);
        EXPECT_EQ(rig.buy_text(), c.text);
        EXPECT_EQ(rig.buy_disabled(), c.disabled);
        EXPECT_EQ(rig.note(), c.note);
        EXPECT_EQ(rig.stage()->mode, c.mode);
        EXPECT_EQ(rig.stage()->rotation_enabled, c.turning);
        EXPECT_EQ(rig.stage()->outfit.at(c.slot), c.item);
        EXPECT_EQ(rig.item_button(c.item), "DICOBA");
        if (std::string(c.mode) == "run") {
            EXPECT_EQ(rig.chosen_pose(), "LARI");
        }
        if (std::string(c.mode) == "jump") {
            EXPECT_EQ(rig.chosen_pose(), "LOMPAT");
        }
        if (c.disabled) {
            EXPECT_EQ(rig.ui().trial_buy->outline_size(), 0);
        }
    }
}

TEST(DressingRoom, BuyingWithExactlyThePriceThenWearingAnOwnedOne) {
    Room rig;
    rig.g().store.data.coins = 150;
    rig.open();
    rig.slot("wings");
    rig.try_item("phoenix");
    // Counted after the slot and item were picked, so the later comparison covers the purchase
    // alone.
    const int builds = rig.ui().rebuild_count();
    rig.ui().trial_buy->activate();
    // A reference into the live record, so the checks after the second button press see its new
    // values without fetching it again.
    auto& d = rig.g().store.data;
    EXPECT_EQ(d.coins, 0);
    EXPECT_EQ(d.outfit.at("wings"), "phoenix");
    EXPECT_NE(std::find(d.owned_items.begin(), d.owned_items.end(), "wings:phoenix"), d.owned_items.end());
    EXPECT_TRUE(rig.played("buy"));
    EXPECT_EQ(rig.buy_text(), "DIPAKAI");
    EXPECT_TRUE(rig.buy_disabled());
    EXPECT_EQ(rig.ui().rebuild_count(), builds) << "the page stays";
    // The header's digits roll down to the new balance.
    rig.run_seconds(2.5);
    // The record drops to 0 at once, but the header label gets there over time, which is why its
    // text is read only after the wait.
    auto* digits = dynamic_cast<Label*>(rig.ui().ref("coin_roll"));
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(digits->text(), "0");
    // Saved at once.
    auto saved = io::read_json_file(rig.g().store.save_path, 1u << 22);
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["outfit"]["wings"], "phoenix");

    // Wearing an owned item back: "PAKAI", the sound "equip", no charge.
    rig.try_item("none");
    // "none" needs no purchase, so the button offers to wear it instead of naming a price.
    EXPECT_EQ(rig.buy_text(), "PAKAI");
    rig.ui().trial_buy->activate();
    EXPECT_EQ(d.outfit.at("wings"), "none");
    EXPECT_TRUE(rig.played("equip"));
    EXPECT_EQ(d.coins, 0);
}

TEST(DressingRoom, AFailedSaveShowsWhatMemoryHoldsAndSaysSo) {
    Room rig;
    rig.g().store.data.coins = 200;
    rig.open();
    rig.slot("hat");
    rig.try_item("crown");
    // Installed only now, after the page is open and the crown is tried, so the failure hits the
    // save made by the purchase. The writer reports failure without writing anything.
    rig.g().store.set_writer([](const std::filesystem::path&, std::string_view) { return false; });
    rig.ui().trial_buy->activate();
    auto& d = rig.g().store.data;
    // 200 coins less the crown's 80. The purchase is not rolled back, so button and outfit follow
    // memory while the note and save_pending tell that the disk is behind.
    EXPECT_EQ(d.coins, 120) << "the purchase is kept in memory";
    EXPECT_EQ(d.outfit.at("hat"), "crown");
    EXPECT_EQ(rig.buy_text(), "DIPAKAI");
    EXPECT_EQ(rig.note(), "Gagal menyimpan. Coba lagi sebentar.");
    EXPECT_TRUE(rig.g().store.save_pending());
}

TEST(DressingRoom, AnotherSlotDropsAnUnboughtTryAndTheSlotOutlivesThePage) {
    Room rig;
    rig.g().store.data.coins = 0;
    rig.open();
    rig.slot("wings");
    rig.try_item("angel");
    // Trying needs no coins: with a balance of 0 the stage still wears the item, and nothing is
    // bought.
    EXPECT_EQ(rig.stage()->outfit.at("wings"), "angel");
    const int builds = rig.ui().rebuild_count();
    rig.slot("hat");
    EXPECT_EQ(rig.ui().rebuild_count(), builds) << "the chooser does not rebuild";
    EXPECT_EQ(rig.ui().modal_kind, "");
    // Changing the slot puts the stage back to the worn outfit, which also ends the turning that
    // the wings had started.
    EXPECT_EQ(rig.stage()->outfit.at("wings"), "none");
    EXPECT_EQ(rig.stage()->rotation_enabled, false);
    rig.slot("wings");
    // Leaving for the menu and coming back builds the page anew; the chosen slot survives that,
    // while the row tried is again the worn one.
    rig.g().show_menu();
    rig.open();
    EXPECT_EQ(rig.ui().wardrobe_slot, "wings");
    EXPECT_TRUE(rig.shows("KATEGORI: SAYAP  >"));
    EXPECT_EQ(rig.item_button("none"), "DICOBA");
}

TEST(DressingRoom, TheChooser) {
    Room rig;
    rig.open();
    rig.press("KATEGORI: TOPI  >");
    EXPECT_EQ(rig.ui().modal_kind, "category");
    EXPECT_TRUE(rig.shows("Kategori"));
    for (const auto& [key, name] : Catalog::SLOTS) EXPECT_TRUE(rig.shows(std::string(name))) << name;
    auto* grid = dynamic_cast<GridContainer*>(rig.ui().find_child("Slots", true));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columns(), 2);
    // The current slot carries the same sun colour that chosen_pose looks for on the pose buttons.
    EXPECT_EQ(hex(rig.named("Slot_hat")->style(ButtonState::Normal).bg_color()), "ffc93c");
    const int builds = rig.ui().rebuild_count();
    rig.press("KEMBALI");
    EXPECT_EQ(rig.ui().modal_kind, "");
    EXPECT_EQ(rig.ui().rebuild_count(), builds);
    // A saved item the catalogue does not know tries nothing.
    rig.g().store.data.outfit["hat"] = "tophat";
    rig.open();
    EXPECT_EQ(rig.item_button("none"), "COBA");
    EXPECT_EQ(rig.buy_text(), "SUDAH DIPAKAI");
}

TEST(DressingRoom, KitPoseButtons) {
    Room rig;
    rig.open();
    // The poses form a single choice, whereas PUTAR is a switch of its own: the first press starts
    // the turning and the second stops it.
    EXPECT_EQ(rig.chosen_pose(), "DIAM");
    rig.press("GAYA");
    EXPECT_EQ(rig.stage()->mode, "win");
    EXPECT_EQ(rig.chosen_pose(), "GAYA");
    rig.press("PUTAR");
    EXPECT_TRUE(rig.stage()->rotation_enabled);
    rig.press("PUTAR");
    EXPECT_FALSE(rig.stage()->rotation_enabled);
}

TEST(DressingRoom, EntriesFromBothCollectionPages) {
    // The flag is passed when the rig is built, so each of the two collection pages gets its own
    // game; both must lead to the same room.
    for (bool legacy : {false, true}) {
        testing::PageRig rig(legacy ? std::vector<std::string>{"--test-host", "--legacy-ui"}
                                    : std::vector<std::string>{"--test-host"});
        rig.g().show_store();
        rig.press("RUANG GANTI");
        EXPECT_EQ(rig.g().page, "wardrobe") << legacy;
        EXPECT_TRUE(rig.shows("Ruang Ganti"));
    }
}

// ---- the older collection page -----------------------------------------------------------------------------

struct Older : testing::PageRig {
    // The flag selects the older page and has to reach the base constructor; motion is switched
    // off before a test opens the store.
    Older() : PageRig({"--test-host", "--legacy-ui"}) { g().store.data.settings.motion = false; }
    PanelContainer* card(int id) { return dynamic_cast<PanelContainer*>(ui().find_child("Skin" + std::to_string(id), true)); }
    Button* button_of(int id) { return dynamic_cast<Button*>(ui().find_child("SkinButton" + std::to_string(id), true)); }
};

TEST(OlderCollection, OrderFramesTagsAndButtons) {
    Older rig;
    rig.g().show_store();
    auto* grid = dynamic_cast<GridContainer*>(rig.ui().find_child("Grid", true));
    ASSERT_NE(grid, nullptr);
    std::vector<int> ids;
    // Cards are named "Skin" plus the id, so cutting four characters from "Skin24" leaves 24. A
    // child with another kind of name would make stoi throw or give a wrong id.
    for (const auto& c : grid->children()) ids.push_back(std::stoi(c->name().substr(4)));
    ASSERT_EQ(ids.size(), 54u);
    // Ids 24 to 53 come first and fill positions 0 to 29, then the list starts over at 0 with the
    // 24 older skins: 30 + 24 = 54.
    EXPECT_EQ(ids.front(), 24);
    EXPECT_EQ(ids[29], 53);
    EXPECT_EQ(ids[30], 0);
    // The frame colour alone does not decide the glow: 28 and 17 share ffc93c, but only 28, a
    // LEGEND, glows. Prices start with eight blanks, and the button also holds a PriceIcon node.
    // The blanks after \xA2 matter to the compiler as well, since a C directly behind it would be
    // read as another hex digit.
    struct Case {
        int id;
        const char* frame;
        bool glow;
        const char* button;
        const char* tag;
    } cases[] = {
        {24, "9aa3b5", false, "DIPAKAI", "ZUZU  \xE2\x80\xA2  COMMON"},
        {29, "ff4fd8", true, "        250", "ZUZU  \xE2\x80\xA2  MYTHIC"},
        {28, "ffc93c", true, "        120", "ZUZU  \xE2\x80\xA2  LEGEND"},
        {1, "8a6cff", false, "PAKAI", "KLASIK"},
        {17, "ffc93c", false, "PAKAI", "KLASIK"},
        {5, "8a6cff", false, "        220", "KLASIK"},
        {0, "1fc99a", false, "PAKAI", "KLASIK"},
        {23, "ffc93c", false, "        600", "KLASIK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        PanelContainer* card = rig.card(c.id);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(hex(card->panel_style().border_color()), c.frame);
        // A shadow size of exactly 16 is what counts as the glow; any other size reads as none.
        EXPECT_EQ(card->panel_style().shadow_size() == 16, c.glow);
        ASSERT_NE(rig.button_of(c.id), nullptr);
        EXPECT_EQ(rig.button_of(c.id)->text(), c.button);
        auto* tag = dynamic_cast<Label*>(card->find_child("Tag", true));
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->text(), c.tag);
    }
    EXPECT_NE(rig.button_of(29)->find_child("PriceIcon", true), nullptr);
    EXPECT_EQ(hex(rig.button_of(26)->style(ButtonState::Normal).bg_color()), "8a6cff");
    EXPECT_EQ(hex(rig.button_of(29)->style(ButtonState::Normal).bg_color()), "1aa7e8");
}

TEST(OlderCollection, ATokenSkinWithoutRarityTakesTheTopPriceBand) {
    Older rig;
    SkinEntry e;
    e.id = 5;
    e.name = "Token Lama";
    e.price = 10;
    e.currency = "token";
    // Replaces the whole list before the page is built, so this is its only card. No rarity is
    // set, and the 10 tokens earn the same frame as the 600 price of skin 23 in the test above, so
    // the currency outweighs the low number.
    rig.g().skins = {e};
    rig.g().show_store();
    ASSERT_NE(rig.card(5), nullptr);
    EXPECT_EQ(hex(rig.card(5)->panel_style().border_color()), "ffc93c");
}

TEST(OlderCollection, EveryButtonOpensThePreviewAndKembaliKeepsTheScroll) {
    Older rig;
    rig.g().show_store();
    // Lets the list be laid out before it is scrolled.
    rig.run(2);
    auto* scroll = dynamic_cast<TouchScroll*>(rig.ui().find_child("SkinList", true));
    ASSERT_NE(scroll, nullptr);
    scroll->scroll_to(400);
    rig.run(1);
    // The position is read back rather than assumed to be 400, and must be above 0, or the later
    // comparison would hold even if the scroll had been reset to the top.
    const double at = scroll->scroll_vertical();
    ASSERT_GT(at, 0);
    const int builds = rig.ui().rebuild_count();
    // A worn skin, one ready to wear and one still to buy: in all three states the button opens
    // the dialog and does not act at once.
    for (int id : {24, 17, 30}) {
        rig.button_of(id)->activate();
        EXPECT_EQ(rig.ui().modal_kind, "skin") << id;
        rig.press("KEMBALI");
        EXPECT_EQ(rig.ui().modal_kind, "");
    }
    // With no rebuild the list is still the same node, so the scroll pointer taken at the start
    // may be used here. The purchase below rebuilds the page, and the pointer must not be used
    // after that.
    EXPECT_EQ(rig.ui().rebuild_count(), builds);
    EXPECT_DOUBLE_EQ(scroll->scroll_vertical(), at);
    // Buying from the dialog: the page is rebuilt, the dialog gone.
    rig.g().store.data.coins = 1000;
    // Opened after the coins are set, so the dialog can offer BELI. Buying also puts the skin on,
    // and the unlock dialog takes the place of the preview.
    rig.button_of(30)->activate();
    rig.press("BELI");
    EXPECT_EQ(rig.g().store.data.skin, 30);
    EXPECT_EQ(rig.ui().modal_kind, "unlock");
}

}  // namespace
}  // namespace pz

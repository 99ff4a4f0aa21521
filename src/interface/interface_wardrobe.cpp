// The dressing room (the equipped hero on a live stage, one outfit slot's
// items at a time, tried on and bought with coins), its slot chooser, and the
// pose buttons that sit under a live stage.
#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "heroes/mascot_showroom_ui.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "screens/catalog.hpp"
#include "screens/touch_scroll.hpp"
#include "screens/ui_icon.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

namespace {

// _purchase_trial puts this in the trial note when the store reports a failed save, after
// _try_item has emptied that note.
constexpr const char* SAVE_FAILED = "Gagal menyimpan. Coba lagi sebentar.";

struct Pose {
    const char* mode;
    const char* caption;
};
// The order counts twice. restyle_poses pairs button i with POSES[i], and _preview_controls puts
// the first three in the upper row, so DIAM, LARI and LOMPAT stand above SAPA, GAYA and the turn
// button. The mode strings are what the stage's mode is compared with.
constexpr std::array<Pose, 5> POSES = {{
    {"idle", "DIAM"}, {"run", "LARI"}, {"jump", "LOMPAT"}, {"hello", "SAPA"}, {"win", "GAYA"}}};

// A slot with no entry in the outfit reads as "none", so callers can compare the result with an
// item id without a separate test for an empty slot.
std::string worn_in(const Outfit& outfit, std::string_view slot) {
    auto it = outfit.find(slot);
    return it == outfit.end() ? "none" : it->second;
}

// Restyles a stage's pose buttons so the one of its current mode reads as chosen.
template <class Paint>
void restyle_poses(CosmeticPreview* stage, Paint&& paint) {
    if (!stage) return;
    // Buttons are matched to poses by position alone. The loop stops at the shorter of the two
    // lists, and a button that no longer exists is passed over.
    for (size_t i = 0; i < stage->pose_buttons.size() && i < POSES.size(); ++i)
        if (Button* b = stage->pose_buttons[i].get()) paint(b, stage->mode == POSES[i].mode);
}

}  // namespace

// ---- pose buttons --------------------------------------------------------------------------------

void Interface::_preview_controls(Node* parent, CosmeticPreview* stage, bool showroom) {
    // Builds two rows of buttons that write straight into the stage's fields. Both the dressing
    // room and the showroom look come from here: the flag picks the painter and decides whether
    // the turn button shows its state. Without a parent or a stage nothing is built.
    if (!parent || !stage) return;
    // The handlers hold this reference instead of the raw pointer and test it on each press, since
    // a button may be pressed when its stage is already gone.
    NodeRef<CosmeticPreview> sref(stage);
    auto paint = [this, showroom](Button* b, bool selected) {
        if (showroom) Showroom::paint(b, Showroom::EDGE, false, selected);
        else _selected_button(b, selected);
    };
    HBoxContainer* rows[2] = {row(parent, 8), row(parent, 8)};
    // The list is emptied first because restyle_poses relies on index i being the button of
    // POSES[i]; leftovers from an earlier call would shift every pair.
    stage->pose_buttons.clear();
    for (size_t i = 0; i < POSES.size(); ++i) {
        const std::string mode = POSES[i].mode;
        const bool on = stage->mode == mode;
        // Pressing a pose sets the mode, asks the stage for a frame, then repaints the whole
        // group, so the button chosen before loses its mark. Mode and painter are captured by
        // value because both are locals of this call.
        Button* b = button(POSES[i].caption, rows[i < 3 ? 0 : 1], [sref, mode, paint] {
            CosmeticPreview* s = sref.get();
            if (!s) return;
            s->mode = mode;
            s->request_frame();
            restyle_poses(s, paint);
        }, !showroom && on);
        b->set_name(std::string("Pose_") + POSES[i].mode);
        b->set_custom_minimum_size({0, 56});
        b->set_font_size(18);
        if (showroom) Showroom::paint(b, Showroom::EDGE, false, on);
        stage->pose_buttons.push_back(NodeRef<Button>(b));
    }
    // It starts with an empty handler; the real one is connected below because it needs a
    // reference to this very button, which exists only after the call.
    Button* turn = button("PUTAR", rows[1], {});
    turn->set_name("PoseTurn");
    turn->set_custom_minimum_size({0, 56});
    turn->set_font_size(18);
    if (showroom) {
        Showroom::paint(turn, Showroom::EDGE);
        turn->set_toggle_mode(true);
        turn->set_pressed_no_signal(stage->rotation_enabled);
    }
    NodeRef<Button> tref(turn);
    turn->pressed.connect(turn, [sref, tref, showroom] {
        CosmeticPreview* s = sref.get();
        if (!s) return;
        s->rotation_enabled = !s->rotation_enabled;
        // The pressed look is copied from the stage's own flag, so button and stage agree after
        // the flip. The no-signal setter keeps this from firing another press.
        if (Button* t = tref.get(); t && showroom) t->set_pressed_no_signal(s->rotation_enabled);
    });
}

// ---- the dressing room --------------------------------------------------------------------------------

void Interface::_build_wardrobe() { _wardrobe(); }

void Interface::_wardrobe() {
    header("Ruang Ganti");
    // An unknown slot falls back to the hats before anything is built, because _fill_wardrobe
    // gives up when the catalogue has no such slot and the page would stay empty.
    if (!Catalog::is_slot(wardrobe_slot)) wardrobe_slot = "hat";
    const ProgressRecord& d = game->store.data;
    // 2. Each build starts from the saved outfit.
    trial_outfit = d.outfit;
    // With no trial entry _purchase_trial returns at once, so nothing can be bought until
    // _try_item has run for this build.
    trial_entry.reset();

    HBoxContainer* body = row(stack, 24);
    body->set_name("Room");
    body->set_v_size_flags(SIZE_EXPAND_FILL);

    VBoxContainer* left = panel(body, 8);
    // The helper hands back the inner column, and the card is reached as its parent. The cast is
    // unchecked, so it holds only while the panel helper puts the column directly inside a
    // PanelContainer.
    auto* card = static_cast<PanelContainer*>(left->parent());
    card->set_name("StageCard");
    card->set_custom_minimum_size({408, 0});
    card->set_h_size_flags(SIZE_FILL);
    auto* stage = static_cast<CosmeticPreview*>(preview(left, d.skin, true));
    stage->set_name("WardrobeStage");
    stage->set_custom_minimum_size({0, 210});
    stage->outfit = trial_outfit;
    wardrobe_preview = NodeRef<CosmeticPreview>(stage);
    _preview_controls(left, stage, false);
    Label* name = title_label("", left, 28);
    name->set_name("TrialName");
    name->set_autowrap(true);
    name->set_h_size_flags(SIZE_EXPAND_FILL);
    trial_name = NodeRef<Label>(name);
    Label* note = title_label("", left, 22);
    note->set_name("TrialNote");
    note->set_font_color(LIME);
    note->set_autowrap(true);
    note->set_h_size_flags(SIZE_EXPAND_FILL);
    trial_note = NodeRef<Label>(note);
    // Starts disabled with the text for a worn item. _try_item later sets both text and state; if
    // the first fill finds no item to try, the button stays as it is here.
    Button* buy = button("SUDAH DIPAKAI", left, [this] { _purchase_trial(); }, true);
    buy->set_name("TrialBuy");
    buy->set_custom_minimum_size({0, 80});
    buy->set_disabled(true);
    trial_buy = NodeRef<Button>(buy);

    auto* right = body->add<VBoxContainer>(14);
    right->set_name("Items");
    right->set_mouse_filter(MouseFilter::Ignore);
    right->set_h_size_flags(SIZE_EXPAND_FILL);
    right->set_v_size_flags(SIZE_EXPAND_FILL);
    // The caption is left empty because _fill_wardrobe writes it, both on the first build and
    // after each change of slot.
    Button* cat = button("", right, [this] { _choose_category(); });
    cat->set_name("CategoryButton");
    cat->set_custom_minimum_size({0, 80});
    category_button = NodeRef<Button>(cat);
    auto* scroll = right->add<TouchScroll>();
    scroll->set_name("ItemScroll");
    scroll->set_h_size_flags(SIZE_EXPAND_FILL);
    scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    scroll->set_horizontal_mode(ScrollMode::Disabled);
    scroll->set_vertical_mode(ScrollMode::Auto);
    scroll->inertia_enabled = _motion();
    _style_scroll(scroll);
    scrollers.push_back(NodeRef<TouchScroll>(scroll));
    auto* list = scroll->add<VBoxContainer>(12);
    list->set_name("ItemList");
    list->set_h_size_flags(SIZE_EXPAND_FILL);
    list->set_mouse_filter(MouseFilter::Ignore);
    item_list = NodeRef<VBoxContainer>(list);
    // This comes last: the fill reads category_button, item_list and the scrollers, and through
    // _try_item the stage, name, note and buy button, so all of those references must be set by
    // now.
    _fill_wardrobe();
}

// Opens a two-column grid with one button per catalogue slot, the current one marked. A choice
// stores the slot, closes the dialog and refills the list in place, without building the page
// again.
void Interface::_choose_category() {
    _dismiss_modal();
    modal_kind = "category";
    VBoxContainer* col = _modal("Kategori", "", 780);
    auto* grid = col->add<GridContainer>(2);
    grid->set_name("Slots");
    grid->set_separation(12, 12);
    grid->set_mouse_filter(MouseFilter::Ignore);
    for (const auto& [key, shown] : Catalog::SLOTS) {
        const std::string k(key);
        Button* b = button(std::string(shown), grid, [this, k] {
            wardrobe_slot = k;
            // The page stays; only the list and the stage change.
            _dismiss_modal();
            _fill_wardrobe();
        }, k == wardrobe_slot);
        b->set_name("Slot_" + k);
        _compact(b, 76);
    }
    Button* back = button("KEMBALI", col, [this] { close_dialog(); });
    _compact(back, 64);
}

// Rebuilds the item list for wardrobe_slot: caption, old cards out, new cards in, scroll to the
// top, then the worn item tried on so that stage and buy button suit the new slot.
void Interface::_fill_wardrobe() {
    const CatalogSlot* slot = Catalog::slot(wardrobe_slot);
    if (!slot || !game) return;
    // 1.
    if (Button* cat = category_button.get()) cat->set_text("KATEGORI: " + std::string(slot->title) + "  >");
    // _try_item walks this map to relabel the buttons, so the entries of the previous slot must go
    // before their cards do.
    wardrobe_buttons.clear();
    VBoxContainer* list = item_list.get();
    if (!list) return;
    while (list->child_count() > 0) _stash(list->remove_child(list->child(-1)));
    // 2.
    const ProgressRecord& d = game->store.data;
    for (const CatalogItem& item : slot->items) {
        auto* card = list->add<PanelContainer>();
        card->set_name("Item_" + std::string(item.id));
        card->set_panel_style(_style());
        card->set_h_size_flags(SIZE_EXPAND_FILL);
        card->set_mouse_filter(MouseFilter::Pass);
        HBoxContainer* line = row(card, 12);
        auto* words = line->add<VBoxContainer>(4);
        words->set_mouse_filter(MouseFilter::Ignore);
        words->set_h_size_flags(SIZE_EXPAND_FILL);
        words->set_v_size_flags(SIZE_SHRINK_CENTER);
        Label* n = title_label(std::string(item.name), words, 26);
        n->set_autowrap(true);
        n->set_h_size_flags(SIZE_EXPAND_FILL);
        if (!Catalog::owns(d.owned_items, slot->key, item.id))
            _icon_value(words, "coin", std::to_string(item.price), 22)->set_name("Price");
        // The handler outlives the loop, so it captures its own copy of the item instead of the
        // loop's reference.
        const CatalogItem row_copy = item;
        Button* b = button("COBA", line, [this, row_copy] { _try_item(row_copy); });
        b->set_custom_minimum_size({130, 80});
        b->set_h_size_flags(SIZE_FILL);
        b->set_v_size_flags(SIZE_SHRINK_CENTER);
        b->set_font_size(24);
        _selected_button(b, false);
        wardrobe_buttons[std::string(item.id)] = NodeRef<Button>(b);
    }
    // 3.
    for (const auto& s : scrollers)
        if (TouchScroll* t = s.get()) {
            // Any running glide is stopped before the jump to the top; otherwise leftover motion
            // could carry the new list away from its first item.
            t->stop();
            t->scroll_to(0);
        }
    // 4. The item worn in this slot; an id the catalogue does not know tries nothing.
    const std::string worn = worn_in(trial_outfit, slot->key);
    for (const CatalogItem& item : slot->items)
        if (item.id == worn) {
            _try_item(item);
            break;
        }
}

// Puts one item on the stage without buying it, and brings name, note, buy button and list buttons
// in line with it. It reads the store afresh each time, which is why _purchase_trial calls it
// again after a purchase.
void Interface::_try_item(const CatalogItem& entry) {
    if (!game) return;
    const ProgressRecord& d = game->store.data;
    const std::string slot = wardrobe_slot;
    const std::string id(entry.id);
    // 1. Only this slot differs from the saved outfit.
    trial_entry = entry;
    // Starting again from the saved outfit drops the previous trial. Someone who tries a hat and
    // then moves on to wings sees the wings with the saved hat, not the tried one.
    trial_outfit = d.outfit;
    trial_outfit[slot] = id;
    // 2-3.
    if (CosmeticPreview* stage = wardrobe_preview.get()) {
        stage->set_cosmetic(d.skin, trial_outfit);
        // Two slots force a pose: trail makes the hero run and jump_fx makes it jump. Other slots
        // keep the pose already chosen.
        if (slot == "trail") stage->mode = "run";
        else if (slot == "jump_fx") stage->mode = "jump";
        // Turning is set anew on each trial, on for backpack and wings and off for the rest, so it
        // overrides what the turn button last did.
        stage->rotation_enabled = slot == "backpack" || slot == "wings";
        restyle_poses(stage, [this](Button* b, bool on) { _selected_button(b, on); });
    }
    // 4.
    if (Label* n = trial_name.get()) n->set_text(std::string(entry.name));
    if (Label* n = trial_note.get()) n->set_text("");
    // 5.
    const bool worn = worn_in(d.outfit, slot) == id;
    const bool have = Catalog::owns(d.owned_items, slot, entry.id);
    if (Button* b = trial_buy.get()) {
        b->set_text(worn ? "DIPAKAI" : have ? "PAKAI" : strf("BELI  %d COIN", entry.price));
        // Only an item not yet owned can be too dear. At a price of 500 with 320 coins the button
        // reads "BELI  500 COIN", is disabled, and the note says "Coin kurang 180". The note was
        // emptied above, so the text has to be written after that.
        const bool short_of = !have && d.coins < entry.price;
        b->set_disabled(worn || short_of);
        if (b->is_disabled()) b->set_outline_size(0);
        if (short_of && !worn)
            if (Label* n = trial_note.get()) n->set_text(strf("Coin kurang %lld", static_cast<long long>(entry.price - d.coins)));
    }
    // 6.
    for (const auto& [item_id, ref] : wardrobe_buttons)
        if (Button* b = ref.get()) {
            const bool tried = item_id == id;
            b->set_text(tried ? "DICOBA" : "COBA");
            _selected_button(b, tried);
        }
}

void Interface::_purchase_trial() {
    // 1.
    if (!trial_entry || !game) return;
    // A copy is taken because _try_item assigns trial_entry; a reference into it would be
    // overwritten while it is being read.
    const CatalogItem entry = *trial_entry;
    const std::string slot = wardrobe_slot;
    // 2.
    const bool had = Catalog::owns(game->store.data.owned_items, slot, entry.id);
    const Purchase r = game->store.buy_item(slot, entry.id, entry.price);
    // 3. The header's coin digits roll down to the new balance by themselves.
    if (r == Purchase::ok) {
        game->sound(had ? "equip" : "buy");
        _try_item(entry);
        return;
    }
    // A purchase whose save failed is still held in memory: the coins are
    // gone and the item is worn, so the page shows that, says so, and the
    // store tries the save again.
    if (r == Purchase::save_failed) {
        // _try_item empties the note, so the failure text must follow it. The other way round the
        // message would vanish at once.
        _try_item(entry);
        if (Label* n = trial_note.get()) n->set_text(SAVE_FAILED);
        game->store.queue_save();
    }
    // 4. Otherwise nothing changes on screen.
}

}  // namespace pz

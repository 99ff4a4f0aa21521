// The collection pages: the showroom (one skin large on a stage, a filterable
// grid of skin cards beside it), the older page under --legacy-ui (a grid of
// skin cards), and the skin preview dialog that both open. Buying and wearing go through the
// hub's buy_skin; these pages only decide what the buttons say.
#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/text.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/timer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "heroes/cat_model.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "heroes/mascot_showroom_ui.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "screens/touch_scroll.hpp"
#include "screens/ui_icon.hpp"
#include "screens/ui_v126_fx.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

constexpr const char* DOT = "  \xE2\x80\xA2  ";  // "  •  "
constexpr const char* STAGE_TIP = "Ketuk untuk menyapa. Geser untuk memutar.";
constexpr double GREETING_SECONDS = 1.5;
// CARD_STEP is the card width plus the grid's separation of 10, so a change to either must be
// carried over here or the column count goes wrong.
constexpr double CARD_W = 164, CARD_H = 232, CARD_STEP = 174;
// The widest name, measured at font size 18, that stays on one line. A card of 164 with insets of
// 8 on both sides has 148 inside, so the limit leaves a little to spare.
constexpr double TWO_LINE_NAME = 138;

bool featured(int id) {
    return std::find(Showroom::BASE_IDS.begin(), Showroom::BASE_IDS.end(), id) != Showroom::BASE_IDS.end();
}

std::string rarity_word(const SkinEntry& e) { return e.rarity.empty() ? "KLASIK" : to_upper(e.rarity); }

// The rarity tint of a skin: the entry's tier, "klasik" when it has none.
Color tint_of(const SkinEntry& e) { return ui_v126_fx::rarity_color(e.rarity.empty() ? "klasik" : e.rarity); }

// The skin's place in the list, by id: the list may have gaps or stand out of order.
int position_of(const std::vector<SkinEntry>& skins, int id) {
    // Returns the index and not the id, or -1 when no entry has the id.
    for (size_t i = 0; i < skins.size(); ++i)
        if (skins[i].id == id) return static_cast<int>(i);
    return -1;
}

}  // namespace

// The second field is the filter stored in showroom_species. An empty one shows every skin, and
// the others must equal a string that showroom_group can return, or their tab stays empty.
const std::array<Interface::ShowroomTab, 7> Interface::SHOWROOM_TABS = {{
    {"SEMUA", "", Showroom::EDGE},
    {"KUCING", "cat", Showroom::FAMILY_COLORS[0]},
    {"KELINCI", "bunny", Showroom::FAMILY_COLORS[1]},
    {"PANDA", "panda", Showroom::FAMILY_COLORS[2]},
    {"RUBAH", "fox", Showroom::FAMILY_COLORS[3]},
    {"BERUANG", "bear", Showroom::FAMILY_COLORS[4]},
    {"LAINNYA", "other", Showroom::EDGE},
}};

// Any species not listed here falls under "other", so a new filter tab also needs its species in
// this list.
const std::array<const char*, 5> Interface::SHOWROOM_SPECIES = {"cat", "bunny", "panda", "fox", "bear"};

// ---- the router's entries --------------------------------------------------------------------------

void Interface::_build_store() {
    if (ui_v126) _store_v126();
    else _store();
}

// ---- shared operations -------------------------------------------------------------------------------

std::string Interface::showroom_group(int id) {
    const std::string species = AnimalModel::species_for_skin(id);
    for (const char* s : SHOWROOM_SPECIES)
        if (species == s) return species;
    return "other";
}

int Interface::showroom_columns(double right_width) {
    // A width that is not finite counts as 0, because casting such a value to int is undefined.
    const double w = std::isfinite(right_width) ? right_width : 0.0;
    // Takes 30 off the width, then counts whole card steps. A width of 728 gives 698 / 174 = 4.01,
    // so 4 columns; anything too narrow still gets 2 and anything very wide stops at 6.
    return std::clamp(static_cast<int>(std::floor(std::max(0.0, w - 30) / CARD_STEP)), 2, 6);
}

// The returned word is both shown to the player and compared as a state by the cards, the
// selection and the preview dialog, so a changed wording must be changed in those comparisons too.
// Worn is tested first, so a worn skin reads "DIPAKAI" whether or not it is in the owned list.
std::string Interface::_showroom_state(int id) const {
    if (!game) return "TERKUNCI";
    const ProgressRecord& d = game->store.data;
    if (d.skin == id) return "DIPAKAI";
    if (std::find(d.owned.begin(), d.owned.end(), id) != d.owned.end()) return "MILIKMU";
    return "TERKUNCI";
}

// Pairs the currency's icon and label with the player's balance in it. Any currency other than
// diamond or token counts as coins, and without a game the balance is 0.
Interface::ShowroomCurrency Interface::_showroom_currency(const SkinEntry& e) const {
    const ProgressRecord* d = game ? &game->store.data : nullptr;
    if (e.currency == "diamond") return {"diamond", "Diamond", d ? d->diamonds : 0};
    if (e.currency == "token") return {"token", "Token", d ? d->tokens : 0};
    return {"coin", "Coin", d ? d->coins : 0};
}

HBoxContainer* Interface::_showroom_price(Node* parent, const SkinEntry& e, Color colour, double size) {
    HBoxContainer* r = row(parent, 6);
    r->set_name("Price");
    const ShowroomCurrency cur = _showroom_currency(e);
    auto* ic = r->add<UiIcon>(cur.kind, UiIcon::DEFAULT_COLOR, Vec2{size + 4, size + 4});
    ic->set_v_size_flags(SIZE_SHRINK_CENTER);
    Label* v = _showroom_label(std::to_string(e.price), r, size, colour);
    v->set_name("PriceValue");
    v->set_v_size_flags(SIZE_SHRINK_CENTER);
    return r;
}

Button* Interface::_showroom_button(const std::string& text, Node* parent, Action action, double height, double size) {
    auto* b = parent->add<Button>(text);
    b->set_font(display_);
    b->set_font_size(size);
    b->set_custom_minimum_size({0, height});
    b->set_focus_mode(FocusMode::None);
    Showroom::paint(b);
    // The action goes through _wire and is moved, since this button is its only holder.
    _wire(b, std::move(action));
    return b;
}

void Interface::_showroom_backdrop() {
    std::unique_ptr<TextureRect> wash = Showroom::backdrop();
    // The plain pointer is taken before the move, because the unique_ptr is empty afterwards and
    // the node still has to be found for reordering.
    TextureRect* w = wash.get();
    add_child(std::move(wash));
    // Over the whole screen (the menu veil included), right behind the page's safe container.
    for (int i = 0; i < child_count(); ++i)
        if (child(i) == safe.get()) {
            // The new child starts at the end, in front of the page. Taking over the index of the
            // safe container pushes that one up: veil, safe, wash becomes veil, wash, safe. The
            // loop must stop here, as the children have just changed places.
            move_child(w, i);
            break;
        }
}

// ---- the showroom page ---------------------------------------------------------------------------------

std::vector<const SkinEntry*> Interface::_showroom_skins() const {
    // Featured skins keep the order of the game's list and come first; the rest follow by name.
    // The result points into game->skins, so it may be used only as long as that list is
    // unchanged.
    std::vector<const SkinEntry*> first, rest;
    if (!game) return first;
    for (const SkinEntry& s : game->skins) {
        if (!showroom_species.empty() && showroom_group(s.id) != showroom_species) continue;
        (featured(s.id) ? first : rest).push_back(&s);
    }
    // Names are compared in lower case so that capitals do not split the alphabet, and equal names
    // fall back to the id, which gives the same order on every build.
    std::stable_sort(rest.begin(), rest.end(), [](const SkinEntry* a, const SkinEntry* b) {
        const std::string la = ascii_lower(a->name), lb = ascii_lower(b->name);
        if (la != lb) return la < lb;
        return a->id < b->id;
    });
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// Builds the stage on the left and the cards on the right, storing references to the parts in
// showroom_refs. The texts and button states are left blank on the way, because the closing call
// to _v6_showroom_select fills them in the same way as a later tap does.
void Interface::_store_v126() {
    Game* g = game;
    // 1.
    _showroom_backdrop();
    header("Koleksi", [g] { g->show_menu(); }, true);
    // 2.
    const std::vector<const SkinEntry*> shown = _showroom_skins();
    // -1 means that nothing has been chosen yet, so the page opens on the skin being worn.
    if (showroom_id == -1) showroom_id = game->store.data.skin;
    // A filter can hide the chosen skin; the first card shown then takes its place. If the filter
    // leaves no cards the id stays as it was, and the selection step handles the empty group.
    if (std::none_of(shown.begin(), shown.end(), [&](const SkinEntry* e) { return e->id == showroom_id; }) &&
        !shown.empty())
        showroom_id = shown.front()->id;

    HBoxContainer* body = row(stack, 16);
    body->set_name("Showroom");
    body->set_v_size_flags(SIZE_EXPAND_FILL);

    // 3. The left panel.
    const double left_w = std::clamp(std::floor(content_width * 0.38), 380.0, 560.0);
    auto* left = body->add<PanelContainer>();
    left->set_name("StagePanel");
    left->set_panel_style(Showroom::box(Showroom::INDIGO, Showroom::EDGE, 24, 2, 14, 4));
    left->set_custom_minimum_size({left_w, 0});
    left->set_mouse_filter(MouseFilter::Pass);
    auto* col = left->add<VBoxContainer>(8);
    col->set_mouse_filter(MouseFilter::Ignore);
    const V6Stage st = _v6_stage(col, showroom_id, true);
    if (st.preview) {
        st.preview->set_tooltip_text(STAGE_TIP);
        // _v6_showroom_select does no more than store the id while this reference is empty, so it
        // has to be set before that call.
        showroom_refs.stage = NodeRef<CosmeticPreview>(st.preview);
    }
    showroom_refs.paws = NodeRef<Control>(st.paws);
    if (st.area) {
        Label* hint = _showroom_label("Geser untuk memutar", st.area, 17, Showroom::MUTED, false);
        hint->set_name("StageHint");
        hint->set_position({15, 11});
    }
    Label* name = _showroom_name_plate(col, showroom_id, "", 34);
    name->set_name("SkinName");
    showroom_refs.name = NodeRef<Label>(name);
    Label* meta = _showroom_label("", col, 20, Showroom::MUTED, false);
    meta->set_name("Meta");
    meta->set_h_align(HAlign::Center);
    showroom_refs.meta = NodeRef<Label>(meta);
    HBoxContainer* actions = row(col, 8);
    // Reads showroom_id when pressed instead of capturing it now, so the one button serves
    // whichever card has been selected since.
    Button* main = _showroom_button("", actions, [this, g] {
        if (showroom_id >= 0) g->buy_skin(showroom_id);
    }, 62, 22);
    main->set_name("ShowroomMain");
    main->set_h_size_flags(SIZE_EXPAND_FILL);
    showroom_refs.main = NodeRef<Button>(main);
    Button* detail = _showroom_button("DETAIL", actions, [this] {
        if (showroom_id >= 0) open_skin_preview(showroom_id);
    }, 62, 18);
    detail->set_name("ShowroomDetail");
    showroom_refs.detail = NodeRef<Button>(detail);
    // The way into the dressing room.
    Button* room = _showroom_button("RUANG GANTI", actions, [g] { g->show_wardrobe(); }, 62, 18);
    room->set_name("ToWardrobe");
    Label* note = _showroom_label("", col, 18, Showroom::PINK);
    note->set_name("ShowroomNote");
    note->set_h_align(HAlign::Center);
    showroom_refs.note = NodeRef<Label>(note);

    // 4. The right column: the filter tabs, then the card list.
    auto* right = body->add<VBoxContainer>(10);
    right->set_name("Cards");
    right->set_mouse_filter(MouseFilter::Ignore);
    right->set_h_size_flags(SIZE_EXPAND_FILL);
    right->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* tabs = right->add<HFlowContainer>();
    tabs->set_name("Tabs");
    tabs->set_h_separation(8);
    tabs->set_v_separation(8);
    tabs->set_mouse_filter(MouseFilter::Ignore);
    for (const ShowroomTab& t : SHOWROOM_TABS) {
        const std::string group = t.group;
        Button* b = _showroom_button(t.caption, tabs, [this, group] { _select_showroom_species(group); }, 52, 18);
        b->set_name(std::string("Tab_") + t.caption);
        Showroom::paint(b, t.tint, false, group == showroom_species);
    }
    auto* scroll = right->add<TouchScroll>();
    scroll->set_name("CardList");
    scroll->set_h_size_flags(SIZE_EXPAND_FILL);
    scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    scroll->set_horizontal_mode(ScrollMode::Disabled);
    scroll->set_vertical_mode(ScrollMode::Auto);
    scroll->inertia_enabled = _motion();
    scroll->set_panel_style(Showroom::box(Showroom::NAVY, Showroom::EDGE.darkened(0.2f), 22, 2, 12));
    // Registered so that a change of filter can stop this list and send it back to its top.
    scrollers.push_back(NodeRef<TouchScroll>(scroll));
    // What remains beside the stage and the gap of 16: a content width of 1200 leaves 1200 - 456 -
    // 16 = 728, which makes four columns.
    const double right_w = content_width - left_w - 16;
    auto* grid = scroll->add<GridContainer>(showroom_columns(right_w));
    grid->set_name("CardGrid");
    grid->set_h_size_flags(SIZE_EXPAND_FILL);
    grid->set_separation(10, 10);
    grid->set_mouse_filter(MouseFilter::Ignore);
    showroom_refs.grid = NodeRef<Control>(grid);
    // 5.
    for (const SkinEntry* e : shown) showroom_refs.cards[e->id] = NodeRef<Button>(_v6_skin_card(grid, *e));
    // 6.
    _v6_showroom_select(showroom_id, false);
}

void Interface::_select_showroom_species(const std::string& group) {
    // A tap on the active tab changes nothing, so the list keeps its scroll position.
    if (group == showroom_species) return;
    showroom_species = group;
    // A new filter's list starts at its top.
    for (const auto& s : scrollers)
        if (TouchScroll* t = s.get()) {
            // The movement is stopped first, or a list still gliding could run on from the new
            // position.
            t->stop();
            t->scroll_to(0);
        }
    // The position remembered for the page is cleared as well, so that the rebuild does not take
    // the new list to the old one's place.
    if (game) scroll_positions[game->page] = 0;
    rebuild();
}

// Builds one card as a button with its content laid over it. It is styled as unselected; marking
// the chosen card is left to _v6_showroom_select.
Button* Interface::_v6_skin_card(Node* parent, const SkinEntry& e) {
    const int id = e.id;
    const Color tint = tint_of(e);
    auto* card = parent->add<Button>("");
    card->set_name(strf("Card%d", id));
    card->set_custom_minimum_size({CARD_W, CARD_H});
    card->set_h_size_flags(SIZE_EXPAND_FILL);
    card->set_focus_mode(FocusMode::None);
    // 1.
    _v6_card_style(card, tint, false);
    auto* col = card->add<VBoxContainer>(4);
    // The content ignores the mouse so that a tap on the text column reaches the card button
    // beneath it.
    col->set_mouse_filter(MouseFilter::Ignore);
    col->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    col->set_offsets(8, 8, -8, -8);
    // 2.
    Label* tier = _showroom_label(rarity_word(e), col, 17, tint.lightened(0.36f));
    tier->set_name("Rarity");
    tier->set_h_align(HAlign::Center);
    // 4. (measured first: a long name takes two lines and some of the portrait's height)
    const bool two_lines = !featured(id) && display_.string_width(e.name, 18) > TWO_LINE_NAME;
    // 3.
    if (Control* pic = preview(col, id, false)) {
        pic->set_custom_minimum_size({0, two_lines ? 96.0 : 106.0});
        pic->set_v_size_flags(SIZE_EXPAND_FILL);
    }
    Label* name = _showroom_name_plate(col, id, e.name, 18);
    name->set_name("CardName");
    // The label's parent is the plate behind it; clipping there keeps a long name from drawing
    // past the card.
    if (auto* plate = dynamic_cast<Control*>(name->parent())) {
        plate->set_h_size_flags(SIZE_FILL);
        plate->set_clip_contents(true);
    }
    if (two_lines) {
        name->set_autowrap(true);
        name->set_max_lines_visible(2);
        name->set_v_align(VAlign::Center);
    } else {
        name->set_overrun(TextOverrun::Clip);
    }
    // 5.
    if (featured(id)) {
        Label* tag = _showroom_label(Showroom::tagline(id), col, 16, Showroom::MUTED, false);
        tag->set_name("CardTagline");
        tag->set_h_align(HAlign::Center);
    }
    // 6.
    HBoxContainer* foot = row(col, 8);
    foot->set_name("Footer");
    foot->set_alignment(BoxAlign::Center);
    const std::string state = _showroom_state(id);
    const Color state_colour = state == "DIPAKAI" ? Showroom::MINT : state == "MILIKMU" ? Showroom::MUTED : Showroom::PINK;
    Label* s = _showroom_label(state, foot, 15, state_colour);
    s->set_name("CardState");
    s->set_v_size_flags(SIZE_SHRINK_CENTER);
    // The price stands only beside a locked skin; owned and worn skins show the state word alone.
    if (state == "TERKUNCI") _showroom_price(foot, e, Showroom::TEXT, 16);
    // 7.
    _wire(card, [this, id] { _v6_showroom_select(id, true); });
    return card;
}

// Sets every button state each time, so that no face of the previous selection is left behind. A
// selected card gets a fill closer to violet, an edge in its rarity tint and a border of 3 instead
// of 2.
void Interface::_v6_card_style(Button* card, Color tint, bool selected) {
    if (!card) return;
    const Color fill = selected ? Showroom::INDIGO.lerp(Showroom::VIOLET, 0.72f) : Showroom::INDIGO;
    const Color edge = selected ? tint.lightened(0.18f) : Showroom::EDGE.darkened(0.05f);
    const double border = selected ? 3 : 2;
    card->set_style(ButtonState::Normal, Showroom::box(fill, edge, 20, border, 8));
    card->set_style(ButtonState::Hover, Showroom::box(fill.lightened(0.08f), edge.lightened(0.12f), 20, border, 8));
    card->set_style(ButtonState::Pressed, Showroom::box(fill.darkened(0.12f), tint, 20, border, 8));
    card->set_style(ButtonState::Disabled, Showroom::box(fill, edge, 20, border, 8));
    StyleBoxFlat focus = Showroom::box(Color::transparent(), Showroom::TEXT, 20, 2, 8);
    // The focus style draws its outline only; a filled one would cover the face of the card.
    focus.set_draw_center(false);
    card->set_style(ButtonState::Focus, focus);
    // Leaves the selection readable on the node itself, besides its looks.
    card->set_meta("selected", selected);
}

// The single place that brings stage, texts, main button and card marks in line with an id. It is
// called with animate false at the end of a build and true for a tap on a card.
void Interface::_v6_showroom_select(int id, bool animate) {
    // 1.
    const int previous = showroom_id;
    showroom_id = id;
    // 2. Off screen the choice waits for the next build.
    CosmeticPreview* stage = showroom_refs.stage.get();
    if (!game || !stage || !stage->is_inside_tree()) return;
    // 3. (A group without cards has nothing to show or sell.)
    const SkinEntry* e = showroom_refs.cards.empty() ? nullptr : game->skin_entry(id);
    const std::string state = _showroom_state(id);
    const ProgressRecord& d = game->store.data;
    // 4.
    if (animate && id != previous && e) {
        // The worn skin appears in the player's own outfit; every other skin takes the one from
        // ProgressStore::OUTFIT().
        stage->set_cosmetic(id, id == d.skin ? d.outfit : ProgressStore::OUTFIT());
        if (_motion()) {
            // Each greeting takes a new number, so that an older timer cannot cut a newer greeting
            // short. With taps at 0 and 1 second, the first timer fires at 1.5, finds 2 instead of
            // its own 1 and returns; the second ends the greeting at 2.5.
            const int greeting = ++_showroom_greeting;
            stage->mode = "hello";
            stage->request_frame();
            if (SceneTree* tree = this->tree()) {
                auto t = tree->create_timer(GREETING_SECONDS);
                // The stage can be gone when the timer fires, so the callback holds a NodeRef and
                // checks it.
                NodeRef<CosmeticPreview> sref(stage);
                t->timeout.connect([this, sref, greeting] {
                    CosmeticPreview* s = sref.get();
                    if (!s || greeting != _showroom_greeting) return;
                    s->mode = "idle";
                    s->request_frame();
                });
            }
        }
    }
    // 5.
    if (auto* paws = dynamic_cast<Showroom*>(showroom_refs.paws.get())) paws->set_accent(Showroom::family_color(id));
    if (Label* n = showroom_refs.name.get()) _showroom_set_name(n, id, e ? e->name : "");
    if (Label* m = showroom_refs.meta.get()) m->set_text(e ? Showroom::tagline(id) + DOT + rarity_word(*e) : "");
    // 6-8.
    Button* main = showroom_refs.main.get();
    Button* detail = showroom_refs.detail.get();
    Label* note = showroom_refs.note.get();
    if (!e) {
        // Nothing to show (an empty group): nothing to buy or look at.
        if (main) {
            main->set_text("");
            main->set_disabled(true);
        }
        if (detail) detail->set_disabled(true);
        if (note) note->set_text("");
    } else {
        const ShowroomCurrency cur = _showroom_currency(*e);
        // Only a locked skin can fall short. A price of 500 against a balance of 320 gives 180,
        // which disables the button and shows "Coin kurang 180"; a balance of 600 gives -100,
        // which counts as affordable.
        const int64_t shortfall = state == "TERKUNCI" ? e->price - cur.balance : 0;
        if (main) {
            const bool locked = state == "TERKUNCI";
            main->set_text(locked ? strf("BELI  %lld %s", static_cast<long long>(e->price), to_upper(cur.label).c_str())
                           : state == "DIPAKAI" ? "DIPAKAI"
                                                : "PAKAI");
            Showroom::paint(main, locked ? Showroom::GOLD : Showroom::MINT, true);
            // Off for the skin already worn and for one the player cannot afford. An owned skin
            // has a shortfall of 0 and can be put on.
            main->set_disabled(state == "DIPAKAI" || shortfall > 0);
        }
        if (detail) detail->set_disabled(false);
        if (note)
            note->set_text(shortfall > 0 ? strf("%s kurang %lld", cur.label.c_str(), static_cast<long long>(shortfall))
                                         : "");
    }
    // 9.
    auto restyle = [&](int which, bool selected) {
        auto it = showroom_refs.cards.find(which);
        // The previous skin may have no card under the present filter, and there is then nothing
        // to restyle.
        if (it == showroom_refs.cards.end()) return;
        const SkinEntry* c = game->skin_entry(which);
        if (Button* card = it->second.get(); card && c) _v6_card_style(card, tint_of(*c), selected);
    };
    // Skipped when the id is unchanged, as at the end of a build, where the one card needs only
    // its selected look.
    if (previous != id) restyle(previous, false);
    restyle(id, true);
}

// ---- the older collection page -------------------------------------------------------------------------

namespace {

bool owns_skin(const ProgressRecord& d, int id) {
    return std::find(d.owned.begin(), d.owned.end(), id) != d.owned.end();
}

// A price text's eight leading spaces leave room for its currency icon, just
// left of where the figures start.
void price_icon(Button* b, const Font& font, const std::string& kind) {
    const std::string text = b->text();
    const double size = b->font_size();
    const double full = font.string_width(text, size);
    const double gap = font.string_width("        ", size);
    // The icon fits inside the gap with 4 to spare and is at most 6 larger than the font.
    const double side = std::min(gap - 4, size + 6);
    auto* ic = b->add<UiIcon>(kind, Color::hex("f5d38a"), Vec2{side, side});
    ic->set_name("PriceIcon");
    ic->set_anchors_preset(LayoutPreset::Center);
    // Offsets count from the button's centre, and the text is taken as centred there. With a text
    // width of 160, a gap of 40 and an icon of 32, the text starts at -80, the icon runs from -76
    // to -44, and it sits in the middle of the gap.
    const double left = -full / 2 + (gap - side) / 2;
    ic->set_offsets(left, -side / 2 - 3, left + side, side / 2 - 3);
}

}  // namespace

void Interface::_store() {
    Game* g = game;
    header("Koleksi");
    // The way into the dressing room stands under the header.
    Button* room = button("RUANG GANTI", stack, [g] { g->show_wardrobe(); });
    room->set_name("ToWardrobe");
    _compact(room, 60);
    room->set_h_size_flags(SIZE_SHRINK_END);
    room->set_custom_minimum_size({260, 60});

    GridContainer* grid = scroll_grid(330);
    grid->parent()->set_name("SkinList");
    const ProgressRecord& d = game->store.data;
    // Two passes put the ids from 24 upwards first and keep the list order within each half: 3,
    // 30, 5, 24 becomes 30, 24, 3, 5.
    std::vector<const SkinEntry*> order;
    for (const SkinEntry& s : game->skins)
        if (s.id >= 24) order.push_back(&s);
    for (const SkinEntry& s : game->skins)
        if (s.id < 24) order.push_back(&s);
    for (const SkinEntry* e : order) {
        const int id = e->id;
        VBoxContainer* c = panel(grid, 8);
        auto* card = static_cast<PanelContainer*>(c->parent());
        card->set_name(strf("Skin%d", id));
        card->set_custom_minimum_size({260, 300});
        // A token price is not on the same scale as the others, so 999 is passed in its place.
        _rarity(c, e->currency == "token" ? 999 : e->price, e->rarity);
        const std::string tag = e->rarity.empty() ? "KLASIK" : to_upper(e->hero) + DOT + to_upper(e->rarity);
        Label* t = label(tag, c, 14, look::SOFT);
        t->set_name("Tag");
        t->set_outline_size(0);
        t->set_h_align(HAlign::Center);
        if (Control* pic = preview(c, id, false)) pic->set_custom_minimum_size({0, 150});
        Label* name = title_label(e->name, c, 28);
        name->set_name("Name");
        name->set_h_align(HAlign::Center);
        name->set_autowrap(true);
        const bool worn = d.skin == id;
        const bool have = owns_skin(d, id);
        const std::string text = worn ? "DIPAKAI" : have ? "PAKAI" : "        " + std::to_string(e->price);
        // The button opens the preview in every state, even when it reads as a price or "PAKAI";
        // the purchase or change is made from the dialog.
        Button* b = button(text, c, [this, id] { open_skin_preview(id); }, worn);
        b->set_name(strf("SkinButton%d", id));
        _compact(b, 80);
        b->set_font_size(26);
        if (!worn && !have) {
            const std::string kind = e->currency == "token" ? "token" : e->currency == "diamond" ? "diamond" : "coin";
            if (kind == "token") _paint(b, look::VIOLET);
            else if (kind == "diamond") _paint(b, Color::hex("1aa7e8"));
            price_icon(b, display_, kind);
        }
    }
}

// ---- the skin preview dialog ------------------------------------------------------------------------------

void Interface::open_skin_preview(int id) {
    if (!game) return;
    // 1.
    _dismiss_modal();
    // Set after the old dialog is dismissed and before the new one is built; the path that finds
    // no entry clears it again, so that no kind is left without a dialog.
    modal_kind = "skin";
    // 2. Looked up by id; an id the list does not hold opens nothing.
    const SkinEntry* found = game->skin_entry(id);
    if (!found) {
        modal_kind.clear();
        return;
    }
    const SkinEntry e = *found;
    const std::string state = _showroom_state(id);
    const Color family = Showroom::family_color(id);
    const ShowroomCurrency cur = _showroom_currency(e);
    // Computed for owned skins too, where it means nothing, so each use below also asks whether
    // the skin is locked.
    const int64_t shortfall = e.price - cur.balance;
    const bool locked = state == "TERKUNCI";
    Game* g = game;
    // 3.
    VBoxContainer* col = _modal("", "", 930, false, true);
    // 4.
    HBoxContainer* body = row(col, 22);
    body->set_name("SkinPreview");

    // The left column: the clipped scene and the pose buttons.
    auto* left = body->add<VBoxContainer>(8);
    left->set_name("PreviewLeft");
    left->set_mouse_filter(MouseFilter::Ignore);
    left->set_custom_minimum_size({402, 0});
    left->set_h_size_flags(SIZE_EXPAND_FILL);
    auto* scene = left->add<PanelContainer>();
    scene->set_name("Scene");
    scene->set_panel_style(Showroom::box(Showroom::NAVY, Showroom::EDGE, 24, 2, 0));
    scene->set_custom_minimum_size({0, 311});
    scene->set_v_size_flags(SIZE_EXPAND_FILL);
    scene->set_clip_contents(true);
    scene->set_mouse_filter(MouseFilter::Pass);
    auto* paws = scene->add<Showroom>();
    paws->set_name("PreviewPaws");
    paws->set_accent(family);
    const ProgressRecord& d = game->store.data;
    // The settings in the callback are made on the preview that is being created. The lambda
    // captures this call's locals by reference, so it must not be kept for later.
    auto* stage = static_cast<CosmeticPreview*>(preview(scene, id, true, [&](CosmeticPreview* c) {
        c->card_expression = true;
        c->top_overflow = 0.38;
        c->drag_rotate = true;
        c->outfit = id == d.skin ? d.outfit : ProgressStore::OUTFIT();
        c->motion_enabled = d.settings.motion;
    }));
    stage->set_name("PreviewStage");
    stage->set_tooltip_text(STAGE_TIP);
    stage->set_custom_minimum_size({0, 0});
    // The hint lies over the scene at its top left; the panel lays out only its own children.
    auto* overlay = scene->add<Control>("HintLayer");
    overlay->set_mouse_filter(MouseFilter::Ignore);
    Label* hint = _showroom_label("Geser untuk memutar", overlay, 17, Showroom::MUTED, false);
    hint->set_name("PreviewHint");
    hint->set_position({15, 11});
    _preview_controls(left, stage, true);

    // The right column.
    auto* right = body->add<VBoxContainer>(9);
    right->set_name("PreviewRight");
    right->set_mouse_filter(MouseFilter::Ignore);
    right->set_h_size_flags(SIZE_EXPAND_FILL);
    Label* name = _showroom_name_plate(right, id, e.name, 36);
    name->set_name("PreviewName");
    Label* tag = _showroom_label(Showroom::tagline(id), right, 22, Showroom::MUTED, false);
    tag->set_name("PreviewTagline");
    tag->set_h_align(HAlign::Center);
    Label* meta = _showroom_label(rarity_word(e) + DOT + state, right, 19, tint_of(e).lightened(0.38f));
    meta->set_name("PreviewMeta");
    meta->set_h_align(HAlign::Center);
    spacer(right, false, true);
    if (locked) {
        HBoxContainer* price = row(right, 7);
        price->set_name("PriceRow");
        price->set_alignment(BoxAlign::Center);
        _showroom_price(price, e, Showroom::GOLD, 28);
        Label* unit = _showroom_label(cur.label, price, 23, Showroom::MUTED, false);
        unit->set_v_size_flags(SIZE_SHRINK_CENTER);
    }
    // One button for three cases, all through buy_skin: a locked skin is bought, an owned one is
    // put on, and the worn one is shown but disabled below.
    Button* action = _showroom_button(state == "DIPAKAI" ? "DIPAKAI" : locked ? "BELI" : "PAKAI", right,
                                      [g, id] { g->buy_skin(id); }, 65, 27);
    action->set_name("PreviewAction");
    Showroom::paint(action, locked ? Showroom::GOLD : Showroom::MINT, true);
    action->set_disabled(state == "DIPAKAI" || (locked && shortfall > 0));
    if (locked && shortfall > 0) {
        Label* short_line = _showroom_label(strf("%s kurang %lld", cur.label.c_str(), static_cast<long long>(shortfall)),
                                            right, 20, Showroom::PINK);
        short_line->set_name("PreviewShort");
        short_line->set_h_align(HAlign::Center);
        // A shortage of tokens or diamonds offers a way to get more. A shortage of coins shows the
        // line above and no button.
        if (cur.kind == "token") {
            _showroom_button("TOP UP TOKEN", right, [this, g] {
                // The dialog is closed before the page changes, so that it does not stay over the
                // next one.
                _dismiss_modal();
                g->show_coin_shop();
            }, 54, 21)->set_name("TopUp");
        } else if (cur.kind == "diamond") {
            _showroom_button("CARA DAPAT DIAMOND", right, [this, g] {
                _dismiss_modal();
                // Chosen before the shop is shown, because the page reads shop_tab while it is
                // being built.
                shop_tab = "diamond";
                g->show_shop();
            }, 54, 21)->set_name("HowDiamonds");
        }
    }
    // The steps go by list order and wrap, through every skin whatever the filter.
    const int count = static_cast<int>(game->skins.size());
    const int at = position_of(game->skins, id);
    auto neighbour = [this, count, at](int step) {
        // The remainder of a negative number is negative in C++, so the count is added and the
        // remainder taken again. With 40 skins, stepping back from index 0 gives -1, then 39;
        // stepping on from 39 gives 0.
        const int n = ((at + step) % count + count) % count;
        return game->skins[static_cast<size_t>(n)].id;
    };
    HBoxContainer* nav = row(right, 8);
    nav->set_name("PreviewNav");
    // Both ids are fixed now and captured by value, so the arrows do not depend on this call's
    // locals once it has returned.
    const int before = neighbour(-1), after = neighbour(1);
    Button* prev = _showroom_button("\xE2\x80\xB9", nav, [this, before] { open_skin_preview(before); }, 60, 30);
    prev->set_name("PreviewPrev");
    prev->set_tooltip_text("Skin sebelumnya");
    Button* back = _showroom_button("KEMBALI", nav, [this] { close_dialog(); }, 60, 20);
    back->set_name("PreviewBack");
    back->set_h_size_flags(SIZE_EXPAND_FILL);
    Button* next = _showroom_button("\xE2\x80\xBA", nav, [this, after] { open_skin_preview(after); }, 60, 30);
    next->set_name("PreviewNext");
    next->set_tooltip_text("Skin berikutnya");
    // The buttons were created with a minimum width of 0, which a single arrow sign would leave
    // too narrow to hit.
    for (Button* b : {prev, next}) b->set_custom_minimum_size({76, 60});
}

}  // namespace pz

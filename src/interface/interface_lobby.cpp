// Both lobbies, the hero stage builders that the showroom, the skin dialog and
// the victory card share with them, and the lobby's live stage: ambience,
// taps, greeting, the settling sway and cycling through the owned heroes.
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/timer.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/range.hpp"
#include "heroes/avatar_frame.hpp"
#include "heroes/cat_view.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "heroes/lobby_hero_stage.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "interface/stage_pedestal.hpp"
#include "play/backdrop.hpp"
#include "screens/journey_progress.hpp"
#include "screens/lobby_fx.hpp"
#include "screens/ui_icon.hpp"
#include "shell/graphics_options.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;
namespace fx = ui_v126_fx;

namespace {

// The bullet is written as its three UTF-8 bytes, so the text does not depend on the encoding of
// the source. The space after the last escape also ends it, since a hex escape swallows any hex
// digits that follow.
constexpr const char* DOT = "  \xE2\x80\xA2  ";  // the texts' "  •  "
// The first value is how long _lobby_greet holds the hello pose before its tween restores the base
// mode. The second is the wait of the timer in _greet_back, which serves the older lobby.
constexpr double GREET_SECONDS = 0.72, GREET_BACK_SECONDS = 1.5;
// The sway starts at this scale and tilt and eases to scale 1 and no rotation within
// SETTLE_SECONDS; _settle_lobby_mascot does the blending.
constexpr double SETTLE_SECONDS = 0.29, SETTLE_SCALE = 0.972, SETTLE_TILT = 0.025;
constexpr double COLUMN_FADE = 0.24;

bool owns(const ProgressRecord& d, int id) { return std::find(d.owned.begin(), d.owned.end(), id) != d.owned.end(); }

// An index outside the list gives an empty string, so callers can put the result straight into a
// text. With no levels loaded, lobby_layout still reports level 1, index 0 is asked for here, and
// the range check catches it.
std::string level_name(const Game& g, int index) {
    if (index < 0 || index >= static_cast<int>(g.levels.size())) return "";
    return g.levels[static_cast<size_t>(index)].name;
}

// Where the preview shows its picture: the hero's frame with its headroom
// above, part of which may rise over the control's top.
Rect2 picture_rect(const CosmeticPreview& p) {
    const CatView* view = p.view();
    // Height over width of the hero's view: 400 wide and 500 high gives 1.25, which is also the
    // value used while there is no view. The floor of 1 under the width prevents a division by
    // zero.
    const double hr = view ? double(view->height()) / std::max(1, view->width()) : 1.25;
    return LobbyHeroStage::preview_picture(p.size(), hr, p.top_overflow);
}

// The settling sway turns the picture about the hero's feet.
void pivot_at_feet(CosmeticPreview& p) {
    // The pivot is worked out from the picture and not from the control, because the two differ in
    // shape and the picture may start above the control's top. It goes stale when the size
    // changes, which is why the sway calls this again on every step.
    const Rect2 r = picture_rect(p);
    p.set_pivot_offset({r.left() + r.size.x / 2, r.top() + 0.88 * r.size.y});
}

// Null is accepted because tween and timer callbacks pass whatever their node reference still
// yields. An unchanged mode returns early and so asks for no new frame. Outside the tree the mode
// is merely stored.
void set_mode(CosmeticPreview* p, const std::string& mode) {
    if (!p || p->mode == mode) return;
    p->mode = mode;
    if (p->is_inside_tree()) p->request_frame();
}

void stop_settling(CosmeticPreview& p) {
    // The meta entry marks a preview that has swayed. Without it the function leaves scale and
    // rotation alone, so it can be run over a whole list of previews without touching the others.
    if (!p.has_meta("settle_tween")) return;
    // The tween has to be killed before the pose is reset, or its next step would write the sway's
    // scale and rotation back over the upright values.
    if (auto t = p.get_meta<std::shared_ptr<Tween>>("settle_tween")) t->kill();
    p.remove_meta("settle_tween");
    p.set_scale(1.0);
    p.set_rotation(0.0);
}

// The XP bar of the profile chip: from the level's first point to the next level's.
ProgressBar* xp_bar(Node* parent, const ProgressStore& store, Color track, Color fill, Vec2 min) {
    const int64_t level = store.player_level();
    auto* bar = parent->add<ProgressBar>();
    bar->set_name("XpBar");
    // The range runs between the XP totals of two levels, so the value set below is the raw total
    // and needs no subtraction. If this level began at 300 and the next at 500, a total of 400
    // would fill half the bar.
    bar->set_range(static_cast<double>(ProgressStore::level_xp(level)),
                   static_cast<double>(ProgressStore::level_xp(level + 1)), 0);
    bar->set_value(static_cast<double>(store.data.xp));
    bar->set_show_percentage(false);
    // Half the bar's height as the corner radius gives fully round ends: 12 high makes a radius of
    // 6. Track and fill use the same radius so that their ends line up.
    StyleBoxFlat back(track);
    back.set_corner_radius_all(min.y / 2);
    back.set_anti_aliased(true);
    StyleBoxFlat front(fill);
    front.set_corner_radius_all(min.y / 2);
    front.set_anti_aliased(true);
    bar->set_background_style(back);
    bar->set_fill_style(front);
    bar->set_custom_minimum_size(min);
    bar->set_mouse_filter(MouseFilter::Ignore);
    bar->set_v_size_flags(SIZE_SHRINK_CENTER);
    return bar;
}

}  // namespace

// ---- shared figures and builders --------------------------------------------------------------------------

Interface::LobbyLayout Interface::lobby_layout(int64_t unlocked, int level_count, double safe_height,
                                               double content_width) {
    // The figures both lobbies are built from. They depend on the arguments alone, so the same
    // save and window size give the same layout.
    LobbyLayout l;
    // The inner max keeps the upper bound at 1 or more, which std::clamp needs for its bounds to
    // be in order. An empty level list therefore still yields level 1, and callers can subtract 1
    // without getting a negative index.
    l.unlocked = static_cast<int>(std::clamp<int64_t>(unlocked, 1, std::max(1, level_count)));
    // Six levels make a world. Level 6 gives 5 / 6 + 1 = 1, level 7 gives 6 / 6 + 1 = 2, and level
    // 31 would give 6 but is held at world 5.
    l.world = std::min(5, (l.unlocked - 1) / 6 + 1);
    // The comparison is strict, so a height of exactly 760 still gets the roomy layout.
    l.compact = safe_height < 760;
    // Two fifths of the content width within fixed limits: 1000 gives 400 and is raised to 440,
    // 1300 gives 520, and 1600 gives 640 and is cut to 620.
    l.play_width = std::clamp(0.4 * content_width, 440.0, 620.0);
    l.play_height = l.compact ? 88 : 100;
    l.play_title = l.compact ? 38 : 42;
    return l;
}

// Turns a skin id into the species name shown to the player, by way of the key from
// species_for_skin. A key that is missing from the table falls through to the cat's name, so the
// result is not empty.
std::string Interface::species_name(int id) {
    static const std::array<std::pair<const char*, const char*>, 9> names = {{
        {"cat", "Kucing"},
        {"bunny", "Kelinci"},
        {"fox", "Rubah"},
        {"panda", "Panda"},
        {"duck", "Bebek"},
        {"penguin", "Penguin"},
        {"frog", "Katak"},
        {"koala", "Koala"},
        {"bear", "Beruang"},
    }};
    const std::string species = Game::species_for_skin(id);
    for (const auto& [key, shown] : names)
        if (species == key) return shown;
    return "Kucing";
}

// A label in the showroom style: made by the general label helper, then stripped of its outline.
// Callers pass false for display where small secondary text should keep the helper's own font.
Label* Interface::_showroom_label(const std::string& value, Node* parent, double size, Color color, bool display) {
    Label* l = label(value, parent, size, color);
    if (display) l->set_font(display_);
    l->set_outline_size(0);
    return l;
}

// Returns the label and not the plate. The label must stay a direct child of the plate, because
// _showroom_set_name finds the plate through the label's parent when it recolours it for another
// skin.
Label* Interface::_showroom_name_plate(Node* parent, int id, const std::string& value, double size) {
    auto* plate = parent->add<PanelContainer>();
    plate->set_name("NamePlate");
    plate->set_mouse_filter(MouseFilter::Ignore);
    plate->set_h_size_flags(SIZE_SHRINK_CENTER);
    plate->set_v_size_flags(SIZE_SHRINK_CENTER);
    Label* l = _showroom_label(value, plate, size);
    l->set_h_align(HAlign::Center);
    _showroom_set_name(l, id, value);
    return l;
}

void Interface::_showroom_set_name(Label* l, int id, const std::string& value) {
    if (!l) return;
    // A label that does not sit directly in a panel skips this step and still gets its colour and
    // text below, so the function also works for names without a plate.
    if (auto* plate = dynamic_cast<PanelContainer*>(l->parent())) {
        const Color c = Showroom::family_color(id);
        plate->set_panel_style(Showroom::box(c, c.lightened(0.37f), 21, 2, 6, 4));
    }
    l->set_font_color(Showroom::NAVY);
    l->set_text(value);
}

// Builds the button empty and lays its icon and two texts inside as children. The row, the disc
// and the text column ignore the mouse, so that a press on them counts as a press on the button.
Button* Interface::_v6_nav(Node* parent, const std::string& icon_kind, const std::string& title, const std::string& sub,
                           Color tint, Action callback) {
    auto* b = parent->add<Button>("");
    b->set_name("Nav");
    b->set_focus_mode(FocusMode::None);
    b->set_h_size_flags(SIZE_EXPAND_FILL);
    b->set_v_size_flags(SIZE_EXPAND_FILL);
    b->set_custom_minimum_size({0, 84});
    Showroom::paint(b, tint.darkened(0.25f));
    auto* inner = b->add<HBoxContainer>(14);
    inner->set_mouse_filter(MouseFilter::Ignore);
    inner->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // The insets are left, top, right and bottom, with the last two negative because they count
    // back from the far edges.
    inner->set_offsets(14, 8, -12, -12);
    auto* disc = inner->add<Panel>();
    disc->set_name("Disc");
    StyleBoxFlat ds(tint);
    // Half of the disc's 58 units, which turns the square panel into a circle. Change this
    // together with the minimum size below.
    ds.set_corner_radius_all(29);
    ds.set_border_width_all(3);
    ds.set_border_color(tint.lightened(0.3f));
    ds.set_anti_aliased(true);
    disc->set_panel_style(ds);
    disc->set_custom_minimum_size({58, 58});
    disc->set_v_size_flags(SIZE_SHRINK_CENTER);
    disc->set_mouse_filter(MouseFilter::Ignore);
    auto* ic = disc->add<UiIcon>(icon_kind, Showroom::NAVY, Vec2{34, 34});
    // Anchored to the centre, the offsets of 17 to each side make up the icon's 34 by 34 box and
    // keep it in the middle of the disc.
    ic->set_anchors_preset(LayoutPreset::Center);
    ic->set_offsets(-17, -17, 17, 17);
    auto* col = inner->add<VBoxContainer>(2);
    col->set_mouse_filter(MouseFilter::Ignore);
    col->set_h_size_flags(SIZE_EXPAND_FILL);
    col->set_v_size_flags(SIZE_SHRINK_CENTER);
    Label* t = _showroom_label(title, col, 24);
    t->set_name("Title");
    t->set_overrun(TextOverrun::Ellipsis);
    Label* s = _showroom_label(sub, col, 17, Showroom::MUTED, false);
    s->set_name("Sub");
    s->set_overrun(TextOverrun::Ellipsis);
    // The callback is moved out here, so it must not be used after this line.
    _wire(b, std::move(callback));
    return b;
}

Button* Interface::_v6_tile(Node* parent, const std::string& icon_kind, const std::string& text, Color tint,
                            Action callback) {
    auto* b = parent->add<Button>("");
    b->set_name("Tile");
    b->set_focus_mode(FocusMode::None);
    // A starting minimum; the lobby sets its own square size on the tiles after they are built.
    b->set_custom_minimum_size({118, 118});
    b->set_h_size_flags(SIZE_EXPAND_FILL);
    b->set_v_size_flags(SIZE_EXPAND_FILL);
    Showroom::paint(b, tint.darkened(0.28f));
    auto* ic = b->add<UiIcon>(icon_kind, tint.lightened(0.18f), Vec2{48, 48});
    ic->set_anchors_preset(LayoutPreset::CenterTop);
    // Centred under the top edge: 24 to each side and from 16 to 64 downwards, which is exactly
    // the icon's 48 by 48 box.
    ic->set_offsets(-24, 16, 24, 64);
    auto* cap = _showroom_label(text, b, 17);
    cap->set_name("Caption");
    cap->set_h_align(HAlign::Center);
    cap->set_anchors_preset(LayoutPreset::BottomWide);
    // Measured up from the bottom edge, this leaves a strip 26 high, from 40 to 14 above it.
    // Growing the icon or the caption means checking that the two still clear each other on the
    // smallest tile.
    cap->set_offsets(4, -40, -4, -14);
    _wire(b, std::move(callback));
    return b;
}

void Interface::_v6_ribbon(Node* parent, int id) {
    Game* g = game;
    auto* ribbon = parent->add<VBoxContainer>(4);
    ribbon->set_name("Ribbon");
    ribbon->set_mouse_filter(MouseFilter::Ignore);
    HBoxContainer* line = row(ribbon, 12);
    line->set_alignment(BoxAlign::Center);
    // The plate builder names its label neutrally; the new name given on the next line belongs to
    // the label, while the plate around it stays NamePlate.
    Label* name = _showroom_name_plate(line, id, _skin_name(id), 30);
    name->set_name("SkinName");
    Button* change = button("GANTI", line, [g] { g->show_store(); });
    Showroom::paint(change);
    change->set_custom_minimum_size({0, 50});
    change->set_font_size(21);
    change->set_h_size_flags(SIZE_SHRINK_CENTER);
    change->set_v_size_flags(SIZE_SHRINK_CENTER);
    Label* tag = _showroom_label(Showroom::tagline(id), ribbon, 18, Showroom::MUTED, false);
    tag->set_name("Tagline");
    tag->set_h_align(HAlign::Center);
}

// Builds a hero on its stage in one of two forms, chosen by the current page. On the menu the hero
// gets a LobbyHeroStage that follows it; elsewhere the Showroom backdrop supplies the podium and
// is returned in paws. Without a game or parent the result comes back as constructed, so callers
// that cannot rule that out must check it.
Interface::V6Stage Interface::_v6_stage(Node* parent, int id, bool drag) {
    V6Stage out;
    if (!game || !parent) return out;
    // The page must already be set to "menu" when the lobby is built, since this comparison alone
    // picks the lobby's form of the stage.
    const bool lobby = game->page == "menu";
    auto* area = parent->add<Control>("HeroStage");
    area->set_custom_minimum_size({300, 260});
    area->set_h_size_flags(SIZE_EXPAND_FILL);
    area->set_v_size_flags(SIZE_EXPAND_FILL);
    area->set_mouse_filter(MouseFilter::Ignore);
    out.area = area;
    auto* paws = area->add<Showroom>();
    paws->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    paws->set_mouse_filter(MouseFilter::Ignore);
    paws->set_large(lobby);
    paws->set_accent(Showroom::family_color(id));
    LobbyHeroStage* decor = nullptr;
    if (lobby) {
        // Added after the backdrop and before the preview, so that it lies between the two. The
        // hero does not exist yet at this point, which is why it is handed over later through
        // follow.
        decor = area->add<LobbyHeroStage>();
        decor->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    }
    auto* p = static_cast<CosmeticPreview*>(preview(area, id, true, [&](CosmeticPreview* c) {
        c->card_expression = true;
        // In the lobby part of the picture may rise above the control. picture_rect reads the same
        // field, so the sway's pivot and the podium height stay in step with what is shown.
        c->top_overflow = lobby ? 0.55 : 0.0;
        c->drag_rotate = drag;
        // The lobby's podium has its own floor and answers the hero's taps itself.
        if (lobby) c->set_meta("lobby_podium", true);
    }));
    p->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    out.preview = p;
    if (lobby) {
        decor->follow(p);
        // The reference has to be stored before the refresh, which reaches the stage through it.
        // The refresh also returns early without the lobby's ambience, so _add_lobby_environment
        // must have run before this function for the new stage to be configured.
        _lobby_hero = NodeRef<LobbyHeroStage>(decor);
        _refresh_lobby_effects();
        return out;
    }
    out.paws = paws;
    // The paws' podium stands under the hero's feet, wherever layout puts them.
    NodeRef<CosmeticPreview> pref(p);
    // The placing function runs later, from a resize or from the deferred queue, when the page may
    // have been rebuilt. Node references let it notice that a control is gone, where plain
    // pointers would dangle.
    NodeRef<Showroom> wref(paws);
    NodeRef<Control> aref(area);
    auto place = [pref, wref, aref] {
        CosmeticPreview* c = pref.get();
        Showroom* w = wref.get();
        Control* a = aref.get();
        // Before the first layout the area may still have no height, and the division below needs
        // one.
        if (!c || !w || !a || a->size().y <= 0) return;
        const Rect2 pic = picture_rect(*c);
        // The feet stand at 0.89 of the picture's height. With the preview at 0, a picture top of
        // 20 and a height of 300 they are at 287; in an area 400 high that is about 0.72, which
        // lies within the limits of the clamp.
        const double foot = c->position().y + pic.top() + 0.89 * pic.size.y;
        w->set_podium_y(std::clamp(foot / a->size().y, 0.50, 0.88));
    };
    // The signal keeps the podium right through later size changes. The deferred call places it a
    // first time even if no resize follows.
    p->resized.connect(p, place);
    call_deferred(place);
    return out;
}

// ---- what both lobbies build alike ---------------------------------------------------------------------------

Button* Interface::_lobby_profile_card(Node* parent, const ProfileCardLook& look) {
    ProgressStore& store = game->store;
    const ProgressRecord& d = store.data;
    auto* card = parent->add<Button>("");
    card->set_name(look.name);
    card->set_focus_mode(FocusMode::None);
    card->set_custom_minimum_size(look.size);
    card->set_v_size_flags(SIZE_SHRINK_CENTER);
    HBoxContainer* inner = row(card, 10);
    inner->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    inner->set_offsets(look.inset[0], look.inset[1], look.inset[2], look.inset[3]);
    auto* avatar = inner->add<AvatarFrame>();
    avatar->border = d.border;
    avatar->set_custom_minimum_size({look.avatar, look.avatar});
    avatar->set_v_size_flags(SIZE_SHRINK_CENTER);
    _bind_portrait(avatar, d.skin);
    auto* col = inner->add<VBoxContainer>(2);
    col->set_mouse_filter(MouseFilter::Ignore);
    col->set_h_size_flags(SIZE_EXPAND_FILL);
    col->set_v_size_flags(SIZE_SHRINK_CENTER);
    Label* name = _showroom_label(store.profile_name(), col, 22, look.name_ink);
    name->set_name("PlayerName");
    name->set_overrun(TextOverrun::Clip);
    HBoxContainer* lv = row(col, 8);
    Label* level =
        _showroom_label(strf("LV %lld", static_cast<long long>(store.player_level())), lv, 17, look.level_ink);
    level->set_name("PlayerLevel");
    if (look.centre_level) level->set_v_size_flags(SIZE_SHRINK_CENTER);
    // The bar has a height but no minimum width; it expands into whatever the level text leaves
    // free in the row.
    ProgressBar* bar = xp_bar(lv, store, look.track, look.fill, {0, 12});
    bar->set_h_size_flags(SIZE_EXPAND_FILL);
    return card;
}

// Adds the currency plates and the help button to the end of the top row. The help button is
// returned because each lobby gives it a different finish.
Button* Interface::_lobby_wallet(HBoxContainer* top, double help_side) {
    Game* g = game;
    const ProgressRecord& d = game->store.data;
    // Takes up the free width between the profile card and the plates, which pushes everything
    // added afterwards to the right.
    spacer(top, true, false);
    _currency_plate(top, "coin", std::to_string(d.coins), "wallet", [g] { g->show_coin_shop(); });
    _currency_plate(top, "token", std::to_string(d.tokens), "tokens", [g] { g->show_coin_shop(); });
    // Unlike the two plates before it, this one is given no shop action.
    _currency_plate(top, "diamond", std::to_string(d.diamonds), "diamonds");
    Button* what = button("?", top, [this] { open_currency_info(); });
    what->set_name("CurrencyHelp");
    what->set_custom_minimum_size({help_side, help_side});
    what->set_h_size_flags(SIZE_SHRINK_CENTER);
    what->set_v_size_flags(SIZE_SHRINK_CENTER);
    what->set_tooltip_text("Apa itu Coin, Token, Diamond?");
    return what;
}

// Holds the list of tiles in one place and leaves their appearance to make, which each lobby
// supplies. Tints are matched by position, so a change in the tiles' order or number has to be
// made in the tint arrays of both lobbies too.
void Interface::_lobby_tiles(const std::array<Color, 4>& tints,
                             const std::function<Button*(const LobbyTile&, Color)>& make) {
    Game* g = game;
    ProgressStore& store = game->store;
    const LobbyTile tiles[] = {
        {"gift", "AKTIVITAS", [this] { open_activities(); }},
        {"shop", "TOKO", [g] { g->show_shop(); }},
        {"podium", "PERINGKAT", [g] { g->show_leaderboard(); }},
        {"map", "PETA DUNIA", [g] { g->show_worlds(); }},
    };
    for (size_t i = 0; i < std::size(tiles); ++i) {
        Button* b = make(tiles[i], tints[i]);
        // The rest of the loop is for the activities tile alone, which must therefore stay first
        // in the list. It gets a dot when a quest, a gift or a free spin is waiting; one of them
        // is enough.
        if (i > 0) continue;
        b->set_name("ActivitiesTile");
        if (store.quest_ready() || store.gift_ready() || store.can_free_spin()) _corner_dot(b);
    }
}

// ---- the lobby ----------------------------------------------------------------------------------------------

void Interface::_build_menu() {
    if (ui_v126) _menu_v126();
    else _menu();
}

// Builds the newer lobby from top to bottom. The ambience comes first because the hero stage
// depends on it, and the greeting comes last because it needs the finished hero.
void Interface::_menu_v126() {
    Game* g = game;
    // 1.
    _add_lobby_environment();
    if (game->backdrop) game->backdrop->set_color_mult(Color::hex("5c6e91"));
    // 2.
    if (MarginContainer* m = safe.get()) {
        // Swaps the common TOP_MARGIN for 12 and keeps whatever else the margin holds: TOP_MARGIN
        // + 30 becomes 42. This relies on the margin still containing TOP_MARGIN, so it may run
        // just once on a given container.
        m->set_margin(SIDE_TOP, m->margin(SIDE_TOP) - TOP_MARGIN + 12);
        m->set_margin(SIDE_BOTTOM, m->margin(SIDE_BOTTOM) - TOP_MARGIN + 12);
    }
    stack->set_separation(6);
    ProgressStore& store = game->store;
    const ProgressRecord& d = store.data;
    const LobbyLayout lay =
        lobby_layout(d.unlocked, static_cast<int>(game->levels.size()), safe_rect().size.y, content_width);
    // The request to greet is good for one build. It is read and cleared together, so that a later
    // rebuild for another reason does not greet again.
    const bool greeting = greet_next;
    greet_next = false;
    const bool motion = _motion();

    // 3. Top bar.
    HBoxContainer* top = row(stack, 12);
    top->set_name("TopBar");
    {
        Button* chip = _lobby_profile_card(top, {.name = "ProfileChip",
                                                 .size = {300, 72},
                                                 .inset = {8, 6, -14, -8},
                                                 .avatar = 56,
                                                 .name_ink = Showroom::TEXT,
                                                 .level_ink = Showroom::GOLD,
                                                 .track = Color::hex("ece4ff"),
                                                 .fill = fx::MINT.darkened(0.1f),
                                                 .centre_level = true});
        const StyleBoxFlat face = Showroom::box(Showroom::INDIGO, Showroom::EDGE, 22, 2, 8, 4);
        chip->set_style(ButtonState::Normal, face);
        chip->set_style(ButtonState::Pressed, face);
        chip->set_style(ButtonState::Hover,
                        Showroom::box(Showroom::INDIGO.lightened(0.08f), Showroom::EDGE.lightened(0.08f), 22, 2, 8, 4));
        _wire(chip, [g] { g->show_profile(); });
    }
    Button* what = _lobby_wallet(top, 58);
    Showroom::paint(what, Showroom::EDGE, false, false, 28);
    Button* gear = _round_icon(top, "settings", [g] { g->show_settings(); }, "Pengaturan", Showroom::EDGE, 60);
    gear->set_name("SettingsButton");
    Showroom::paint(gear, Showroom::EDGE, false, false, 30);

    // 4. Middle row.
    HBoxContainer* mid = row(stack, 18);
    mid->set_name("Middle");
    mid->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* nav = mid->add<VBoxContainer>(lay.compact ? 10 : 14);
    nav->set_name("NavColumn");
    nav->set_mouse_filter(MouseFilter::Ignore);
    // A quarter of the content width within limits: 1000 gives 250 and is raised to 270, 1200
    // gives 300, and 1600 gives 400 and is cut to 360.
    nav->set_custom_minimum_size({std::clamp(0.25 * content_width, 270.0, 360.0), 0});
    spacer(nav);
    // From here on the level is needed in two forms: counted from 1 for the texts, and from 0 as
    // the index handed to the game and to level_name.
    const int current = lay.unlocked - 1;
    _v6_nav(nav, "adventure", "PETUALANGAN",
            strf("Dunia %d%s\xE2\x98\x85 %lld / 90", lay.world, DOT, static_cast<long long>(store.total_stars())),
            fx::SUN.darkened(0.08f), [g, current] { g->show_level_preview(current); });
    _v6_nav(nav, "infinity", "MODE LAIN", strf("Tanpa Batas%sCo-op", DOT), fx::CORAL.darkened(0.05f),
            [this] { open_modes(); });
    // Counts the listed skins that are owned and not the owned ids themselves. An id that is no
    // longer in the list does not count, so the first number cannot exceed the second.
    _v6_nav(nav, "cat", "KOLEKSI",
            strf("%zu / %zu hewan", static_cast<size_t>(std::count_if(game->skins.begin(), game->skins.end(),
                                                                      [&](const SkinEntry& e) { return owns(d, e.id); })),
                 game->skins.size()),
            fx::SKY.darkened(0.15f), [g] { g->show_store(); });
    spacer(nav);

    auto* centre = mid->add<VBoxContainer>(4);
    centre->set_name("CentreColumn");
    centre->set_mouse_filter(MouseFilter::Ignore);
    centre->set_h_size_flags(SIZE_EXPAND_FILL);
    auto* holder = centre->add<Control>("StageBox");
    holder->set_mouse_filter(MouseFilter::Ignore);
    holder->set_h_size_flags(SIZE_EXPAND_FILL);
    holder->set_v_size_flags(SIZE_EXPAND_FILL);
    holder->set_custom_minimum_size({0, 200});
    const V6Stage st = _v6_stage(holder, d.skin, true);
    constexpr double ARROW = 58;
    st.area->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // The stage keeps 58 / 2 + 6 = 35 free on each side. An arrow is 58 wide, so it reaches 23
    // into the stage, and it is added after the stage to lie above it.
    st.area->set_offsets(ARROW / 2 + 6, 0, -(ARROW / 2 + 6), 0);
    // Removes the 300 by 260 minimum that _v6_stage set, so that the holder's smaller minimum
    // decides and the stage can shrink in a narrow window.
    st.area->set_custom_minimum_size({0, 0});
    CosmeticPreview* hero = st.preview;
    hero->set_tooltip_text("Ketuk untuk menyapa. Geser untuk memutar.");
    hud_refs["lobby_hero"] = NodeRef<Control>(hero);
    NodeRef<CosmeticPreview> href(hero);
    // Taken before the greeting at the end of this function can switch the hero to "hello". Read
    // any later, it could make the greeting the pose the hero returns to.
    const std::string base = hero->mode;
    hero->model_tapped.connect(hero, [this, href, base] { _lobby_tap(href.get(), base); });
    // The step serves as both the side and the direction: -1 is the arrow at the left edge going
    // back, 1 the one at the right edge going forward. Each arrow spans half its size above and
    // below the centre line.
    for (int step : {-1, 1}) {
        Button* arrow = _round_icon(holder, step < 0 ? "left" : "right", [this, step] { _cycle_skin(step); },
                                    step < 0 ? "Hewan sebelumnya" : "Hewan berikutnya", Showroom::EDGE, ARROW);
        arrow->set_name(step < 0 ? "PrevHero" : "NextHero");
        Showroom::paint(arrow, Showroom::EDGE, false, false, ARROW / 2);
        arrow->set_anchors_preset(step < 0 ? LayoutPreset::CenterLeft : LayoutPreset::CenterRight);
        if (step < 0) arrow->set_offsets(0, -ARROW / 2, ARROW, ARROW / 2);
        else arrow->set_offsets(-ARROW, -ARROW / 2, 0, ARROW / 2);
    }
    _v6_ribbon(centre, d.skin);

    auto* tiles_col = mid->add<VBoxContainer>(0);
    tiles_col->set_name("TileColumn");
    tiles_col->set_mouse_filter(MouseFilter::Ignore);
    spacer(tiles_col);
    auto* tiles = tiles_col->add<GridContainer>(2);
    tiles->set_name("Tiles");
    tiles->set_separation(12, 12);
    tiles->set_mouse_filter(MouseFilter::Ignore);
    const double side = lay.compact ? 118 : 128;
    _lobby_tiles({Color::hex("5fcf7a"), fx::CORAL.darkened(0.1f), fx::SUN.darkened(0.15f), fx::LILAC.darkened(0.15f)},
                 [&](const LobbyTile& t, Color tint) { return _v6_tile(tiles, t.icon, t.caption, tint, t.act); });
    // Replaces the fixed minimum from _v6_tile with the size that suits the window height.
    for (Control* t : tiles->child_controls()) t->set_custom_minimum_size({side, side});
    spacer(tiles_col);

    // 5. Bottom row: the play button.
    HBoxContainer* bottom = row(stack, 0);
    bottom->set_name("BottomRow");
    bottom->set_alignment(BoxAlign::Center);
    auto* play = bottom->add<Button>("");
    play->set_name("PlayNow");
    play->set_focus_mode(FocusMode::None);
    play->set_custom_minimum_size({lay.play_width, lay.play_height});
    play->set_h_size_flags(SIZE_SHRINK_CENTER);
    Showroom::paint(play, Showroom::GOLD, true, false, 26);
    {
        HBoxContainer* inner = row(play, 16);
        inner->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        inner->set_offsets(26, 6, -26, -10);
        const double icon = lay.compact ? 44 : 52;
        inner->add<UiIcon>("play", fx::DEEP, Vec2{icon, icon})->set_v_size_flags(SIZE_SHRINK_CENTER);
        auto* col = inner->add<VBoxContainer>(0);
        col->set_mouse_filter(MouseFilter::Ignore);
        col->set_h_size_flags(SIZE_EXPAND_FILL);
        col->set_v_size_flags(SIZE_SHRINK_CENTER);
        Label* title = _showroom_label("MAIN SEKARANG", col, lay.play_title, Showroom::NAVY);
        title->set_name("PlayTitle");
        title->set_h_align(HAlign::Center);
        // The number is padded to two digits, so level 7 reads "Level 07". The name may be empty,
        // in which case the text ends with the separator.
        Label* sub = _showroom_label(
            strf("Level %02d%s%s", lay.unlocked, DOT, JourneyProgress::display_name(level_name(*game, current)).c_str()),
            col, 19, Color::hex("65361a"), false);
        sub->set_name("PlayLevel");
        sub->set_h_align(HAlign::Center);
        sub->set_overrun(TextOverrun::Ellipsis);
    }
    _wire(play, [g, current] { g->request_start_level(current); });
    hud_refs["play_now"] = NodeRef<Control>(play);

    // 6. The columns fade in, except after a change of hero.
    if (motion && !greeting && game->quality_tier() > 0) {
        for (Control* c : {static_cast<Control*>(nav), static_cast<Control*>(tiles_col)}) {
            // Set at once and not left to the tween, whose first step comes later; otherwise the
            // column could show at full strength for a moment.
            c->set_alpha(0);
            c->create_tween()
                ->tween_property<double>([r = NodeRef<Control>(c)](double a) { if (r) r->set_alpha(a); }, 0.0, 1.0,
                                         COLUMN_FADE)
                .set_trans(Trans::Cubic)
                .set_ease(Ease::Out);
        }
    }

    // The hero greets and settles after a change by the arrows.
    if (greeting && motion) {
        _lobby_greet(hero, base);
        // Copied now because the deferred call runs later and the member may have changed by then.
        // The call is deferred because the sway turns about a point derived from the hero's size,
        // which layout has yet to settle.
        const int direction = _lobby_direction;
        call_deferred([this, href, direction] { _settle_lobby_mascot(href.get(), direction); });
    }
}

// ---- the older lobby --------------------------------------------------------------------------------------------

void Interface::_menu() {
    Game* g = game;
    _add_lobby_environment();
    if (MarginContainer* m = safe.get()) {
        // The common margin is replaced by 16 here, under the same condition as in the newer
        // lobby: it must still be contained in the current value.
        m->set_margin(SIDE_TOP, m->margin(SIDE_TOP) - TOP_MARGIN + 16);
        m->set_margin(SIDE_BOTTOM, m->margin(SIDE_BOTTOM) - TOP_MARGIN + 16);
    }
    stack->set_separation(8);
    ProgressStore& store = game->store;
    const ProgressRecord& d = store.data;
    const LobbyLayout lay = lobby_layout(d.unlocked, static_cast<int>(game->levels.size()), safe_rect().size.y,
                                         content_width);
    const int current = lay.unlocked - 1;
    const bool greeting = greet_next;
    greet_next = false;
    const Color cream = Color::hex("fff3d6");

    // 2. Top row.
    HBoxContainer* top = row(stack, 12);
    top->set_name("TopBar");
    {
        Button* card = _lobby_profile_card(top, {.name = "ProfileCard",
                                                 .size = {320, 76},
                                                 .inset = {14, 8, -18, -8},
                                                 .avatar = 58,
                                                 .name_ink = cream,
                                                 .level_ink = Color::hex("ffd84a"),
                                                 .track = Color(1, 1, 1, 0.2f),
                                                 .fill = Color::hex("27e8ff"),
                                                 .centre_level = false});
        // Gives the card's slanted face at a chosen opacity, so that the hover state differs from
        // the others in nothing but how solid it looks.
        auto face = [](float alpha) {
            StyleBoxFlat s(Color::hex("2b1f5c").with_alpha(alpha));
            s.set_border_width_all(3);
            s.set_border_color(Color::hex("ffd27a"));
            s.set_corner_radius_all(18);
            s.set_skew(-0.12);
            s.set_anti_aliased(true);
            return s;
        };
        card->set_style(ButtonState::Normal, face(0.88f));
        card->set_style(ButtonState::Pressed, face(0.88f));
        card->set_style(ButtonState::Hover, face(0.95f));
        // No squeeze on this card: only the sound and the page.
        card->pressed.connect(card, [g] {
            g->sound("ui");
            g->show_profile();
        });
    }
    _compact(_lobby_wallet(top, 60), 60);
    _round_icon(top, "settings", [g] { g->show_settings(); }, "Pengaturan", Color::hex("ff6fae"))
        ->set_name("SettingsButton");

    HBoxContainer* mid = row(stack, 18);
    mid->set_name("Middle");
    mid->set_v_size_flags(SIZE_EXPAND_FILL);

    // 3. Left column: the mode cards.
    auto* left = mid->add<VBoxContainer>(12);
    left->set_name("ModeColumn");
    left->set_mouse_filter(MouseFilter::Ignore);
    left->set_custom_minimum_size({std::clamp(0.32 * content_width, 300.0, 440.0), 0});
    const std::string world_name =
        JourneyProgress::display_name(Game::WORLDS[static_cast<size_t>(std::min(4, (lay.unlocked - 1) / 6))]);
    const int owned_listed = static_cast<int>(
        std::count_if(game->skins.begin(), game->skins.end(), [&](const SkinEntry& e) { return owns(d, e.id); }));
    struct Card {
        const char* icon;
        const char* title;
        // Owned text, because it is put together at run time and a bare pointer into the temporary
        // would dangle. The other texts are literals and can stay pointers.
        std::string sub;
        const char* tint;
        Action act;
    };
    const Card cards[] = {
        {"adventure", "PETUALANGAN", strf("Pilih level%s%s", DOT, world_name.c_str()), "ffc93c",
         [g, current] { g->show_level_preview(current); }},
        {"infinity", "MODE LAIN", strf("Tanpa Batas%sMain Bareng", DOT), "ff5c8a", [this] { open_modes(); }},
        {"cat", "KOLEKSI", strf("%d / %zu hewan%skostum", owned_listed, game->skins.size(), DOT), "27c3ff",
         [g] { g->show_store(); }},
    };
    for (const Card& c : cards)
        _mode_card(left, c.icon, c.title, c.sub, Color::hex(c.tint), c.act)->set_custom_minimum_size({0, 104});

    // 4. Centre column.
    auto* centre = mid->add<VBoxContainer>(8);
    centre->set_name("CentreColumn");
    centre->set_mouse_filter(MouseFilter::Ignore);
    centre->set_h_size_flags(SIZE_EXPAND_FILL);
    HBoxContainer* podium = row(centre, 8);
    podium->set_name("PodiumRow");
    podium->set_v_size_flags(SIZE_EXPAND_FILL);
    _round_icon(podium, "left", [this] { _cycle_skin(-1); }, "Hewan sebelumnya", Color::hex("1fc99a"))
        ->set_name("PrevHero");
    auto* area = podium->add<Control>("StageArea");
    area->set_h_size_flags(SIZE_EXPAND_FILL);
    area->set_v_size_flags(SIZE_EXPAND_FILL);
    area->set_custom_minimum_size({0, 200});
    area->set_mouse_filter(MouseFilter::Ignore);
    auto* pedestal = area->add<StagePedestal>();
    pedestal->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // A seed of 0 means the generator has not been seeded, and the final | 1 keeps the new seed
    // from being 0. A clock value of 12.5 gives 12500 and so 12501. Later rebuilds find it
    // non-zero and carry on with the same sequence.
    if (lobby_rng.get_seed() == 0) lobby_rng.seed(static_cast<uint64_t>(std::llround(game->now() * 1000)) | 1);
    // Written out and not read from the preview, because a greeting hero starts in "hello" and
    // would hand back the wrong pose.
    const std::string base = "idle";
    auto* hero = static_cast<CosmeticPreview*>(preview(area, d.skin, true, [&](CosmeticPreview* c) {
        // The greeting starts with the pose itself; the call to _greet_back at the end of this
        // function brings the hero back to the base.
        if (greeting) c->mode = "hello";
        c->set_meta("lobby_podium", true);  // the pedestal is its floor
    }));
    hero->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    hero->set_offset(SIDE_BOTTOM, -34);
    hero->set_custom_minimum_size({0, 0});
    hud_refs["lobby_hero"] = NodeRef<Control>(hero);
    NodeRef<CosmeticPreview> href(hero);
    // An invisible button over the whole area, added after the hero so that it receives the taps
    // in its place.
    auto* tap = area->add<Button>("");
    tap->set_name("StageTap");
    tap->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    tap->set_focus_mode(FocusMode::None);
    tap->set_tooltip_text("Sapa hewanmu!");
    tap->set_style_all(StyleBoxFlat::empty());
    tap->pressed.connect(tap, [this, href, base] {
        CosmeticPreview* stage = href.get();
        if (!stage) return;
        // True means the skin belongs to the group with its own reaction, whether or not one
        // started, so the random pose below is left out for it.
        if (_zuzu_tap(stage)) return;
        static const std::array<const char*, 3> poses = {"hello", "win", "jump"};
        // The bound must match the number of poses. A draw that equals the current pose changes
        // nothing, though the sound still plays and the return to the base is still scheduled.
        set_mode(stage, poses[lobby_rng.bounded(3)]);
        if (game) game->sound("meow");
        _greet_back(stage, base);
    });
    _round_icon(podium, "right", [this] { _cycle_skin(1); }, "Hewan berikutnya", Color::hex("ff9a3c"))
        ->set_name("NextHero");

    // The name plate, bordered in the skin's rarity.
    const SkinEntry* entry = game->skin_entry(d.skin);
    const std::string rarity = entry && !entry->rarity.empty() ? entry->rarity : "klasik";
    // The classic skins, and any tier without a colour of its own, in orange.
    const Color tier = look::tier_color(rarity).value_or(Color::hex("ff9a3c"));
    auto* plate = centre->add<PanelContainer>();
    plate->set_name("NamePlate");
    plate->set_h_size_flags(SIZE_SHRINK_CENTER);
    plate->set_mouse_filter(MouseFilter::Ignore);
    {
        StyleBoxFlat s(Color::hex("241a4e").with_alpha(0.9f));
        s.set_border_width_all(4);
        s.set_border_color(tier);
        s.set_corner_radius_all(16);
        s.set_skew(-0.12);
        s.set_content_margin(SIDE_LEFT, 26);
        s.set_content_margin(SIDE_RIGHT, 18);
        s.set_content_margin(SIDE_TOP, 6);
        s.set_content_margin(SIDE_BOTTOM, 6);
        s.set_anti_aliased(true);
        plate->set_panel_style(s);
    }
    HBoxContainer* pr = row(plate, 16);
    auto* words = pr->add<VBoxContainer>(0);
    words->set_mouse_filter(MouseFilter::Ignore);
    words->set_v_size_flags(SIZE_SHRINK_CENTER);
    Label* name = _showroom_label(entry ? entry->name : "", words, 26, cream);
    name->set_name("SkinName");
    name->set_outline_color(Showroom::NAVY);
    name->set_outline_size(6);
    std::string upper = rarity;
    // The parameter is unsigned because std::toupper is undefined for negative values, which a
    // plain char can hold.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
    Label* meta = _showroom_label(species_name(d.skin) + DOT + upper, words, 17, tier, false);
    meta->set_name("SkinMeta");
    Button* change = button("GANTI", pr, [g] { g->show_store(); });
    _compact(change, 52);
    change->set_h_size_flags(SIZE_SHRINK_CENTER);
    change->set_v_size_flags(SIZE_SHRINK_CENTER);

    Button* play = button("MAIN SEKARANG", centre, [g, current] { g->request_start_level(current); }, true);
    play->set_name("PlayNow");
    play->set_font_size(36);
    play->set_custom_minimum_size({std::clamp(0.32 * content_width, 360.0, 520.0), 84});
    play->set_h_size_flags(SIZE_SHRINK_CENTER);
    hud_refs["play_now"] = NodeRef<Control>(play);
    Label* note = label(strf("Level %02d%s%s", lay.unlocked, DOT, level_name(*game, current).c_str()), centre, 19,
                        cream);
    note->set_name("PlayNote");
    note->set_outline_color(Showroom::NAVY);
    note->set_h_align(HAlign::Center);
    if (_motion()) {
        // A slow pulse that runs for as long as the button lives: 0.75 seconds up to 1.04 and the
        // same back. It ends at the scale it began with, so the loop has no jump.
        auto t = play->create_tween();
        t->set_loops();
        NodeRef<Button> pref(play);
        auto scale = [pref](double s) {
            if (Button* b = pref.get()) {
                // Repeated on each step because the centre moves when layout changes the button's
                // size, and scaling about an old centre would make it drift.
                b->center_pivot();
                b->set_scale(s);
            }
        };
        t->tween_property<double>(scale, 1.0, 1.04, 0.75).set_trans(Trans::Sine).set_ease(Ease::InOut);
        t->tween_property<double>(scale, 1.04, 1.0, 0.75).set_trans(Trans::Sine).set_ease(Ease::InOut);
    }

    // 5. Right column: the side buttons.
    auto* right = mid->add<VBoxContainer>(10);
    right->set_name("SideColumn");
    right->set_mouse_filter(MouseFilter::Ignore);
    right->set_custom_minimum_size({std::clamp(0.18 * content_width, 200.0, 260.0), 0});
    _lobby_tiles({Color::hex("72d65f"), Color::hex("ff5c8a"), Color::hex("ffc93c"), Color::hex("1fc99a")},
                 [&](const LobbyTile& t, Color tint) { return _side_button(right, t.icon, t.caption, t.act, tint); });
    for (Control* c : right->child_controls()) c->set_custom_minimum_size({0, 74});

    // This comes after the hero has been added, since the timer needs the tree. It undoes the
    // "hello" set while the preview was being made.
    if (greeting) _greet_back(hero, base);
}

// ---- the stage's life ---------------------------------------------------------------------------------------------

void Interface::_add_lobby_environment() {
    auto* air = add<LobbyFx>();
    air->set_name("LobbyFx");
    air->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    air->set_mouse_filter(MouseFilter::Ignore);
    // Between the painted backdrop and every control of the page.
    if (MarginContainer* m = safe.get()) move_child(air, m->index());
    // Stored before the refresh below, which would otherwise find no ambience and return without
    // configuring it.
    _lobby_fx = NodeRef<LobbyFx>(air);
    if (game && game->backdrop) {
        game->backdrop->lobby_overlay = true;
        game->backdrop->queue_redraw();
    }
    _refresh_lobby_effects();
}

// Passes the current graphics settings, motion setting and modal state on to the ambience and the
// hero stage. They hold copies, so this must run again when one of those values changes.
void Interface::_refresh_lobby_effects() {
    LobbyFx* air = _lobby_fx.get();
    if (!air || !game) return;
    const int tier = game->quality_tier();
    const int effects = game->effects_level;
    const bool motion = _motion();
    // An open modal page counts as covering the lobby, whichever kind it is.
    const bool covered = !modal_kind.empty();
    air->configure(tier, effects, game->graphics_value(std::string(GraphicsOptions::BACKGROUND_KEY)) == "high",
                   motion, covered);
    // The stage may be absent: the first call during a build comes before it exists, and the older
    // lobby does not create one.
    if (LobbyHeroStage* hero = _lobby_hero.get())
        hero->configure(tier, effects, game->graphics_value(std::string(GraphicsOptions::SHADOWS_KEY)) == "on",
                        motion, covered);
    // A covered or still lobby leaves its hero upright.
    if (covered || !motion)
        for (const auto& p : previews)
            if (CosmeticPreview* c = p.get()) stop_settling(*c);
}

// Answers a tap with the skin's own reaction if it has one and with the greeting otherwise. When
// neither starts, it returns without sound or ripple, so quick taps do not pile up sounds with
// nothing to see. An open modal blocks it altogether.
void Interface::_lobby_tap(CosmeticPreview* stage, const std::string& base) {
    if (!stage || !modal_kind.empty()) return;
    if (stage->supports_tap_reactions()) {
        if (!stage->play_tap_reaction()) return;
    } else if (!_lobby_greet(stage, base)) {
        return;
    }
    if (game) game->sound("meow");
    // A gentle nudge with no regard to direction; the change of hero passes its direction of 1 or
    // -1 instead.
    if (LobbyFx* air = _lobby_fx.get()) air->react(0.3);
    if (LobbyHeroStage* hero = _lobby_hero.get()) hero->react();
}

// Shows the hello pose and returns true if it started. It returns false without motion or while an
// earlier greeting is running, which _lobby_tap uses to decide whether to make a sound.
bool Interface::_lobby_greet(CosmeticPreview* stage, const std::string& base) {
    if (!stage || !_motion()) return false;
    if (auto running = stage->get_meta<std::shared_ptr<Tween>>("greet_tween"); running && running->is_valid())
        return false;
    set_mode(stage, "hello");
    auto t = stage->create_tween();
    NodeRef<CosmeticPreview> ref(stage);
    // The interval comes first and the callback second, and the tween runs them in that order:
    // hold the pose for 0.72 seconds, then return to the base. The stage is looked up again at the
    // end.
    t->tween_interval(GREET_SECONDS);
    t->tween_callback([ref, base] { set_mode(ref.get(), base); });
    // Stored on the stage itself, so the check for a running greeting belongs to this hero and
    // starts afresh with a newly built one.
    stage->set_meta("greet_tween", t);
    return true;
}

void Interface::_settle_lobby_mascot(CosmeticPreview* stage, int direction) {
    // The call arrives deferred, so the stage may have been freed or taken out of the tree in the
    // meantime.
    if (!stage || !stage->is_inside_tree()) return;
    // Ends an earlier sway and sets the hero upright first, so that two tweens do not write to the
    // same scale and rotation.
    stop_settling(*stage);
    // The tilt leans against the direction of the change: a step forward starts at -0.025 and a
    // step back at 0.025.
    const double tilt = -direction * SETTLE_TILT;
    NodeRef<CosmeticPreview> ref(stage);
    auto apply = [ref, tilt](double k) {
        CosmeticPreview* p = ref.get();
        if (!p) return;
        pivot_at_feet(*p);
        // k runs from 0 to 1. At 0 the scale is 0.972 with the full tilt, at 0.5 it is 0.972 +
        // 0.028 * 0.5 = 0.986 with half the tilt, and at 1 the hero stands at full size and
        // upright.
        p->set_scale(SETTLE_SCALE + (1 - SETTLE_SCALE) * k);
        p->set_rotation(tilt * (1 - k));
    };
    // Applies the starting pose at once, so the hero is not seen upright before the tween takes
    // its first step.
    apply(0);
    auto t = stage->create_tween();
    t->tween_property<double>(apply, 0.0, 1.0, SETTLE_SECONDS).set_trans(Trans::Cubic).set_ease(Ease::Out);
    // Lets stop_settling find the tween when a modal opens or motion is turned off before the sway
    // has ended.
    stage->set_meta("settle_tween", t);
    if (LobbyFx* air = _lobby_fx.get()) air->react(direction);
    if (LobbyHeroStage* hero = _lobby_hero.get()) hero->react();
}

// Moves to the next or previous owned hero, wrapping at both ends. It does not touch the stage
// itself: it leaves greet_next and the direction for the next lobby build and hands the chosen
// skin to the game.
void Interface::_cycle_skin(int step) {
    if (!game || step == 0) return;
    const ProgressRecord& d = game->store.data;
    // In the skin list's order, each listed skin once.
    std::vector<int> list;
    for (const SkinEntry& e : game->skins)
        if (owns(d, e.id) && std::find(list.begin(), list.end(), e.id) == list.end()) list.push_back(e.id);
    // With one hero or none there is nothing to change to, and the remainder below would fail on
    // an empty list.
    if (list.size() < 2) return;
    const auto at = std::find(list.begin(), list.end(), d.skin);
    const int n = static_cast<int>(list.size());
    // A current skin that is not in the list counts as standing at the first place, so a step
    // forward leads to the second entry and a step back to the last.
    const int p = at == list.end() ? 0 : static_cast<int>(at - list.begin());
    // Both values must be set before buy_skin, because a lobby built during that call reads them.
    greet_next = true;
    _lobby_direction = step > 0 ? 1 : -1;
    // C++ keeps the sign of a negative remainder, hence the added n. With four heroes, stepping
    // back from 0 gives -1, then 3; stepping forward from 3 gives 4 % 4 = 0. The id comes from the
    // owned list, so this is a change of skin and not a purchase.
    game->buy_skin(list[static_cast<size_t>(((p + step) % n + n) % n)]);
}

// Handles skins 24 to 53, both ends included, and returns false for others so that the caller can
// go on with its random pose. The result says that the skin belongs here, not that a reaction
// played; a refused reaction just stays silent.
bool Interface::_zuzu_tap(CosmeticPreview* stage) {
    if (!stage || stage->skin_id < 24 || stage->skin_id > 53) return false;
    if (stage->play_tap_reaction() && game) game->sound("meow");
    return true;
}

void Interface::_greet_back(CosmeticPreview* stage, const std::string& base) {
    // The timer comes from the tree, so this must not run while the interface is outside it.
    if (!stage || !is_inside_tree()) return;
    // A free timer: it outlives a rebuild and touches only a stage still alive.
    auto timer = tree()->create_timer(GREET_BACK_SECONDS);
    NodeRef<CosmeticPreview> ref(stage);
    timer->timeout.connect([ref, base] { set_mode(ref.get(), base); });
}

}  // namespace pz

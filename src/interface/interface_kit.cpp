// The widget kit: every page and dialog is made of these labels, raised
// buttons, cards, rows, plates, the page header and the scroll grid. Each
// function adds its widget to the parent it is given and returns it.
#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "heroes/mascot_showroom_ui.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "screens/touch_scroll.hpp"
#include "screens/ui_icon.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

// Turns short calls from the page builders into styled nodes, each layer reusing the one below.
// button() creates a button, _paint gives it a face for each state, and _wire adds the click
// sound, the action and the squeeze; the special buttons then override size or paint, so the later
// call wins. header() and page_scroll() append to `stack`, which makes call order the order on the
// page. Labels that must be found again are registered in `hud_refs` and scroll areas in
// `scrollers`. Callbacks that touch a widget later go through a NodeRef, because the widget may be
// gone by then.
StyleBoxFlat Interface::_style(Color color, Color border, double radius) const {
    return card_style(color, border, radius);
}

// The base of the text helpers. They call it first and then override font or outline, so a changed
// default here shows wherever they do not.
Label* Interface::label(const std::string& text, Node* parent, double font, Color color, bool wrap) {
    auto* l = parent->add<Label>(text);
    l->set_font(body_);
    l->set_font_size(font);
    l->set_font_color(color);
    l->set_outline_color(Color(1, 1, 1, 0.92f));
    // The outline jumps with the size: a font of 29 gets 5, one of 30 gets 9.
    l->set_outline_size(font >= 30 ? 9 : 5);
    // Labels often lie on buttons and cards, where they must not catch the click.
    l->set_mouse_filter(MouseFilter::Ignore);
    if (wrap) {
        // A wrapping label has no natural width of its own, so it also expands to take its width
        // from the container.
        l->set_autowrap(true);
        l->set_h_size_flags(SIZE_EXPAND_FILL);
    }
    return l;
}

// Swaps only the font, so the colour and the outline remain those label() chose for this size.
Label* Interface::title_label(const std::string& text, Node* parent, double size) {
    Label* l = label(text, parent, size);
    l->set_font(display_);
    return l;
}

// Sets its own outline after label() has set one: a size of 30 ends with 6 instead of 9, and a
// size of 20 with 4 instead of 5.
Label* Interface::_v6_label(const std::string& text, Node* parent, double size, Color colour, bool display) {
    Label* l = label(text, parent, size, colour);
    if (display) l->set_font(display_);
    l->set_outline_color(Color(1, 1, 1, 0.95f));
    l->set_outline_size(size >= 26 ? 6 : 4);
    return l;
}

// Returns the column for the content, not the card around it. Callers that need the card, such as
// _room_panels and _rarity, take the column's parent, so nothing may be put between the two.
VBoxContainer* Interface::panel(Node* parent, double gap) {
    auto* frame = parent->add<PanelContainer>();
    frame->set_name("Card");
    frame->set_panel_style(_style());
    frame->set_h_size_flags(SIZE_EXPAND_FILL);
    frame->set_mouse_filter(MouseFilter::Pass);
    auto* column = frame->add<VBoxContainer>(gap);
    column->set_mouse_filter(MouseFilter::Ignore);
    return column;
}

// Builds straight into `stack`, which must exist. The left card gives up the expand flag panel()
// set and keeps `left_width` as its minimum; the right card still expands and takes the remaining
// width.
std::pair<VBoxContainer*, VBoxContainer*> Interface::_room_panels(double left_width, const std::string& left_name,
                                                                  const std::string& right_name) {
    HBoxContainer* panels = row(stack, 18);
    panels->set_name("Panels");
    panels->set_v_size_flags(SIZE_EXPAND_FILL);
    VBoxContainer* left = panel(panels, 12);
    // Name and width belong on the card, since the row lays out the card and not the column inside
    // it.
    auto* left_card = static_cast<Control*>(left->parent());
    left_card->set_name(left_name);
    left_card->set_h_size_flags(SIZE_FILL);
    left_card->set_custom_minimum_size({left_width, 0});
    VBoxContainer* right = panel(panels, 10);
    static_cast<Control*>(right->parent())->set_name(right_name);
    return {left, right};
}

LineEdit* Interface::_address_field(Node* parent, const std::string& text, const std::string& placeholder) {
    auto* field = parent->add<LineEdit>(text);
    field->set_name("Address");
    field->set_placeholder(placeholder);
    field->set_custom_minimum_size({0, 52});
    field->set_font_color(look::WHITE);
    field->set_placeholder_color(look::SOFT);
    StyleBoxFlat face = _style(look::PURE, look::TINTS[0], 10);
    face.set_shadow_size(0);
    // The focused style is a copy that differs only in border colour, so margins and border width
    // match and the text does not move when the field gains focus.
    StyleBoxFlat focused = face;
    focused.set_border_color(look::LIME);
    field->set_style(face, focused);
    return field;
}

HBoxContainer* Interface::row(Node* parent, double gap) {
    auto* r = parent->add<HBoxContainer>(gap);
    // The gaps between the children must not catch clicks meant for what lies below the row.
    r->set_mouse_filter(MouseFilter::Ignore);
    return r;
}

// An invisible filler: along an axis where it expands, it takes up free room and pushes its
// siblings apart, as it does to move the play button to the right on the levels page.
Control* Interface::spacer(Node* parent, bool expand_h, bool expand_v) {
    auto* s = parent->add<Control>("Spacer");
    s->set_mouse_filter(MouseFilter::Ignore);
    s->set_h_size_flags(expand_h ? SIZE_EXPAND_FILL : SIZE_FILL);
    s->set_v_size_flags(expand_v ? SIZE_EXPAND_FILL : SIZE_FILL);
    return s;
}

void Interface::_style_scroll(ScrollContainer* scroll) {
    if (!scroll) return;
    StyleBoxFlat s = _style(Color(1, 1, 1, 0.6f), PURE, 22);
    // Set after _style, so 28 is the corner that counts, whatever card_style made of the 22.
    s.set_corner_radius_all(28);
    s.set_content_margin(SIDE_LEFT, 14);
    s.set_content_margin(SIDE_RIGHT, 18);
    s.set_content_margin(SIDE_TOP, 14);
    s.set_content_margin(SIDE_BOTTOM, 14);
    scroll->set_panel_style(s);
    scroll->set_bar_separation(10);
}

// ---- buttons -------------------------------------------------------------------------------------

void Interface::_paint(Button* b, Color tint, bool primary, double radius) {
    // Builds one state's face. `bottom` is the visible thickness of the button: 9 when raised, 3
    // when pressed or disabled. The lower margin follows it, 12 + 9 - 3 = 18 when raised and 12 +
    // 3 - 3 = 12 when sunk.
    auto face = [&](Color fill, Color edge, double bottom) {
        StyleBoxFlat s = _style(fill, edge, radius);
        s.set_border_width(SIDE_BOTTOM, bottom);
        // The label stays put as the edge sinks.
        s.set_content_margin(SIDE_BOTTOM, 12 + bottom - 3);
        return s;
    };
    // Replaces the styles of all five states, so a caller's change to a single state, like the
    // skew in _side_button, must come after _paint or it is lost.
    b->set_style(ButtonState::Normal, face(tint, tint.darkened(0.28f), 9));
    b->set_style(ButtonState::Hover, face(tint.lightened(0.14f), tint.darkened(0.2f), 9));
    b->set_style(ButtonState::Pressed, face(tint.darkened(0.1f), tint.darkened(0.3f), 3));
    // The disabled face takes nothing from the tint, so locked buttons look alike whatever colour
    // they were given.
    b->set_style(ButtonState::Disabled, face(DISABLED_FILL, PURE, 3));
    StyleBoxFlat focus = face(Color::transparent(), LIME, 3);
    // Focus draws just a border, with no centre or shadow, so that it does not cover the button's
    // own face.
    focus.set_draw_center(false);
    focus.set_shadow_size(0);
    b->set_style(ButtonState::Focus, focus);
    const Color ink = primary ? WHITE : PURE;
    for (ButtonState s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed, ButtonState::Focus})
        b->set_font_color(s, ink);
    b->set_font_color(ButtonState::Disabled, DISABLED_TEXT);
    // The outline comes from the button's own tint, so it suits any fill; primary buttons set its
    // size to 0 and go without.
    b->set_outline_color(tint.darkened(0.45f));
    b->set_outline_size(primary ? 0 : 7);
}

void Interface::_press(Button* b, bool down) {
    if (!b || !_motion()) return;
    // Looks through the whole chain of ancestors, so the depth of the button inside the list does
    // not matter. Press and release both leave here, so the scale of such a button is never
    // touched.
    for (Node* n = b->parent(); n; n = n->parent())
        if (dynamic_cast<ScrollContainer*>(n)) return;  // a drag that starts on a card does not squeeze it
    // A quick release can come while the press is still running; without the kill two tweens would
    // write the scale at once.
    if (auto running = b->get_meta<std::shared_ptr<Tween>>("press_tween")) running->kill();
    // Done at each press because layout may have resized the button since; the squeeze then
    // shrinks towards the middle.
    b->center_pivot();
    // On the menu with no dialog open the squeeze is gentler: down to 0.981 in 0.08 s instead of
    // 0.96 in 0.10 s.
    const bool lobby = game && game->page == "menu" && modal_kind.empty();
    const double to = down ? (lobby ? 0.981 : 0.96) : 1.0;
    const double secs = down ? (lobby ? 0.08 : 0.10) : (lobby ? 0.15 : 0.16);
    auto t = b->create_tween();
    NodeRef<Button> me(b);
    // Starts from the current scale, so a release halfway through, at 0.98 say, grows back from
    // 0.98 without a jump. The setter checks its reference at each step because the button may
    // vanish during the tween.
    t->tween_property<double>([me](double s) { if (Button* x = me.get()) x->set_scale(s); }, b->scale().x, to, secs)
        .set_trans(Trans::Cubic)
        .set_ease(Ease::Out);
    // Kept on the button itself so the next press or release can find and stop it.
    b->set_meta("press_tween", t);
}

// A primary button takes SUN and leaves the `_tint` counter alone; any other takes the next entry
// of TINTS, starting over at the end. The colours thus depend on the order of creation, and one
// more ordinary button shifts those built after it. Size, font and width flags are defaults that
// callers override on the returned button.
Button* Interface::button(const std::string& text, Node* parent, Action callback, bool primary) {
    auto* b = parent->add<Button>(text);
    b->set_font(display_);
    b->set_font_size(28);
    b->set_custom_minimum_size({0, 96});
    b->set_h_size_flags(SIZE_EXPAND_FILL);
    b->set_focus_mode(FocusMode::None);
    // Every call takes its turn, also when the caller repaints the button.
    const Color tint = primary ? SUN : TINTS[static_cast<size_t>(_tint++ % static_cast<int>(TINTS.size()))];
    _paint(b, tint, primary);
    _wire(b, std::move(callback));
    return b;
}

void Interface::_wire(Button* b, Action callback) {
    // "ui" first, then the action; the face squeezes while it is held.
    b->pressed.connect(b, [this, callback = std::move(callback)] {
        if (game) game->sound("ui");
        // An empty action is allowed; the button then just plays its sound.
        if (callback) callback();
    });
    // The squeeze handlers hold a reference instead of the raw pointer, and _press accepts the
    // null it may yield. They also capture `this`, so the interface must outlive its buttons.
    NodeRef<Button> me(b);
    b->button_down.connect(b, [this, me] { _press(me.get(), true); });
    b->button_up.connect(b, [this, me] { _press(me.get(), false); });
}

// Changes height and font but keeps the minimum width already set. Call it after button(), which
// would otherwise reset both to 96 and 28.
void Interface::_compact(Button* b, double height) {
    b->set_custom_minimum_size({b->custom_minimum_size().x, height});
    b->set_font_size(21);
}

// Gives three states the same flat face, so a choice button no longer reacts in colour to hover or
// press. The Disabled and Focus faces and the text outline stay as _paint left them, so this
// belongs after it. Pass false to turn a formerly selected button back to VIOLET.
void Interface::_selected_button(Button* b, bool selected) {
    // Corners of 20, as on every ordinary button.
    const StyleBoxFlat face = _style(selected ? SUN : VIOLET, PURE, 14);
    for (ButtonState s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed}) b->set_style(s, face);
    const Color ink = selected ? WHITE : PURE;
    for (ButtonState s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed, ButtonState::Focus})
        b->set_font_color(s, ink);
}

namespace {

// Offsets count from the host's centre, half the side each way. `lift` moves the icon up without
// resizing it, which balances the thicker lower edge of a button.
UiIcon* centred_icon(Control* host, const std::string& kind, double side, double lift = 0) {
    auto* ic = host->add<UiIcon>(kind, look::PURE, Vec2{side, side});
    ic->set_anchors_preset(LayoutPreset::Center);
    ic->set_offsets(-side / 2, -side / 2 - lift, side / 2, side / 2 - lift);
    return ic;
}

}  // namespace

Button* Interface::icon_button(const std::string& kind, Node* parent, Action callback, const std::string& hint) {
    Button* b = button("", parent, std::move(callback));
    b->set_custom_minimum_size({96, 96});
    // Drops the expand flag from button(), so in a row the button stays at its minimum width
    // instead of sharing the free space.
    b->set_h_size_flags(SIZE_FILL);
    b->set_tooltip_text(hint);
    centred_icon(b, kind, 42);
    return b;
}

Button* Interface::_side_button(Node* parent, const std::string& icon_kind, const std::string& text, Action callback,
                                Color tint) {
    Button* b = button(text, parent, std::move(callback));
    // Overrides the tint button() picked; the `_tint` counter has still moved on by one.
    _paint(b, tint);  // corners of 20
    b->set_custom_minimum_size({170, 60});
    b->set_font_size(19);
    b->set_v_size_flags(SIZE_EXPAND_FILL);
    // Edits the faces _paint has just set, so it must follow that call. Each state gets the same
    // skew and margin, or the button would change shape on hover or press.
    for (ButtonState s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed, ButtonState::Disabled,
                          ButtonState::Focus}) {
        StyleBoxFlat& f = b->edit_style(s);
        f.set_skew(-0.15);
        f.set_content_margin(SIDE_LEFT, 46);
    }
    auto* ic = b->add<UiIcon>(icon_kind, PURE, Vec2{30, 30});
    ic->set_anchors_preset(LayoutPreset::CenterLeft);
    // The icon covers x 12 to 42, and the left margin of 46 starts the text 4 beyond it.
    ic->set_offsets(12, -15, 42, 15);
    return b;
}

Button* Interface::_round_icon(Node* parent, const std::string& kind, Action callback, const std::string& hint,
                               Color tint, double side) {
    Button* b = button("", parent, std::move(callback));
    // Corner and icon scale with the side: a side of 50 gives a radius of 15 and an icon of 28,
    // which the lift of 3 puts from 17 above the centre to 11 below it.
    _paint(b, tint, false, std::floor(0.3 * side));
    b->set_custom_minimum_size({side, side});
    b->set_h_size_flags(SIZE_SHRINK_CENTER);
    b->set_v_size_flags(SIZE_SHRINK_CENTER);
    b->set_tooltip_text(hint);
    centred_icon(b, kind, 0.56 * side, 3);
    return b;
}

// Builds its button directly instead of through button(), because it needs two lines of text in
// different styles; it therefore does not use up a tint. _wire still gives it the same sound and
// squeeze as the others.
Button* Interface::_mode_card(Node* parent, const std::string& icon_kind, const std::string& title,
                              const std::string& sub, Color tint, Action callback) {
    auto* b = parent->add<Button>("");
    b->set_name("ModeCard");
    b->set_custom_minimum_size({0, 84});
    b->set_v_size_flags(SIZE_EXPAND_FILL);
    b->set_focus_mode(FocusMode::None);
    auto face = [&](Color fill, double bottom) {
        StyleBoxFlat s = _style(fill, tint.darkened(0.32f), 18);
        // Replaces the corner that came from the 18 passed to _style.
        s.set_corner_radius_all(24);
        s.set_skew(0.22);
        s.set_border_width(SIDE_BOTTOM, bottom);
        s.set_shadow_size(0);
        return s;
    };
    b->set_style(ButtonState::Normal, face(tint, 9));
    b->set_style(ButtonState::Hover, face(tint.lightened(0.1f), 9));
    b->set_style(ButtonState::Pressed, face(tint.darkened(0.12f), 3));
    b->set_style(ButtonState::Disabled, face(DISABLED_FILL, 3));
    auto* inner = b->add<HBoxContainer>(14);
    // The content covers the whole card, so it must let the mouse through to the button beneath.
    inner->set_mouse_filter(MouseFilter::Ignore);
    inner->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // Applied after the preset, which would reset them. The content is inset by 22 left, 10 above,
    // 18 right and 14 below, which keeps it clear of the bottom edge of 9.
    inner->set_offsets(22, 10, -18, -14);
    auto* ic = inner->add<UiIcon>(icon_kind, PURE, Vec2{54, 54});
    ic->set_v_size_flags(SIZE_SHRINK_CENTER);
    auto* col = inner->add<VBoxContainer>(0);
    col->set_mouse_filter(MouseFilter::Ignore);
    col->set_h_size_flags(SIZE_EXPAND_FILL);
    col->set_v_size_flags(SIZE_SHRINK_CENTER);
    // Text that is too long is cut at the column instead of running over the slanted side.
    col->set_clip_contents(true);
    Label* t = label(title, col, 32, PURE);
    t->set_font(display_);
    t->set_outline_color(tint.darkened(0.5f));
    t->set_outline_size(10);
    Label* s = label(sub, col, 18, PURE);
    s->set_outline_color(tint.darkened(0.55f));
    s->set_outline_size(7);
    s->set_overrun(TextOverrun::Clip);
    _wire(b, std::move(callback));
    return b;
}

// ---- icons and values --------------------------------------------------------------------------------

UiIcon* Interface::put_icon(Node* parent, const std::string& kind, Vec2 at, Vec2 dimensions, Color color) {
    auto* ic = parent->add<UiIcon>(kind, color, dimensions);
    // Position and size are set by hand, so the parent must be one that does not lay out its
    // children.
    ic->set_position(at);
    ic->set_size(dimensions);
    return ic;
}

HBoxContainer* Interface::_icon_value(Node* parent, const std::string& kind, const std::string& value, double font) {
    HBoxContainer* r = row(parent, 8);
    // The icon is 6 larger than the font, so a font of 26 gets an icon of 32.
    auto* ic = r->add<UiIcon>(kind, UiIcon::DEFAULT_COLOR, Vec2{font + 6, font + 6});
    ic->set_v_size_flags(SIZE_SHRINK_CENTER);
    Label* v = label(value, r, font);
    v->set_font(display_);
    v->set_v_size_flags(SIZE_SHRINK_CENTER);
    return r;
}

PanelContainer* Interface::_star_capsule(Node* parent, const std::string& value) {
    auto* cap = parent->add<PanelContainer>();
    cap->set_name("StarCapsule");
    StyleBoxFlat cs = _style(Color(1, 1, 1, 0.94f), Color::hex("ffd27a"), 24);
    cs.set_corner_radius_all(30);
    cs.set_content_margin(SIDE_TOP, 5);
    cs.set_content_margin(SIDE_BOTTOM, 5);
    cs.set_content_margin(SIDE_LEFT, 12);
    cs.set_content_margin(SIDE_RIGHT, 18);
    cs.set_shadow_size(6);
    cap->set_panel_style(cs);
    cap->set_v_size_flags(SIZE_SHRINK_CENTER);
    cap->set_mouse_filter(MouseFilter::Ignore);
    HBoxContainer* cr = row(cap, 8);
    cr->add<UiIcon>("star", SUN, Vec2{32, 32})->set_v_size_flags(SIZE_SHRINK_CENTER);
    Label* n = label(value, cr, 22);
    n->set_font(display_);
    // Reserves room for the digits, so the capsule does not get narrower for a short number.
    n->set_custom_minimum_size({48, 0});
    n->set_v_size_flags(SIZE_SHRINK_CENTER);
    return cap;
}

PanelContainer* Interface::_currency_plate(Node* parent, const std::string& kind, const std::string& value,
                                           const std::string& ref, Action plus, bool compact) {
    // Any kind other than "coin" and "token" falls through to the diamond colour.
    const Color accent = kind == "coin" ? COIN : kind == "token" ? TOKEN : DIAMOND;
    auto* plate = parent->add<PanelContainer>();
    plate->set_name("Plate");
    StyleBoxFlat s(Color::hex("282250"));
    s.set_border_width_all(2);
    // The general width goes first, since setting it later would overwrite the thicker bottom
    // border.
    s.set_border_width(SIDE_BOTTOM, 3);
    s.set_border_color(accent);
    s.set_corner_radius_all(compact ? 16 : 19);
    s.set_shadow_color(Color::hex("160f30").with_alpha(0.67f));
    s.set_shadow_size(2);
    s.set_shadow_offset({0, 2});
    s.set_content_margin(SIDE_LEFT, compact ? 6 : 9);
    // With a plus button the right margin shrinks to 4, so the button sits close to the plate's
    // end.
    s.set_content_margin(SIDE_RIGHT, plus ? 4 : (compact ? 9 : 12));
    s.set_content_margin(SIDE_TOP, 3);
    s.set_content_margin(SIDE_BOTTOM, 4);
    s.set_anti_aliased(true);
    plate->set_panel_style(s);
    plate->set_custom_minimum_size({0, compact ? 43.0 : 55.0});
    plate->set_v_size_flags(SIZE_SHRINK_CENTER);
    plate->set_mouse_filter(MouseFilter::Ignore);
    HBoxContainer* r = row(plate, compact ? 5 : 7);
    const double icon = compact ? 32 : 39;
    r->add<UiIcon>(kind, accent, Vec2{icon, icon})->set_v_size_flags(SIZE_SHRINK_CENTER);
    // Coin digits outside the HUD start where the rolling counter stands.
    const bool rolls = kind == "coin" && ref != "coins";
    // If the counter stands at 119.6 while `value` is "150", the plate opens with "120". A
    // negative `shown_coins` means there is no counter to follow, and `value` is shown as given.
    const std::string shown = rolls && shown_coins >= 0 ? std::to_string(std::llround(shown_coins)) : value;
    Label* digits = label(shown, r, compact ? 23 : 28, Color::hex("fff8eb"));
    digits->set_name("Digits");
    digits->set_font(display_);
    digits->set_outline_color(Color::hex("171334"));
    digits->set_outline_size(3);
    digits->set_custom_minimum_size({compact ? 32.0 : 43.0, 0});
    digits->set_v_size_flags(SIZE_SHRINK_CENTER);
    digits->set_v_align(VAlign::Center);
    // A key holds one label, so the plate built last under the same `ref` is the one later updates
    // reach.
    if (!ref.empty()) hud_refs[ref] = NodeRef<Control>(digits);
    // A coin plate can be registered twice: the one in the header is found as "wallet" and as
    // "coin_roll".
    if (rolls) hud_refs["coin_roll"] = NodeRef<Control>(digits);
    if (plus) {
        auto* p = r->add<Button>("");
        p->set_name("Plus");
        p->set_tooltip_text("Tukar Token");
        p->set_custom_minimum_size({46, 46});
        p->set_v_size_flags(SIZE_SHRINK_CENTER);
        p->set_focus_mode(FocusMode::None);
        const Color teal = Color::hex("57c8a8");
        auto face = [&](Color fill) {
            StyleBoxFlat f(fill);
            f.set_corner_radius_all(13);
            f.set_border_width(SIDE_BOTTOM, 4);
            f.set_border_color(Color::hex("256f65"));
            f.set_anti_aliased(true);
            return f;
        };
        p->set_style(ButtonState::Normal, face(teal));
        p->set_style(ButtonState::Hover, face(teal.lightened(0.13f)));
        p->set_style(ButtonState::Pressed, face(teal.darkened(0.14f)));
        // The focus ring is built from an empty style and has no centre, so the teal face is not
        // painted over.
        StyleBoxFlat ring = StyleBoxFlat::empty();
        ring.set_draw_center(false);
        ring.set_border_width_all(2);
        ring.set_border_color(Color::hex("fff1b5"));
        ring.set_corner_radius_all(13);
        p->set_style(ButtonState::Focus, ring);
        auto* ic = p->add<UiIcon>("plus", Color::hex("132d3c"), Vec2{24, 24});
        ic->set_anchors_preset(LayoutPreset::Center);
        ic->set_offsets(-12, -12, 12, 12);
        // Connected by hand instead of through _wire: it plays the same sound but does not
        // squeeze. `plus` needs no check inside because this block runs only when it is set.
        p->pressed.connect(p, [this, plus] {
            if (game) game->sound("ui");
            plus();
        });
    }
    return plate;
}

// ---- header and lists ----------------------------------------------------------------------------------

void Interface::header(const std::string& title, Action back, bool showroom) {
    // Without a stack or a game there is nowhere to build and nothing to show, so the call does
    // nothing.
    if (!stack || !game) return;
    HBoxContainer* r = row(stack, 18);
    r->set_name("Header");
    Game* g = game;
    // An empty `back` falls back to the menu, so only pages deeper down need to pass an action.
    Button* b = icon_button("back", r, back ? back : Action([g] { g->show_menu(); }), "Kembali");
    b->set_name("Back");
    b->set_v_size_flags(SIZE_SHRINK_CENTER);
    // Wrapping also makes the title expand, which pushes the plates to the right end of the row.
    Label* t = label(title, r, 44, WHITE, true);
    t->set_font(display_);
    t->set_outline_size(12);
    t->set_v_size_flags(SIZE_SHRINK_CENTER);
    // Comes after the normal styling because it replaces the button's paint and the title's colour
    // and outline.
    if (showroom) {
        Showroom::paint(b, Showroom::EDGE);
        t->set_font_color(Showroom::TEXT);
        t->set_outline_size(0);
    }
    const auto& d = game->store.data;
    // The key is "wallet" and not "coins", which makes this plate start from the rolling counter
    // instead of the stored amount.
    _currency_plate(r, "coin", std::to_string(d.coins), "wallet");
    _currency_plate(r, "token", std::to_string(d.tokens), "tokens");
    _currency_plate(r, "diamond", std::to_string(d.diamonds), "diamonds");
    _star_capsule(r, std::to_string(game->store.total_stars()));
}

// Gives one to four columns. A minimum under 310 counts as 310, and each cell adds a gap of 16: a
// width of 1200 with a minimum of 215 gives 1176 / 326 = 3.6, so 3 columns. A width of 2000 would
// give 6 and is capped at 4. A width that is zero, negative or not finite ends at 1.
int Interface::grid_columns(double width, double min_width) {
    const double cell = std::max(std::isfinite(min_width) ? min_width : 0.0, 310.0) + 16;
    const double n = std::floor((std::isfinite(width) ? width : 0.0) - 24) / cell;
    return std::clamp(static_cast<int>(std::floor(std::max(0.0, n))), 1, 4);
}

// Returns null without a `stack`; scroll_grid hands that on, so its callers have to check too.
TouchScroll* Interface::page_scroll(const std::string& name) {
    if (!stack) return nullptr;
    auto* scroll = stack->add<TouchScroll>();
    scroll->set_name(name);
    scroll->set_h_size_flags(SIZE_EXPAND_FILL);
    scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    // Content cannot be scrolled sideways, so it has to fit the width; scroll_grid picks its
    // column count for that reason.
    scroll->set_horizontal_mode(ScrollMode::Disabled);
    scroll->set_vertical_mode(ScrollMode::Auto);
    _style_scroll(scroll);
    scrollers.push_back(NodeRef<TouchScroll>(scroll));
    return scroll;
}

GridContainer* Interface::scroll_grid(double min_width) {
    TouchScroll* scroll = page_scroll("ScrollGrid");
    if (!scroll) return nullptr;
    // `content_width` must be up to date before the call, as the number of columns is fixed here
    // and not worked out again on a resize.
    auto* grid = scroll->add<GridContainer>(grid_columns(content_width, min_width));
    grid->set_name("Grid");
    grid->set_h_size_flags(SIZE_EXPAND_FILL);
    grid->set_separation(16, 16);
    grid->set_mouse_filter(MouseFilter::Ignore);
    return grid;
}

// ---- marks and lookups -----------------------------------------------------------------------------------

Color Interface::rarity_frame_color(int64_t price, const std::string& tier) {
    // A known tier decides on its own; the price counts only when the tier has no colour.
    if (auto c = look::tier_color(tier)) return *c;
    // The limits belong to the upper band: 149 is still blue, 150 is violet, and 250 or more gets
    // SUN.
    if (price <= 0) return Color::hex("1fc99a");
    if (price < 150) return Color::hex("2fb8ff");
    if (price < 250) return Color::hex("8a6cff");
    return SUN;
}

// Expects the column returned by panel() and repaints the card around it. If the parent is not a
// PanelContainer, nothing changes.
void Interface::_rarity(Control* v, int64_t price, const std::string& tier) {
    if (!v) return;
    const Color c = rarity_frame_color(price, tier);
    auto* card = dynamic_cast<PanelContainer*>(v->parent());
    if (!card) return;
    StyleBoxFlat face = _style(INK, c);
    face.set_border_width_all(6);
    // Only these two tiers glow, with a wide shadow in the frame's own colour.
    if (tier == "legend" || tier == "mythic") {
        face.set_shadow_color(c.with_alpha(0.55f));
        face.set_shadow_size(16);
    }
    card->set_panel_style(face);
}

Control* Interface::_corner_dot(Button* b) {
    if (!b) return nullptr;
    auto* dot = b->add<Panel>();
    dot->set_name("CornerDot");
    StyleBoxFlat s(Color::hex("ff3b5c"));
    s.set_corner_radius_all(12);
    s.set_border_width_all(3);
    s.set_border_color(PURE);
    s.set_anti_aliased(true);
    dot->set_panel_style(s);
    dot->set_mouse_filter(MouseFilter::Ignore);
    dot->set_anchors_preset(LayoutPreset::TopRight);
    // Measured from the top right corner: x -30 to -6 and y 4 to 28 make a square of 24, which the
    // corner radius of 12 turns into a circle.
    dot->set_offsets(-30, 4, -6, 28);
    return dot;
}

// Searches the list by id, so ids need not match positions. An unknown id or a missing game gives
// an empty name.
std::string Interface::_skin_name(int id) const {
    if (!game) return "";
    for (const SkinEntry& e : game->skins)
        if (e.id == id) return e.name;
    return "";
}

void Interface::message_line(Node* parent) {
    Label* m = label(message, parent, 22, LIME, true);
    m->set_name("Message");
    m->set_h_align(HAlign::Center);
    // The label is added even when there is no message, just hidden, so that a later message can
    // be shown through `hud_refs` without rebuilding the page.
    m->set_visible(!message.empty());
    hud_refs["message"] = NodeRef<Control>(m);
}

}  // namespace pz

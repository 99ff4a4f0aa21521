// The interface's building kit: every page and dialog is made of these
// labels, raised buttons, cards, rows, plates and the page header.
#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "interface/hud_icon.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

Label* Interface::label(const std::string& text, Node* parent, double size, bool wrap) {
    auto* l = parent->add<Label>(text);
    l->set_font(body_);
    l->set_font_size(size);
    l->set_font_color(CREAM);
    l->set_outline_color(NAVY_DEEP.with_alpha(0.85f));
    l->set_outline_size(size >= 30 ? 4 : 0);
    l->set_mouse_filter(MouseFilter::Ignore);
    if (wrap) {
        l->set_autowrap(true);
        l->set_h_size_flags(SIZE_EXPAND_FILL);
    }
    return l;
}

Label* Interface::title_label(const std::string& text, Node* parent, double size) {
    Label* l = label(text, parent, size);
    l->set_font(display_);
    l->set_outline_size(std::max(3.0, std::round(size * 0.11)));
    l->set_outline_color(NAVY_DEEP);
    return l;
}

void Interface::_paint(Button* b, Color tint, bool primary, double radius) {
    auto face = [&](Color fill, Color edge, double bottom) {
        StyleBoxFlat s = card_style(fill, edge, radius);
        s.set_border_width(SIDE_BOTTOM, bottom);
        s.set_content_margin(SIDE_BOTTOM, 12 + bottom - 3);
        return s;
    };
    b->set_style(ButtonState::Normal, face(tint, tint.darkened(0.28f), 9));
    b->set_style(ButtonState::Hover, face(tint.lightened(0.14f), tint.darkened(0.2f), 9));
    b->set_style(ButtonState::Pressed, face(tint.darkened(0.1f), tint.darkened(0.3f), 3));
    StyleBoxFlat off = face(DISABLED_FILL, DISABLED_FILL.lightened(0.15f), 3);
    off.set_shadow_size(0);
    b->set_style(ButtonState::Disabled, off);
    StyleBoxFlat focus = face(Color::transparent(), PINK, 3);
    focus.set_draw_center(false);
    focus.set_shadow_size(0);
    b->set_style(ButtonState::Focus, focus);
    const Color ink = primary ? NAVY : Color::white();
    for (ButtonState s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed, ButtonState::Focus})
        b->set_font_color(s, ink);
    b->set_font_color(ButtonState::Disabled, DISABLED_TEXT);
    b->set_outline_color(tint.darkened(0.45f));
    b->set_outline_size(primary ? 0 : std::max(2.0, std::round(b->font_size() * 0.13)));
}

Button* Interface::button(const std::string& text, Node* parent, Action on_press, bool primary) {
    auto* b = parent->add<Button>(text);
    b->set_font(display_);
    b->set_font_size(28);
    b->set_custom_minimum_size({0, 80});
    b->set_h_size_flags(SIZE_EXPAND_FILL);
    b->set_focus_mode(FocusMode::None);
    Color tint = primary ? SUN : TINTS[static_cast<size_t>(tint_++ % static_cast<int>(TINTS.size()))];
    _paint(b, tint, primary);
    NodeRef<Button> me(b);
    b->pressed.connect(b, [this, on_press] {
        if (game) game->sound("ui");
        if (on_press) on_press();
    });
    // A squeeze while held, springing back on release (none with motion off).
    auto squeeze = [this, me](bool down) {
        Button* btn = me.get();
        if (!btn || !_motion()) return;
        const bool lobby = game && game->page == "menu" && modal_kind.empty();
        const double to = down ? (lobby ? 0.981 : 0.96) : 1.0;
        const double secs = down ? (lobby ? 0.08 : 0.10) : (lobby ? 0.15 : 0.16);
        btn->center_pivot();
        auto t = btn->create_tween();
        double from = btn->scale().x;
        t->tween_property<double>([me](double s) { if (Button* x = me.get()) x->set_scale(s); }, from, to, secs)
            .set_trans(Trans::Cubic)
            .set_ease(Ease::Out);
    };
    b->button_down.connect(b, [squeeze] { squeeze(true); });
    b->button_up.connect(b, [squeeze] { squeeze(false); });
    return b;
}

void Interface::_compact(Button* b, double height) {
    b->set_custom_minimum_size({b->custom_minimum_size().x, height});
    b->set_font_size(21);
    if (b->outline_size() > 0) b->set_outline_size(3);
}

void Interface::_fix_disabled(Node* root) {
    // Grey text on a disabled face reads better without its dark rim.
    if (auto* b = dynamic_cast<Button*>(root); b && b->is_disabled()) b->set_outline_size(0);
    for (const auto& c : root->children()) _fix_disabled(c.get());
}

VBoxContainer* Interface::card(Node* parent, double gap) {
    auto* frame = parent->add<PanelContainer>();
    frame->set_panel_style(card_style(CARD.with_alpha(0.94f), CARD_BORDER, 20));
    frame->set_h_size_flags(SIZE_EXPAND_FILL);
    frame->set_mouse_filter(MouseFilter::Pass);
    auto* column = frame->add<VBoxContainer>(gap);
    column->set_mouse_filter(MouseFilter::Ignore);
    return column;
}

HBoxContainer* Interface::row(Node* parent, double gap) {
    auto* r = parent->add<HBoxContainer>(gap);
    r->set_mouse_filter(MouseFilter::Ignore);
    return r;
}

Control* Interface::spacer(Node* parent, bool expand_h, bool expand_v) {
    auto* s = parent->add<Control>("Spacer");
    s->set_mouse_filter(MouseFilter::Ignore);
    s->set_h_size_flags(expand_h ? SIZE_EXPAND_FILL : SIZE_FILL);
    s->set_v_size_flags(expand_v ? SIZE_EXPAND_FILL : SIZE_FILL);
    return s;
}

Control* Interface::currency_plate(Node* parent, const std::string& kind, const std::string& value,
                                   const std::string& ref_name, bool compact) {
    const Color accent = kind == "coin" ? COIN : kind == "token" ? TOKEN : DIAMOND;
    auto* plate = parent->add<PanelContainer>();
    plate->set_name("Plate");
    StyleBoxFlat s(Color::hex("282250"));
    s.set_border_width_all(2);
    s.set_border_width(SIDE_BOTTOM, 3);
    s.set_border_color(accent);
    s.set_corner_radius_all(compact ? 16 : 19);
    s.set_shadow_color(Color::hex("160f30").with_alpha(0.67f));
    s.set_shadow_size(2);
    s.set_shadow_offset({0, 2});
    s.set_content_margin(SIDE_LEFT, compact ? 6 : 9);
    s.set_content_margin(SIDE_RIGHT, compact ? 9 : 12);
    s.set_content_margin(SIDE_TOP, 3);
    s.set_content_margin(SIDE_BOTTOM, 4);
    plate->set_panel_style(s);
    plate->set_custom_minimum_size({0, compact ? 43.0 : 55.0});
    plate->set_v_size_flags(SIZE_SHRINK_CENTER);
    plate->set_mouse_filter(MouseFilter::Ignore);
    auto* r = row(plate, compact ? 5 : 7);
    const double icon = compact ? 32 : 39;
    auto* ic = r->add<HudIcon>(kind, accent, Vec2{icon, icon});
    ic->set_v_size_flags(SIZE_SHRINK_CENTER);
    Label* digits = label(value, r, compact ? 23 : 28);
    digits->set_font(display_);
    digits->set_font_color(Color::hex("fff8eb"));
    digits->set_outline_color(Color::hex("171334"));
    digits->set_outline_size(3);
    digits->set_custom_minimum_size({compact ? 32.0 : 43.0, 0});
    digits->set_v_size_flags(SIZE_SHRINK_CENTER);
    digits->set_v_align(VAlign::Center);
    if (!ref_name.empty()) hud_refs[ref_name] = NodeRef<Control>(digits);
    return plate;
}

void Interface::header(const std::string& title, Action back) {
    if (!stack_ || !game) return;
    HBoxContainer* r = row(stack_, 18);
    r->set_name("Header");
    Game* g = game;
    Button* b = button("", r, back ? back : Action([g] { g->show_menu(); }));
    b->set_name("Back");
    b->set_tooltip_text("Kembali");
    b->set_custom_minimum_size({80, 80});
    b->set_h_size_flags(SIZE_FILL);
    auto* ic = b->add<HudIcon>("back", Color::white(), Vec2{38, 38});
    ic->set_anchors_and_offsets_preset(LayoutPreset::Center);
    Label* t = title_label(title, r, 44);
    t->set_h_size_flags(SIZE_EXPAND_FILL);
    t->set_v_size_flags(SIZE_SHRINK_CENTER);
    t->set_autowrap(true);
    const auto& d = game->store.data;
    currency_plate(r, "coin", std::to_string(d.coins), "wallet");
    currency_plate(r, "token", std::to_string(d.tokens), "tokens");
    currency_plate(r, "diamond", std::to_string(d.diamonds), "diamonds");
    // The star capsule: every star earned so far.
    auto* cap = r->add<PanelContainer>();
    StyleBoxFlat cs = card_style(Color(1, 1, 1, 0.94f), Color::hex("ffd27a"), 24);
    cs.set_content_margin(SIDE_TOP, 5);
    cs.set_content_margin(SIDE_BOTTOM, 5);
    cs.set_content_margin(SIDE_LEFT, 12);
    cs.set_content_margin(SIDE_RIGHT, 18);
    cs.set_shadow_size(6);
    cap->set_panel_style(cs);
    cap->set_v_size_flags(SIZE_SHRINK_CENTER);
    cap->set_mouse_filter(MouseFilter::Ignore);
    HBoxContainer* cr = row(cap, 8);
    cr->add<HudIcon>("star", GOLD, Vec2{32, 32})->set_v_size_flags(SIZE_SHRINK_CENTER);
    Label* n = label(std::to_string(game->store.total_stars()), cr, 22);
    n->set_font(display_);
    n->set_font_color(NAVY);
    n->set_custom_minimum_size({48, 0});
    n->set_v_size_flags(SIZE_SHRINK_CENTER);
}

void Interface::message_line(Node* parent) {
    Label* m = label(message, parent, 22, true);
    m->set_name("Message");
    m->set_font_color(SUN);
    m->set_h_align(HAlign::Center);
    m->set_visible(!message.empty());
    hud_refs["message"] = NodeRef<Control>(m);
}

}  // namespace pz

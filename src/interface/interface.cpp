// The layer itself: the page router, the teardown, the modal frame and its
// dismissal, the per-frame step, the safe area and the pad lookups.
#include "interface/interface.hpp"

#include <algorithm>
#include <cmath>

#include "engine/canvas/viewport.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/tween.hpp"
#include "engine/io/paths.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/theme.hpp"
#include "interface/interface_look.hpp"
#include "interface/loading_card.hpp"
#include "play/backdrop.hpp"
#include "play/tutorials.hpp"
#include "screens/qvr_intro.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

Interface::Interface() : Control("Interface") {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    set_mouse_filter(MouseFilter::Ignore);
    // Dialogs and the HUD keep working while anything pauses the tree.
    set_process_mode(ProcessMode::Always);
    set_process(true);
    body_ = Font::default_font();
    display_ = Font::load(io::packaged("assets/fonts/lilitaone.ttf"));
    theme_ = std::make_shared<Theme>();
    theme_->default_font = body_;
    theme_->default_font_size = 20;
    theme_->label_color = CREAM;
    theme_->label_outline_color = NAVY_DEEP;
    set_theme(theme_);
}

Interface::~Interface() = default;

void Interface::_enter_tree() {
    Control::_enter_tree();
    if (Viewport* vp = viewport())
        viewport_conn_ = vp->size_changed.connect(this, [this] { _request_rebuild(); });
}

void Interface::_exit_tree() {
    viewport_conn_.disconnect();
    Control::_exit_tree();
}

bool Interface::_motion() const { return !game || game->store.data.settings.motion; }

// ---- safe area and pads -------------------------------------------------------------------------

Rect2 Interface::safe_rect() const {
    const Viewport* vp = viewport();
    if (!vp && game) vp = game->host.viewport();
    Vec2 extent = vp ? vp->visible_size() : Vec2{Viewport::DESIGN_WIDTH, Viewport::DESIGN_HEIGHT};
    if (safe_override) {
        // Insets from a command line: never negative, never more than the screen.
        auto in = *safe_override;
        for (double& v : in) v = std::isfinite(v) ? std::max(0.0, v) : 0.0;
        double w = std::max(0.0, extent.x - in[0] - in[2]);
        double h = std::max(0.0, extent.y - in[1] - in[3]);
        return {std::min(in[0], extent.x), std::min(in[1], extent.y), w, h};
    }
    return vp ? vp->safe_rect() : Rect2{{0, 0}, extent};
}

std::optional<Rect2> Interface::control_rect(std::string_view action) const {
    for (const auto& [name, pad] : control_rects)
        if (name == action && pad.alive()) return pad->screen_rect();
    return std::nullopt;
}

std::string Interface::pad_at(Vec2 point) const {
    for (const auto& [name, pad] : control_rects)
        if (pad.alive() && pad->is_visible_in_tree() && pad->screen_rect().has_point(point)) return name;
    return "";
}

Control* Interface::ref(std::string_view name) const {
    auto it = hud_refs.find(name);
    return it == hud_refs.end() ? nullptr : it->second.get();
}

QvrIntro* Interface::intro() const {
    if (!intro_host_.alive()) return nullptr;
    return dynamic_cast<QvrIntro*>(intro_host_->find_child("QvrIntro", false));
}

namespace {

void collect_texts(const Node* n, std::vector<std::string>& out) {
    if (!n->is_visible()) return;
    if (auto* l = dynamic_cast<const Label*>(n)) {
        if (!l->text().empty()) out.push_back(l->text());
    } else if (auto* b = dynamic_cast<const Button*>(n)) {
        if (!b->text().empty()) out.push_back(b->text());
    }
    for (const auto& c : n->children()) collect_texts(c.get(), out);
}

Button* first_button(const Node* n, std::string_view text) {
    if (!n->is_visible()) return nullptr;
    if (auto* b = dynamic_cast<const Button*>(n))
        if (b->text() == text && !b->is_disabled()) return const_cast<Button*>(b);
    for (const auto& c : n->children())
        if (Button* b = first_button(c.get(), text)) return b;
    return nullptr;
}

}  // namespace

Button* Interface::find_button(std::string_view text) const { return first_button(this, text); }

std::vector<std::string> Interface::shown_texts() const {
    std::vector<std::string> out;
    collect_texts(this, out);
    return out;
}

// ---- teardown and router --------------------------------------------------------------------------

void Interface::_stash(std::unique_ptr<Node> node) {
    // Taken out of the tree now, destroyed after this frame's callbacks: the
    // button whose press rebuilt the page is still unwinding its handler.
    if (!node) return;
    doomed_.push_back(std::move(node));
    if (!doom_scheduled_ && is_inside_tree()) {
        doom_scheduled_ = true;
        call_deferred([this] {
            doom_scheduled_ = false;
            doomed_.clear();
        });
    }
}

void Interface::clear() {
    loading_.reset();
    intro_host_.reset();
    ad_button_.reset();
    ad_note_.reset();
    exclaim_.reset();
    exclaim_text_.clear();
    star_pulse_index_ = -1;
    star_pulse_left_ = 0;
    if (game && game->backdrop && game->backdrop->lobby_overlay) {
        game->backdrop->lobby_overlay = false;
        game->backdrop->set_color_mult(Color::white());
    }
    modal_kind.clear();
    modal_roots_.clear();
    control_rects.clear();
    hud_refs.clear();
    stack_ = nullptr;
    while (child_count() > 0) _stash(remove_child(child(-1)));
    if (game) {
        game->hud_stats = nullptr;
        game->hint_text = nullptr;
        game->hud_text = nullptr;
    }
}

void Interface::_request_rebuild() {
    if (!game) return;
    // The intro sizes itself; a rebuild would restart it.
    if (built_page_ == "intro" && game->page == "intro" && intro_host_.alive()) {
        if (QvrIntro* q = intro(); q && viewport()) q->set_size(viewport()->visible_size());
        return;
    }
    if (rebuild_scheduled_) return;
    rebuild_scheduled_ = true;
    call_deferred([this] {
        if (!rebuild_scheduled_) return;
        rebuild_scheduled_ = false;
        rebuild();
    });
}

Control* Interface::_page_frame(bool veil) {
    auto* page = add<Control>("Page");
    page->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    page->set_mouse_filter(MouseFilter::Ignore);
    if (veil) {
        auto* wash = page->add<Panel>();
        wash->set_name("Veil");
        wash->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        wash->set_panel_style(StyleBoxFlat(VEIL));
        wash->set_mouse_filter(MouseFilter::Ignore);
    }
    const Rect2 safe = safe_rect();
    const double side = std::max(48.0, (safe.size.x - 1560.0) / 2.0);
    auto* margin = page->add<MarginContainer>();
    margin->set_name("Safe");
    margin->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    margin->set_mouse_filter(MouseFilter::Ignore);
    const Vec2 full = viewport() ? viewport()->visible_size() : safe.end();
    margin->set_margins(safe.left() + side, safe.top() + 36, full.x - safe.right() + side,
                        full.y - safe.bottom() + 36);
    content_width_ = std::max(0.0, safe.size.x - 2 * side);
    stack_ = margin->add<VBoxContainer>(16);
    stack_->set_name("Stack");
    stack_->set_mouse_filter(MouseFilter::Ignore);
    return page;
}

void Interface::rebuild() {
    _route();
    _fix_disabled(this);
}

void Interface::_route() {
    rebuild_scheduled_ = false;
    tint_ = 0;
    if (!game) return;
    clear();
    ++rebuilds_;
    const std::string& page = game->page;
    const bool changed = built_page_ != page;
    built_page_ = page;
    // A purchase's message belongs to the page it was made on.
    if (changed) message.clear();

    if (page == "intro") {
        _build_intro();
        return;
    }
    if (page == "splash" || page == "loading") {
        _build_loading_screen(page == "loading");
        return;
    }
    if (page == "game") {
        _build_hud();
        if (game->exhausted) _out_of_lives();
        else if (game->paused) _pause_dialog();
        return;
    }
    if (page == "complete") {
        _page_frame(false);
        if (game->level_index >= Game::ENDLESS_BASE && !game->race_mode) _victory_special();
        else _victory();
        return;
    }

    static const std::map<std::string, void (Interface::*)(), std::less<>> builders = {
        {"menu", &Interface::_build_menu},
        {"worlds", &Interface::_build_worlds},
        {"levels", &Interface::_build_levels},
        {"level_preview", &Interface::_build_level_preview},
        {"store", &Interface::_build_store},
        {"wardrobe", &Interface::_build_wardrobe},
        {"coin_shop", &Interface::_build_coin_shop},
        {"shop", &Interface::_build_shop},
        {"settings", &Interface::_build_settings},
        {"statistics", &Interface::_build_statistics},
        {"profile", &Interface::_build_profile},
        {"leaderboard", &Interface::_build_leaderboard},
        {"coop", &Interface::_build_coop},
        {"online", &Interface::_build_online},
    };
    Control* frame = _page_frame(page != "menu");
    auto it = builders.find(page);
    if (it != builders.end()) (this->*(it->second))();

    // A new page fades in, child after child; the same page rebuilt (after a
    // purchase or a setting) shows its result at once.
    if (changed && _motion() && stack_) {
        frame->set_alpha(0);
        auto t = frame->create_tween();
        t->tween_property<double>([f = NodeRef<Control>(frame)](double a) { if (f) f->set_alpha(a); }, 0.0, 1.0, 0.25)
            .set_trans(Trans::Cubic)
            .set_ease(Ease::Out);
        int n = 0;
        for (const auto& c : stack_->children()) {
            auto* ctl = dynamic_cast<Control*>(c.get());
            if (!ctl) continue;
            ctl->set_alpha(0);
            auto ct = ctl->create_tween();
            ct->tween_property<double>([r = NodeRef<Control>(ctl)](double a) { if (r) r->set_alpha(a); }, 0.0, 1.0,
                                       0.24)
                .set_delay(0.05 * n++)
                .set_trans(Trans::Cubic)
                .set_ease(Ease::Out);
        }
    }
}

void Interface::apply_preview_graphics() {
    // Only the settings page shows graphics choices; it is rebuilt when they change.
}

// ---- modal frame -----------------------------------------------------------------------------------------

VBoxContainer* Interface::_modal(const std::string& title, const std::string& subtitle, double width) {
    auto* shade = add<Panel>();
    shade->set_name("Shade");
    shade->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    shade->set_panel_style(StyleBoxFlat(SHADE));
    shade->set_mouse_filter(MouseFilter::Stop);  // the page below takes no pointer

    const Rect2 safe = safe_rect();
    auto* centre = add<CenterContainer>();
    centre->set_name("ModalBox");
    centre->set_mouse_filter(MouseFilter::Ignore);
    centre->set_position({safe.left() + 48, safe.top() + 32});
    centre->set_size({std::max(0.0, safe.size.x - 96), std::max(0.0, safe.size.y - 64)});

    auto* frame = centre->add<PanelContainer>();
    frame->set_name("ModalCard");
    StyleBoxFlat face = card_style(CARD, CARD_BORDER, 26);
    face.set_content_margin(SIDE_LEFT, 34);
    face.set_content_margin(SIDE_RIGHT, 34);
    face.set_content_margin(SIDE_TOP, 26);
    face.set_content_margin(SIDE_BOTTOM, 28);
    face.set_border_width(SIDE_TOP, 4);
    face.set_border_color(SUN.darkened(0.1f));
    frame->set_panel_style(face);
    frame->set_custom_minimum_size({std::min(width, std::max(0.0, safe.size.x - 96)), 0});
    auto* column = frame->add<VBoxContainer>(16);
    column->set_name("ModalColumn");
    if (!title.empty()) {
        Label* t = title_label(title, column, 40);
        t->set_font_color(PINK);
        t->set_h_align(HAlign::Center);
        t->set_autowrap(true);
    }
    if (!subtitle.empty()) {
        Label* s = label(subtitle, column, 19, true);
        s->set_font_color(SOFT);
        s->set_h_align(HAlign::Center);
    }
    modal_roots_ = {NodeRef<Node>(shade), NodeRef<Node>(centre)};

    if (_motion()) {
        shade->set_alpha(0);
        auto ts = shade->create_tween();
        ts->tween_property<double>([r = NodeRef<Control>(shade)](double a) { if (r) r->set_alpha(a); }, 0.0, 1.0, 0.18);
        const bool subtle = game && game->page == "menu";
        frame->set_alpha(0);
        auto tf = frame->create_tween();
        tf->set_parallel(true);
        tf->tween_property<double>([r = NodeRef<Control>(frame)](double a) { if (r) r->set_alpha(a); }, 0.0, 1.0, 0.16);
        tf->tween_property<double>(
              [r = NodeRef<Control>(frame)](double s) {
                  if (!r) return;
                  r->center_pivot();
                  r->set_scale(s);
              },
              subtle ? 0.982 : 0.9, 1.0, 0.2)
            .set_trans(subtle ? Trans::Cubic : Trans::Back)
            .set_ease(Ease::Out);
    }
    return column;
}

void Interface::_dismiss_modal() {
    for (auto& r : modal_roots_)
        if (Node* n = r.get(); n && n->parent() == this) _stash(remove_child(n));
    modal_roots_.clear();
    modal_kind.clear();
    ad_button_.reset();
    ad_note_.reset();
}

bool Interface::close_dialog() {
    if (modal_kind == "quit") {
        if (game) game->cancel_quit();
        else _dismiss_modal();
        return true;
    }
    // A lesson stays until its own button; the request is used up.
    if (modal_kind == "tutorial") return true;
    // The pause, out-of-lives, victory and costume dialogs leave the request
    // to the hub, which acts on the page.
    return false;
}

// ---- per-frame step -----------------------------------------------------------------------------------------

void Interface::_process(double dt) {
    clock_ += dt;
    if (!game) return;
    if (LoadingCard* c = loading_.get()) c->update_progress(dt);
    if (game->page == "game") _hud_step(dt);
    // The still death word (motion off) has its own clock.
    if (exclaim_.alive() && exclaim_->get_meta<double>("until", 1e9) <= clock_) {
        _stash(remove_child(exclaim_.get()));
        exclaim_.reset();
        exclaim_text_.clear();
    }
}

}  // namespace pz

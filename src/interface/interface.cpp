// The layer itself: the page router, the teardown, the modal frame and its
// dismissal, the safe area and the pad lookups (the per-frame step is in
// interface_loop.cpp).
#include "interface/interface.hpp"

#include <algorithm>
#include <cmath>

#include "engine/canvas/canvas_layer.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/tween.hpp"
#include "engine/io/paths.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/theme.hpp"
#include "engine/io/image.hpp"
#include "shell/progress_record.hpp"
#include "screens/touch_scroll.hpp"
#include <set>
#include "interface/interface_look.hpp"
#include "screens/startup_screen.hpp"
#include "screens/journey_ui.hpp"
#include "play/backdrop.hpp"
#include "play/tutorials.hpp"
#include "screens/qvr_intro.hpp"
#include "screens/spin_rewards.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

Interface::Interface() : Control("Interface") {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    set_mouse_filter(MouseFilter::Ignore);
    // Dialogs and the HUD keep working while anything pauses the tree.
    set_process_mode(ProcessMode::Always);
    set_process(true);
    journey_factory = [] { return std::make_unique<JourneyUi>(); };
    // The body font: the package ships Nunito's static 700 weight, which
    // stands for the variable font's 650 (the static files have no axis).
    body_ = Font::default_font();
    display_ = Font::load(io::packaged("assets/fonts/lilitaone.ttf"));
    theme_ = std::make_shared<Theme>();
    theme_->default_font = body_;
    theme_->default_font_size = 20;
    theme_->label_color = WHITE;
    theme_->label_outline_color = PURE;
    set_theme(theme_);
    Image knob = io::load_svg(io::packaged("assets/branding/slider_knob.svg"), 64, 64);
    if (!knob.empty()) knob_ = Texture::from_image(std::move(knob));
    // The page cache: the one child that outlives a teardown; it never processes.
    auto* holder = add<Control>("PageCache");
    holder->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    holder->set_mouse_filter(MouseFilter::Ignore);
    holder->hide();
    holder->set_process_mode(ProcessMode::Disabled);
    page_cache = holder;
    // The wheel's odds live with the layer for the whole run: they hold the advert spin credit.
    _spin_rewards = std::make_shared<SpinRewards>();
}

Interface::~Interface() = default;

void Interface::_enter_tree() {
    Control::_enter_tree();
    // The interface is mostly still while the world moves under it: its
    // layer keeps its picture and redraws only what changed.
    if (Node* p = parent(); p && (p->kind_bits() & KIND_CANVAS_LAYER)) static_cast<CanvasLayer*>(p)->set_retained(true);
    if (Viewport* vp = viewport())
        viewport_conn_ = vp->size_changed.connect(this, [this] {
            // A spin dialog is only laid out again: a rebuild would end a spin on show.
            if (modal_kind == "spin" || modal_kind == "spin_odds") _resize_spin_modal();
            else _request_rebuild();
        });
    if (game) {
        if (game->launch.legacy_ui) ui_v126 = false;
        if (game->launch.inset) safe_override = *game->launch.inset;
    }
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
    const Vec2 extent = vp ? vp->visible_size() : Vec2{Viewport::DESIGN_WIDTH, Viewport::DESIGN_HEIGHT};
    // Insets from a command line: never negative or non-finite, never more
    // than the screen, so no page is ever given a negative size.
    std::array<double, 4> in = safe_override;
    for (double& v : in) v = std::isfinite(v) ? std::clamp(v, 0.0, 1e6) : 0.0;
    const bool overridden = in[0] != 0 || in[1] != 0 || in[2] != 0 || in[3] != 0;
#ifdef __ANDROID__
    if (!overridden && vp) return vp->safe_rect();
#endif
    if (!overridden) return {{0, 0}, extent};
    const double left = std::min(in[0], extent.x), top = std::min(in[1], extent.y);
    const double w = std::max(0.0, extent.x - left - in[2]);
    const double h = std::max(0.0, extent.y - top - in[3]);
    return {left, top, w, h};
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
    return intro_node_.get();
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

Button* Interface::find_button(std::string_view text) const {
    for (const auto& c : children()) {
        if (c.get() == page_cache) continue;
        if (Button* b = first_button(c.get(), text)) return b;
    }
    return nullptr;
}

std::vector<std::string> Interface::shown_texts() const {
    std::vector<std::string> out;
    for (const auto& c : children())
        if (c.get() != page_cache) collect_texts(c.get(), out);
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

std::string Interface::_settings_key() const {
    if (!game) return "";
    const Rect2 r = safe_rect();
    Json settings = record::settings_to_json(game->store.data.settings);
    return strf("[P: (%g, %g), S: (%g, %g)]", r.position.x, r.position.y, r.size.x, r.size.y) + settings.dump() +
           std::to_string(game->store.data.coins) + std::to_string(game->store.total_stars());
}

void Interface::_drop_settings_cache() {
    if (settings_cache.stored && page_cache) {
        while (page_cache->child_count() > 0) _stash(page_cache->remove_child(page_cache->child(-1)));
    }
    settings_cache = {};
}

void Interface::_stash_settings() {
    _drop_settings_cache();
    // A page left while it still faded in comes back whole.
    _finish_entrance();
    settings_cache.key = _settings_key();
    settings_cache.safe = safe;
    settings_cache.stack = NodeRef<VBoxContainer>(stack);
    settings_cache.scrollers = scrollers;
    settings_cache.stored = true;
    for (int i = child_count() - 1; i >= 0; --i) {
        Node* c = child(i);
        if (c == page_cache) continue;
        std::unique_ptr<Node> n = remove_child(c);
        page_cache->add_child(std::move(n));
        page_cache->move_child(page_cache->child(-1), 0);
    }
}

void Interface::clear() {
    // 1. The mounted hosts and the HUD's star pulse.
    _loading_screen.reset();
    journey.reset();
    intro_node_.reset();
    ad_button_.reset();
    ad_note_.reset();
    exclaim_.reset();
    exclaim_text_.clear();
    star_pulse_index_ = -1;
    star_pulse_left_ = 0;
    // 2. A spin on show stops (its prize is saved already).
    if (!_spin_ctl.empty() || _spin_tween) _cancel_spin_visuals();
    // 3. The lobby's ambience gives the backdrop back: no overlay, no tint.
    const bool ambience = _lobby_fx.alive();
    _lobby_fx.reset();
    _lobby_hero.reset();
    if (game && game->backdrop && (ambience || game->backdrop->lobby_overlay)) {
        game->backdrop->lobby_overlay = false;
        game->backdrop->queue_redraw();
        game->backdrop->set_color_mult(Color::white());
    }
    // 4. An unfinished settings build stops at its next stage.
    const bool settings_was_building = settings_building;
    ++_settings_generation;
    settings_building = false;
    // 5. Scroll memory of the page being left.
    for (const auto& s : scrollers)
        if (TouchScroll* t = s.get()) scroll_positions[built_page] = std::round(t->scroll_vertical());
    // 6. A finished settings page is kept for the next visit.
    if (game && built_page == "settings" && game->page != "settings" && !invalidating && !settings_was_building &&
        safe.alive())
        _stash_settings();
    // 7. The page's lists and refs.
    modal_kind.clear();
    modal_roots.clear();
    previews.clear();
    scrollers.clear();
    control_rects.clear();
    hud_refs.clear();
    showroom_refs = {};
    wardrobe_buttons.clear();
    emote_bar.reset();
    stack = nullptr;
    safe.reset();
    // 8. Everything else the layer holds.
    for (int i = child_count() - 1; i >= 0; --i)
        if (child(i) != page_cache) _stash(remove_child(child(i)));
    // 9. The hub's HUD labels are gone with the page.
    if (game) {
        game->hud_stats = nullptr;
        game->hint_text = nullptr;
        game->hud_text = nullptr;
    }
}

void Interface::_rebuild_keeping_focus(std::string_view field) {
    // A status change must not take the address being typed away from the player.
    auto* typed = dynamic_cast<LineEdit*>(ref(field));
    const bool focused = typed && typed->has_focus();
    const int caret = typed ? typed->caret_column() : 0;
    rebuild();
    if (auto* again = dynamic_cast<LineEdit*>(ref(field)); again && focused) {
        again->grab_focus();
        again->set_caret_column(caret);
    }
}

void Interface::_request_rebuild() {
    if (!game) return;
    // The intro scales itself; a rebuild would restart its clock and its cue.
    if (built_page == "intro" && game->page == "intro" && intro_node_.alive()) {
        if (QvrIntro* q = intro(); q && viewport()) q->set_size(viewport()->visible_size());
        return;
    }
    if (rebuilding) return;
    rebuilding = true;
    invalidating = true;
    _drop_settings_cache();
    call_deferred([this] {
        if (!rebuilding) return;  // a direct rebuild came first
        rebuild();
    });
}

void Interface::_page_frame(bool veil) {
    if (veil) {
        auto* wash = add<Panel>();
        wash->set_name("Veil");
        wash->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        wash->set_panel_style(StyleBoxFlat(VEIL));
        wash->set_mouse_filter(MouseFilter::Ignore);
    }
    const Rect2 area = safe_rect();
    const double side = std::max(MIN_SIDE, (area.size.x - MAX_CONTENT) / 2.0);
    auto* margin = add<MarginContainer>();
    margin->set_name("Safe");
    margin->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    margin->set_mouse_filter(MouseFilter::Ignore);
    const Vec2 full = viewport() ? viewport()->visible_size() : area.end();
    margin->set_margins(area.left() + side, area.top() + TOP_MARGIN, std::max(0.0, full.x - area.right()) + side,
                        std::max(0.0, full.y - area.bottom()) + TOP_MARGIN);
    content_width = std::max(0.0, area.size.x - 2 * side);
    stack = margin->add<VBoxContainer>(16);
    stack->set_name("Stack");
    stack->set_mouse_filter(MouseFilter::Ignore);
    safe = NodeRef<MarginContainer>(margin);
}

void Interface::rebuild() { _route(); }

bool Interface::_restore_settings() {
    if (settings_cache.empty()) return false;
    if (invalidating || settings_cache.key != _settings_key() || !settings_cache.safe.alive()) {
        _drop_settings_cache();
        return false;
    }
    safe = settings_cache.safe;
    stack = settings_cache.stack.get();
    scrollers = settings_cache.scrollers;
    while (page_cache->child_count() > 0) {
        std::unique_ptr<Node> n = page_cache->remove_child(page_cache->child(0));
        add_child(std::move(n));
    }
    move_child(page_cache, 0);
    settings_cache = {};
    _finish_entrance();
    apply_preview_graphics();  // the graphics choice chips follow the settings in force
    call_deferred([this] { _restore_scroll(); });
    return true;
}

void Interface::_route() {
    // 1.
    rebuilding = false;
    _tint = 0;
    if (!game) return;
    // 2.
    clear();
    ++rebuilds_;
    // 3.
    const std::string page = game->page;
    const bool changed = built_page != page;
    built_page = page;
    // A purchase's message belongs to the page it was made on.
    if (changed) message.clear();
    // 4.
    if (page == "settings" && _restore_settings()) {
        invalidating = false;
        return;
    }
    // 5. (A stale cache was dropped by the restore; another page keeps it.)
    invalidating = false;

    // 6. The journey screen takes the whole layer: no frame, veil, stack or entrance.
    if (ui_v126 && (page == "worlds" || page == "levels") && _mount_journey()) return;

    // 7-9. The safe frame, on the veil where the page has one. The level's
    // HUD lays out its own frame around the pads.
    static const std::set<std::string, std::less<>> unveiled = {"menu", "game", "splash", "complete", "intro"};
    if (page != "game") _page_frame(!unveiled.count(page));
    // 10. The router table.
    static const std::map<std::string, void (Interface::*)(), std::less<>> builders = {
        {"intro", &Interface::_build_intro},
        {"splash", &Interface::_build_splash},
        {"loading", &Interface::_build_loading},
        {"game", &Interface::_build_game},
        {"complete", &Interface::_build_complete},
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
    // Any other name keeps its empty framed page.
    if (auto it = builders.find(page); it != builders.end()) (this->*(it->second))();
    // 12.
    _end_of_frame_fixups();
    // 13. A new page fades in, child after child; the same page rebuilt
    // (after a purchase or a setting) shows its result at once.
    static const std::set<std::string, std::less<>> still = {"game", "intro", "splash", "loading"};
    if (changed && !still.count(page) && _motion()) _entrance();
}

void Interface::_build_game() {
    _build_hud();
    // 11. Out of lives wins over a pause.
    if (game->exhausted) _out_of_lives();
    else if (game->paused) _pause_dialog();
}

void Interface::_build_complete() {
    if (game->race_mode) _race_results();
    else if (game->level_index >= Game::ENDLESS_BASE) _victory_special();
    else if (ui_v126) _victory_card();
    else _victory_legacy();
}

void Interface::_end_of_frame_fixups() {
    if (fixups_scheduled_) return;
    fixups_scheduled_ = true;
    call_deferred([this] {
        fixups_scheduled_ = false;
        _restore_scroll();
        _fix_disabled(this);
    });
}

void Interface::_restore_scroll() {
    if (!game) return;
    auto it = scroll_positions.find(game->page);
    const double v = it == scroll_positions.end() ? 0.0 : it->second;
    for (const auto& s : scrollers)
        if (TouchScroll* t = s.get()) {
            t->set_scroll_vertical(v);
            t->offset = t->scroll_vertical();
        }
}

void Interface::_finish_entrance() {
    for (const auto& t : entrance_) t->kill();
    entrance_.clear();
    if (!safe.alive()) return;
    safe->set_alpha(1.0);
    if (stack)
        for (Control* ctl : stack->child_controls()) ctl->set_alpha(1.0);
}

void Interface::_entrance() {
    entrance_.clear();
    if (!safe.alive() || !stack) return;
    MarginContainer* frame = safe.get();
    frame->set_alpha(0);
    auto t = frame->create_tween();
    entrance_.push_back(t);
    t->tween_property<double>([f = NodeRef<Control>(frame)](double a) { if (f) f->set_alpha(a); }, 0.0, 1.0, 0.25)
        .set_trans(Trans::Cubic)
        .set_ease(Ease::Out);
    int n = 0;
    for (Control* ctl : stack->child_controls()) {
        if (!ctl->is_visible()) continue;
        ctl->set_alpha(0);
        auto ct = ctl->create_tween();
        entrance_.push_back(ct);
        ct->tween_property<double>([r = NodeRef<Control>(ctl)](double a) { if (r) r->set_alpha(a); }, 0.0, 1.0, 0.24)
            .set_delay(0.05 * n++)
            .set_trans(Trans::Cubic)
            .set_ease(Ease::Out);
    }
}

void Interface::_fix_disabled(Node* root) {
    // Grey text on a disabled face reads better without its dark rim.
    if (root == page_cache) return;
    if (auto* b = dynamic_cast<Button*>(root); b && b->is_disabled()) b->set_outline_size(0);
    for (const auto& c : root->children()) _fix_disabled(c.get());
}

// ---- modal frame -----------------------------------------------------------------------------------------

VBoxContainer* Interface::_modal(const std::string& title, const std::string& subtitle, double width,
                                 bool spin_panel, bool showroom_panel) {
    // The page below stands still while covered: the lobby's air and aura,
    // lists (they stop and take no input) and previews (no work, no frames).
    _refresh_lobby_effects();
    for (const auto& s : scrollers)
        if (TouchScroll* t = s.get()) {
            t->stop();
            t->input_enabled = false;
        }
    for (const auto& p : previews)
        if (CosmeticPreview* c = p.get()) c->covered = true;
    auto* shade = add<Panel>();
    shade->set_name("Shade");
    shade->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    shade->set_panel_style(StyleBoxFlat(spin_panel       ? SPIN_SHADE
                                        : showroom_panel ? _showroom_shade()
                                                         : SHADE));
    if (showroom_panel) _hide_showroom_grid(true);
    shade->set_mouse_filter(MouseFilter::Stop);  // the page below takes no pointer

    const Rect2 safe = safe_rect();
    Container* centre = nullptr;
    if (spin_panel) {
        centre = add<SpinModalCenter>();
        centre->set_position({safe.left() + 32, safe.top() + 24});
        centre->set_size({std::max(0.0, safe.size.x - 64), std::max(0.0, safe.size.y - 48)});
    } else {
        centre = add<CenterContainer>();
        centre->set_position({safe.left() + 48, safe.top() + 32});
        centre->set_size({std::max(0.0, safe.size.x - 96), std::max(0.0, safe.size.y - 64)});
    }
    centre->set_name("ModalBox");
    centre->set_mouse_filter(MouseFilter::Ignore);

    auto* frame = centre->add<PanelContainer>();
    frame->set_name("ModalCard");
    StyleBoxFlat face = card_style(INK, PURE, 26);
    face.set_content_margin(SIDE_LEFT, 34);
    face.set_content_margin(SIDE_RIGHT, 34);
    face.set_content_margin(SIDE_TOP, 26);
    face.set_content_margin(SIDE_BOTTOM, 28);
    face.set_border_width(SIDE_TOP, 4);
    face.set_border_color(SUN.darkened(0.1f));
    if (showroom_panel) face = _showroom_card_face();
    frame->set_panel_style(face);
    frame->set_custom_minimum_size({std::min(width, std::max(0.0, safe.size.x - 96)), 0});
    auto* column = frame->add<VBoxContainer>(16);
    column->set_name("ModalColumn");
    if (!title.empty()) {
        Label* t = title_label(title, column, 40);
        t->set_font_color(LIME);
        t->set_h_align(HAlign::Center);
        t->set_autowrap(true);
    }
    if (!subtitle.empty()) {
        Label* s = label(subtitle, column, 19, WHITE, true);
        s->set_font_color(SOFT);
        s->set_h_align(HAlign::Center);
    }
    modal_roots = {NodeRef<Node>(shade), NodeRef<Node>(centre)};

    if (_motion()) {
        shade->set_alpha(0);
        auto ts = shade->create_tween();
        ts->tween_property<double>([r = NodeRef<Control>(shade)](double a) { if (r) r->set_alpha(a); }, 0.0, 1.0, 0.18);
        const bool subtle = spin_panel || showroom_panel || (game && game->page == "menu");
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
    if (modal_kind == "spin") _cancel_spin_visuals();
    for (auto& r : modal_roots)
        if (Node* n = r.get(); n && n->parent() == this) _stash(remove_child(n));
    modal_roots.clear();
    modal_kind.clear();
    _hide_showroom_grid(false);
    ad_button_.reset();
    ad_note_.reset();
    _refresh_lobby_effects();
    for (const auto& s : scrollers)
        if (TouchScroll* t = s.get()) t->input_enabled = true;
    for (const auto& p : previews)
        if (CosmeticPreview* c = p.get(); c && c->covered) {
            c->covered = false;
            if (c->is_inside_tree()) c->request_frame();
        }
}

bool Interface::close_dialog() {
    // A demo advert takes the request and closes nothing.
    if (demo_ad_showing()) return true;
    const std::string kind = modal_kind;
    if (kind == "spin") {
        _close_spin();
        return true;
    }
    if (kind == "quit") {
        // After "KELUAR" the quit is on its way: the request is used up, nothing resumes.
        if (Button* b = quit_cancel_.get(); b && b->is_disabled()) return true;
        if (game) game->cancel_quit();
        else _dismiss_modal();
        return true;
    }
    // A lesson stays until its own button; the request is used up.
    if (kind == "tutorial") return true;
    static const std::set<std::string, std::less<>> rebuilt = {"spin", "quests", "gift", "activities", "modes",
                                                               "currency", "spin_odds"};
    if (rebuilt.count(kind)) {
        _dismiss_modal();
        rebuild();
        return true;
    }
    if (kind == "skin" || kind == "category") {
        _dismiss_modal();
        return true;
    }
    // The pause, out-of-lives, victory and costume dialogs leave the request
    // to the hub, which acts on the page.
    return false;
}

}  // namespace pz

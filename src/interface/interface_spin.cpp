// The prize wheel dialog ("SPIN HOKI"), its odds dialog and the demo advert.
// A press runs the spin transaction first, which decides and saves the prize;
// only then does the wheel turn and the card show it. Closing mid-spin loses
// nothing, and every delayed step of an abandoned spin is stale by its number.
#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "interface/celebration.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "screens/catalog.hpp"
#include "screens/premium_spin_wheel.hpp"
#include "screens/spin_reward_card.hpp"
#include "screens/spin_rewards.hpp"
#include "shell/audio_director.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

// Upper limits only: _resize_spin_modal takes the smaller of these and the room on screen.
constexpr double SPIN_WIDTH = 1100, ODDS_WIDTH = 920;
// The animated spin runs these in sequence: a long turn that ends SETTLE_ANGLE short of the
// target, a short settle over that last bit, then a hold before the card is revealed. Together
// 2.55 + 0.23 + 0.18 = 2.96 seconds, during which spin_busy stays set.
constexpr double TURN_SECONDS = 2.55, SETTLE_SECONDS = 0.23, SETTLE_ANGLE = 0.10, HOLD_SECONDS = 0.18;
// With motion switched off the prize shows at once, and this pause alone keeps the buttons locked
// afterwards.
constexpr double STILL_HOLD_SECONDS = 0.42;

// Text for these dialogs goes through here so that it carries no outline; `display` swaps in the
// display font for headings and key figures.
Label* plain(Interface& ui, const std::string& text, Node* parent, double size, Color color, bool display) {
    Label* l = ui.label(text, parent, size, color, true);
    if (display) l->set_font(ui.display_font());
    l->set_outline_size(0);
    return l;
}

}  // namespace

// ---- the centring box --------------------------------------------------------------------------------

Interface::SpinModalCenter::SpinModalCenter() : Container("SpinModalCenter") { set_mouse_filter(MouseFilter::Ignore); }

// Only the first layout child is placed, at its minimum size; further children are left where they
// are. The offset is floored to whole units: a 901 x 500 child in a 1000 x 700 box lands at (49,
// 100), not (49.5, 100). A child larger than the box gets a negative offset and spills over on
// both sides.
void Interface::SpinModalCenter::_sort() {
    std::vector<Control*> kids = layout_children();
    if (kids.empty()) return;
    Control* c = kids.front();
    const Vec2 m = c->minimum_size();
    c->set_layout_rect({((size() - m) * 0.5).floor(), m});
}

// ---- styles ---------------------------------------------------------------------------------------------

StyleBoxFlat Interface::_spin_panel_style(Color fill, Color rim, double radius, double margin) {
    // The bottom border must be set after set_border_width_all, which would otherwise flatten it
    // back to 2.
    StyleBoxFlat s(fill);
    s.set_border_width_all(2);
    s.set_border_width(SIDE_BOTTOM, 3);
    s.set_border_color(rim);
    s.set_corner_radius_all(radius);
    for (Side side : {SIDE_LEFT, SIDE_TOP, SIDE_RIGHT, SIDE_BOTTOM}) s.set_content_margin(side, margin);
    s.set_anti_aliased(true);
    return s;
}

// One face builder serves every state, so the states differ in colours and in the depth of the
// bottom border alone. That border is 5 at rest and 2 when pressed, which makes the button look
// pushed in.
void Interface::_spin_button_style(Button* b, bool main) {
    const Color fill = Color::hex(main ? "ffd174" : "3b326b");
    const Color rim = Color::hex(main ? "ffe9ab" : "9c8acc");
    const Color ink = Color::hex(main ? "352449" : "f4ecff");
    auto face = [](Color f, Color r, double bottom) {
        StyleBoxFlat s(f);
        s.set_corner_radius_all(14);
        s.set_border_width_all(2);
        s.set_border_width(SIDE_BOTTOM, bottom);
        s.set_border_color(r);
        s.set_content_margin(SIDE_LEFT, 12);
        s.set_content_margin(SIDE_RIGHT, 12);
        s.set_anti_aliased(true);
        return s;
    };
    b->set_style(ButtonState::Normal, face(fill, rim, 5));
    b->set_style(ButtonState::Hover, face(fill.lightened(0.12f), rim, 5));
    b->set_style(ButtonState::Pressed, face(fill.darkened(0.12f), rim, 2));
    b->set_style(ButtonState::Disabled, face(Color::hex("2f294e"), Color::hex("555176"), 5));
    // Focus is a ring without a filled centre, so the face of the button stays visible inside it.
    // The width is set again here because the builder gives the other three sides 2.
    StyleBoxFlat focus = face(Color::transparent(), Color::hex("bfd6ff"), 3);
    focus.set_border_width_all(3);
    focus.set_draw_center(false);
    b->set_style(ButtonState::Focus, focus);
    for (ButtonState s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed, ButtonState::Focus})
        b->set_font_color(s, ink);
    b->set_font_color(ButtonState::Disabled, Color::hex("d3cee8"));
    b->set_outline_size(0);
}

// ---- building -------------------------------------------------------------------------------------------

void Interface::open_spin() {
    // Builds the whole dialog afresh on each call, also when coming back from the odds dialog. Any
    // open modal goes first, because the code below takes over modal_kind and the modal roots.
    if (!game) return;
    if (!modal_kind.empty() || !modal_roots.empty()) _dismiss_modal();
    // Made only when absent, so reopening the dialog keeps the same object and with it any advert
    // credit it still reports.
    if (!_spin_rewards) _spin_rewards = std::make_shared<SpinRewards>();
    modal_kind = "spin";
    VBoxContainer* column = _modal("", "", SPIN_WIDTH, true);
    // The column sits inside the panel that _modal made; the cast reaches that panel to restyle
    // it, and the default look stays if the parent is of another type.
    auto* frame = dynamic_cast<PanelContainer*>(column->parent());
    if (frame) frame->set_panel_style(_spin_panel_style(Color::hex("201d48"), Color::hex("776acd"), 28, 17));

    SpinControls ctl;
    HBoxContainer* body = row(column, 19);
    body->set_mouse_filter(MouseFilter::Ignore);
    auto* stage = body->add<PanelContainer>();
    stage->set_name("SpinStage");
    stage->set_panel_style(_spin_panel_style(Color::hex("29255b"), Color::hex("625ba8"), 23, 3));
    stage->set_mouse_filter(MouseFilter::Ignore);
    auto* wheel = stage->add<PremiumSpinWheel>();
    // The handler holds a NodeRef instead of the raw pointer, and _spin_sound accepts the null
    // that a vanished wheel gives.
    wheel->tick.connect(wheel, [this, w = NodeRef<PremiumSpinWheel>(wheel)] { _spin_sound(w.get(), "tick"); });
    ctl.stage = NodeRef<PanelContainer>(stage);
    ctl.wheel = NodeRef<PremiumSpinWheel>(wheel);

    auto* side = body->add<VBoxContainer>(10);
    side->set_h_size_flags(SIZE_EXPAND_FILL);
    side->set_v_size_flags(SIZE_SHRINK_CENTER);
    side->set_mouse_filter(MouseFilter::Ignore);

    HBoxContainer* head = row(side, 10);
    Label* heading = plain(*this, "SPIN HOKI", head, 38, Color::hex("fff2dc"), true);
    heading->set_autowrap(false);
    heading->set_h_size_flags(SIZE_EXPAND_FILL);
    heading->set_v_align(VAlign::Center);
    const ProgressRecord& d = game->store.data;
    _currency_plate(head, "coin", std::to_string(d.coins), "spin_coins", {}, true);
    _currency_plate(head, "token", std::to_string(d.tokens), "spin_tokens", {}, true);

    auto* card = side->add<SpinRewardCard>();
    // Evaluated when the card calls it, not now, so it reports the state of the host at that
    // moment.
    card->display_check = [this] { return game && !game->host.is_headless(); };
    _configure_spin_graphics(wheel, card);
    ctl.card = NodeRef<SpinRewardCard>(card);
    ctl.result = NodeRef<Label>(card->message);

    auto* odds = side->add<PanelContainer>();
    odds->set_name("SpinOdds");
    odds->set_panel_style(_spin_panel_style(Color::hex("252052"), Color::hex("514b83"), 15, 10));
    odds->set_mouse_filter(MouseFilter::Ignore);
    auto* odds_col = odds->add<VBoxContainer>(4);
    odds_col->set_mouse_filter(MouseFilter::Ignore);
    plain(*this, SpinRewards::disclosure(), odds_col, 20, Color::hex("ffe7a5"), true);
    plain(*this, "Delapan segmen dekoratif. Hasil dipilih dengan bobot.", odds_col, 19, Color::hex("d7d3ef"), false);

    // This replaces the spin dialog instead of stacking on it, see _open_spin_odds.
    Button* details = button("RINCIAN PELUANG", side, [this] { _open_spin_odds(); });
    _compact(details, 50);
    details->set_font_size(22);
    _spin_button_style(details, false);

    HBoxContainer* actions = row(side, 12);
    // The main button plays no click: the spin's own cues follow.
    auto* go = actions->add<Button>("");
    go->set_name("SpinGo");
    go->set_font(display_);
    go->set_font_size(24);
    go->set_custom_minimum_size({0, 67});
    go->set_h_size_flags(SIZE_EXPAND_FILL);
    go->set_focus_mode(FocusMode::None);
    _spin_button_style(go, true);
    Button* close = button("TUTUP", actions, [this] { _close_spin(); });
    close->set_custom_minimum_size({113, 67});
    close->set_h_size_flags(SIZE_FILL);
    close->set_font_size(24);
    _spin_button_style(close, false);
    ctl.go = NodeRef<Button>(go);
    ctl.close = NodeRef<Button>(close);

    Button* ad_spin = button("▶ TONTON IKLAN = 1x SPIN", side, [this] { _spin_ad(true); });
    Button* ad_coin = button("▶ IKLAN BONUS = +100 COIN", side, [this] { _spin_ad(false); });
    for (Button* b : {ad_spin, ad_coin}) {
        _compact(b, 49);
        b->set_font_size(21);
    }
    Label* note = label("", side, 18, Color::hex("d7d3ef"), true);
    note->set_outline_size(0);
    ctl.ads = {NodeRef<Button>(ad_spin), NodeRef<Button>(ad_coin)};
    ctl.note = NodeRef<Label>(note);
    // Without adverts the buttons and the note are hidden but still exist, so _refresh_spin can go
    // on updating them without a special case.
    if (!game->ads_available()) {
        ad_spin->hide();
        ad_coin->hide();
        note->hide();
    }
    // Must be stored before the three calls below, which all find the widgets through _spin_ctl;
    // _refresh_spin even returns early while it is empty. The press handler also reads _spin_ctl
    // when pressed and not the local copy.
    _spin_ctl = ctl;
    go->pressed.connect(go, [this] { _do_spin(_spin_ctl, false); });

    _sync_spin_faces();
    _resize_spin_modal();
    _refresh_spin();
    log::info("spin dialog: " + go->text());
}

// Either pointer may be null, so the wheel and the card can be configured separately or together.
// Decorative effects stay on for every setting except "off".
void Interface::_configure_spin_graphics(PremiumSpinWheel* wheel, SpinRewardCard* card) {
    if (!game) return;
    const int tier = game->quality_tier();
    const bool effects = game->graphics_value("graphics_effects") != "off";
    if (wheel) {
        wheel->set_tier(tier);
        wheel->set_decorative_effects(effects);
    }
    if (card) {
        card->tier = tier;
        card->set_decorative_effects(effects);
    }
}

// Fits both the spin and the odds dialog into the safe area, leaving 32 at each side and 24 above
// and below. It relies on the second modal root being the box that holds the frame, and does
// nothing for other modals.
void Interface::_resize_spin_modal() {
    if (modal_kind != "spin" && modal_kind != "spin_odds") return;
    if (modal_roots.size() < 2) return;
    auto* box = dynamic_cast<Control*>(modal_roots[1].get());
    if (!box) return;
    const Rect2 safe = safe_rect();
    box->set_position({safe.left() + 32, safe.top() + 24});
    box->set_size({std::max(0.0, safe.size.x - 64), std::max(0.0, safe.size.y - 48)});
    const Vec2 area = box->size();
    if (box->child_controls().empty()) return;
    Control* frame = box->child_controls().front();
    const double width = std::min(modal_kind == "spin" ? SPIN_WIDTH : ODDS_WIDTH, area.x);
    frame->set_custom_minimum_size({width, 0});
    // The wheel follows the dialog within limits. A safe area of 1280 x 720 gives a box of 1216 x
    // 672 and a dialog 1100 wide, so the wheel stops at 438 x 438. With 844 x 390 the dialog is
    // 780 wide, the wheel gets about 328 in width, and its height of 342 - 40 = 302 is raised to
    // 316.
    if (modal_kind == "spin")
        if (PremiumSpinWheel* wheel = _spin_ctl.wheel.get())
            wheel->set_custom_minimum_size(
                {std::clamp(0.42 * width, 260.0, 438.0), std::clamp(area.y - 40, 316.0, 438.0)});
}

// Tells the wheel which collections are used up, because those categories pay coins instead. A
// skin pool with no weight left means there is no skin to win.
void Interface::_sync_spin_faces() {
    PremiumSpinWheel* wheel = _spin_ctl.wheel.get();
    if (!wheel || !game) return;
    const bool wardrobe = Catalog::wardrobe_complete(game->store.data);
    const bool skins = SpinRewards::pool_weight(SpinRewards::skin_pool(game->store.data, game->skins)) <= 0;
    wheel->set_fallbacks(wardrobe, skins);
}

// Brings the buttons, the note and the token count in line with the store and the busy flags. Call
// it after any change to these; it does nothing unless the spin dialog is open with its controls
// stored.
void Interface::_refresh_spin() {
    if (!game || modal_kind != "spin" || _spin_ctl.empty()) return;
    ProgressStore& store = game->store;
    const bool free = store.can_free_spin();
    const bool credit = _spin_rewards && _spin_rewards->has_ad_credit();
    // An advert credit comes before the daily free spin, and that before tokens, so a low balance
    // matters only when neither of the others applies. The texts below spell out 50 tokens while
    // this test uses SpinRewards::COST, so a change of price has to touch both.
    const bool short_of_tokens = !credit && !free && store.data.tokens < SpinRewards::COST;
    if (Button* go = _spin_ctl.go.get()) {
        go->set_text(credit ? "AMBIL HADIAH SPIN IKLAN" : free ? "PUTAR GRATIS (HARIAN)" : "PUTAR  (50 TOKEN)");
        go->set_disabled(spin_busy || game->reward_busy || short_of_tokens);
    }
    const int64_t left = store.ads_left();
    for (const auto& ad : _spin_ctl.ads)
        if (Button* b = ad.get()) b->set_disabled(spin_busy || game->reward_busy || left <= 0);
    if (Label* note = _spin_ctl.note.get())
        note->set_text(left > 0 ? strf("Iklan: %lld lagi", static_cast<long long>(left)) : "Iklan habis untuk hari ini");
    // Only a pending reward blocks closing. A turning wheel does not, since the prize is already
    // stored by then.
    if (Button* close = _spin_ctl.close.get()) close->set_disabled(game->reward_busy);
    if (auto* tokens = dynamic_cast<Label*>(ref("spin_tokens"))) tokens->set_text(std::to_string(store.data.tokens));
    // The shortage message replaces only the initial READY card. A prize that has just been
    // revealed stays on view even when the tokens left no longer cover another spin.
    if (SpinRewardCard* card = _spin_ctl.card.get())
        if (short_of_tokens && card->title->text() == SpinRewardCard::READY)
            card->show_status("Token kurang", "Spin berikutnya perlu 50 token.");
    _fix_disabled(this);
}

// ---- one spin ---------------------------------------------------------------------------------------------

void Interface::_do_spin(SpinControls controls, bool from_ad) {
    // Runs one spin from a press or from a finished advert. The outcome is fixed and saved first;
    // everything after that is display and can be dropped at any point without changing the prize.
    if (!game || !_spin_rewards) return;
    // A running spin blocks both callers. A pending reward blocks only a press, because the
    // advert's own callback must get through while that flag may still be up.
    if (spin_busy || (!from_ad && game->reward_busy)) return;
    Button* go = controls.go.get();
    // The button must be alive, in the tree and the very one the current dialog holds, so controls
    // of an earlier dialog do not count as shown. A press needs this; an advert spin goes on
    // without it and merely skips the animation.
    const bool shown = go && go->is_inside_tree() && modal_kind == "spin" && _spin_ctl.go.get() == go;
    if (!from_ad && !shown) return;
    spin_busy = true;
    // Done before the spin, which may add to the collection: the wheel then shows the categories
    // as they stood when the prize was drawn.
    if (shown) _sync_spin_faces();
    // A press also spends an advert credit that is still open, for example one left by an advert
    // spin that did not go through. This matches the label _refresh_spin puts on the button.
    const SpinOutcome outcome =
        _spin_rewards->spin(game->store, game->skins, from_ad || _spin_rewards->has_ad_credit());
    // On failure the lock is released at once and the card shows the reason; no animation starts
    // and the generation does not change.
    if (!outcome.ok) {
        spin_busy = false;
        if (shown)
            if (SpinRewardCard* card = controls.card.get()) card->show_status("Spin belum dimulai", outcome.message);
        _refresh_spin();
        return;
    }
    log::info(strf("spin: segment %d, %s saved", outcome.index, outcome.kind.c_str()));
    if (!shown) {
        // The dialog closed while the advert played: the prize is saved all the same.
        spin_busy = false;
        return;
    }
    // The number ties every delayed step to this spin. _cancel_spin_visuals raises it as well, so
    // steps still queued for a closed dialog find a mismatch and do nothing.
    const int generation = ++_spin_generation;
    PremiumSpinWheel* wheel = controls.wheel.get();
    if (!wheel) {
        _unlock_spin(generation);
        return;
    }
    if (_spin_tween) _spin_tween->kill();
    // Without motion the wheel jumps to its segment and the card is revealed immediately.
    // spin_busy is still set, so the refresh disables the buttons until the short hold has passed.
    if (!game->store.data.settings.motion) {
        wheel->lock_result(outcome.index);
        _present_spin_reward(outcome);
        _refresh_spin();
        _spin_tween = create_tween();
        _spin_tween->tween_interval(STILL_HOLD_SECONDS);
        _spin_tween->tween_callback([this, generation] { _unlock_spin(generation); });
        return;
    }
    wheel->begin();
    if (SpinRewardCard* card = controls.card.get()) card->show_status("Roda berputar…", "Hadiah sudah tersimpan.", true);
    _refresh_spin();
    _spin_sound(wheel, "start");
    // The turn starts from the angle where the wheel now rests, so a second spin continues without
    // a jump.
    const double start = wheel->angle;
    const double target = PremiumSpinWheel::spin_target(start, outcome.index);
    NodeRef<PremiumSpinWheel> w(wheel);
    auto current = [this, generation] { return generation == _spin_generation; };
    _spin_tween = create_tween();
    // The first leg ends exactly where the second begins, at target - SETTLE_ANGLE, so the angle
    // is continuous across the change of easing. For a target of 20.0 the legs run to 19.9 and
    // then to 20.0.
    _spin_tween
        ->tween_method<double>([w, current](double a) { if (current() && w) w->advance(a, true); }, start,
                               target - SETTLE_ANGLE, TURN_SECONDS)
        .set_trans(Trans::Sine)
        .set_ease(Ease::InOut);
    _spin_tween
        ->tween_method<double>([w, current](double a) { if (current() && w) w->advance(a, false); },
                               target - SETTLE_ANGLE, target, SETTLE_SECONDS)
        .set_trans(Trans::Quad)
        .set_ease(Ease::Out);
    const int index = outcome.index;
    // Locking by index makes the final position depend on the saved outcome and not on the last
    // value the tween happened to deliver.
    _spin_tween->tween_callback([this, w, current, index] {
        if (!current() || !w) return;
        w->lock_result(index, true);
        _spin_sound(w.get(), "stop");
    });
    _spin_tween->tween_interval(HOLD_SECONDS);
    // The outcome is captured by value because this runs long after _do_spin has returned. The
    // reveal comes before the unlock, so no new spin can start while the old result is still
    // unseen.
    _spin_tween->tween_callback([this, generation, outcome] {
        if (generation != _spin_generation) return;
        _present_spin_reward(outcome);
        _unlock_spin(generation);
    });
}

// Display only: leaving early when the card is gone costs the player nothing. The sound cue is
// chosen by the kind of prize.
void Interface::_present_spin_reward(const SpinOutcome& outcome) {
    SpinRewardCard* card = _spin_ctl.card.get();
    if (!card || !card->is_inside_tree() || !game) return;
    card->reveal(outcome, game->skins, game->render_cache, game->store.data.settings.motion);
    log::info("spin shown: " + card->title->text());
    _spin_sound(_spin_ctl.wheel.get(), outcome.kind);
}

// A stale number must not clear spin_busy, or it would release the lock of a newer spin. If spin 4
// is cancelled the counter moves to 5, and a late call with 4 returns here.
void Interface::_unlock_spin(int generation) {
    if (generation != _spin_generation) return;
    _spin_tween.reset();
    spin_busy = false;
    _refresh_spin();
}

// The two volumes multiply, so 0.8 master and 0.5 effects play at 0.4. A missing wheel, missing
// audio or disallowed effects simply mean silence.
void Interface::_spin_sound(PremiumSpinWheel* wheel, const std::string& cue) {
    if (!wheel || !game || !game->audio || !game->audio->effects_allowed()) return;
    const Settings& s = game->store.data.settings;
    wheel->play_sound(cue, s.master_volume * s.sfx_volume);
}

// ---- adverts ------------------------------------------------------------------------------------------------

void Interface::_spin_ad(bool spin) {
    // The reward is granted in the callback, not when the advert starts. Since the dialog may have
    // changed or closed by then, the callback looks everything up again.
    if (!game || spin_busy) return;
    const bool started = game->request_reward_ad(spin ? "free_spin" : "spin_coin", [this, spin] {
        if (!game) return;
        if (spin) {
            if (!_spin_rewards) _spin_rewards = std::make_shared<SpinRewards>();
            // The credit is recorded before the spin is tried. Should _do_spin turn back because
            // another spin is running, the credit remains for the next press.
            _spin_rewards->authorize_ad_spin();
            _do_spin(_spin_ctl, true);
            return;
        }
        // The queued save that follows the advert writes these again should this one fail.
        game->store.data.coins += 100;
        game->store.data.tokens += 10;
        game->store.save_progress();
        // The reward is already in the store here; only the message depends on the dialog still
        // being open.
        if (modal_kind == "spin")
            if (Label* result = _spin_ctl.result.get()) result->set_text("+100 COIN  +10 TOKEN");
        game->sound("win");
        auto* confetti = add<Confetti>();
        confetti->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        confetti->set_mouse_filter(MouseFilter::Ignore);
        _refresh_spin();
    });
    // A started advert can change the busy state, so the buttons are refreshed at once instead of
    // waiting for the reward.
    if (started) _refresh_spin();
}

// ---- closing ---------------------------------------------------------------------------------------------------

void Interface::_cancel_spin_visuals() {
    // The number goes up first so that nothing queued can act during the teardown. The controls
    // are cleared last, because stopping the wheel and the card still needs them. Advert credit is
    // left alone.
    ++_spin_generation;
    if (_spin_tween) _spin_tween->kill();
    _spin_tween.reset();
    if (PremiumSpinWheel* w = _spin_ctl.wheel.get()) w->stop_visuals();
    if (SpinRewardCard* c = _spin_ctl.card.get()) c->stop_visuals();
    spin_busy = false;
    _spin_ctl = {};
}

// Repeats the condition that disables the close button, so other callers cannot close the dialog
// during a pending reward either.
void Interface::_close_spin() {
    if (game && game->reward_busy) return;
    _dismiss_modal();
    rebuild();
}

// ---- the odds dialog --------------------------------------------------------------------------------------------

void Interface::_open_spin_odds() {
    // Takes the place of the spin dialog, even while the wheel turns. The way back is open_spin,
    // which builds that dialog anew, so the old card and its message do not return.
    if (!game || game->reward_busy) return;
    _dismiss_modal();
    modal_kind = "spin_odds";
    VBoxContainer* column = _modal("", "", ODDS_WIDTH, true);
    column->set_separation(13);
    if (auto* frame = dynamic_cast<PanelContainer*>(column->parent()))
        frame->set_panel_style(_spin_panel_style(Color::hex("201d48"), Color::hex("776acd"), 27, 20));
    const Color text = Color::hex("d9d5ef");
    plain(*this, "Peluang Spin Hoki", column, 36, Color::hex("fff2dc"), true);
    auto* summary = column->add<PanelContainer>();
    summary->set_panel_style(_spin_panel_style(Color::hex("302759"), Color::hex("716297"), 16, 12));
    summary->set_mouse_filter(MouseFilter::Ignore);
    plain(*this, SpinRewards::disclosure(), summary, 24, Color::hex("ffe3a2"), true);
    plain(*this, "Roda menampilkan hasil yang sudah dipilih dengan bobot. Ukuran segmen bersifat dekoratif.", column, 21,
          text, false);
    plain(*this,
          "Bobot per skin yang belum dimiliki: Klasik/Common 100 · Rare 50 · Special 25 · Epic 10 · Legend 4 · Mythic 1.",
          column, 20, text, false);
    // Total weight of the skins still to be won. With two Rare and one Epic left it is 50 + 50 +
    // 10 = 110, so each Rare has 0.5% x 50 / 110, about 0.23%.
    const int total = SpinRewards::pool_weight(SpinRewards::skin_pool(game->store.data, game->skins));
    // At zero the formula would divide by nothing, hence the separate text. The doubled percent
    // sign belongs to the formatted string only; the other branch is printed as it stands.
    plain(*this,
          total > 0 ? strf("Peluang per skin = 0.5%% × bobot skin / total bobot tersisa (%d). Kostum dipilih rata dari "
                           "item lemari yang belum dimiliki.",
                           total)
                    : "Peluang skin baru 0% karena seluruh skin sudah dimiliki. Kostum dipilih rata dari item lemari "
                      "yang belum dimiliki.",
          column, 20, text, false);
    plain(*this,
          "Jika koleksi habis, kategori kostum memberi 60 coin dan kategori skin memberi 250 coin. Peluang coin aktual "
          "bertambah sesuai kategori yang habis.",
          column, 20, text, false);
    plain(*this,
          "Gratis tiap 24 jam. Berikutnya 50 Token. Hadiah dan biaya disimpan sebelum animasi, termasuk saat modal "
          "ditutup.",
          column, 20, text, false);
    Button* back = button("KEMBALI", column, [this] { open_spin(); });
    _compact(back, 60);
    back->set_font_size(24);
    _spin_button_style(back, false);
    _resize_spin_modal();
}

// ---- the demo advert ---------------------------------------------------------------------------------------------

Task Interface::play_demo_ad(double duration) {
    // Covers the screen and stops mouse input from reaching what lies below, then counts down. The
    // task finishes once the countdown has ended and the overlay is out of the tree.
    auto* shade = add<Panel>();
    shade->set_name("DemoAd");
    shade->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    shade->set_panel_style(StyleBoxFlat(Color(0.12f, 0.1f, 0.24f, 0.9f)));
    shade->set_mouse_filter(MouseFilter::Stop);
    auto* centre = shade->add<CenterContainer>();
    centre->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    centre->set_mouse_filter(MouseFilter::Ignore);
    auto* column = centre->add<VBoxContainer>(12);
    column->set_mouse_filter(MouseFilter::Ignore);
    auto* paws = column->add<PawSpinner>();
    paws->set_custom_minimum_size({90, 90});
    paws->set_h_size_flags(SIZE_SHRINK_CENTER);
    Label* title = plain(*this, "Iklan", column, 34, Color::white(), false);
    title->set_autowrap(false);
    title->set_h_align(HAlign::Center);
    // Negative and non-finite durations become 0, which skips the loop and takes the overlay down
    // at once; an infinite one would never count down.
    double left = std::isfinite(duration) ? std::max(0.0, duration) : 0.0;
    Label* count = plain(*this, strf("%d dtk", static_cast<int>(std::ceil(left))), column, 24, Color::white(), false);
    count->set_autowrap(false);
    count->set_h_align(HAlign::Center);
    demo_ad_ = NodeRef<Control>(shade);
    // The label is held by reference because it may be gone when the coroutine resumes after a
    // wait.
    NodeRef<Label> counter(count);
    // Time passes in quarter seconds, so a duration is rounded up to the next quarter: 0.6 takes
    // three waits, 0.75 seconds. The tiny tolerance here and in the text absorbs rounding errors,
    // so a remainder a hair above 2 still reads 2 and not 3.
    while (left > 1e-9) {
        co_await seconds(0.25, true);
        left = std::max(0.0, left - 0.25);
        if (Label* c = counter.get()) c->set_text(strf("%d dtk", static_cast<int>(std::ceil(left - 1e-9))));
    }
    // The overlay is removed only if it still exists and still belongs to this interface, since it
    // may have been taken away during the countdown.
    if (Control* s = demo_ad_.get(); s && s->parent() == this) _stash(remove_child(s));
    demo_ad_.reset();
}

}  // namespace pz

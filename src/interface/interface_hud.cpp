// The in-level HUD: top bar (pause, title and clock, hearts, stars, wallet,
// emotes, retry), the hint banner and the touch pads, with the live rules
// that keep them in step with the level every frame.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "engine/canvas/viewport.hpp"
#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/tween.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "screens/ui_icon.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "interface/mini_map.hpp"
#include "play/level_objective.hpp"
#include "play/player.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

namespace {

// The order of the tests matters. A race wins whatever its index, and the higher base is tested
// first because a co-op index also passes the endless test. The numbers count from 1: index 0 is
// "Level 1", COOP_BASE is "Co-op 1".
std::string hud_title(const Game& g) {
    if (g.race_mode) return "BALAP ONLINE";
    if (g.level_index >= Game::COOP_BASE) return strf("Co-op %d", g.level_index - (Game::COOP_BASE - 1));
    if (g.level_index >= Game::ENDLESS_BASE) return strf("Stage %d", g.level_index - (Game::ENDLESS_BASE - 1));
    return strf("Level %d", g.level_index + 1);
}

}  // namespace

// Lays out the HUD and files the changing parts in hud_refs by name. _hud_step() finds them again
// through those names, so a name changed here must change there too.
void Interface::_build_hud() {
    auto* page = add<Control>("Page");
    page->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    page->set_mouse_filter(MouseFilter::Ignore);
    const Rect2 safe = safe_rect();
    // Without a viewport the end of the safe area stands in for the screen size, which makes the
    // right and bottom insets zero.
    const Vec2 full = viewport() ? viewport()->visible_size() : safe.end();
    const auto& settings = game->store.data.settings;
    // The finite test comes before the clamp, because clamp would pass a NaN through. A non-finite
    // setting becomes 24; 500 is cut to 200.
    const double margin_px = std::clamp(std::isfinite(settings.control_margin) ? settings.control_margin : 24.0, 0.0, 200.0);
    auto* margin = page->add<MarginContainer>();
    margin->set_name("Safe");
    margin->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    margin->set_mouse_filter(MouseFilter::Ignore);
    // The pads keep `control_margin` from the edges, wherever the screen ends.
    margin->set_margins(safe.left() + 48 + margin_px, safe.top() + 36, full.x - safe.right() + 48 + margin_px,
                        full.y - safe.bottom() + 32 + margin_px);
    // Uses the same side margins as above: a safe width of 1280 with a margin of 24 leaves 1280 -
    // 2 * 72 = 1136. Never negative.
    content_width = std::max(0.0, safe.size.x - 2 * (48 + margin_px));
    stack = margin->add<VBoxContainer>(12);
    stack->set_name("Stack");
    stack->set_mouse_filter(MouseFilter::Ignore);

    Game* g = game;
    // ---- top bar -------------------------------------------------------------------------
    // The bar sits in a holder of no minimum width: on a narrow safe area it may
    // run past its right end, but it never widens the page and so never moves the pads.
    auto* holder = stack->add<Control>();
    holder->set_name("TopBarHolder");
    holder->set_mouse_filter(MouseFilter::Ignore);
    holder->set_custom_minimum_size({0, 96});
    HBoxContainer* bar = row(holder, 12);
    bar->set_name("TopBar");
    bar->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    Button* pause = icon_button("pause", bar, [g] { g->pause_game(); }, "Jeda");
    pause->set_v_size_flags(SIZE_SHRINK_CENTER);
    pause->set_name("PauseButton");
    hud_refs["pause"] = NodeRef<Control>(pause);

    auto* titles = bar->add<VBoxContainer>(0);
    titles->set_mouse_filter(MouseFilter::Ignore);
    titles->set_v_size_flags(SIZE_SHRINK_CENTER);
    Label* title = title_label(hud_title(*game), titles, 28);
    title->set_name("LevelTitle");
    title->set_font_color(WHITE);
    title->set_outline_color(INK);  // cream, readable over dark grades
    title->set_outline_size(8);
    Label* clock = title_label(Game::_time(game->elapsed), titles, 24);
    clock->set_name("Clock");
    clock->set_font_color(WHITE);
    clock->set_outline_color(INK);
    clock->set_outline_size(8);
    // The game receives plain pointers to these labels, so each build has to hand over the new
    // ones.
    game->hud_text = title;
    game->hud_stats = clock;
    hud_refs["title"] = NodeRef<Control>(title);
    hud_refs["clock"] = NodeRef<Control>(clock);

    // This spacer takes the spare width and pushes the hearts and what follows to the right end of
    // the bar.
    spacer(bar, true, false);
    auto* hearts = row(bar, 6);
    hearts->set_v_size_flags(SIZE_SHRINK_CENTER);
    // Hearts light from the left: with 2 lives, heart0 and heart1 are on and heart2 is off. The
    // stars below follow the same rule.
    for (int i = 0; i < 3; ++i) {
        auto* h = hearts->add<UiIcon>("heart", i < game->lives ? HEART_ON : HEART_OFF, Vec2{30, 38});
        hud_refs[strf("heart%d", i)] = NodeRef<Control>(h);
    }
    spacer(bar, false, false)->set_custom_minimum_size({12, 0});
    auto* stars = row(bar, 6);
    stars->set_v_size_flags(SIZE_SHRINK_CENTER);
    for (int i = 0; i < 3; ++i) {
        auto* s = stars->add<UiIcon>("star", i < game->stars ? STAR_ON : SLATE, Vec2{30, 38});
        hud_refs[strf("star%d", i)] = NodeRef<Control>(s);
    }
    const auto& d = game->store.data;
    // "coins", "tokens" and "diamonds" are the names under which _hud_step() looks up the amounts
    // to keep them current.
    _currency_plate(bar, "coin", std::to_string(d.coins), "coins", {}, true);
    _currency_plate(bar, "token", std::to_string(d.tokens), "tokens", {}, true);
    _currency_plate(bar, "diamond", std::to_string(d.diamonds), "diamonds", {}, true);
    Button* emote = icon_button("smile", bar, [this] { _toggle_emotes(); }, "Emote & suara");
    emote->set_name("EmoteButton");
    emote->set_v_size_flags(SIZE_SHRINK_CENTER);
    Button* retry = icon_button("retry", bar, [g] { g->start_level(g->level_index); }, "Ulang level");
    retry->set_v_size_flags(SIZE_SHRINK_CENTER);
    retry->set_name("RetryButton");
    hud_refs["retry"] = NodeRef<Control>(retry);


    // ---- route strip and objective ------------------------------------------------------------
    auto* strip = stack->add<MiniMap>(game);
    strip->set_h_size_flags(SIZE_EXPAND_FILL);
    hud_refs["progress"] = NodeRef<Control>(strip);
    // The pill exists only in levels with an objective. Its label starts empty and gets its text
    // from _hud_step().
    if (game->objective) {
        auto* pill_row = stack->add<CenterContainer>();
        pill_row->set_mouse_filter(MouseFilter::Ignore);
        auto* pill = pill_row->add<PanelContainer>();
        pill->set_name("ObjectivePill");
        StyleBoxFlat ps(Color::hex("2a2266").with_alpha(0.72f));
        ps.set_border_width_all(1);
        ps.set_border_color(PURE.with_alpha(0.85f));
        ps.set_corner_radius_all(22);
        ps.set_content_margin(SIDE_LEFT, 22);
        ps.set_content_margin(SIDE_RIGHT, 22);
        ps.set_content_margin(SIDE_TOP, 4);
        ps.set_content_margin(SIDE_BOTTOM, 6);
        ps.set_anti_aliased(true);
        pill->set_panel_style(ps);
        pill->set_mouse_filter(MouseFilter::Ignore);
        Label* goal = title_label("", pill, 26);
        goal->set_name("Objective");
        goal->set_font_color(INK);
        goal->set_outline_color(WHITE);
        goal->set_outline_size(6);
        goal->set_h_align(HAlign::Center);
        hud_refs["objective"] = NodeRef<Control>(goal);
    }

    // ---- hint banner ------------------------------------------------------------------------
    auto* hint_row = stack->add<CenterContainer>();
    hint_row->set_mouse_filter(MouseFilter::Ignore);
    auto* hint_panel = hint_row->add<PanelContainer>();
    hint_panel->set_name("HintPanel");
    StyleBoxFlat hs = card_style(INK.with_alpha(0.88f), SUN, 22);
    hs.set_content_margin(SIDE_LEFT, 28);
    hs.set_content_margin(SIDE_RIGHT, 28);
    hint_panel->set_panel_style(hs);
    hint_panel->set_mouse_filter(MouseFilter::Ignore);
    // 62 percent of the content width, at most 860: a width of 1136 gives about 704, and the cap
    // takes over from about 1387.
    hint_panel->set_custom_minimum_size({std::min(860.0, 0.62 * content_width), 0});
    // A toast still running when the HUD is rebuilt keeps its text; otherwise the banner starts
    // empty and hidden.
    Label* hint = title_label(game->toast_time > 0 ? game->toast_message : "", hint_panel, 28);
    hint->set_name("Hint");
    hint->set_h_align(HAlign::Center);
    hint->set_autowrap(true);
    hint_panel->set_visible(!hint->text().empty());
    // The game writes its hints into this label. _hud_step() compares the pointer and shows the
    // banner only while the game still points at it.
    game->hint_text = hint;
    hud_refs["hint_panel"] = NodeRef<Control>(hint_panel);
    hud_refs["hint"] = NodeRef<Control>(hint);

    // Takes the spare height, so the pads added next sit at the bottom of the stack. _build_pads()
    // must therefore come last.
    spacer(stack);
    _build_pads(page);
}

void Interface::_build_pads(Control* page) {
    const double raw = game->store.data.settings.button_size;
    // A non-finite setting counts as 1.0, and a small one is raised to MIN_PAD_SCALE so the pads
    // stay large enough to hit. There is no upper limit here.
    const double s = std::max(std::isfinite(raw) ? raw : 1.0, MIN_PAD_SCALE);
    HBoxContainer* pads = row(stack, 18);
    pads->set_name("Pads");
    // One string serves as icon name, input action and key for touches, so `action` must match the
    // names used by the input and by game->touch.
    auto pad = [&](const std::string& action, double side, Color icon) {
        auto* p = pads->add<Panel>();
        p->set_name(action == "jump" ? "JumpPad" : action == "left" ? "LeftPad" : "RightPad");
        StyleBoxFlat st(Color(1, 1, 1, 0.34f));
        st.set_border_width_all(2);
        st.set_border_color(Color(1, 1, 1, 0.8f));
        st.set_corner_radius_all(66);
        st.set_shadow_color(Color(0.02f, 0.02f, 0.1f, 0.3f));
        st.set_shadow_size(6);
        st.set_shadow_offset({0, 3});
        p->set_panel_style(st);
        // The hub tests touches against the pads; they take no pointer themselves.
        p->set_mouse_filter(MouseFilter::Ignore);
        p->set_custom_minimum_size({side, side});
        p->set_v_size_flags(SIZE_SHRINK_END);
        auto* ic = p->add<UiIcon>(action, icon, Vec2{side * 0.42, side * 0.42});
        ic->set_name("Icon");
        ic->set_anchors_and_offsets_preset(LayoutPreset::Center);
        // Files the pad under its action. _hud_step() walks this list to light the pads, and the
        // NodeRef lets it skip one that no longer exists.
        control_rects.emplace_back(action, NodeRef<Control>(p));
        return p;
    };
    pad("left", MOVE_PAD * s, WHITE);
    pad("right", MOVE_PAD * s, WHITE);
    // Separates the hands: left and right stay at the left edge, jump goes to the right edge.
    spacer(pads, true, false);
    pad("jump", JUMP_PAD * s, LIME);
}

// Only notes the star and restarts the timer; _hud_step() does the drawing. A second call replaces
// the first, so at most one star pulses at a time.
void Interface::pulse_gameplay_star(int index) {
    star_pulse_index_ = index;
    star_pulse_left_ = STAR_PULSE;
}

// Runs each frame with dt in seconds. Controls are looked up by name and skipped when absent, as
// the objective is in many levels. Texts and scales are set only when they differ, which spares
// needless updates.
void Interface::_hud_step(double dt) {
    const bool motion = _motion();
    star_pulse_left_ = std::max(0.0, star_pulse_left_ - dt);

    // Pads light and squeeze while their action is held, by touch or by key.
    const double w = motion ? 1.0 - std::exp(-24.0 * dt) : 1.0;
    // The share w covers part of the remaining distance, whatever the frame rate: at dt = 1/60 it
    // is 1 - exp(-0.4), about 0.33, and two half steps cover as much as one whole step. Without
    // motion w is 1 and the change is immediate.
    for (auto& [action, ref] : control_rects) {
        Control* p = ref.get();
        if (!p) continue;
        // has_action() comes first, so an action that is not registered is never queried. A finger
        // on the pad counts too, and any one of several is enough.
        bool held = Input::main().has_action(action) && Input::main().is_action_pressed(action);
        for (const auto& [id, a] : game->touch)
            if (a == action) held = true;
        const Color target = held ? Color::hex("ffdb94") : Color::white();
        Color now = p->self_modulate();
        if (now != target) {
            Color next = now.lerp(target, static_cast<float>(w));
            // Easing by a share never quite arrives, so once the colour differences add up to less
            // than 0.01 it snaps to the target. Without this the pad would be redrawn for far
            // longer than the eye can tell.
            if (std::abs(next.r - target.r) + std::abs(next.g - target.g) + std::abs(next.b - target.b) < 0.01f) next = target;
            p->set_self_modulate(next);
            p->queue_redraw();
        }
        if (auto* ic = dynamic_cast<Control*>(p->find_child("Icon", false))) {
            // A held icon shrinks to 94 percent in width and 88 in height, as if pressed down.
            // Without motion the goal stays at full size, which also restores an icon caught half
            // squeezed.
            const Vec2 goal = held && motion ? Vec2{0.94, 0.88} : Vec2{1, 1};
            Vec2 sc = ic->scale();
            if (sc != goal) {
                Vec2 next = sc + (goal - sc) * w;
                if (std::abs(next.x - goal.x) < 0.002 && std::abs(next.y - goal.y) < 0.002) next = goal;
                // The pivot is centred before the scale changes; otherwise the icon would shrink
                // towards its corner.
                ic->center_pivot();
                ic->set_scale(next);
            }
        }
    }

    // Wallet: the coin plate adds the coins of a replay run, paid at the finish.
    if (auto* coins = dynamic_cast<Label*>(ref("coins"))) {
        std::string t = std::to_string(game->store.data.coins);
        // Shows the pending coins apart from the balance: 120 saved and 3 collected reads "120
        // +3".
        if (!game->replay_coins.empty()) t += strf(" +%d", static_cast<int>(game->replay_coins.size()));
        if (coins->text() != t) coins->set_text(t);
    }
    if (auto* tokens = dynamic_cast<Label*>(ref("tokens"))) {
        std::string t = std::to_string(game->store.data.tokens);
        if (tokens->text() != t) tokens->set_text(t);
    }
    if (auto* dia = dynamic_cast<Label*>(ref("diamonds"))) {
        std::string t = std::to_string(game->store.data.diamonds);
        if (dia->text() != t) dia->set_text(t);
    }
    for (int i = 0; i < 3; ++i) {
        if (auto* h = dynamic_cast<UiIcon*>(ref(strf("heart%d", i)))) h->set_color(i < game->lives ? HEART_ON : HEART_OFF);
        if (auto* s = dynamic_cast<UiIcon*>(ref(strf("star%d", i)))) {
            // The glow covers a star just collected, whatever game->stars says, and ends when the
            // timer reaches 0.
            const bool collecting = i == star_pulse_index_ && star_pulse_left_ > 0;
            s->set_color(collecting ? STAR_GLOW : (i < game->stars ? STAR_ON : SLATE));
            // One half wave over the pulse: at the start the sine of pi gives scale 1, halfway it
            // peaks at 1.15, and at the end it is back at 1, so the star neither jumps in nor out.
            double k = collecting && motion ? 1.0 + 0.15 * std::sin(std::numbers::pi * star_pulse_left_ / STAR_PULSE) : 1.0;
            if (s->scale().x != k) {
                s->center_pivot();
                s->set_scale(k);
            }
        }
    }
    if (auto* goal = dynamic_cast<Label*>(ref("objective"))) {
        // The text is refreshed only if the objective really is a LevelObjective; for another type
        // the label keeps what it has.
        if (auto* obj = dynamic_cast<LevelObjective*>(game->objective)) {
            std::string t = obj->status();
            if (goal->text() != t) goal->set_text(t);
        }
    }
    if (auto* panel = ref("hint_panel")) {
        auto* hint = dynamic_cast<Label*>(ref("hint"));
        // Needs a label that the game still writes to and some text in it. If the label is
        // missing, the panel is hidden.
        const bool show = hint && hint == game->hint_text && !hint->text().empty();
        if (panel->is_visible() != show) panel->set_visible(show);
    }
    if (auto* strip = dynamic_cast<MiniMap*>(ref("progress"))) {
        Vec2 finish;
        // Without a player, a level or a finish point the strip keeps its last ratio, but it is
        // still stepped below.
        if (game->player && game->current && Game::record_point(*game->current, "finish", finish)) {
            // Guarded like the strip's own mapping: a finish at or left of x = 0 is no divisor.
            const double r = game->player->position().x / std::max(1.0, finish.x);
            // With the finish at x = 4000, a player at 1000 gives 0.25. A position left of 0 gives
            // 0, one beyond the finish 1. The finite test is needed because clamp lets a NaN
            // through.
            strip->ratio = std::isfinite(r) ? std::clamp(r, 0.0, 1.0) : 0.0;
        }
        strip->step(dt);
    }
}

// ---- the death word ------------------------------------------------------------------------------------

void Interface::game_over(const std::string& reason) {
    (void)reason;  // the hint banner shows it
    static const char* const OOPS[] = {"UPS!", "HAMPIR!", "SEMANGAT!", "AYO LAGI!"};
    // Static, so it is seeded once per run and successive deaths draw on from the same sequence.
    static Rng word_rng(static_cast<uint64_t>(std::random_device{}()));
    // A word still on screen from an earlier death is removed first, so two never overlap.
    if (exclaim_.alive()) _stash(remove_child(exclaim_.get()));
    const Rect2 safe = safe_rect();
    auto* box = add<Control>("GameOverWord");
    box->set_mouse_filter(MouseFilter::Ignore);
    // Half of the 600 x 100 box is (300, 50); the extra 90 lifts its centre 90 px above the middle
    // of the safe area.
    box->set_position(safe.center() - Vec2{300, 50 + 90});
    box->set_size({600, 100});
    // Both ends of the range count, so 0 to 3 covers the four words. A word added to OOPS needs
    // the upper end raised.
    Label* word = title_label(OOPS[word_rng.randi_range(0, 3)], box, 72);
    word->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    word->set_align(HAlign::Center, VAlign::Center);
    word->set_font_color(Color::hex("ff4f78"));
    word->set_outline_color(Color::hex("fff4f6"));
    word->set_outline_size(16);
    exclaim_ = NodeRef<Control>(box);
    exclaim_text_ = word->text();
    if (_motion()) {
        // Grows in, stands, fades: about 0.56 s in all.
        box->set_meta("until", clock + 1e9);
        NodeRef<Control> r(box);
        // Half the box size, so the word grows from its centre.
        box->set_pivot_offset({300, 50});
        auto t = box->create_tween();
        t->tween_property<double>([r](double s) { if (r) r->set_scale(s); }, 0.9, 1.0, 0.13)
            .set_trans(Trans::Cubic)
            .set_ease(Ease::Out);
        t->tween_interval(0.25);
        t->tween_property<double>([r](double a) { if (r) r->set_alpha(a); }, 1.0, 0.0, 0.18);
        t->tween_callback([this, r] {
            // The word may have been replaced or removed before the fade ends. Only the box that
            // is still the current one is taken away here, so a newer word and its text are left
            // alone.
            if (!r || r.get() != exclaim_.get()) return;
            _stash(remove_child(r.get()));
            exclaim_.reset();
            exclaim_text_.clear();
        });
    } else {
        // No tween runs in this branch, so the end is given by the "until" time, 0.55 s ahead.
        // That is close to the 0.13 + 0.25 + 0.18 s of the animated word.
        box->set_meta("until", clock + 0.55);
    }
}

// The stored text counts only while its box is alive, so a word removed by other means reads as
// empty even if exclaim_text_ was not cleared.
std::string Interface::exclamation() const { return exclaim_.alive() ? exclaim_text_ : ""; }

}  // namespace pz

// The dialogs: pause, out of lives with its revive offer,
// the quit confirmation, the tutorial lesson and the new-costume dialog.
#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "heroes/mascot_showroom_ui.hpp"
#include "screens/ui_icon.hpp"
#include "interface/interface.hpp"
#include "engine/canvas/utf8.hpp"
#include "interface/interface_look.hpp"
#include "multiplayer/net_coop.hpp"
#include "multiplayer/net_online.hpp"
#include "play/tutorial_diagram.hpp"
#include "play/tutorials.hpp"
#include "shell/main.hpp"
#include "shell/rewarded_ads.hpp"

namespace pz {

using namespace look;

// ---- the showroom variant of the frame ------------------------------------------------------------

Color Interface::_showroom_shade() { return Showroom::NAVY.darkened(0.52f).with_alpha(0.83f); }

StyleBoxFlat Interface::_showroom_card_face() const {
    StyleBoxFlat face = Showroom::box(Showroom::INDIGO, Showroom::EDGE, 28, 2, 24, 5);
    face.set_shadow_color(Showroom::NAVY.darkened(0.5f).with_alpha(0.5f));
    face.set_shadow_size(14);
    face.set_shadow_offset({0, 8});
    return face;
}

// Hiding depends on page and quality tier, showing does not: a grid hidden at tier 0 comes back
// even if the tier or page has changed since. Without a live grid there is nothing to do.
void Interface::_hide_showroom_grid(bool hidden) {
    Control* grid = showroom_refs.grid.get();
    if (!grid) return;
    if (!hidden) {
        grid->set_alpha(1.0);
        return;
    }
    // Only the cheapest tier saves the grid's drawing; the list keeps its place.
    if (game && game->page == "store" && game->quality_tier() == 0) grid->set_alpha(0.0);
}

// ---- pause ---------------------------------------------------------------------------------------

void Interface::_pause_dialog() {
    modal_kind = "pause";
    VBoxContainer* col = _modal("Jeda", "", 640);
    Game* g = game;
    button("LANJUT", col, [g] { g->resume_game(); }, true);
    // The level index is read at the press, so the button restarts whichever level the game holds
    // then.
    button("ULANGI", col, [g] { g->start_level(g->level_index); });
    HBoxContainer* r = row(col, 14);
    button("PENGATURAN", r, [g] {
        // Set before show_settings(), so the flag already holds while the settings page is opened.
        g->settings_from_pause = true;
        g->show_settings();
    });
    button("KE LOBI", r, [g] {
        // Going to the lobby from a co-op level leaves the room, unlike the back button of the
        // co-op page, which keeps it. A race is cancelled in the same way. Both happen before the
        // menu is shown.
        if (g->level_index >= Game::COOP_BASE && g->net) g->net->leave();
        if (g->race_mode && g->online) g->online->cancel();
        g->show_menu();
    });
}

// ---- out of lives ------------------------------------------------------------------------------------

void Interface::_out_of_lives() {
    modal_kind = "lives";
    VBoxContainer* col = _modal("Nyawa Habis", "", 680);
    Game* g = game;
    HBoxContainer* hearts = row(col, 10);
    hearts->set_alignment(BoxAlign::Center);
    for (int i = 0; i < 3; ++i) hearts->add<UiIcon>("heart", Color::hex("5f737c"), Vec2{56, 56});
    // Endless stages take the indices from ENDLESS_BASE up to, but not including, COOP_BASE. They
    // restart from stage 1, other levels from the same level.
    const bool endless = game->level_index >= Game::ENDLESS_BASE && game->level_index < Game::COOP_BASE;
    if (endless) {
        // Stages count from 1: an index equal to ENDLESS_BASE reads as stage 1, and ENDLESS_BASE +
        // 4 as stage 5.
        Label* l = label(strf("Kamu bertahan sampai stage %d!  Rekor: %lld", game->level_index - (Game::ENDLESS_BASE - 1),
                              static_cast<long long>(game->store.data.endless_best)),
                         col, 22, WHITE, true);
        l->set_h_align(HAlign::Center);
        button("MULAI LAGI DARI STAGE 1", col, [g] { g->start_endless(); }, true);
    } else {
        button("ULANGI", col, [g] { g->start_level(g->level_index); }, true);
    }
    // Button and note are built even when no advert can be offered and are hidden further down, so
    // refresh_ad_state() finds both in either case.
    Button* ad = button("IKLAN  +1 NYAWA", col, [g] { g->request_revive_ad(); });
    ad->set_name("ReviveButton");
    Label* note = label("", col, 22, WHITE, true);
    note->set_name("ReviveNote");
    note->set_font(display_);
    note->set_font_color(LIME);
    note->set_h_align(HAlign::Center);
    // Without an advert service there is nothing to offer, for the life of the dialog.
    const bool offer = game->ads_available();
    // A new dialog starts without the note of an earlier unrewarded advert.
    game->revive_note.clear();
    ad->set_visible(offer);
    note->set_visible(offer);
    ad_button_ = NodeRef<Button>(ad);
    ad_note_ = NodeRef<Label>(note);
    Button* lobby = button("KE LOBI", col, [g] { g->show_menu(); });
    _compact(lobby);
    // Must follow the two references above: refresh_ad_state() returns early without them, and the
    // button would keep its initial state.
    refresh_ad_state();
}

// Brings the revive button and its note in line with the advert state. It may be called at any
// time: unless the out-of-lives dialog is open with both controls alive, it changes nothing.
void Interface::refresh_ad_state(const std::string& note) {
    Button* ad = ad_button_.get();
    Label* line = ad_note_.get();
    if (!ad || !line || modal_kind != "lives" || !game) return;
    // A pending id of -1 means that no revive advert is under way.
    const bool busy = game->pending_revive_id != -1;
    const bool quota = game->store.ads_left() > 0;
    // One reason is enough to disable. With 2 adverts left and a request pending, the button is
    // disabled and reads "MEMUAT IKLAN..."; with 0 left and none pending, it keeps its usual text
    // and the note says the quota is used up.
    ad->set_disabled(busy || game->reward_busy || !quota);
    ad->set_text(busy ? "MEMUAT IKLAN..." : "IKLAN  +1 NYAWA");
    if (ad->is_disabled()) ad->set_outline_size(0);
    // A note passed in wins over the quota line. That line also waits while an advert is loading,
    // so it does not appear during the last advert of the day. With neither, an earlier note is
    // cleared.
    if (!note.empty()) line->set_text(note);
    else if (!quota && !busy) line->set_text("Iklan habis untuk hari ini");
    else line->set_text("");
}

// ---- quit ---------------------------------------------------------------------------------------------------

void Interface::open_quit_dialog() {
    // A repeated request leaves the open dialog alone, so buttons already disabled by "KELUAR" are
    // not replaced with fresh ones.
    if (modal_kind == "quit") return;
    _dismiss_modal();
    modal_kind = "quit";
    VBoxContainer* col = _modal("Keluar dari game?", "", 650);
    Game* g = game;
    HBoxContainer* r = row(col, 14);
    Button* cancel = button("BATAL", r, [this, g] {
        if (g) g->cancel_quit();
        else _dismiss_modal();
    }, true);
    NodeRef<Button> cancel_ref(cancel);
    // Created without a handler, because the handler needs a reference to this very button; it is
    // connected below.
    Button* leave = button("KELUAR", r, {});
    NodeRef<Button> leave_ref(leave);
    // The program ends a moment after this press: nothing may resume play meanwhile.
    leave->pressed.connect(leave, [g, cancel_ref, leave_ref] {
        for (const NodeRef<Button>& b : {cancel_ref, leave_ref})
            if (Button* x = b.get()) {
                x->set_disabled(true);
                x->set_outline_size(0);
            }
        // Called after both buttons are disabled, so neither can be pressed again while the
        // program is closing.
        if (g) g->confirm_quit();
    });
    quit_cancel_ = cancel_ref;
}

// ---- tutorial -------------------------------------------------------------------------------------------------

void Interface::open_tutorial(const std::string& key, const std::vector<std::string>& lesson, bool diagram) {
    // lesson[0] is the title and lesson[1] the text; either may be absent. An empty lesson gets
    // the title "Tips" and a diagram without text.
    _dismiss_modal();
    modal_kind = "tutorial";
    const std::string title = !lesson.empty() ? lesson[0] : "Tips";
    const std::string text = lesson.size() > 1 ? lesson[1] : "";
    const Rect2 safe = safe_rect();
    // Keeps 48 px free on each side and caps the width at 820: a safe area 800 wide gives 704, one
    // of 1280 gives 820. The inner max stops a tiny area from giving a negative width.
    VBoxContainer* col = _modal(title, "", std::min(820.0, std::max(0.0, safe.size.x - 96)));
    // A lesson without text always gets the diagram, so the dialog is not empty; one with text
    // gets it on request.
    if (lesson.size() < 2 || diagram) {
        // The lesson acted out, the full width of the panel.
        auto* demo = col->add<TutorialDiagram>();
        demo->mechanic = key;
    }
    if (!text.empty()) {
        // Long lessons read smaller; length in letters, not bytes.
        Label* body = label(text, col, utf8_decode(text).size() >= 160 ? 22 : 26, WHITE, true);
        body->set_name("LessonText");
    }
    Game* g = game;
    button("SIAP, AYO MAIN!", col, [g] {
        // The press only reports to the tutorials object; this handler does not close the dialog
        // itself.
        if (g && g->tutorials) g->tutorials->acknowledge();
    }, true);
}

// ---- new costume ------------------------------------------------------------------------------------------------

void Interface::unlock_effect() {
    // Expects the new costume to be equipped already, since the portrait is taken from the current
    // skin in the store. If preview() returns null, the dialog goes without a name on the picture.
    _dismiss_modal();
    modal_kind = "unlock";
    VBoxContainer* col = _modal("KOSTUM BARU!", "");
    // The now-equipped skin's small portrait, through the portrait queue.
    if (Control* pic = preview(col, game->store.data.skin, false)) pic->set_name("UnlockPortrait");
    button("ASIIIK!", col, [this] { rebuild(); }, true);
}

}  // namespace pz

// The dialogs: pause, out of lives with its revive offer, the victory pages,
// the quit confirmation, the tutorial lesson and the new-costume dialog.
#include <algorithm>
#include <random>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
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

namespace {

// Hub services that later parts of the game add; until then the dialogs
// fall back to what this build can do.
template <class N>
bool room_host(N& net) {
    if constexpr (requires { net.is_host(); }) return net.is_host();
    else return net.my_id() == 1;
}
template <class G>
void next_coop_stage(G& g) {
    if constexpr (requires { g.net->next_stage(); }) g.net->next_stage();
    else g.start_coop(g.coop_seed, g.level_index - G::COOP_BASE + 1);
}

Rng& cheer_rng() {
    static Rng rng(static_cast<uint64_t>(std::random_device{}()));
    return rng;
}

}  // namespace

// ---- pause ---------------------------------------------------------------------------------------

void Interface::_pause_dialog() {
    modal_kind = "pause";
    VBoxContainer* col = _modal("Jeda", "", 640);
    Game* g = game;
    button("LANJUT", col, [g] { g->resume_game(); }, true);
    button("ULANGI", col, [g] { g->start_level(g->level_index); });
    HBoxContainer* r = row(col, 14);
    button("PENGATURAN", r, [g] {
        g->settings_from_pause = true;
        g->show_settings();
    });
    button("KE LOBI", r, [g] {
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
    const bool endless = game->level_index >= Game::ENDLESS_BASE && game->level_index < Game::COOP_BASE;
    if (endless) {
        Label* l = label(strf("Kamu bertahan sampai stage %d!  Rekor: %lld", game->level_index - (Game::ENDLESS_BASE - 1),
                              static_cast<long long>(game->store.data.endless_best)),
                         col, 22, WHITE, true);
        l->set_h_align(HAlign::Center);
        button("MULAI LAGI DARI STAGE 1", col, [g] { g->start_endless(); }, true);
    } else {
        button("ULANGI", col, [g] { g->start_level(g->level_index); }, true);
    }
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
    refresh_ad_state();
}

void Interface::refresh_ad_state(const std::string& note) {
    Button* ad = ad_button_.get();
    Label* line = ad_note_.get();
    if (!ad || !line || modal_kind != "lives" || !game) return;
    const bool busy = game->pending_revive_id != -1;
    const bool quota = game->store.ads_left() > 0;
    ad->set_disabled(busy || game->reward_busy || !quota);
    ad->set_text(busy ? "MEMUAT IKLAN..." : "IKLAN  +1 NYAWA");
    if (ad->is_disabled()) ad->set_outline_size(0);
    if (!note.empty()) line->set_text(note);
    else if (!quota && !busy) line->set_text("Iklan habis untuk hari ini");
    else line->set_text("");
}

// ---- victory -------------------------------------------------------------------------------------------

void Interface::_victory() {
    modal_kind = "victory";
    static const char* const CHEERS[] = {"Keren banget!", "Hebat!", "Kamu jago!", "Luar biasa!", "Mantap!"};
    const int index = game->level_index;
    const bool last = index >= 29;
    const std::string title = game->race_mode ? "BALAP SELESAI!"
                              : last          ? "RAJA TROLL TUMBANG!"
                                              : CHEERS[cheer_rng().randi_range(0, 4)];
    VBoxContainer* col = _modal(title, "", 600);
    Game* g = game;
    const int world = (g->current && !g->current->empty()) ? record_world(*g->current)
                      : index >= 0 && index < static_cast<int>(g->levels.size()) ? g->levels[static_cast<size_t>(index)].world
                                                                                : g->selected_world;
    if (!game->race_mode && index >= 0 && index < static_cast<int>(game->levels.size())) {
        Label* sub = label(strf("Level %d  \xE2\x80\xA2  %s", index + 1,
                                to_title_case(game->levels[static_cast<size_t>(index)].name).c_str()),
                           col, 18);
        sub->set_font_color(SOFT);
        sub->set_h_align(HAlign::Center);
    }
    HBoxContainer* stars = row(col, 14);
    stars->set_alignment(BoxAlign::Center);
    for (int i = 0; i < 3; ++i) stars->add<UiIcon>("star", i < game->stars ? GOLD : Color::hex("4a5480"), Vec2{64, 64});
    HBoxContainer* rewards = row(col, 22);
    rewards->set_alignment(BoxAlign::Center);
    auto reward = [&](const std::string& icon, Color c, const std::string& text) {
        HBoxContainer* r = row(rewards, 8);
        r->add<UiIcon>(icon, c, Vec2{36, 36})->set_v_size_flags(SIZE_SHRINK_CENTER);
        Label* l = title_label(text, r, 30);
        l->set_v_size_flags(SIZE_SHRINK_CENTER);
    };
    reward("coin", COIN, strf("+%lld", static_cast<long long>(game->last_reward)));
    reward("token", TOKEN, strf("+%lld", static_cast<long long>(game->last_tokens)));
    reward("clock", WHITE, Game::_time(game->elapsed));
    if (!game->race_mode) {
        auto it = game->store.data.best_times.find(std::to_string(index + 1));
        if (it != game->store.data.best_times.end()) {
            Label* rec = label(strf("Rekor  %s", Game::_time(it->second).c_str()), col, 22);
            rec->set_font_color(SUN);
            rec->set_h_align(HAlign::Center);
        }
        if (game->stars < 3) {
            Label* hidden = label(strf("Masih ada %d bintang tersembunyi di level ini!", 3 - game->stars), col, 17);
            hidden->set_font_color(Color::hex("ff9fb5"));
            hidden->set_h_align(HAlign::Center);
        }
    }
    if (last || game->race_mode) {
        button("PETA DUNIA", col, [g] { g->show_worlds(); }, true);
    } else {
        button("LANJUT  \xE2\x96\xB6", col, [g] { g->start_level(g->level_index + 1); }, true);
    }
    if (!game->race_mode) {
        HBoxContainer* r = row(col, 14);
        Button* again = button("ULANGI", r, [g] { g->start_level(g->level_index); });
        _compact(again, 68);
        Button* map = button("PETA", r, [g, world] {
            g->selected_world = world;
            g->show_levels();
        });
        _compact(map, 68);
    } else {
        Button* lobby = button("KE LOBI", col, [g] { g->show_menu(); });
        _compact(lobby);
    }
}

void Interface::_victory_special() {
    modal_kind = "victory";
    Game* g = game;
    const bool coop = game->level_index >= Game::COOP_BASE;
    const int stage = coop ? game->level_index - (Game::COOP_BASE - 1) : game->level_index - (Game::ENDLESS_BASE - 1);
    VBoxContainer* col = _modal(coop ? strf("CO-OP %d BERES!", stage) : strf("STAGE %d LEWAT!", stage),
                                coop ? "Kerja sama yang mantap!"
                                     : strf("Rekor: stage %lld", static_cast<long long>(game->store.data.endless_best)));
    HBoxContainer* rewards = row(col, 28);
    rewards->set_alignment(BoxAlign::Center);
    for (const auto& [icon, text] : {std::pair<std::string, std::string>{"coin", strf("+%lld", static_cast<long long>(game->last_reward))},
                                     {"token", strf("+%lld", static_cast<long long>(game->last_tokens))},
                                     {"clock", Game::_time(game->elapsed)}}) {
        HBoxContainer* r = row(rewards, 8);
        r->add<UiIcon>(icon, icon == "coin" ? COIN : icon == "token" ? TOKEN : WHITE, Vec2{36, 36})
            ->set_v_size_flags(SIZE_SHRINK_CENTER);
        title_label(text, r, 32)->set_v_size_flags(SIZE_SHRINK_CENTER);
    }
    if (coop) {
        if (game->net && room_host(*game->net)) {
            button("STAGE BERIKUTNYA", col, [g] { next_coop_stage(*g); }, true);
        } else {
            Label* wait = label("Menunggu host memulai stage berikutnya...", col, 20, WHITE, true);
            wait->set_font_color(SOFT);
            wait->set_h_align(HAlign::Center);
        }
        button("KELUAR ROOM", col, [g] {
            if (g->net) g->net->leave();
            g->show_menu();
        });
    } else {
        button(strf("LANJUT STAGE %d", stage + 1), col, [g] { g->start_level(g->level_index + 1); }, true);
        button("KE LOBI", col, [g] { g->show_menu(); });
    }
}

// ---- quit ---------------------------------------------------------------------------------------------------

void Interface::open_quit_dialog() {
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
    Button* leave = button("KELUAR", r, {});
    NodeRef<Button> leave_ref(leave);
    // The program ends a moment after this press: nothing may resume play meanwhile.
    leave->pressed.connect(leave, [g, cancel_ref, leave_ref] {
        for (const NodeRef<Button>& b : {cancel_ref, leave_ref})
            if (Button* x = b.get()) {
                x->set_disabled(true);
                x->set_outline_size(0);
            }
        if (g) g->confirm_quit();
    });
    quit_cancel_ = cancel_ref;
}

// ---- tutorial -------------------------------------------------------------------------------------------------

void Interface::open_tutorial(const std::string& key, const std::vector<std::string>& lesson, bool diagram) {
    _dismiss_modal();
    modal_kind = "tutorial";
    const std::string title = !lesson.empty() ? lesson[0] : "Tips";
    const std::string text = lesson.size() > 1 ? lesson[1] : "";
    const Rect2 safe = safe_rect();
    VBoxContainer* col = _modal(title, "", std::min(820.0, std::max(0.0, safe.size.x - 96)));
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
        if (g && g->tutorials) g->tutorials->acknowledge();
    }, true);
}

// ---- new costume ------------------------------------------------------------------------------------------------

void Interface::unlock_effect() {
    _dismiss_modal();
    modal_kind = "unlock";
    VBoxContainer* col = _modal("KOSTUM BARU!", "");
    const int skin = game->store.data.skin;
    const SkinEntry* e = game->skin_entry(skin);
    auto* badge = col->add<PanelContainer>();
    badge->set_panel_style(card_style(ROW, SUN, 20));
    badge->set_custom_minimum_size({0, 150});
    badge->set_mouse_filter(MouseFilter::Ignore);
    auto* inner = badge->add<VBoxContainer>(6);
    inner->set_mouse_filter(MouseFilter::Ignore);
    inner->set_alignment(BoxAlign::Center);
    auto* star = inner->add<UiIcon>("star", SUN, Vec2{72, 72});
    star->set_h_size_flags(SIZE_SHRINK_CENTER);
    Label* name = title_label(e && !e->name.empty() ? e->name : strf("Skin %d", skin), inner, 34);
    name->set_h_align(HAlign::Center);
    button("ASIIIK!", col, [this] { rebuild(); }, true);
}

}  // namespace pz

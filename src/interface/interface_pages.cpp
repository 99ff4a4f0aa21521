// The menu pages behind the lobby: the token exchange, the emote shop, settings, statistics, profile, the
// leaderboard and the co-op and online rooms. Each shows what the progress
// record already holds and calls the hub or the store for every action.
#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "screens/ui_icon.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "multiplayer/emotes.hpp"
#include "multiplayer/net_coop.hpp"
#include "multiplayer/net_online.hpp"
#include "screens/catalog.hpp"
#include "shell/audio_director.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

namespace {

// How a refused purchase is worded: only a short wallet asks for more play.
std::string refusal(Purchase r, const std::string& currency) {
    if (r == Purchase::save_failed) return "Gagal menyimpan. Coba lagi sebentar.";
    if (r == Purchase::unavailable) return "Barang ini belum bisa dibeli.";
    if (currency == "coin") return "Coin belum cukup. Tamatkan level untuk bonus coin!";
    if (currency == "token") return "Token belum cukup.";
    return "Diamond belum cukup.";
}

}  // namespace

// ---- the token exchange -------------------------------------------------------------------------------------

void Interface::_build_coin_shop() {
    Game* g = game;
    header("Tukar Token");
    message_line(stack);
    Label* intro = label("Tukar coin hasil petualanganmu dengan token.", stack, 22);
    intro->set_font_color(SOFT);
    HBoxContainer* packs = row(stack, 18);
    packs->set_v_size_flags(SIZE_EXPAND_FILL);
    for (const TokenPack& p : ProgressStore::TOKEN_PACKS) {
        VBoxContainer* c = panel(packs, 10);
        auto* ic = c->add<UiIcon>("token", TOKEN, Vec2{72, 72});
        ic->set_h_size_flags(SIZE_SHRINK_CENTER);
        Label* n = title_label(strf("%d token", p.tokens), c, 34);
        n->set_h_align(HAlign::Center);
        spacer(c);
        const int tokens = p.tokens, coins = p.coins;
        button(strf("%d coin", coins), c, [this, g, tokens, coins] {
            Purchase r = g->store.buy_tokens(tokens, coins);
            if (r == Purchase::ok) {
                message.clear();
                g->sound("buy");
            } else {
                message = refusal(r, "coin");
            }
            rebuild();
        }, true);
    }
}

// ---- emotes and sounds ----------------------------------------------------------------------------------------

void Interface::_build_shop() {
    Game* g = game;
    header("Toko Emote");
    message_line(stack);
    HBoxContainer* tabs = row(stack, 10);
    for (int i = 0; i < 2; ++i) {
        Button* t = button(i == 0 ? "EMOTE" : "SUARA", tabs, [this, i] {
            shop_tab_ = i;
            rebuild();
        });
        _compact(t, 52);
        if (i == shop_tab_) _paint(t, SUN, true);
    }
    auto* grid = stack->add<GridContainer>(4);
    grid->set_separation(14, 14);
    grid->set_mouse_filter(MouseFilter::Ignore);
    grid->set_v_size_flags(SIZE_EXPAND_FILL);
    const auto& owned = game->store.data.emotes_owned;
    auto add_row = [&](const EmoteRow& e) {
        const std::string id(e.id);
        const bool have = std::find(owned.begin(), owned.end(), id) != owned.end();
        VBoxContainer* c = panel(grid, 4);
        title_label(std::string(e.label), c, 22);
        std::string price = e.diamonds > 0 ? strf("%d diamond", e.diamonds) : e.tokens > 0 ? strf("%d token", e.tokens) : "Gratis";
        const int tokens = e.tokens, diamonds = e.diamonds;
        Button* b = button(have ? "DIMILIKI" : price, c, [this, g, id, tokens, diamonds] {
            Purchase r = g->store.buy_emote(id, tokens, diamonds);
            if (r == Purchase::ok) {
                message.clear();
                g->sound("buy");
            } else {
                message = refusal(r, diamonds > 0 ? "diamond" : "token");
            }
            rebuild();
        }, !have);
        _compact(b, 50);
        b->set_disabled(have);
    };
    if (shop_tab_ == 0)
        for (const EmoteRow& e : Emotes::EMOTES) add_row(e);
    else
        for (const EmoteRow& e : Emotes::SOUNDS) add_row(e);
}

// ---- settings -------------------------------------------------------------------------------------------------------

void Interface::_build_settings() {
    Game* g = game;
    header("Pengaturan", [g] { g->back_from_settings(); });
    HBoxContainer* cols = row(stack, 18);
    auto& settings = game->store.data.settings;

    // A change is applied, kept for the next save and shown by rebuilding the page.
    auto changed = [this, g](bool graphics) {
        g->_apply_audio();
        g->queue_save();
        if (graphics) g->apply_performance();
        rebuild();
    };
    VBoxContainer* sound = panel(cols, 12);
    title_label("Suara & Tampilan", sound, 28)->set_font_color(SUN);
    auto toggle = [&](const std::string& name, bool& flag, bool graphics) {
        HBoxContainer* r = row(sound, 12);
        Label* l = label(name, r, 24);
        l->set_h_size_flags(SIZE_EXPAND_FILL);
        l->set_v_size_flags(SIZE_SHRINK_CENTER);
        bool* f = &flag;
        Button* b = button(flag ? "NYALA" : "MATI", r, [f, changed, graphics] {
            *f = !*f;
            changed(graphics);
        }, flag);
        b->set_name("Toggle" + name);
        _compact(b, 54);
        b->set_custom_minimum_size({150, 54});
        b->set_h_size_flags(SIZE_FILL);
        if (!flag) _paint(b, DISABLED_FILL.lightened(0.1f));
    };
    toggle("Suara", settings.sound, false);
    toggle("Musik", settings.music, false);
    toggle("Gerakan", settings.motion, true);
    toggle("Getar", settings.vibration, false);

    VBoxContainer* pads = panel(cols, 12);
    title_label("Kontrol Sentuh", pads, 28)->set_font_color(SUN);
    auto stepper = [&](VBoxContainer* parent, const std::string& name, double& value, double step, double lo, double hi,
                       const char* fmt, double shown_scale) {
        HBoxContainer* r = row(parent, 10);
        Label* l = label(name, r, 22, WHITE, true);
        l->set_v_size_flags(SIZE_SHRINK_CENTER);
        double* v = &value;
        Button* minus = button("-", r, [v, step, lo, hi, changed] {
            *v = std::clamp(std::round((*v - step) / step) * step, lo, hi);
            changed(false);
        });
        _compact(minus, 54);
        minus->set_custom_minimum_size({60, 54});
        minus->set_h_size_flags(SIZE_FILL);
        minus->set_disabled(value <= lo + 1e-9);
        Label* shown = title_label(strf(fmt, value * shown_scale), r, 24);
        shown->set_custom_minimum_size({80, 0});
        shown->set_h_align(HAlign::Center);
        shown->set_v_size_flags(SIZE_SHRINK_CENTER);
        Button* plus = button("+", r, [v, step, lo, hi, changed] {
            *v = std::clamp(std::round((*v + step) / step) * step, lo, hi);
            changed(false);
        });
        _compact(plus, 54);
        plus->set_custom_minimum_size({60, 54});
        plus->set_h_size_flags(SIZE_FILL);
        plus->set_disabled(value >= hi - 1e-9);
    };
    stepper(pads, "Ukuran tombol", settings.button_size, 0.05, 0.8, 1.35, "%.2f", 1);
    stepper(pads, "Jarak kontrol dari tepi", settings.control_margin, 4, 8, 64, "%.0f", 1);
    stepper(sound, "Volume", settings.master_volume, 0.1, 0, 1, "%.0f%%", 100);

    Label* q = title_label("Kualitas grafis", pads, 24);
    q->set_font_color(SUN);
    HBoxContainer* chips = row(pads, 10);
    const std::string now = game->graphics_value("graphics_quality");
    for (const auto& [value, text] : {std::pair<const char*, const char*>{"low", "RENDAH"}, {"medium", "SEDANG"}, {"high", "TINGGI"}}) {
        std::string v = value;
        Button* b = button(text, chips, [this, g, v] {
            g->set_graphics_option("graphics_quality", v);
            rebuild();
        }, now == v);
        _compact(b, 52);
    }
}

// ---- statistics and profile -------------------------------------------------------------------------------------------

void Interface::_build_statistics() {
    header("Statistik");
    const auto& d = game->store.data;
    auto* grid = stack->add<GridContainer>(3);
    grid->set_separation(16, 16);
    grid->set_mouse_filter(MouseFilter::Ignore);
    const int total = static_cast<int>(game->levels.size());
    const long long minutes = static_cast<long long>(std::max(0.0, d.playtime) / 60.0);
    const std::pair<std::string, std::string> rows[] = {
        {"Bintang", strf("%lld / %d", static_cast<long long>(game->store.total_stars()), total * 3)},
        {"Level selesai", strf("%zu / %d", d.stars.size(), total)},
        {"Waktu main", strf("%lld menit", minutes)},
        {"Jatuh & gagal", std::to_string(d.deaths)},
        {"Musuh diinjak", std::to_string(d.stomps)},
        {"Rekor Tanpa Batas", strf("stage %lld", static_cast<long long>(d.endless_best))},
        {"Co-op beres", std::to_string(d.coop_clears)},
        {"Balapan", strf("%lld (%lld menang)", static_cast<long long>(d.races), static_cast<long long>(d.race_wins))},
        {"Hewan dimiliki", strf("%zu / 54", d.owned.size())},
    };
    for (const auto& [name, value] : rows) {
        VBoxContainer* c = panel(grid, 4);
        Label* n = label(name, c, 18);
        n->set_font_color(SOFT);
        title_label(value, c, 32);
    }
}

void Interface::_build_profile() {
    header("Profil");
    const auto& d = game->store.data;
    HBoxContainer* cols = row(stack, 18);
    VBoxContainer* me = panel(cols, 10);
    auto* face = me->add<UiIcon>("smile", SUN, Vec2{110, 110});
    face->set_h_size_flags(SIZE_SHRINK_CENTER);
    Label* name = title_label(game->store.profile_name(), me, 40);
    name->set_h_align(HAlign::Center);
    const int64_t lv = game->store.player_level();
    Label* lvl = label(strf("Level pemain %lld  \xE2\x80\xA2  %lld XP", static_cast<long long>(lv), static_cast<long long>(d.xp)),
                       me, 22);
    lvl->set_h_align(HAlign::Center);
    Label* wealth = label(strf("Kekayaan %lld", static_cast<long long>(game->store.wealth())), me, 22);
    wealth->set_h_align(HAlign::Center);
    wealth->set_font_color(SOFT);

    VBoxContainer* borders = panel(cols, 8);
    title_label("Bingkai", borders, 28)->set_font_color(SUN);
    auto* grid = borders->add<GridContainer>(3);
    grid->set_separation(10, 10);
    grid->set_mouse_filter(MouseFilter::Ignore);
    Game* g = game;
    for (int i = 0; i < static_cast<int>(ProgressStore::BORDERS.size()); ++i) {
        const BorderDef& b = ProgressStore::BORDERS[static_cast<size_t>(i)];
        const bool open = game->store.border_unlocked(i);
        const bool used = d.border == i;
        VBoxContainer* entry = panel(grid, 6);
        if (used) static_cast<PanelContainer*>(entry->parent())->set_panel_style(card_style(ROW, SUN, 16));
        Label* name = title_label(std::string(b.name), entry, 22);
        name->set_h_align(HAlign::Center);
        // The note says how a locked border is earned.
        Button* btn = button(used ? "DIPAKAI" : open ? "PAKAI" : std::string(b.note), entry, [this, g, i] {
            g->store.data.border = i;
            g->store.save_progress();
            g->sound("equip");
            rebuild();
        }, used);
        _compact(btn, 48);
        btn->set_font_size(open ? 20 : 15);
        btn->set_name(strf("Border%d", i));
        btn->set_disabled(!open);
    }
}

void Interface::_build_leaderboard() {
    header("Peringkat");
    auto* list = panel(stack, 8);
    list->parent()->set_name("Board");
    std::vector<BoardRow> rows = game->store.board("stars");
    std::stable_sort(rows.begin(), rows.end(), [](const BoardRow& a, const BoardRow& b) { return a.stars > b.stars; });
    int place = 0;
    for (const BoardRow& r : rows) {
        if (++place > 8) break;
        HBoxContainer* line = row(list, 14);
        Label* p = title_label(strf("%d", place), line, 26);
        p->set_custom_minimum_size({48, 0});
        p->set_font_color(place <= 3 ? SUN : WHITE);
        Label* n = label(r.name, line, 22);
        n->set_h_size_flags(SIZE_EXPAND_FILL);
        if (r.me) n->set_font_color(SUN);
        line->add<UiIcon>("star", GOLD, Vec2{26, 26})->set_v_size_flags(SIZE_SHRINK_CENTER);
        Label* s = title_label(std::to_string(r.stars), line, 24);
        s->set_custom_minimum_size({60, 0});
    }
}

// ---- rooms --------------------------------------------------------------------------------------------------------------

void Interface::_build_online() {
    Game* g = game;
    header("Balap Online", [g] {
        if (g->online) g->online->cancel();
        g->show_menu();
    });
    VBoxContainer* c = panel(stack, 12);
    Label* intro = label("Adu cepat dengan pemain lain sampai garis finis.", c, 22, WHITE, true);
    intro->set_font_color(SOFT);
    if (game->online && !game->online->status.empty()) {
        Label* st = label(game->online->status, c, 22, WHITE, true);
        st->set_name("Status");
        st->set_font_color(SUN);
    }
    button("CARI LAWAN", c, [this, g] {
        if (g->online) g->online->find_match(g->store.data.server_addr);
        rebuild();
    }, true);
}

}  // namespace pz

// The lobby's three small dialogs: what the currencies are for, the day's
// activities, and the other modes. Each replaces any open dialog and closes
// back to a freshly built page, so the lobby's dots and figures are current.
#include "engine/core/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "screens/ui_icon.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

namespace {

// The escapes are the UTF-8 bytes of a bullet, padded by two spaces on either side. It is passed
// to strf as a %s argument, so it must stay a plain C string.
constexpr const char* DOT = "  \xE2\x80\xA2  ";

// The handler keeps a reference to the Interface, so the button must not outlive it. Each dialog
// calls this last, which puts the button below the rest of the column.
void close_button(Interface& ui, VBoxContainer* column) {
    Button* close = ui.button("TUTUP", column, [&ui] { ui.close_dialog(); });
    close->set_name("Close");
    ui._compact(close);
}

}  // namespace

void Interface::open_currency_info() {
    _dismiss_modal();
    // Set after the dismissal, so nothing done while taking down the old dialog can overwrite the
    // new kind.
    modal_kind = "currency";
    VBoxContainer* column = _modal("MATA UANG", "Semua bisa didapat gratis dengan bermain", 860);
    struct Row {
        const char* icon;
        const char* name;
        const char* from;
        const char* use;
    };
    // These rows are constant text, so one static table serves each opening. The name also becomes
    // part of the card's node name: COIN gives "CurrencyCOIN".
    static const Row rows[] = {
        {"coin", "COIN", "Level, peti bintang, hadiah harian", "Skin & kostum biasa, tukar ke Token"},
        {"token", "TOKEN", "Token di level, misi harian, hadiah harian", "Spin Hoki (50 = 1 putaran)"},
        {"diamond", "DIAMOND", "Check-in harian, misi, prestasi", "Skin LEGEND & MYTHIC, emote, suara langka"},
    };
    for (const Row& r : rows) {
        auto* card = column->add<PanelContainer>();
        card->set_name(std::string("Currency") + r.name);
        StyleBoxFlat face = _style(Color::hex("fff9ec"), Color::hex("ffd27a"), 16);
        face.set_shadow_size(0);
        card->set_panel_style(face);
        card->set_mouse_filter(MouseFilter::Ignore);
        HBoxContainer* line = row(card, 16);
        line->add<UiIcon>(r.icon, UiIcon::DEFAULT_COLOR, Vec2{54, 54})->set_v_size_flags(SIZE_SHRINK_CENTER);
        auto* words = line->add<VBoxContainer>(2);
        words->set_mouse_filter(MouseFilter::Ignore);
        words->set_h_size_flags(SIZE_EXPAND_FILL);
        title_label(r.name, words, 26);
        Label* from = label(std::string("Dapat dari: ") + r.from, words, 18, SOFT, true);
        // "From" and "Use" repeat in each card, so look them up beneath a particular Currency
        // node.
        from->set_name("From");
        Label* use = label(std::string("Untuk: ") + r.use, words, 18, WHITE, true);
        use->set_name("Use");
    }
    close_button(*this, column);
}

void Interface::open_activities() {
    _dismiss_modal();
    modal_kind = "activities";
    VBoxContainer* column = _modal("AKTIVITAS", "Hadiah, misi, dan tantangan harian", 820);
    auto* grid = column->add<GridContainer>(2);
    grid->set_name("Activities");
    grid->set_separation(14, 14);
    grid->set_mouse_filter(MouseFilter::Ignore);
    Game* g = game;
    ProgressStore& store = game->store;
    struct Entry {
        const char* icon;
        const char* caption;
        const char* tint;
        Action act;
        bool dot;
    };
    // Not static, unlike the currency rows: the actions capture this interface and the dot flags
    // are read from the store at this moment. A static table would keep the flags of the first
    // opening for good. The flags are a snapshot and do not change while the dialog stays up.
    const Entry entries[] = {
        {"gift", "HADIAH HARIAN", "2fb8ff", [this] { open_daily_gift(); },
         store.gift_ready()},
        {"star", "MISI HARIAN", "72d65f", [this] { open_quests(); },
         store.quest_ready()},
        {"wheel", "SPIN HOKI", "ff9a3c", [this] { open_spin(); },
         store.can_free_spin()},
        {"trophy", "PRESTASI", "c96bff",
         [this, g] {
             // This entry leads to a page of the game, not to another dialog of this layer, so it
             // takes the dialog down before switching.
             _dismiss_modal();
             g->show_statistics();
         },
         false},
    };
    for (const Entry& e : entries) {
        Button* b = _side_button(grid, e.icon, e.caption, e.act, Color::hex(e.tint));
        b->set_h_size_flags(SIZE_EXPAND_FILL);
        b->set_custom_minimum_size({300, 84});
        if (e.dot) _corner_dot(b);
    }
    close_button(*this, column);
}

void Interface::open_modes() {
    _dismiss_modal();
    modal_kind = "modes";
    VBoxContainer* column = _modal("MODE LAIN", "", 760);
    Game* g = game;
    // With endless_best at 7 the subtitle reads "Rekor stage 7", the bullet, then the fixed text.
    // The cast makes the argument match %lld whatever integer type the store uses.
    Button* endless = _mode_card(
        column, "infinity", "TANPA BATAS",
        strf("Rekor stage %lld%slevel acak tak berujung", static_cast<long long>(game->store.data.endless_best), DOT),
        Color::hex("ff5c8a"), [this, g] {
            _dismiss_modal();
            g->start_endless();
        });
    // Zero leaves the width to the column; only the height has a floor, the same 92 for each mode
    // card.
    endless->set_custom_minimum_size({0, 92});
    Button* coop = _mode_card(column, "people", "MAIN BARENG", strf("2-4 pemain%ssatu WiFi/hotspot yang sama", DOT),
                              Color::hex("27c3ff"), [this, g] {
                                  _dismiss_modal();
                                  g->show_coop();
                              });
    coop->set_custom_minimum_size({0, 92});
    // With ONLINE_PUBLIC false the card is not created at all, so the dialog shows two modes and
    // code looking for the third must expect none.
    if (Game::ONLINE_PUBLIC) {
        Button* race = _mode_card(column, "flag", "BALAP ONLINE", strf("Lawan pemain acak%smap digacha!", DOT),
                                  Color::hex("8a6cff"), [this, g] {
                                      _dismiss_modal();
                                      g->show_online();
                                  });
        race->set_custom_minimum_size({0, 92});
    }
    close_button(*this, column);
}

}  // namespace pz

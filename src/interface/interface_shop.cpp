// The shop "Toko": emotes and soundboard sounds for tokens or diamonds, and
// a tab that tells how diamonds are earned. A purchase is saved by the store
// at once and the page is rebuilt to show it.
#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "interface/emote_icon.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "multiplayer/emotes.hpp"
#include "screens/ui_icon.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

namespace {

const Color DIAMOND_BLUE = Color::hex("1aa7e8");

}  // namespace

void Interface::_build_shop() {
    Game* g = game;
    // 1.
    header("Toko");
    message_line(stack);
    // 2.
    struct Tab {
        const char* kind;
        const char* caption;
    };
    static const Tab TABS[] = {{"emote", "EMOTE"}, {"sound", "SOUNDBOARD"}, {"diamond", "DIAMOND"}};
    HBoxContainer* tabs = row(stack, 10);
    tabs->set_name("ShopTabs");
    for (const Tab& t : TABS) {
        // The handler needs its own string, which it compares and stores as shop_tab. The rebuild
        // then builds the page again with that tab marked and its content chosen.
        const std::string kind = t.kind;
        Button* b = button(t.caption, tabs, [this, kind] {
            shop_tab = kind;
            rebuild();
        }, shop_tab == kind);
        b->set_custom_minimum_size({0, 56});
        b->set_font_size(18);
    }
    // 3.
    if (shop_tab == "diamond") {
        label("Diamond untuk skin LEGEND & MYTHIC, emote, dan suara langka. Semua bisa didapat GRATIS dengan bermain:",
              stack, 22, WHITE, true);
        GridContainer* grid = scroll_grid(300);
        static const std::pair<const char*, const char*> SOURCES[] = {
            {"Check-in harian", "+5  (hari ke-7 +30)"}, {"Misi harian", "+3 tiap misi"}, {"Prestasi", "+5 tiap prestasi"}};
        for (const auto& [title, amount] : SOURCES) {
            VBoxContainer* c = panel(grid, 8);
            c->set_alignment(BoxAlign::Center);
            // panel() hands back the inner box, so the minimum size has to be set on its parent,
            // the visible card.
            static_cast<Control*>(c->parent())->set_custom_minimum_size({250, 200});
            auto* ic = c->add<UiIcon>("diamond", DIAMOND, Vec2{64, 64});
            ic->set_custom_minimum_size({0, 64});
            ic->set_h_size_flags(SIZE_EXPAND_FILL);
            Label* t = title_label(title, c, 26);
            t->set_font_color(DIAMOND_BLUE);
            t->set_h_align(HAlign::Center);
            Label* a = label(amount, c, 22, LIME);
            a->set_h_align(HAlign::Center);
        }
        // The diamond tab only informs, so it leaves before the card grid and the closing note are
        // built.
        return;
    }
    // 4.
    const bool sounds = shop_tab == "sound";
    GridContainer* grid = scroll_grid(230);
    const ProgressRecord& d = game->store.data;
    // Builds one card for either table. The lambda captures by reference and is used only within
    // this call, while the button handlers inside it copy what they need, because they run long
    // after it has returned.
    auto add_card = [&](const EmoteRow& e) {
        const std::string id(e.id);
        const bool have = std::find(d.emotes_owned.begin(), d.emotes_owned.end(), id) != d.emotes_owned.end();
        VBoxContainer* c = panel(grid, 6);
        auto* frame = static_cast<Control*>(c->parent());
        frame->set_name("Emote_" + id);
        frame->set_custom_minimum_size({200, 210});
        auto* icon = c->add<EmoteIcon>(id);
        icon->set_name("EmoteIcon");
        icon->set_custom_minimum_size({0, 80});
        icon->set_h_size_flags(SIZE_EXPAND_FILL);
        Label* name = title_label(std::string(e.label), c, 22);
        name->set_h_align(HAlign::Center);
        Button* b = nullptr;
        if (have) {
            // Owned sounds can be played from here; on the emote tab the owned button is only a
            // label and a press does nothing.
            b = button(sounds ? "COBA" : "DIMILIKI", c, [g, id, sounds] {
                if (sounds && Emotes::is_sound_id(id)) Emotes::play(g, id, Emotes::SOUND_DB);
            });
        } else {
            const int tokens = e.tokens, diamonds = e.diamonds;
            // Any diamond price decides the face of the button: with 15 diamonds it shows 15, the
            // diamond icon and blue. Both prices still go to buy_emote.
            const bool by_diamond = diamonds > 0;
            // The leading spaces hold room for the currency icon that _price_icon adds below.
            b = button(strf("        %d", by_diamond ? diamonds : tokens), c, [this, g, id, tokens, diamonds] {
                const Purchase r = g->store.buy_emote(id, tokens, diamonds);
                if (r == Purchase::ok) {
                    // An older notice is cleared before the rebuild, so that it does not reappear
                    // over a successful purchase. The rebuild then turns this card into an owned
                    // one.
                    message.clear();
                    g->sound("buy");
                    rebuild();
                } else if (r == Purchase::save_failed) {
                    // A purchase that could not be saved gets its own message; any other refusal
                    // only makes the plain interface sound.
                    _not_saved();
                } else {
                    g->sound("ui");
                }
            });
            _paint(b, by_diamond ? DIAMOND_BLUE : VIOLET);
            _price_icon(b, by_diamond ? "diamond" : "token");
            // Both balances must cover their price. At 0 tokens and 12 diamonds, a player holding
            // 10 diamonds passes the first test and fails the second, so the button is off. It is
            // worked out at build time, which is why a purchase rebuilds the page.
            b->set_disabled(d.tokens < tokens || d.diamonds < diamonds);
        }
        b->set_name("EmoteButton");
        b->set_custom_minimum_size({0, 56});
        b->set_font_size(22);
    };
    if (sounds)
        for (const EmoteRow& e : Emotes::SOUNDS) add_card(e);
    else
        for (const EmoteRow& e : Emotes::EMOTES) add_card(e);
    // 5.
    label("Emote & suara yang dimiliki bisa dipakai saat main: tekan tombol senyum di atas layar. Di Main Bareng, "
          "temanmu ikut lihat & dengar!",
          stack, 16, SOFT, true);
}

}  // namespace pz

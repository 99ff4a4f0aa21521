// The token exchange "Tukar Token": rewarded-advert cards (only while an
// advert can be shown) and the three token packs bought with coins.
#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "interface/reward_art.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

namespace {
const Color TOKEN_GLOW = Color::hex("a98bff");
}  // namespace

// Builds the upper part of a card and returns its inner column, to which the caller adds the
// button, so the button ends up below the amount.
VBoxContainer* Interface::_shop_card(Node* parent, const std::string& kind, const std::string& amount, Color glow) {
    VBoxContainer* c = panel(parent, 8);
    c->set_alignment(BoxAlign::Center);
    // Relies on panel() returning a column whose direct parent is the visible frame; the minimum
    // size must go on the frame for the grid to respect it.
    auto* frame = static_cast<Control*>(c->parent());
    frame->set_name("ShopCard");
    frame->set_custom_minimum_size({220, 250});
    auto* art = c->add<ShopArt>(kind, glow);
    art->set_custom_minimum_size({0, 120});
    art->set_h_size_flags(SIZE_EXPAND_FILL);
    Label* n = title_label(amount, c, 48);
    n->set_name("Amount");
    n->set_font_color(LIME);
    n->set_h_align(HAlign::Center);
    return c;
}

void Interface::_not_saved() {
    // The store keeps the purchase in memory; the balances show it and the
    // queued save carries it to the disk once writing works again.
    message = NOT_SAVED;
    game->queue_save();
    // Comes after the message is set, so the rebuilt page can show it.
    rebuild();
}

// For callers that have just changed the store. False means the note is set, another save is
// queued and the page has been rebuilt, so controls fetched before the call should no longer be
// used.
bool Interface::_saved_or_noted() {
    if (game->store.last_save_ok()) return true;
    _not_saved();
    return false;
}

void Interface::_build_coin_shop() {
    Game* g = game;
    // 1.
    header("Tukar Token");
    message_line(stack);
    // 2.
    const int64_t left = game->store.ads_left();
    // 3.
    GridContainer* grid = scroll_grid(300);
    // One column per 300 px after 24 px are taken off, held between 2 and 5. A width of 1224 gives
    // 1200 / 300 = 4; 500 gives 1, raised to 2; 2000 gives 6, cut to 5.
    grid->set_columns(std::clamp(static_cast<int>(std::max(0.0, content_width - 24) / 300), 2, 5));
    // 4.
    if (game->ads_available()) {
        for (const bool coins : {true, false}) {
            VBoxContainer* c = _shop_card(grid, coins ? "coin" : "token", coins ? "+100" : "+20",
                                          coins ? SUN : TOKEN_GLOW);
            Button* b = button(left > 0 ? strf("IKLAN  %lld", static_cast<long long>(left)) : "HABIS", c,
                               [this, coins] { _shop_ad(coins); }, coins);
            b->set_name(coins ? "AdCoins" : "AdTokens");
            b->set_custom_minimum_size({0, 72});
            b->set_font_size(24);
            // Besides an empty quota, a reward already in progress blocks both cards, so a second
            // advert cannot be requested from here.
            b->set_disabled(left <= 0 || g->reward_busy);
        }
    }
    // 5.
    for (const TokenPack& p : ProgressStore::TOKEN_PACKS) {
        VBoxContainer* c = _shop_card(grid, "token", strf("+%d", p.tokens), TOKEN_GLOW);
        // Plain copies for the handler. They pass the same pair to the store that the card shows.
        const int tokens = p.tokens, cost = p.coins;
        // The leading spaces leave room for the coin that _price_icon() adds to the button.
        Button* b = button(strf("        %d", cost), c, [this, tokens, cost] { _buy_tokens(tokens, cost); });
        b->set_name(strf("Pack%d", tokens));
        _paint(b, VIOLET);
        b->set_custom_minimum_size({0, 72});
        b->set_font_size(26);
        _price_icon(b, "coin");
        // Judged from the balance at build time; a purchase rebuilds the page, which tests each
        // pack again.
        b->set_disabled(game->store.data.coins < cost);
    }
}

// Three outcomes: a failed save shows the note without a celebration, any other refusal leaves the
// screen as it was, and success clears an old note before the rebuild so it does not linger.
void Interface::_buy_tokens(int tokens, int cost) {
    // 1.
    const Purchase r = game->store.buy_tokens(tokens, cost);
    if (r == Purchase::save_failed) {
        _not_saved();
        return;
    }
    if (r != Purchase::ok) return;
    // 2.
    message.clear();
    game->sound("buy");
    rebuild();
    _celebrate("TOP UP BERHASIL!", strf("+%d TOKEN", tokens));
}

void Interface::_shop_ad(bool coins) {
    // 1. A refused request changes nothing on screen.
    Game* g = game;
    g->request_reward_ad(coins ? "shop_coin" : "shop_token", [this, g, coins] {
        // 2. The hub runs a grant once, for the advert that earned it.
        if (coins) g->store.data.coins += 100;
        else g->store.data.tokens += 20;
        // The reward may arrive while a dialog is open. Then the page is not rebuilt under it: a
        // failed save is only queued again, and a successful one still celebrates.
        if (!g->store.save_progress()) {
            if (modal_kind.empty()) _not_saved();
            else g->queue_save();
            return;
        }
        g->sound("win");
        if (modal_kind.empty()) rebuild();
        _celebrate("HADIAH IKLAN!", coins ? "+100 COIN" : "+20 TOKEN");
    });
}

}  // namespace pz

// The daily dialogs: the seven-day login gift and the three daily quests.
// The store decides and saves every claim before anything is shown; a claim
// it refuses (already taken today, not finished) shows nothing.
#include "engine/core/tween.hpp"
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

const Color CREAM_CARD = Color::hex("fffaf0");
const Color CURRENT_FILL = Color::hex("fff3c4");
const Color CLAIMED_FILL = Color::hex("e7f8ee");
const Color GREEN = Color::hex("1fc99a");
const Color LILAC_EDGE = Color::hex("eadff7");
const Color QUEST_FILL = Color::hex("fff9ec");
const Color QUEST_EDGE = Color::hex("ffd27a");

// Takes the look shared by the seven day cards and narrows the side margins to 6, which leaves 112
// px of a 124 px card for the 110 px icon.
StyleBoxFlat day_face(Color fill, Color border, double width, double shadow) {
    StyleBoxFlat s = card_style(fill, border, 14);
    s.set_border_width_all(width);
    s.set_shadow_size(shadow);
    s.set_content_margin(SIDE_LEFT, 6);
    s.set_content_margin(SIDE_RIGHT, 6);
    return s;
}

}  // namespace

void Interface::_pulse_forever(Control* c, Vec2 pivot, double to, double half) {
    if (!c || !_motion()) return;
    c->set_pivot_offset(pivot);
    auto t = c->create_tween();
    t->set_loops();
    // The setter holds a NodeRef, not the raw pointer, so a step that runs after the control is
    // gone does nothing.
    NodeRef<Control> me(c);
    auto set = [me](double s) {
        if (Control* x = me.get()) x->set_scale(s);
    };
    t->tween_property<double>(set, 1.0, to, half).set_trans(Trans::Sine).set_ease(Ease::InOut);
    t->tween_property<double>(set, to, 1.0, half).set_trans(Trans::Sine).set_ease(Ease::InOut);
}

// ---- daily gift ---------------------------------------------------------------------------------------

void Interface::open_daily_gift() {
    // 1.
    if (!modal_kind.empty() || !modal_roots.empty()) _dismiss_modal();
    modal_kind = "gift";
    VBoxContainer* col = _modal("HADIAH HARIAN", "", 1080);
    // 2.
    const int today = game->store.gift_index();
    const bool ready = game->store.gift_ready();
    // 3.
    HBoxContainer* days = row(col, 10);
    days->set_name("GiftDays");
    days->set_alignment(BoxAlign::Center);
    for (int i = 0; i < static_cast<int>(ProgressStore::DAILY_GIFTS.size()); ++i) {
        const DailyGift& gift = ProgressStore::DAILY_GIFTS[static_cast<size_t>(i)];
        // `today` is a zero-based index. With today = 2 and the gift ready, days 1 and 2 are
        // ticked and day 3 is highlighted; with today = 2 and not ready, day 3 is ticked as well
        // and no card is highlighted.
        const bool claimed = i < today || (i == today && !ready);
        const bool current = i == today && ready;
        // Ties the wide chest card to the seventh entry of DAILY_GIFTS; a table of another length
        // needs this index changed too.
        const bool last = i == 6;
        auto* card = days->add<PanelContainer>();
        card->set_name(strf("Day%d", i + 1));
        card->set_custom_minimum_size({last ? 150.0 : 124.0, 168});
        card->set_mouse_filter(MouseFilter::Ignore);
        if (current) card->set_panel_style(day_face(CURRENT_FILL, SUN, 4, 6));
        else if (claimed) card->set_panel_style(day_face(CLAIMED_FILL, GREEN, 3, 2));
        else card->set_panel_style(day_face(CREAM_CARD, LILAC_EDGE, 3, 2));
        auto* c = card->add<VBoxContainer>(2);
        c->set_alignment(BoxAlign::Center);
        c->set_mouse_filter(MouseFilter::Ignore);
        Label* day = title_label(strf("HARI %d", i + 1), c, 18);
        day->set_font_color(current ? LIME : VIOLET);
        day->set_h_align(HAlign::Center);
        // The chest is tested first, since the last day may also hold tokens. On the other days
        // any tokens choose the token icon, otherwise the coin.
        const std::string kind = last ? "chest" : gift.tokens > 0 ? "token" : "coin";
        auto* icon = c->add<UiIcon>(kind, SUN, Vec2{110, 58});
        icon->set_name("GiftIcon");
        icon->set_custom_minimum_size({110, 58});
        icon->set_h_size_flags(SIZE_SHRINK_CENTER);
        // The pivot (55, 29) is half of the 110 x 58 icon, so it grows around its centre. Change
        // the two together.
        if (current) _pulse_forever(icon, {55, 29}, 1.12, 0.45);
        if (last) {
            // The chest lists coins and tokens on separate lines, as a single number could not
            // tell them apart.
            for (const auto& [k, n] : {std::pair<const char*, int>{"coin", gift.coins}, {"token", gift.tokens}}) {
                HBoxContainer* line = _icon_value(c, k, std::to_string(n), 20);
                line->set_alignment(BoxAlign::Center);
            }
        } else {
            // The sum works as the amount because an ordinary day is meant to pay one kind, with
            // the other at zero: 0 coins and 5 tokens shows 5. A day that paid both would need the
            // two lines of the chest.
            Label* amount = title_label(std::to_string(gift.coins + gift.tokens), c, 28);
            amount->set_h_align(HAlign::Center);
        }
        if (claimed) {
            Label* tick = label("\xE2\x9C\x93", c, 26, GREEN);
            tick->set_name("Tick");
            tick->set_h_align(HAlign::Center);
        }
    }
    // 4.
    Button* claim = button(ready ? "KLAIM" : "BESOK LAGI", col, [this] { _claim_gift(); }, ready);
    claim->set_name("ClaimGift");
    claim->set_custom_minimum_size({0, 80});
    claim->set_font_size(30);
    // Also covers the reopened dialog after a claim: once gift_ready() is false the button reads
    // "BESOK LAGI" and takes no press.
    claim->set_disabled(!ready);
    if (!message.empty()) label(message, col, 22, LIME, true)->set_name("GiftNote");
    // 5.
    Button* close = button("TUTUP", col, [this] {
        _dismiss_modal();
        rebuild();
    });
    _compact(close, 56);
    // Comes last, when the column's buttons exist and have their disabled state.
    _fix_disabled(col);
}

// Claims first and touches the screen afterwards. A refused claim returns with nothing changed; a
// claim that was granted but not written to disk reopens the dialog with a note; a saved one
// closes the dialog and celebrates.
void Interface::_claim_gift() {
    // 1. The store pays once a day; a second press before the dialog is gone gets nothing.
    std::optional<DailyGift> gift = game->store.claim_gift();
    if (!gift) return;
    if (!game->store.last_save_ok()) {
        // Said in the dialog shown again, which now waits for tomorrow.
        message = NOT_SAVED;
        // Asks for another save, so the granted gift can still reach the disk. The message is set
        // before the dialog is reopened because the note label reads it while being built.
        game->queue_save();
        open_daily_gift();
        return;
    }
    // 2.
    game->sound("win");
    // The page is rebuilt before the celebration, so the balances behind it already include the
    // gift.
    _dismiss_modal();
    rebuild();
    // 3.
    std::string text;
    if (gift->coins > 0) text = strf("+%d COIN", gift->coins);
    // The gap is added only when coins were written first: 500 coins and 10 tokens give "+500 COIN
    // +10 TOKEN", while tokens alone give "+10 TOKEN" without leading spaces.
    if (gift->tokens > 0) text += (text.empty() ? "" : "  ") + strf("+%d TOKEN", gift->tokens);
    _celebrate("HADIAH DITERIMA!", text);
}

// ---- daily quests -----------------------------------------------------------------------------------------

void Interface::open_quests() {
    // 1.
    if (!modal_kind.empty() || !modal_roots.empty()) _dismiss_modal();
    modal_kind = "quests";
    VBoxContainer* col = _modal("MISI HARIAN", "", 820);
    // 2.
    for (const QuestStatus& q : game->store.quests()) {
        auto* line = col->add<PanelContainer>();
        line->set_name("Quest_" + q.id);
        StyleBoxFlat face = card_style(QUEST_FILL, QUEST_EDGE, 16);
        face.set_shadow_size(0);
        face.set_shadow_color(Color::transparent());
        line->set_panel_style(face);
        line->set_mouse_filter(MouseFilter::Pass);
        HBoxContainer* r = row(line, 14);
        auto* text = r->add<VBoxContainer>(2);
        text->set_h_size_flags(SIZE_EXPAND_FILL);
        text->set_mouse_filter(MouseFilter::Ignore);
        title_label(q.text, text, 26);
        HBoxContainer* reward = _icon_value(text, "token", strf("+%d", q.reward), 24);
        reward->set_name("Reward");
        // Reaching the goal counts as well as passing it: with need = 5, both 5 and 7 are
        // finished.
        const bool finished = q.have >= q.need;
        // `claimed` is tested first, because a claimed quest is normally finished too and would
        // otherwise still read "KLAIM". An open quest shows its progress, such as "3 / 5".
        const std::string caption = q.claimed ? "SUDAH \xE2\x9C\x93"
                                    : finished ? "KLAIM"
                                               : strf("%lld / %d", static_cast<long long>(q.have), q.need);
        // Copied for the handler, which outlives this loop's reference to the quest.
        const std::string id = q.id;
        Button* b = button(caption, r, [this, id] { _claim_quest(id); }, finished && !q.claimed);
        b->set_name("QuestButton");
        _compact(b, 56);
        b->set_font_size(22);
        b->set_custom_minimum_size({170, 56});
        b->set_h_size_flags(SIZE_SHRINK_END);
        b->set_v_size_flags(SIZE_SHRINK_CENTER);
        b->set_disabled(q.claimed || !finished);
    }
    if (!message.empty()) label(message, col, 22, LIME, true)->set_name("QuestNote");
    // 3.
    Button* close = button("TUTUP", col, [this] {
        _dismiss_modal();
        rebuild();
    });
    _compact(close, 56);
    _fix_disabled(col);
}

// `id` refers to the string held by the pressed button's handler, and open_quests() dismisses the
// dialog with that button. It is therefore read only by the claim, before any reopening; keep it
// that way or take a copy first.
void Interface::_claim_quest(const std::string& id) {
    // 1. Claimed once per quest and day; a repeated press gets 0.
    const int got = game->store.claim_quest(id);
    if (got <= 0) return;
    if (!game->store.last_save_ok()) {
        // Said in the reopened dialog; the page behind shows it once it closes.
        message = NOT_SAVED;
        game->queue_save();
        open_quests();
        return;
    }
    // 2.
    game->sound("win");
    // The dialog is built again instead of patched, so the quest's caption and button state come
    // fresh from the store. The celebration follows, once the new dialog stands.
    open_quests();
    // 3.
    _celebrate("MISI SELESAI!", strf("+%d TOKEN", got));
}

}  // namespace pz

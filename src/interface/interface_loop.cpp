// The layer's per-frame step: its clock, the loading host, the previews'
// scrolling flag, the rolling coin counter and, on the level page, the HUD.
#include <algorithm>
#include <cmath>

#include "engine/ui/label.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "interface/interface.hpp"
#include "screens/touch_scroll.hpp"
#include "shell/main.hpp"

namespace pz {

void Interface::_process(double dt) {
    clock += dt;
    if (!game) return;
    update_loading(dt);
    _step_scrolling();
    _step_coins(dt);
    if (game->page == "game") _hud_step(dt);
    _pump_portraits();
    // The still death word (motion off) has its own clock.
    if (exclaim_.alive() && exclaim_->get_meta<double>("until", 1e9) <= clock) {
        _stash(remove_child(exclaim_.get()));
        exclaim_.reset();
        exclaim_text_.clear();
    }
}

void Interface::_step_scrolling() {
    bool scrolling = false;
    for (const auto& s : scrollers)
        if (TouchScroll* t = s.get(); t && t->is_scrolling()) scrolling = true;
    for (const auto& p : previews)
        if (CosmeticPreview* c = p.get()) c->scrolling = scrolling;
}

void Interface::_step_coins(double dt) {
    auto* digits = dynamic_cast<Label*>(ref("coin_roll"));
    if (!digits) return;
    const double goal = static_cast<double>(game->store.data.coins);
    if (shown_coins < 0) shown_coins = goal;
    auto show = [&](double v) {
        const std::string text = std::to_string(std::llround(v));
        if (digits->text() != text) digits->set_text(text);
    };
    if (std::abs(shown_coins - goal) > 0.01) {
        if (_motion()) {
            const double gap = goal - shown_coins;
            const double step = std::max(30.0, 3.0 * std::abs(gap)) * dt;
            // Never past the goal: a big step lands on it.
            shown_coins = std::abs(gap) <= step ? goal : shown_coins + (gap > 0 ? step : -step);
            show(shown_coins);
            digits->center_pivot();
            digits->set_scale(1.0 + 0.06 * std::abs(std::sin(18.0 * clock)));
        } else {
            shown_coins = goal;
            show(goal);
            digits->set_scale(1.0);
        }
        if (std::abs(shown_coins - goal) > 0.01) return;
    }
    show(goal);
    if (digits->scale() != Vec2{1, 1}) digits->set_scale(1.0);
}

}  // namespace pz

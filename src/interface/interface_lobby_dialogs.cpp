// The lobby's dialogs as far as this build has them: activities (with its
// ways to the quests and the prize wheel), currencies, other modes and daily
// quests open their frame, title and close button (their rows come with
// their own pages), and cycling through the owned heroes. The capture tour
// opens them by name.
#include <algorithm>

#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

VBoxContainer* Interface::_lobby_dialog(const std::string& kind, const std::string& title, const std::string& subtitle,
                                        double width) {
    _dismiss_modal();
    modal_kind = kind;
    return _modal(title, subtitle, width);
}

void Interface::_close_button(VBoxContainer* col) {
    button("TUTUP", col, [this] {
        _dismiss_modal();
        rebuild();
    });
}

void Interface::open_activities() {
    VBoxContainer* col = _lobby_dialog("activities", "AKTIVITAS", "Hadiah, misi, dan tantangan harian", 820);
    HBoxContainer* top = row(col);
    button("MISI HARIAN", top, [this] { open_quests(); });
    button("SPIN HOKI", top, [this] { open_spin(); });
    _close_button(col);
}

void Interface::open_currency_info() {
    VBoxContainer* col = _lobby_dialog("currency", "MATA UANG", "Semua bisa didapat gratis dengan bermain", 860);
    _close_button(col);
}

void Interface::open_modes() {
    VBoxContainer* col = _lobby_dialog("modes", "MODE LAIN", "", 760);
    _close_button(col);
}

void Interface::open_quests() {
    VBoxContainer* col = _lobby_dialog("quests", "MISI HARIAN", "", 820);
    _close_button(col);
}

void Interface::_cycle_skin(int step) {
    if (!game || step == 0) return;
    std::vector<int> owned;
    for (const SkinEntry& e : game->skins)
        if (std::find(game->store.data.owned.begin(), game->store.data.owned.end(), e.id) != game->store.data.owned.end())
            owned.push_back(e.id);
    if (owned.size() < 2) return;
    const auto at = std::find(owned.begin(), owned.end(), game->store.data.skin);
    const int p = at == owned.end() ? 0 : static_cast<int>(at - owned.begin());
    const int n = static_cast<int>(owned.size());
    game->buy_skin(owned[static_cast<size_t>(((p + step) % n + n) % n)]);
}

}  // namespace pz

// The menu pages behind the lobby that no page file of their own holds: the
// co-op and online rooms. Each shows what the progress record already holds
// and calls the hub or the store for every action.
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

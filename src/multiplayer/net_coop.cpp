#include "multiplayer/net_coop.hpp"

#include "shell/main.hpp"

namespace pz {

PlayerInfo NetCoop::my_info() const {
    PlayerInfo info;
    if (!game) return info;
    const auto& d = game->store.data;
    info.name = game->store.profile_name();
    info.skin = d.skin;
    info.outfit = d.outfit;
    info.border = d.border;
    info.level = static_cast<int>(game->store.player_level());
    info.stars = game->store.total_stars();
    info.wealth = game->store.wealth();
    info.full_time = game->store.full_run_time();
    info.cleared = d.completed;
    info.endless = d.endless_best;
    return info;
}

}  // namespace pz

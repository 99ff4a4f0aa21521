#pragma once
// The co-op network node "Net" (placeholder until local co-op exists): no
// room ever opens, so the game runs as one player.
#include <map>
#include <string>

#include "engine/core/node.hpp"
#include "shell/progress_record.hpp"

namespace pz {

class Game;

class NetCoop : public Node {
public:
    NetCoop() : Node("Net") {}
    Game* game = nullptr;

    bool active = false;   // a room is open
    bool in_game = false;  // a stage is being played
    int stage = 0;
    std::map<int, PlayerInfo> players;
    std::map<int, Node*> remote_nodes;
    std::string status;

    int my_id() const { return 1; }
    PlayerInfo my_info() const;
    // Opening a room needs the co-op transport, which this build lacks.
    bool host() { status = "Co-op belum tersedia."; return false; }
    void join(const std::string& address) { status = "Co-op belum tersedia."; }
    void leave() { active = false; in_game = false; players.clear(); remote_nodes.clear(); }
    void start_game() {}
    void spawn_remotes() {}
    void emote(const std::string& id) {}
};

}  // namespace pz

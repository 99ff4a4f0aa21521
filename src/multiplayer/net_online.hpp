#pragma once
// The online race node "Online" (placeholder until the race exists). With
// --server it is the only thing the program builds; without the race
// transport the server cannot open its port and quits with code 1.
#include <map>
#include <string>

#include "engine/core/node.hpp"

namespace pz {

class Game;

class NetOnline : public Node {
public:
    NetOnline() : Node("Online") {}
    Game* game = nullptr;

    bool in_match = false;
    std::map<int, Node*> remote_nodes;
    std::string status;
    int start_server_calls = 0;

    void start_server();
    void find_match(const std::string& address) { status = "Balap online belum tersedia."; }
    void cancel() { in_match = false; }
    void spawn_remotes() {}
    void on_finish() {}
    void emote(const std::string& id) {}
    bool connected() const { return false; }
};

}  // namespace pz

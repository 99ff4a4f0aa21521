#pragma once
// How a multiplayer node opens its connection: ENet in the game, memory in tests,
// and how it keeps the others told of its own hero.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/net/protocol.hpp"
#include "engine/net/transport.hpp"

namespace pz {

class NameLookup;

struct NetLinks {
    // A host on `port`; null with `error` set when it cannot be opened.
    std::function<std::unique_ptr<Transport>(const NetSettings&, uint16_t port, int& error)> host;
    // A client connecting to a numeric `address`; null when it cannot be used.
    std::function<std::unique_ptr<Transport>(const NetSettings&, const std::string& address, uint16_t port)> join;
    // Turns a typed name into a numeric address off the main loop; null
    // means the address is used as it stands.
    std::function<std::unique_ptr<NameLookup>(const std::string& host)> lookup;
};

// The game's links for one message table, over ENet.
NetLinks enet_links(std::shared_ptr<const Protocol> table);

// The own hero, when a stage is being played: false when there is none.
using OwnStateHook = std::function<bool(Vec2& pos, Vec2& vel, double& face, std::string& st)>;

// Sends the own hero's state as `kind` to `to` once every `every` seconds,
// counted in `elapsed` while there is a hero to report.
void send_own_state(Transport& link, PeerId to, const char* kind, const OwnStateHook& own, double dt, double every,
                    double& elapsed);

}  // namespace pz

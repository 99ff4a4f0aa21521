#pragma once
// How a multiplayer node opens its connection: ENet in the game, memory in tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

}  // namespace pz

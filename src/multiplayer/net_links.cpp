#include "multiplayer/net_links.hpp"

#include "engine/net/enet_transport.hpp"
#include "engine/net/name_lookup.hpp"

namespace pz {

NetLinks enet_links(std::shared_ptr<const Protocol> table) {
    NetLinks l;
    l.host = [table](const NetSettings& s, uint16_t port, int& error) -> std::unique_ptr<Transport> {
        auto t = std::make_unique<EnetTransport>(table, s);
        if (!t->listen("0.0.0.0", port)) {
            error = t->error_code();
            return nullptr;
        }
        return t;
    };
    l.join = [table](const NetSettings& s, const std::string& address, uint16_t port) -> std::unique_ptr<Transport> {
        auto t = std::make_unique<EnetTransport>(table, s);
        if (!t->connect(address, port)) return nullptr;
        return t;
    };
    l.lookup = [](const std::string& host) { return std::make_unique<NameLookup>(host); };
    return l;
}

}  // namespace pz

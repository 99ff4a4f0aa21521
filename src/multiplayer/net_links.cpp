/*
 * Builds the ENet factories that open hosts, clients and name lookups, with both transport
 * factories sharing ownership of the message table, and paces how often a hero's state goes out
 * over the link it is given.
 */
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

void send_own_state(Transport& link, PeerId to, const char* kind, const OwnStateHook& own, double dt, double every,
                    double& elapsed) {
    if (!own) return;
    Vec2 pos, vel;
    double face = 1.0;
    std::string st;
    if (!own(pos, vel, face, st)) return;
    elapsed += dt;
    if (elapsed < every) return;
    // The overshoot is dropped, so the real interval is a whole number of calls: with dt 0.02 and
    // every 0.05, a state leaves on each third call, 0.06 apart.
    elapsed = 0.0;
    link.send(to, kind, {Value(pos), Value(vel), Value(face), Value(st)});
}

}  // namespace pz

#pragma once
// What the co-op and race fuzzers share: a host and one peer joined over the
// in-memory transport on a fake clock, the peer's packets fed through the
// host's gate, and the checks on what a peer may say of itself.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/net/memory_transport.hpp"
#include "multiplayer/coop_protocol.hpp"

namespace pz::fuzz {

inline void require(bool ok) {
    if (!ok) std::abort();
}

inline bool in(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// The log says nothing while inputs run.
inline void quiet() {
    static const bool once = [] {
        log::set_sink([](log::Level, std::string_view) {});
        return true;
    }();
    (void)once;
}

// A player's card as any phone may send it.
inline void check_player(const PlayerInfo& p) {
    require(p.name.size() <= 96);
    require(p.skin >= 0 && p.skin <= 53 && p.border >= 0 && p.border <= 8);
    require(p.stars >= 0 && p.stars <= 90 && p.cleared >= 0 && p.cleared <= 30);
}

// A hero's state: position, velocity, facing and pose.
inline void check_state(const Message& m) {
    const Vec2 pos = m.args[0].as_vec2(), vel = m.args[1].as_vec2();
    require(in(pos.x, -1e5, 1e5) && in(pos.y, -1e5, 1e5));
    require(in(vel.x, -5000, 5000) && in(vel.y, -5000, 5000));
    require(in(m.args[2].as_float(), -1, 1));
    const std::string st = m.args[3].as_text();
    require(st == "idle" || st == "run" || st == "jump" || st == "fall");
}

// A host and one peer on `table`, connected, with `s` as both ends' settings
// on the link's own fake clock.
struct GateLink {
    GateLink(std::shared_ptr<const Protocol> table, NetSettings s)
        : settings(with_clock(s, clock)), host(net, table, settings), peer(net, table, settings) {
        host.listen("fuzz", 1);
        peer.connect("fuzz", 1);
        host.poll();
        peer.poll();
        host.poll();
    }
    // One raw packet from the peer, a moment later, through the host's gate.
    void feed(uint8_t channel, std::vector<uint8_t> packet) {
        peer.send_raw(HOST_ID, channel, std::move(packet));
        clock.advance(0.01);
        host.poll();
    }

    FakeClock clock;
    MemoryNetwork net;
    NetSettings settings;
    MemoryTransport host, peer;

private:
    static NetSettings with_clock(NetSettings s, FakeClock& clock) {
        s.clock = &clock;
        return s;
    }
};

}  // namespace pz::fuzz

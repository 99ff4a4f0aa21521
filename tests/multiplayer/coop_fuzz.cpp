// libFuzzer entry for what reaches a co-op phone from outside: room
// announcements on the search port, and packets from a guest through the
// transport's gate with the co-op message table.
//
// First byte: bit 7 set, the rest is one announcement datagram; otherwise
// bit 6 says whether the guest greets first, and the rest is a run of
// packets, each a length byte, a channel byte and that many bytes.
// Whatever the gate lets through must be whole, sent by the connection's own
// peer, of a kind a guest may send and within the table's bounds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/net/memory_transport.hpp"
#include "multiplayer/coop_protocol.hpp"
#include "multiplayer/emotes.hpp"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

void check_beacon(std::string_view payload) {
    pz::CoopRoom room;
    if (!pz::parse_room_beacon(payload, room)) return;
    require(payload.size() <= 512);
    require(!room.name.empty() && room.name.size() <= 512);
    require(room.count >= 1 && room.count <= 4);
    // What a host announces reads back as itself.
    pz::CoopRoom again;
    require(pz::parse_room_beacon(pz::room_beacon_payload(room.name, room.count), again));
    require(again.name == room.name && again.count == room.count);
}

bool in(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

void check_message(const pz::Message& m, pz::PeerId guest) {
    require(m.def != nullptr && m.args.size() == m.def->args.size());
    require(m.from == guest);
    const std::string& kind = m.def->name;
    if (kind == "_hello") {
        const pz::PlayerInfo p = pz::player_info_from_value(m.args[0]);
        require(p.name.size() <= 96);
        require(p.skin >= 0 && p.skin <= 53 && p.border >= 0 && p.border <= 8);
        require(p.stars >= 0 && p.stars <= 90 && p.cleared >= 0 && p.cleared <= 30);
    } else if (kind == "_state") {
        const pz::Vec2 pos = m.args[0].as_vec2(), vel = m.args[1].as_vec2();
        require(in(pos.x, -1e5, 1e5) && in(pos.y, -1e5, 1e5));
        require(in(vel.x, -5000, 5000) && in(vel.y, -5000, 5000));
        require(in(m.args[2].as_float(), -1, 1));
        const std::string st = m.args[3].as_text();
        require(st == "idle" || st == "run" || st == "jump" || st == "fall");
    } else if (kind == "_emote") {
        require(pz::Emotes::is_known_id(m.args[0].as_text()));
    } else {
        // Only the guests' kinds reach the host.
        require(kind == "_ask_key" || kind == "_ask_drop" || kind == "_ask_deliver" || kind == "_button" ||
                kind == "_reached");
    }
}

void check_gate(bool greet, std::span<const uint8_t> bytes) {
    pz::FakeClock clock;
    pz::NetSettings s;
    s.role = pz::Role::Coop;
    s.version = pz::coop_protocol()->fingerprint();
    s.greeting_kind = "_hello";
    s.clock = &clock;
    pz::MemoryNetwork net;
    pz::MemoryTransport host(net, pz::coop_protocol(), s);
    pz::MemoryTransport guest(net, pz::coop_protocol(), s);
    host.listen("fuzz", 1);
    guest.connect("fuzz", 1);
    host.poll();
    guest.poll();
    host.poll();
    const pz::PeerId id = guest.my_id();
    for (const pz::KindSpec* k : host.protocol().kinds())
        host.on(k->name, [id](const pz::Message& m) { check_message(m, id); });
    if (greet) {
        guest.send(pz::HOST_ID, "_hello", {pz::player_info_to_value(pz::PlayerInfo{})});
        host.poll();
    }
    size_t at = 0;
    for (int packets = 0; packets < 16 && at + 2 <= bytes.size(); ++packets) {
        const size_t len = bytes[at];
        const uint8_t channel = bytes[at + 1] % 3;
        at += 2;
        const size_t n = std::min(len, bytes.size() - at);
        guest.send_raw(pz::HOST_ID, channel, std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + n));
        at += n;
        clock.advance(0.01);
        host.poll();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        pz::log::set_sink([](pz::log::Level, std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    if (data[0] & 0x80) check_beacon(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
    else check_gate(data[0] & 0x40, rest);
    return 0;
}

// libFuzzer entry for what reaches a co-op phone from outside: room
// announcements on the search port, and packets from a guest through the
// transport's gate with the co-op message table.
//
// First byte: bit 7 set, the rest is one announcement datagram; otherwise
// bit 6 says whether the guest greets first, and the rest is a run of
// packets, each a length byte, a channel byte and that many bytes.
// Whatever the gate lets through must be whole, sent by the connection's own
// peer, of a kind a guest may send and within the table's bounds.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "multiplayer/coop_protocol.hpp"
#include "multiplayer/emotes.hpp"
#include "multiplayer/gate_fuzz.hpp"

namespace {

using pz::fuzz::require;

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

void check_message(const pz::Message& m, pz::PeerId guest) {
    require(m.def != nullptr && m.args.size() == m.def->args.size());
    require(m.from == guest);
    const std::string& kind = m.def->name;
    if (kind == "_hello") {
        pz::fuzz::check_player(pz::player_info_from_value(m.args[0]));
    } else if (kind == "_state") {
        pz::fuzz::check_state(m);
    } else if (kind == "_emote") {
        require(pz::Emotes::is_known_id(m.args[0].as_text()));
    } else {
        // Only the guests' kinds reach the host.
        require(kind == "_ask_key" || kind == "_ask_drop" || kind == "_ask_deliver" || kind == "_button" ||
                kind == "_reached");
    }
}

void check_gate(bool greet, std::span<const uint8_t> bytes) {
    pz::NetSettings s;
    s.role = pz::Role::Coop;
    s.version = pz::coop_protocol()->fingerprint();
    s.greeting_kind = "_hello";
    pz::fuzz::GateLink link(pz::coop_protocol(), s);
    const pz::PeerId id = link.peer.my_id();
    for (const pz::KindSpec* k : link.host.protocol().kinds())
        link.host.on(k->name, [id](const pz::Message& m) { check_message(m, id); });
    if (greet) {
        link.peer.send(pz::HOST_ID, "_hello", {pz::player_info_to_value(pz::PlayerInfo{})});
        link.host.poll();
    }
    size_t at = 0;
    for (int packets = 0; packets < 16 && at + 2 <= bytes.size(); ++packets) {
        const size_t len = bytes[at];
        const uint8_t channel = bytes[at + 1] % 3;
        at += 2;
        const size_t n = std::min(len, bytes.size() - at);
        link.feed(channel, std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + n));
        at += n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pz::fuzz::quiet();
    if (size == 0) return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    if (data[0] & 0x80) check_beacon(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
    else check_gate(data[0] & 0x40, rest);
    return 0;
}

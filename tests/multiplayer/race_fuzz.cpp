// libFuzzer entry for what reaches the race server from a peer: packets
// through the transport's gate with the race message table and the
// server's own settings (the queue request as the greeting, its packet cap
// and per-peer rates).
//
// First byte: bit 6 says whether the peer greets first; the rest is a run
// of packets, each a length byte (doubled when bit 7 of the channel byte is
// set, so a packet can pass the cap), a channel byte and that many bytes.
// Whatever the gate lets through must be whole, sent by the connection's own
// peer, one of the calls to the server and within the table's bounds.
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "multiplayer/coop_protocol.hpp"
#include "multiplayer/emotes.hpp"
#include "multiplayer/gate_fuzz.hpp"
#include "multiplayer/race_protocol.hpp"

namespace {

using pz::fuzz::in;
using pz::fuzz::require;

void check_message(const pz::Message& m, pz::PeerId peer, bool& greeted) {
    require(m.def != nullptr && m.args.size() == m.def->args.size());
    require(m.from == peer);
    const std::string& kind = m.def->name;
    // Nothing before the queue request.
    require(greeted || kind == "_s_queue");
    greeted = true;
    if (kind == "_s_queue") {
        const pz::PlayerInfo p = pz::player_info_from_value(m.args[0]);
        pz::fuzz::check_player(p);
        require(p.outfit.size() <= 16);
        require(p.full_time == -1.0 || in(p.full_time, 0.0, 1e9));
    } else if (kind == "_s_state") {
        pz::fuzz::check_state(m);
    } else if (kind == "_s_emote") {
        require(pz::Emotes::is_known_id(m.args[0].as_text()));
    } else if (kind == "_s_finish") {
        // Finite and bounded; the server's own rules judge the rest.
        require(in(m.args[0].as_float(), -1.0, pz::RACE_MAX_TIME));
    } else {
        require(kind == "_s_cancel");
    }
}

void check_gate(bool greet, std::span<const uint8_t> bytes) {
    pz::NetSettings s;
    s.role = pz::Role::Race;
    s.version = pz::race_protocol()->fingerprint();
    s.max_peers = 64;
    s.max_packet_bytes = 8192;
    s.greeting_kind = "_s_queue";
    pz::fuzz::GateLink link(pz::race_protocol(), s);
    const pz::PeerId id = link.peer.my_id();
    bool greeted = false;
    // The server handles only its own calls, as the race node does.
    for (const pz::KindSpec* k : link.host.protocol().kinds())
        if (k->name.starts_with("_s_"))
            link.host.on(k->name, [id, &greeted](const pz::Message& m) { check_message(m, id, greeted); });
    if (greet) {
        link.peer.send(pz::HOST_ID, "_s_queue", {pz::player_info_to_value(pz::PlayerInfo{})});
        link.host.poll();
    }
    size_t at = 0;
    for (int packets = 0; packets < 24 && at + 2 <= bytes.size(); ++packets) {
        size_t len = bytes[at];
        const uint8_t channel_byte = bytes[at + 1];
        if (channel_byte & 0x80) len *= 64;
        const uint8_t channel = (channel_byte & 0x7f) % 3;
        at += 2;
        const size_t n = std::min(len, bytes.size() - at);
        std::vector<uint8_t> packet(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        // A long claim on a short input still tests the cap.
        if (len > n && len > s.max_packet_bytes) packet.resize(len, 0);
        link.feed(channel, std::move(packet));
        at += n;
    }
    // A results list read back by a phone: distinct ids, times -1 or a finish, at most four rows.
    std::vector<pz::RaceResult> rows;
    pz::ByteReader in_bytes(bytes);
    const pz::KindSpec* results = pz::race_protocol()->find("_c_results");
    pz::ValueList args;
    if (pz::read_args(*results, in_bytes, args) == pz::DecodeError::None && pz::race_results_from_value(args[0], rows)) {
        require(rows.size() <= 4);
        std::set<int> ids;
        for (const pz::RaceResult& r : rows) {
            require(ids.insert(r.id).second && r.id > 0);
            require(pz::valid_race_time(r.time));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pz::fuzz::quiet();
    if (size == 0) return 0;
    check_gate(data[0] & 0x40, std::span<const uint8_t>(data + 1, size - 1));
    return 0;
}

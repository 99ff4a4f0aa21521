#pragma once
// The co-op room's messages, and the player card that the race reuses.
// Everything a peer sends is bounded here so that the transport's gate
// refuses it whole before any handler sees it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/protocol.hpp"
#include "shell/progress_record.hpp"

namespace pz {

// The card of one player on the wire.
Schema player_info_schema();
Value player_info_to_value(const PlayerInfo& info);
// Cleaned as a stored card is (name, outfit, clamps).
PlayerInfo player_info_from_value(const Value& v);

// A room as its announcement tells it.
struct CoopRoom {
    std::string name;
    int count = 1;
};

// A room announcement read from a datagram: at most 512 bytes of a JSON
// object tagged "pipolozan"; the name cleaned ("Room" when empty), the count
// kept to 1..4. False for anything that is not one.
bool parse_room_beacon(std::string_view payload, CoopRoom& room);
// {"g","n","c"} in that order.
std::string room_beacon_payload(const std::string& name, int count);

// Whether an emote or soundboard id is one the game knows.
bool is_known_emote_id(std::string_view id);

// What the race's table shares with this one, so that both tell alike what
// a peer, an emote and a body's motion are and how often they may come.
// A peer's number as the host gives it.
Schema peer_schema();
// An emote or soundboard id the game knows.
Schema emote_schema();
// `head`, then a body's position, velocity, facing and pose.
std::vector<ArgSpec> motion_args(std::vector<ArgSpec> head = {});
constexpr RateSpec MOTION_RATE{30.0, 10.0};
constexpr RateSpec EMOTE_RATE{1.0, 3.0};

// The co-op table: 14 kinds; `_hello` is the greeting.
std::shared_ptr<const Protocol> coop_protocol();

}  // namespace pz

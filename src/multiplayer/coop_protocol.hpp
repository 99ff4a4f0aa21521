#pragma once
// The co-op room's messages, and the player card that the race reuses.
// Everything a peer sends is bounded here so that the transport's gate
// refuses it whole before any handler sees it.
#include <memory>
#include <string>
#include <string_view>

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

// The co-op table: 14 kinds; `_hello` is the greeting.
std::shared_ptr<const Protocol> coop_protocol();

}  // namespace pz

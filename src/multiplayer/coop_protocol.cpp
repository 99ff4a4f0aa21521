/*
 * Describes the data that co-op players exchange: a short JSON beacon that announces a room, the
 * conversion of player details to and from wire values, and the table of messages with their
 * argument limits, rates and permitted senders. Requests from players take the "ask" rate, while
 * the shared results are declared host-only. The table is built on the first call to
 * coop_protocol() and the same one is handed out afterwards.
 */
#include "multiplayer/coop_protocol.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/io/json.hpp"
#include "multiplayer/emotes.hpp"

namespace pz {

namespace {
constexpr const char* BEACON_TAG = "pipolozan";
constexpr size_t MAX_BEACON_BYTES = 512;
}  // namespace

bool parse_room_beacon(std::string_view payload, CoopRoom& room) {
    // Checked before parsing, so an oversized payload costs no parsing work.
    if (payload.size() > MAX_BEACON_BYTES) return false;
    auto parsed = io::parse_json(payload);
    if (!parsed || !parsed->is_object()) return false;
    const Json& obj = *parsed;
    auto g = obj.find("g");
    // `room` is written only past this test, so a refused payload leaves it untouched.
    if (g == obj.end() || !g->is_string() || g->get<std::string>() != BEACON_TAG) return false;
    room.name = record::clean_name(json_str(obj, "n"));
    // An empty name, whether sent so or left empty by cleaning, still gives the room a label.
    if (room.name.empty()) room.name = "Room";
    // Clamped as 64 bits before the narrowing cast, so a huge number can't wrap into the range: 9
    // becomes 4, 0 becomes 1, and a missing count is 1.
    room.count = static_cast<int>(std::clamp<int64_t>(json_int(obj, "c", 1), 1, 4));
    return true;
}

// The name goes through the JSON writer, which quotes and escapes it, so a quote mark in a name
// can't end the string early. The count is written as given; the reader clamps it.
std::string room_beacon_payload(const std::string& name, int count) {
    // Written by hand to keep "g", "n", "c" in that order.
    return "{\"g\":\"" + std::string(BEACON_TAG) + "\",\"n\":" + io::dump_json(Json(name)) +
           ",\"c\":" + std::to_string(count) + "}";
}

// The field names must match those in player_info_to_value() and player_info_from_value(); a field
// added here needs both. The lower limit of full_time is -1 because that is the reader's fallback.
Schema player_info_schema() {
    return Schema::record({
        {"name", Schema::text(96)},
        {"skin", Schema::integer(0, 53)},
        {"outfit", Schema::map(Schema::text(32), Schema::text(48), 16)},
        {"border", Schema::integer(0, 8)},
        {"level", Schema::integer(0, 1000000)},
        {"stars", Schema::integer(0, 90)},
        {"wealth", Schema::integer(0, std::numeric_limits<int64_t>::max())},
        {"full_time", Schema::f64(-1.0, 1e9)},
        {"cleared", Schema::integer(0, 30)},
        {"endless", Schema::integer(0, 10000000)},
    });
}

Value player_info_to_value(const PlayerInfo& p) {
    ValueMap outfit;
    for (const auto& [slot, item] : p.outfit) outfit.emplace_back(Value(slot), Value(item));
    return Value::map({
        {"name", Value(p.name)},
        {"skin", Value(p.skin)},
        {"outfit", Value(std::move(outfit))},
        {"border", Value(p.border)},
        {"level", Value(p.level)},
        {"stars", Value(p.stars)},
        {"wealth", Value(p.wealth)},
        {"full_time", Value(p.full_time)},
        {"cleared", Value(p.cleared)},
        {"endless", Value(p.endless)},
    });
}

// `level` and `full_time` name their own fallbacks, 1 and -1.0, since 0 would be a misleading
// value for them. The finished record still passes through clean_player_info(), so callers get the
// cleaned form and not the raw fields.
PlayerInfo player_info_from_value(const Value& v) {
    PlayerInfo p;
    p.name = v.get("name").as_text();
    p.skin = static_cast<int>(v.get("skin").as_int());
    for (const auto& [slot, item] : v.get("outfit").as_map()) p.outfit[slot.as_text()] = item.as_text();
    p.border = static_cast<int>(v.get("border").as_int());
    p.level = static_cast<int>(v.get("level").as_int(1));
    p.stars = v.get("stars").as_int();
    p.wealth = v.get("wealth").as_int();
    p.full_time = v.get("full_time").as_float(-1.0);
    p.cleared = v.get("cleared").as_int();
    p.endless = v.get("endless").as_int();
    return record::clean_player_info(std::move(p));
}

bool is_known_emote_id(std::string_view id) { return Emotes::is_known_id(id); }

// Ids start at 1, which leaves 0 and -1 free for the two states of the key without a carrier.
Schema peer_schema() { return Schema::integer(1, std::numeric_limits<uint32_t>::max()); }

// The permitted ids come from both tables, so a new row in either is accepted with no change here.
Schema emote_schema() {
    std::vector<std::string> ids;
    for (const auto& row : Emotes::EMOTES) ids.emplace_back(row.id);
    for (const auto& row : Emotes::SOUNDS) ids.emplace_back(row.id);
    return Schema::text_one_of(ids);
}

// The motion fields follow whatever the caller puts in `head`, so a message can lead with
// arguments of its own. The order is part of the message's declaration; `_state` uses the motion
// fields alone.
std::vector<ArgSpec> motion_args(std::vector<ArgSpec> head) {
    head.push_back({"pos", Schema::vec2(-1e5, 1e5)});
    head.push_back({"vel", Schema::vec2(-5000.0, 5000.0)});
    head.push_back({"face", Schema::f32(-1.0, 1.0)});
    head.push_back({"st", Schema::text_one_of({"idle", "run", "jump", "fall"})});
    return head;
}

namespace {

std::shared_ptr<Protocol> build() {
    auto p = std::make_shared<Protocol>();
    // The rate classes are set up before the declarations that name them.
    p->set_rate("state", MOTION_RATE);
    p->set_rate("hello", {0.5, 1.0});
    p->set_rate("emote", EMOTE_RATE);
    p->set_rate("ask", {8.0, 4.0});
    const Schema peer = peer_schema();
    const auto host_only = From::HostOnly;
    p->declare({.name = "_hello", .args = {{"info", player_info_schema()}}, .rate_class = "hello"});
    p->declare({.name = "_roster", .args = {{"p", Schema::map(peer, player_info_schema(), 4)}}, .from = host_only});
    p->declare({.name = "_start",
                .args = {{"seed_value", Schema::integer(0, std::numeric_limits<uint32_t>::max())},
                         {"stage_value", Schema::integer(0, 9999)}},
                .from = host_only});
    // Each message carries the whole motion state, so a lost one is made good by the next and need
    // not be sent again.
    p->declare({.name = "_state", .args = motion_args(), .delivery = Delivery::Unreliable});
    // The three key requests carry no arguments. The answer goes out as `_key_changed`, which only
    // the host may send.
    p->declare({.name = "_ask_key", .rate_class = "ask"});
    p->declare({.name = "_ask_drop", .rate_class = "ask"});
    p->declare({.name = "_ask_deliver", .rate_class = "ask"});
    // The range starts at -1 because CoopObjects reads that as a delivered key and 0 as a key with
    // no carrier.
    p->declare({.name = "_key_changed",
                .args = {{"holder", Schema::integer(-1, std::numeric_limits<uint32_t>::max())}},
                .from = host_only});
    // CoopObjects leaves at least 0.125 s between button reports, so at most about 8 a second; a
    // shorter gap there has to be weighed against the "ask" rate.
    p->declare({.name = "_button", .args = {{"pressed", Schema::boolean()}}, .rate_class = "ask"});
    p->declare({.name = "_gate", .args = {{"open", Schema::boolean()}}, .from = host_only});
    p->declare({.name = "_reached", .rate_class = "ask"});
    p->declare({.name = "_reached_count",
                .args = {{"count", Schema::integer(0, 4)}, {"total", Schema::integer(0, 4)}},
                .from = host_only});
    p->declare({.name = "_complete", .from = host_only});
    p->declare({.name = "_emote", .args = {{"id", emote_schema()}}, .rate_class = "emote"});
    return p;
}

}  // namespace

std::shared_ptr<const Protocol> coop_protocol() {
    // A function-local static is initialised once even when threads race for the first call, and
    // the const pointer keeps users from changing the shared table.
    static const std::shared_ptr<const Protocol> table = build();
    return table;
}

}  // namespace pz

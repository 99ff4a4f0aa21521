#include "multiplayer/coop_protocol.hpp"

#include <limits>
#include <string>
#include <vector>

#include "multiplayer/emotes.hpp"

namespace pz {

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

bool is_known_emote_id(std::string_view id) {
    for (const auto& row : Emotes::EMOTES) if (row.id == id) return true;
    for (const auto& row : Emotes::SOUNDS) if (row.id == id) return true;
    return false;
}

namespace {

std::vector<std::string> emote_ids() {
    std::vector<std::string> ids;
    for (const auto& row : Emotes::EMOTES) ids.emplace_back(row.id);
    for (const auto& row : Emotes::SOUNDS) ids.emplace_back(row.id);
    return ids;
}

std::shared_ptr<Protocol> build() {
    auto p = std::make_shared<Protocol>();
    p->set_rate("state", {30.0, 10.0});
    p->set_rate("hello", {0.5, 1.0});
    p->set_rate("emote", {1.0, 3.0});
    p->set_rate("ask", {8.0, 4.0});
    const Schema peer = Schema::integer(1, std::numeric_limits<uint32_t>::max());
    const auto host_only = From::HostOnly;
    p->declare({.name = "_hello", .args = {{"info", player_info_schema()}}, .rate_class = "hello"});
    p->declare({.name = "_roster", .args = {{"p", Schema::map(peer, player_info_schema(), 4)}}, .from = host_only});
    p->declare({.name = "_start",
                .args = {{"seed_value", Schema::integer(0, std::numeric_limits<uint32_t>::max())},
                         {"stage_value", Schema::integer(0, 9999)}},
                .from = host_only});
    p->declare({.name = "_state",
                .args = {{"pos", Schema::vec2(-1e5, 1e5)},
                         {"vel", Schema::vec2(-5000.0, 5000.0)},
                         {"face", Schema::f32(-1.0, 1.0)},
                         {"st", Schema::text_one_of({"idle", "run", "jump", "fall"})}},
                .delivery = Delivery::Unreliable});
    p->declare({.name = "_ask_key", .rate_class = "ask"});
    p->declare({.name = "_ask_drop", .rate_class = "ask"});
    p->declare({.name = "_ask_deliver", .rate_class = "ask"});
    p->declare({.name = "_key_changed",
                .args = {{"holder", Schema::integer(-1, std::numeric_limits<uint32_t>::max())}},
                .from = host_only});
    p->declare({.name = "_button", .args = {{"pressed", Schema::boolean()}}, .rate_class = "ask"});
    p->declare({.name = "_gate", .args = {{"open", Schema::boolean()}}, .from = host_only});
    p->declare({.name = "_reached", .rate_class = "ask"});
    p->declare({.name = "_reached_count",
                .args = {{"count", Schema::integer(0, 4)}, {"total", Schema::integer(0, 4)}},
                .from = host_only});
    p->declare({.name = "_complete", .from = host_only});
    p->declare({.name = "_emote", .args = {{"id", Schema::text_one_of(emote_ids())}}, .rate_class = "emote"});
    return p;
}

}  // namespace

std::shared_ptr<const Protocol> coop_protocol() {
    static const std::shared_ptr<const Protocol> table = build();
    return table;
}

}  // namespace pz

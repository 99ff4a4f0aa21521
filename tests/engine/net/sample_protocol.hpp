/*
 * Builds a fresh Protocol on each call, so tests share no state through it. Two record schemas
 * give the shapes of a player and of a race result, and sample_protocol places them among the
 * arguments of the ten kinds it declares. A kind that names no sender or delivery takes the
 * defaults; tests send such kinds from guests over the reliable channel. Arguments are given by
 * position when sending and read back by name, so both order and names matter to the tests.
 */
#pragma once
// A protocol shaped like the game's own (a player card, a roster, states,
// key requests, results), used by the transport tests and the decoder fuzzer.
#include <cstdint>
#include <limits>
#include <memory>

#include "engine/net/protocol.hpp"

namespace pz::testing {

// A record may be sent with fields left out: one test greets with a name alone.
inline Schema player_info_schema() {
    return Schema::record({
        {"name", Schema::text(24)},
        {"skin", Schema::integer(0, 255)},
        {"outfit", Schema::map(Schema::text(16), Schema::text(32), 8)},
        {"border", Schema::integer(0, 64)},
        {"level", Schema::integer(0, 100000)},
        {"stars", Schema::integer(0, 1000)},
        {"wealth", Schema::integer(0, std::numeric_limits<int64_t>::max())},
        {"full_time", Schema::f64(-1.0, 1e7)},
        {"cleared", Schema::integer(0, 30)},
        {"endless", Schema::integer(0, 1000000)},
    });
}

inline Schema race_result_schema() {
    return Schema::record({
        {"id", Schema::integer(1, std::numeric_limits<uint32_t>::max())},
        {"time", Schema::f64(-1.0, 1e6)},
        {"name", Schema::text(24)},
        {"skin", Schema::integer(0, 255)},
        {"border", Schema::integer(0, 64)},
    });
}

inline std::shared_ptr<Protocol> sample_protocol() {
    auto p = std::make_shared<Protocol>();
    // Starts at 1, the host's id. A transport reports 0 before its welcome, so that value is out
    // of range here.
    const Schema peer = Schema::integer(1, std::numeric_limits<uint32_t>::max());
    p->declare({.name = "_hello", .args = {{"info", player_info_schema()}}});
    p->declare({.name = "_roster", .args = {{"p", Schema::map(peer, player_info_schema(), 4)}}, .from = From::HostOnly});
    p->declare({.name = "_start",
                .args = {{"seed_value", Schema::integer(0, std::numeric_limits<uint32_t>::max())},
                         {"stage_value", Schema::integer(0, 10000)}},
                .from = From::HostOnly});
    p->declare({.name = "_state",
                .args = {{"pos", Schema::vec2(-1e6, 1e6)},
                         {"vel", Schema::vec2(-1e5, 1e5)},
                         {"face", Schema::f32(-1.0, 1.0)},
                         {"st", Schema::text_one_of({"idle", "run", "jump", "fall"})}},
                .delivery = Delivery::Unreliable});
    p->declare({.name = "_ask_key"});
    p->declare({.name = "_button", .args = {{"pressed", Schema::boolean()}}});
    p->declare({.name = "_key_changed", .args = {{"holder", Schema::integer(-1, std::numeric_limits<uint32_t>::max())}},
                .from = From::HostOnly});
    p->declare({.name = "_emote", .args = {{"id", Schema::text(32)}}});
    p->declare({.name = "_results", .args = {{"res", Schema::list(race_result_schema(), 4)}}, .from = From::HostOnly});
    // Two nested arguments let a test send a packet whose first argument is whole and whose second
    // is broken.
    p->declare({.name = "_grid", .args = {{"rows", Schema::list(Schema::list(Schema::integer(0, 9), 8), 8)},
                                          {"tags", Schema::map(Schema::text(8), Schema::boolean(), 8)}}});
    return p;
}

}  // namespace pz::testing

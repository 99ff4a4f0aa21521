/*
 * Turns result rows into Values and back, and builds the table of messages the race's two roles
 * exchange. Argument ranges sit in the table, while the checks that span several rows, or need a
 * gap in a range, run in `race_results_from_value`. The row readers and the table have to agree on
 * field names and bounds, so a new result field has to be added to the writer, the reader and the
 * `_c_results` record together.
 */
#include "multiplayer/race_protocol.hpp"

#include <cmath>
#include <limits>
#include <set>

#include "multiplayer/coop_protocol.hpp"
#include "shell/progress_record.hpp"

namespace pz {

// Zero is refused and exactly `RACE_MAX_TIME` accepted; `isfinite` turns away NaN and infinity
// first.
bool valid_finish_time(double t) { return std::isfinite(t) && t > 0.0 && t <= RACE_MAX_TIME; }
// The exact comparison works because -1 has an exact double form: -1 passes, -0.5 does not.
bool valid_race_time(double t) { return t == -1.0 || valid_finish_time(t); }

Value race_result_to_value(const RaceResult& r) {
    return Value::map({
        {"id", Value(r.id)},
        {"time", Value(r.time)},
        {"name", Value(r.name)},
        {"skin", Value(r.skin)},
        {"border", Value(r.border)},
    });
}

// Reads one row without refusing it: a time that cannot be read becomes -1, and a name that is
// missing or cleaned down to nothing becomes "?". The id and time are judged by the caller.
RaceResult race_result_from_value(const Value& v) {
    RaceResult r;
    r.id = static_cast<int>(v.get("id").as_int());
    r.time = v.get("time").as_float(-1.0);
    r.name = record::clean_name(v.get("name").as_text("?"));
    if (r.name.empty()) r.name = "?";
    r.skin = static_cast<int>(v.get("skin").as_int());
    r.border = static_cast<int>(v.get("border").as_int());
    return r;
}

Value race_results_to_value(const std::vector<RaceResult>& rows) {
    ValueList list;
    for (const RaceResult& r : rows) list.push_back(race_result_to_value(r));
    return Value(std::move(list));
}

// All or nothing: rows collect in `out`, and the caller's `rows` is replaced only after the last
// check. Ids 3, 5, 3 fail at the third row, whose insert reports a duplicate, and `rows` keeps its
// old content. An empty list succeeds and empties it.
bool race_results_from_value(const Value& v, std::vector<RaceResult>& rows) {
    std::vector<RaceResult> out;
    std::set<int> ids;
    for (const Value& item : v.as_list()) {
        RaceResult r = race_result_from_value(item);
        if (r.id <= 0 || !ids.insert(r.id).second || !valid_race_time(r.time)) return false;
        out.push_back(std::move(r));
    }
    if (out.size() > static_cast<size_t>(RACE_MATCH_SIZE)) return false;
    rows = std::move(out);
    return true;
}

namespace {

std::shared_ptr<Protocol> build() {
    auto p = std::make_shared<Protocol>();
    p->set_rate("state", MOTION_RATE);
    p->set_rate("queue", {1.0, 3.0});
    p->set_rate("emote", EMOTE_RATE);
    const Schema peer = peer_schema();
    const Schema finish_time = Schema::f64(0.0, RACE_MAX_TIME);
    const Schema emote = emote_schema();
    const auto host_only = From::HostOnly;
    p->declare({.name = "_s_queue", .args = {{"info", player_info_schema()}}, .rate_class = "queue"});
    p->declare({.name = "_s_cancel"});
    // Sent unreliably: a lost state is soon replaced by the next one, so resending it would only
    // deliver an old position.
    p->declare({.name = "_s_state", .args = motion_args(), .delivery = Delivery::Unreliable});
    p->declare({.name = "_s_emote", .args = {{"e", emote}}, .rate_class = "emote"});
    // -1 is a results time, never a finish: the server refuses it with the other rules.
    p->declare({.name = "_s_finish", .args = {{"time", Schema::f64(-1.0, RACE_MAX_TIME)}}});
    p->declare({.name = "_c_queue_count", .args = {{"n", Schema::integer(0, 1024)}}, .from = host_only});
    p->declare({.name = "_c_match",
                .args = {{"_mid", Schema::integer(1, std::numeric_limits<int32_t>::max())},
                         {"map_index", Schema::integer(0, 9999)},
                         {"ros", Schema::map(peer, player_info_schema(), RACE_MATCH_SIZE)}},
                .from = host_only});
    p->declare({.name = "_c_state",
                .args = motion_args({{"id", peer}}),
                .delivery = Delivery::Unreliable,
                .from = host_only,
                .stale_key = "id"});
    p->declare({.name = "_c_emote", .args = {{"id", peer}, {"e", emote}}, .from = host_only});
    // Uses the finish range, so the -1 of an unfinished racer cannot appear beside a place.
    p->declare({.name = "_c_placed",
                .args = {{"id", peer}, {"place", Schema::integer(1, RACE_MATCH_SIZE)}, {"time", finish_time}},
                .from = host_only});
    p->declare({.name = "_c_left", .args = {{"id", peer}}, .from = host_only});
    // The time range also lets through values such as -0.5, which the row reader then refuses.
    p->declare({.name = "_c_results",
                .args = {{"res", Schema::list(Schema::record({
                                                  {"id", peer},
                                                  {"time", Schema::f64(-1.0, RACE_MAX_TIME)},
                                                  {"name", Schema::text(96)},
                                                  {"skin", Schema::integer(0, 53)},
                                                  {"border", Schema::integer(0, 8)},
                                              }),
                                              RACE_MATCH_SIZE)}},
                .from = host_only});
    return p;
}

}  // namespace

std::shared_ptr<const Protocol> race_protocol() {
    // Built on the first call and shared by later ones; the initialisation of a local static is
    // thread-safe, and the const pointer keeps callers from changing the table.
    static const std::shared_ptr<const Protocol> table = build();
    return table;
}

}  // namespace pz

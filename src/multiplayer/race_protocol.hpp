#pragma once
// The online race's messages and the records they carry. Calls to the
// server begin with `_s_`, the server's calls to a client with `_c_`; a
// client takes `_c_*` from the server only. Every argument is bounded here,
// so the transport's gate refuses a message whole before a handler sees it;
// what a schema cannot say (distinct result ids, a time of -1 or above 0) is
// checked by `valid_results` and `valid_race_time`.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/protocol.hpp"

namespace pz {

// One row of the results the server sends at the end of a match.
struct RaceResult {
    int id = 0;
    double time = -1.0;  // seconds; -1 when the racer did not finish
    std::string name = "?";
    int skin = 0;
    int border = 0;
    bool operator==(const RaceResult&) const = default;
};

constexpr int RACE_MATCH_SIZE = 4;
// The longest time a race may report: a match ends at 600 s anyway.
constexpr double RACE_MAX_TIME = 3600.0;

// A finish time: finite and in (0, 3600].
bool valid_finish_time(double t);
// A results time: -1 (did not finish) or a finish time.
bool valid_race_time(double t);

Value race_result_to_value(const RaceResult& r);
RaceResult race_result_from_value(const Value& v);
Value race_results_to_value(const std::vector<RaceResult>& rows);
// The rows of a `_c_results`; false when two rows name one racer or a time
// is neither -1 nor a finish time.
bool race_results_from_value(const Value& v, std::vector<RaceResult>& rows);

// The race table: 12 kinds, `_s_queue` the greeting, `_c_state` keyed by its
// racer `id` for the stale check.
std::shared_ptr<const Protocol> race_protocol();

}  // namespace pz

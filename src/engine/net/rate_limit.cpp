/*
 * Both meters compute their level lazily from the time since the last stored moment, so no timer
 * runs: the bucket gains tokens up to its burst, the strike meter drains towards zero.
 */
#include "engine/net/rate_limit.hpp"

#include <algorithm>

namespace pz {

namespace {
// A clock that steps back (it should not) counts as no time passing.
double seconds_between(int64_t from_ms, int64_t to_ms) {
    return to_ms > from_ms ? static_cast<double>(to_ms - from_ms) / 1000.0 : 0.0;
}
}  // namespace

TokenBucket::TokenBucket(double per_second, double burst, int64_t now_ms)
    : rate_(per_second), burst_(burst), tokens_(burst), last_ms_(now_ms) {}

void TokenBucket::refill(int64_t now_ms) {
    tokens_ = std::min(burst_, tokens_ + rate_ * seconds_between(last_ms_, now_ms));
    // Never moves back, or the same stretch of time would be credited twice after a clock step.
    last_ms_ = std::max(last_ms_, now_ms);
}

bool TokenBucket::take(int64_t now_ms, double cost) {
    refill(now_ms);
    if (tokens_ < cost) return false;
    tokens_ -= cost;
    return true;
}

double TokenBucket::tokens(int64_t now_ms) const {
    return std::min(burst_, tokens_ + rate_ * seconds_between(last_ms_, now_ms));
}

double StrikeMeter::add(double strikes, int64_t now_ms) {
    // Drains first, then adds: level 25 draining 10/s is 5 after two seconds, so 5 strikes give
    // 10.
    level_ = level(now_ms) + strikes;
    last_ms_ = std::max(last_ms_, now_ms);
    return level_;
}

double StrikeMeter::level(int64_t now_ms) const {
    return std::max(0.0, level_ - drain_ * seconds_between(last_ms_, now_ms));
}

}  // namespace pz

#pragma once
// Token buckets for per-peer message rates, and the strike meter that tells a
// peer who breaks them now and then from one who keeps breaking them.
#include <cstdint>

namespace pz {

class TokenBucket {
public:
    TokenBucket() = default;
    // Starts full.
    TokenBucket(double per_second, double burst, int64_t now_ms);
    // Takes `cost` tokens when there are that many; false (taking none) otherwise.
    bool take(int64_t now_ms, double cost = 1.0);
    double tokens(int64_t now_ms) const;

private:
    void refill(int64_t now_ms);
    double rate_ = 0.0, burst_ = 0.0, tokens_ = 0.0;
    int64_t last_ms_ = 0;
};

// A level that grows by the strikes added and drains at a steady rate.
class StrikeMeter {
public:
    StrikeMeter() = default;
    StrikeMeter(double drain_per_second, int64_t now_ms) : drain_(drain_per_second), last_ms_(now_ms) {}
    // Adds strikes and returns the level afterwards.
    double add(double strikes, int64_t now_ms);
    double level(int64_t now_ms) const;

private:
    double drain_ = 0.0, level_ = 0.0;
    int64_t last_ms_ = 0;
};

}  // namespace pz

/*
 * Turns a seed into a repeatable run of 32-bit draws, and the ranged integers and reals all come
 * from those draws. A single generator step feeds every helper, so the order and number of calls
 * fix the sequence.
 */
#include "engine/core/rng.hpp"

namespace pz {

void Rng::seed(uint64_t seed_value, uint64_t stream) {
    seed_ = seed_value;
    state_ = 0u;
    inc_ = (stream << 1u) | 1u;
    next_u32();
    state_ += seed_value;
    next_u32();
}

uint32_t Rng::next_u32() {
    uint64_t old = state_;
    // The output is mixed from the old state, after the state has moved on.
    state_ = old * 6364136223846793005ULL + inc_;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

uint32_t Rng::bounded(uint32_t bound) {
    if (bound == 0) return 0;
    // Rejection of the low values that would bias the modulo.
    uint32_t threshold = (-bound) % bound;
    for (;;) {
        uint32_t r = next_u32();
        if (r >= threshold) return r % bound;
    }
}

double Rng::randf() { return next_u32() / 4294967296.0; }

double Rng::randf_range(double a, double b) { return a + randf() * (b - a); }

int64_t Rng::randi_range(int64_t from, int64_t to) {
    if (from > to) { int64_t t = from; from = to; to = t; }
    uint64_t span = static_cast<uint64_t>(to - from) + 1u;
    if (span == 0 || span > 0xffffffffULL) return from + static_cast<int64_t>(next_u32());
    return from + static_cast<int64_t>(bounded(static_cast<uint32_t>(span)));
}

uint32_t fnv1a32(std::string_view text) {
    uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

}  // namespace pz

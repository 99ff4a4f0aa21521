#pragma once
// The one seeded generator of the game: PCG32 (XSH RR, 64-bit state), written
// here so that a seed gives the same sequence on every machine. Standard
// library distributions are never used where a sequence matters.
#include <cstdint>
#include <string_view>

namespace pz {

class Rng {
public:
    static constexpr uint64_t DEFAULT_STREAM = 54;

    Rng() { seed(0); }
    explicit Rng(uint64_t seed_value, uint64_t stream = DEFAULT_STREAM) { seed(seed_value, stream); }

    // pcg32_srandom: the same seed and stream give the same sequence.
    void seed(uint64_t seed_value, uint64_t stream = DEFAULT_STREAM);
    uint64_t get_seed() const { return seed_; }
    uint64_t get_state() const { return state_; }
    void set_state(uint64_t s) { state_ = s; }

    uint32_t next_u32();
    // Unbiased integer in [0, bound); 0 when bound is 0.
    uint32_t bounded(uint32_t bound);
    // Uniform real in [0, 1): the next 32 bits divided by 2^32.
    double randf();
    // a + randf() * (b - a).
    double randf_range(double a, double b);
    // Uniform integer in [from, to], inclusive; the bounds may come in either order.
    int64_t randi_range(int64_t from, int64_t to);
    // The raw 32-bit draw, as an unsigned value.
    uint32_t randi() { return next_u32(); }

private:
    uint64_t state_ = 0, inc_ = 0, seed_ = 0;
};

// 32-bit FNV-1a of the bytes of `text`, for seeds made from names.
uint32_t fnv1a32(std::string_view text);

} // namespace pz

#pragma once
// Level records made from a seed: endless stages, co-op stages, and the
// extension every story level gets before it is built (sky routes and a tail
// of generated segments with a second checkpoint).
//
// Every operation is a pure function of its arguments. The random draws come
// from one PCG32 seeded with the FNV-1a hash of "<seed>:<stage>[:coop]", in a
// fixed order, so every peer of a co-op room builds the same stage and every
// story level gets the same extension on every run. Changing the order of the
// draws changes every generated level and the coin indices saved in `picked`.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/io/json.hpp"

namespace pz {

class EndlessGen {
public:
    // Stages a peer may ask for; anything else gives an empty record.
    static constexpr int64_t MAX_STAGE = 9999;
    // Story level indices (from 0) that get sky routes.
    static constexpr std::array<int64_t, 8> SKY_LEVELS = {13, 15, 19, 21, 23, 24, 25, 27};
    // Endless stage titles, by stage mod 10.
    static const std::array<std::string_view, 10> NAMES;

    // Ground line of generated levels and the depth every ground reaches down to.
    static constexpr int GROUND_Y = 560;
    static constexpr int FLOOR_Y = 800;

    // One endless stage (id 1000 + stage) or co-op stage (id 2000 + stage).
    static Json generate(int64_t stage, int64_t run_seed, bool coop = false);

    // Lengthens story level `index`. Sky levels are extended on a copy and
    // `level` is left as it was; every other record is extended in place and
    // marked `extended`, so a cached record is never lengthened twice. The
    // result is the extended record either way. Boss levels, records already
    // extended and records without grounds come back unchanged.
    static Json extend(Json& level, int64_t index);

    // The sky-route step of `extend`: a copy with up to two routes added and
    // `sky_v123` set, or the record as it is for other indices and for records
    // that already carry `sky_v123`.
    static Json add_sky_routes(const Json& level, int64_t index);

    static bool is_sky_level(int64_t index);

    // The record's `world` as the per-world tables need it: a value outside
    // 0..4 (or not a whole number) is replaced by the nearest world, with one
    // log line naming `source`. Returns the world now stored.
    static int sanitize_world(Json& level, std::string_view source);
};

}  // namespace pz
